#include "WindowScreenshot.h"

#include <objidl.h>
#include <gdiplus.h>

#include <memory>
#include <vector>

namespace tolk_test {

namespace {

bool PngEncoder(CLSID* clsid) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

struct GdiplusSession {
  ULONG_PTR token = 0;
  bool ok = false;
  GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    ok = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }
  ~GdiplusSession() {
    if (ok) Gdiplus::GdiplusShutdown(token);
  }
};

}  // namespace

bool SaveWindowScreenshot(HWND window, const std::wstring& name, int margin) {
  wchar_t folder[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"TOLK_SCREENSHOT_DIR", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || !IsWindow(window)) return false;
  CreateDirectoryW(folder, nullptr);

  RECT rect{};
  GetWindowRect(window, &rect);
  InflateRect(&rect, margin, margin);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  // Let the window finish painting before the screen is read.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(200);

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT) != FALSE;
  SelectObject(memory, previous);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  bool saved = false;
  if (copied) {
    GdiplusSession gdiplus;
    CLSID png{};
    if (gdiplus.ok && PngEncoder(&png)) {
      auto image = std::make_unique<Gdiplus::Bitmap>(bitmap, nullptr);
      const std::wstring path = std::wstring(folder) + L"\\" + name + L".png";
      saved = image->Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
  }
  DeleteObject(bitmap);
  return saved;
}

std::vector<uint32_t> ScreenPixels(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return {};
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT);
    GdiFlush();
    const auto* source = static_cast<const uint32_t*>(bits);
    pixels.assign(source, source + pixels.size());
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

std::vector<uint32_t> WindowPixels(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return ScreenPixels(rect);
}

}  // namespace tolk_test
