#include "WizardDriver.h"

#include "Win32Base/DpiAwareness.h"

#include "Win32Base/ProcessLookup.h"

#include <chrono>
#include <vector>

namespace drive {

namespace {

using Clock = std::chrono::steady_clock;

struct Found {
  DWORD process;
  const wchar_t* className;
  const wchar_t* caption;
  HWND window;
};

BOOL CALLBACK FindVisible(HWND window, LPARAM param) {
  auto* found = reinterpret_cast<Found*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != found->process || !IsWindowVisible(window)) return TRUE;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (wcscmp(name, found->className) != 0) return TRUE;
  if (found->caption) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (wcscmp(text, found->caption) != 0) return TRUE;
  }
  found->window = window;
  return FALSE;
}

HWND FindWindowOf(DWORD process, const wchar_t* className, const wchar_t* caption) {
  Found found{process, className, caption, nullptr};
  EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

INPUT MouseAt(POINT screen, DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = LONG((screen.x * 65535.0) / (GetSystemMetrics(SM_CXSCREEN) - 1));
  in.mi.dy = LONG((screen.y * 65535.0) / (GetSystemMetrics(SM_CYSCREEN) - 1));
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  return in;
}

// What the screen shows of a client rectangle, row by row, as COLORREF values. One copy of the
// screen, not a request per pixel.
std::vector<COLORREF> Capture(HWND window, RECT client) {
  const int width = client.right - client.left, height = client.bottom - client.top;
  std::vector<COLORREF> pixels;
  POINT origin{client.left, client.top};
  if (width <= 0 || height <= 0 || !ClientToScreen(window, &origin)) return pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> bits(static_cast<size_t>(width) * static_cast<size_t>(height));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bits.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  pixels.reserve(bits.size());
  for (DWORD b : bits) pixels.push_back(RGB((b >> 16) & 0xff, (b >> 8) & 0xff, b & 0xff));
  return pixels;
}

COLORREF ScreenPixel(HWND window, int x, int y) {
  const std::vector<COLORREF> one = Capture(window, RECT{x, y, x + 1, y + 1});
  return one.empty() ? 0 : one[0];
}

bool Orange(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 90 && GetBValue(c) < 110; }
int Brightness(COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3; }

// A window that doesn't answer within this counts as not answering; a report that held the
// window's thread would hold it for seconds.
constexpr UINT kProbeTimeoutMs = 1000;

// The bar of the progress page lies at 82,229, 828 × 13: its track is lighter than the page,
// its drawn part orange.
constexpr int kBarLeft = 82, kBarWidth = 828, kBarRow = 235;

}  // namespace

POINT CheckBoxCentre(int reason) {
  static const POINT kBoxes[8] = {{84, 218}, {509, 218}, {84, 251}, {509, 251},
                                  {259, 218}, {730, 218}, {259, 251}, {730, 251}};
  const POINT corner = kBoxes[(reason - 1) & 7];
  return POINT{corner.x + 7, corner.y + 7};
}
const POINT kUninstallButton{472 + 115, 310 + 25};
const POINT kCancelButton{702 + 117, 302 + 33};
const POINT kFinishButton{647 + 115, 255 + 25};
const POINT kErrorCloseButton{647 + 115, 335 + 25};

const char* PageName(Page page) {
  switch (page) {
    case Page::Reasons: return "reasons";
    case Page::Progress: return "progress";
    case Page::Finish: return "finish";
    case Page::Error: return "error";
    default: return "unknown";
  }
}

std::wstring EnvironmentPath(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(name, path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(path, n) : std::wstring();
}

WizardProcess::~WizardProcess() {
  if (process_) CloseHandle(process_);
}

bool WizardProcess::Start(const std::wstring& program, const std::wstring& workingDir,
                          const std::wstring& diagnostics) {
  std::wstring command = L"\"" + program + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  HANDLE log = INVALID_HANDLE_VALUE;
  if (!diagnostics.empty()) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    log = CreateFileW(diagnostics.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      si.hStdOutput = log;
      si.hStdError = log;
    }
  }
  PROCESS_INFORMATION pi{};
  const BOOL started =
      CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, log != INVALID_HANDLE_VALUE,
                     0, nullptr, workingDir.empty() ? nullptr : workingDir.c_str(), &si, &pi);
  if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
  if (!started) return false;
  CloseHandle(pi.hThread);
  if (process_) CloseHandle(process_);
  process_ = pi.hProcess;
  id_ = pi.dwProcessId;
  const size_t slash = program.find_last_of(L"\\/");
  programName_ = slash == std::wstring::npos ? program : program.substr(slash + 1);
  followed_ = false;
  return true;
}

bool WizardProcess::Ended(DWORD milliseconds) {
  if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) return false;
  return !Follow();
}

bool WizardProcess::Follow() {
  if (followed_ || programName_.empty()) return false;
  const std::optional<DWORD> copy = win32::FindChildProcessByName(id_, programName_);
  if (!copy) return false;
  const DWORD child = *copy;
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, child);
  if (!process) return false;
  CloseHandle(process_);
  process_ = process;
  id_ = child;
  followed_ = true;
  return true;
}

HWND WizardProcess::WaitForWindow(DWORD milliseconds, const wchar_t* className) {
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < until) {
    window_ = FindWindowOf(id_, className, nullptr);
    if (window_) {
      Sleep(300);  // its first paint
      return window_;
    }
    if (Ended(50)) return nullptr;
  }
  return nullptr;
}

HWND WizardProcess::WaitForBox(const std::wstring& caption, DWORD milliseconds) {
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < until) {
    if (HWND box = FindWindowOf(id_, L"#32770", caption.empty() ? nullptr : caption.c_str())) {
      Sleep(200);
      return box;
    }
    if (Ended(50)) return nullptr;
  }
  return nullptr;
}

bool WizardProcess::WaitForExit(DWORD milliseconds, DWORD& exitCode) {
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (WaitForSingleObject(process_, static_cast<DWORD>(left > 0 ? left : 0)) != WAIT_OBJECT_0) return false;
    if (!Follow()) break;
  }
  GetExitCodeProcess(process_, &exitCode);
  return true;
}

void WizardProcess::Kill() {
  if (process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 5000);
  }
}

void ClickAtScreen(POINT screen) {
  INPUT steps[] = {MouseAt(screen, 0), MouseAt(screen, MOUSEEVENTF_LEFTDOWN),
                   MouseAt(screen, MOUSEEVENTF_LEFTUP)};
  for (INPUT& in : steps) {
    SendInput(1, &in, sizeof(INPUT));
    Sleep(60);
  }
}

void PressAltF4(HWND window) {
  SetForegroundWindow(window);
  Sleep(100);
  const WORD keys[] = {VK_MENU, VK_F4};
  for (int up = 0; up < 2; ++up) {
    for (int i = 0; i < 2; ++i) {
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = up ? keys[1 - i] : keys[i];
      in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      SendInput(1, &in, sizeof(INPUT));
      Sleep(40);
    }
  }
}

// The wizard's scale is the system's, as this process was given it: the wizard's process was
// started under the same setting, and Wine tells no scale of another process's window.
POINT WizardProcess::AtScale(POINT layout) const {
  const int dpi = int(win32::SystemDpi());
  return POINT{MulDiv(layout.x, dpi, 96), MulDiv(layout.y, dpi, 96)};
}

RECT WizardProcess::AtScale(RECT layout) const {
  const POINT a = AtScale(POINT{layout.left, layout.top}), b = AtScale(POINT{layout.right, layout.bottom});
  return RECT{a.x, a.y, b.x, b.y};
}

COLORREF WizardProcess::PixelAt(int x, int y) const {
  const POINT at = AtScale(POINT{x, y});
  return ScreenPixel(window_, at.x, at.y);
}

void WizardProcess::Click(POINT client) {
  POINT screen = AtScale(client);
  ClientToScreen(window_, &screen);
  ClickAtScreen(screen);
  Sleep(150);
}

Page WizardProcess::CurrentPage() {
  if (!IsWindow(window_)) return Page::Unknown;
  if (Orange(PixelAt(700, 265))) return Page::Finish;
  if (Orange(PixelAt(800, 380))) return Page::Error;
  const COLORREF track = PixelAt(500, kBarRow);
  if (Brightness(track) > 38 || Orange(track)) return Page::Progress;
  return Page::Reasons;
}

bool WizardProcess::WaitForPage(Page page, DWORD milliseconds) {
  const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < until) {
    if (CurrentPage() == page) return true;
    if (Ended(30)) return false;
  }
  return false;
}

int WizardProcess::ProgressShown() {
  if (CurrentPage() != Page::Progress) return -1;
  const RECT bar = AtScale(RECT{kBarLeft, kBarRow, kBarLeft + kBarWidth, kBarRow + 1});
  const std::vector<COLORREF> row = Capture(window_, RECT{bar.left, bar.top, bar.right, bar.top + 1});
  int drawn = 0;
  for (COLORREF c : row) drawn += Orange(c) ? 1 : 0;
  return row.empty() ? 0 : drawn * 100 / int(row.size());
}

unsigned WizardProcess::LabelSignature() {
  unsigned hash = 2166136261u;
  for (COLORREF c : Capture(window_, AtScale(RECT{80, 250, 908, 292}))) hash = (hash ^ c) * 16777619u;
  return hash;
}

std::wstring BoxText(HWND box) {
  wchar_t text[512] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 512);
  return text;
}

bool AnswerBox(HWND box, int button) {
  HWND control = GetDlgItem(box, button);
  if (!control) return false;
  RECT rect{};
  GetWindowRect(control, &rect);
  ClickAtScreen(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  for (int i = 0; i < 40 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(50);
  return !IsWindow(box) || !IsWindowVisible(box);
}

ResponsivenessProbe::ResponsivenessProbe(HWND window) : window_(window) {
  thread_ = std::thread([this] {
    const auto begin = Clock::now();
    while (!stop_) {
      const auto start = Clock::now();
      DWORD_PTR result = 0;
      const bool answered =
          SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, kProbeTimeoutMs, &result) != 0;
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (!IsWindow(window_)) break;  // gone: the program is ending
      ++probes_;
      if (!answered) ++unanswered_;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        waits_.push_back(ms);
      }
      if (ms > longestMs_) {
        longestMs_ = ms;
        longestAtMs_ = std::chrono::duration<double, std::milli>(start - begin).count();
      }
      Sleep(50);
    }
  });
}

ResponsivenessProbe::~ResponsivenessProbe() { Stop(); }

int ResponsivenessProbe::SlowerThan(double ms) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int slow = 0;
  for (double wait : waits_) slow += wait > ms ? 1 : 0;
  return slow;
}

void ResponsivenessProbe::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace drive
