// One run of the removal benchmark (bench/uninstaller_bench.sh), on identical trees of files: the
// plain Win32 removal program removes one tree; the uninstaller's wizard removes an installation,
// from the click on its uninstall button until the tree is gone, while its window thread is probed
// (StallProbe.h); then the plain program removes a second tree. The plain figure is the mean of
// the runs before and after, so that a machine whose load drifts during the run weighs on both
// sides alike. The last tree is left for the script, which removes it with the system's own rm -rf.
//   uninstaller_run <folder> <uninstaller.exe> <plain_removal.exe> <files> <folders>
#include "LoopbackServer.h"  // Winsock before the rest of Windows

#include <windows.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "DemoInstallation.h"
#include "FileUtil.h"
#include "StallProbe.h"
#include "TextUtil.h"
#include "WizardDriver.h"
#include "Win32Base/TextConvert.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

INPUT Mouse(POINT screen, DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = LONG((screen.x * 65535.0) / (::GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = LONG((screen.y * 65535.0) / (::GetSystemMetrics(SM_CYSCREEN) - 1));
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    return in;
}

// A real click at a client point of the window; returns the moment the button went up, which
// is when the button acts.
Clock::time_point ClickAt(HWND window, POINT client) {
    POINT screen = client;
    ::ClientToScreen(window, &screen);
    INPUT move = Mouse(screen, 0), down = Mouse(screen, MOUSEEVENTF_LEFTDOWN), up = Mouse(screen, MOUSEEVENTF_LEFTUP);
    ::SendInput(1, &move, sizeof(INPUT));
    ::Sleep(60);
    ::SendInput(1, &down, sizeof(INPUT));
    ::Sleep(60);
    const auto at = Clock::now();
    ::SendInput(1, &up, sizeof(INPUT));
    return at;
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Runs the plain removal program on a folder; its own figure (ms inside the program) and the
// whole run's, start included.
bool RunPlainRemoval(const std::wstring& program, const std::string& folder, double& insideMs, double& wholeMs,
                     std::string& said) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0)) return false;
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + program + L"\" \"" + win32::FromAnsi(folder) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = write;
    si.hStdError = write;
    PROCESS_INFORMATION pi{};
    const auto start = Clock::now();
    const BOOL started = ::CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                          nullptr, nullptr, &si, &pi);
    ::CloseHandle(write);
    if (!started) {
        ::CloseHandle(read);
        return false;
    }
    char buffer[512];
    DWORD got = 0;
    while (::ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) said.append(buffer, got);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    wholeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ::CloseHandle(read);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    const size_t in = said.find(" in ");
    insideMs = in == std::string::npos ? -1 : std::atof(said.c_str() + in + 4);
    return insideMs >= 0;
}

int Run(const std::string& folder, const std::wstring& program, const std::wstring& plainProgram, int files,
        int folders) {
    LoopbackServer recorder;
    drive::InstallationOptions options;
    options.files = files;
    options.folders = folders;
    options.withResources = false;
    options.lockedFile = false;
    options.recorderUrl = recorder.Url();
    uninst::file_util().CreateDirectories(folder + "\\wizard");
    drive::DemoInstallation inst(folder + "\\wizard", options);
    inst.AddUninstaller(program);
    const std::string plainTree = folder + "\\plain\\Korvane Client";
    const std::string plainBeforeTree = folder + "\\plain-before\\Korvane Client";
    const std::string rmTree = folder + "\\rm\\Korvane Client";
    const int plainFiles = drive::LayOutTree(plainTree, files, folders, options.fileBytes);
    const int rmFiles = drive::LayOutTree(rmTree, files, folders, options.fileBytes);
    drive::LayOutTree(plainBeforeTree, files, folders, options.fileBytes);
    const std::string data = inst.dir() + "\\data";

    double plainBeforeMs = -1, plainBeforeWholeMs = -1;
    std::string plainBeforeSaid;
    const bool plainBeforeRan =
        RunPlainRemoval(plainProgram, plainBeforeTree, plainBeforeMs, plainBeforeWholeMs, plainBeforeSaid);

    drive::WizardProcess wizard;
    if (!wizard.Start(inst.program(), win32::FromAnsi(folder), win32::FromAnsi(folder + "\\stderr.log")) ||
        !wizard.WaitForWindow(60000)) {
        Say("cannot start the uninstaller");
        return 1;
    }
    const size_t listed = inst.FilesLeft();
    StallProbe probe(wizard.window());
    ::Sleep(500);
    const double probeAtClick = probe.Now();
    const auto click = ClickAt(wizard.window(), drive::kUninstallButton);

    // The tree is gone when its data folder is: the wizard removes the folders last, parents
    // first. Between checks, a look at the screen now and then: the bar and the label must move.
    int lastBar = -1, barChanges = 0;
    unsigned lastLabel = 0;
    int labelChanges = 0;
    auto nextLook = Clock::now();
    while (Exists(data) && Seconds(Clock::now() - click) < 1800) {
        if (Clock::now() >= nextLook) {
            const int bar = wizard.ProgressShown();
            if (bar >= 0 && bar != lastBar) {
                ++barChanges;
                lastBar = bar;
            }
            const unsigned label = bar >= 0 ? wizard.LabelSignature() : 0;
            if (bar >= 0 && label != lastLabel) {
                ++labelChanges;
                lastLabel = label;
            }
            nextLook = Clock::now() + std::chrono::milliseconds(200);
        }
        ::Sleep(5);
    }
    const double treeGone = Seconds(Clock::now() - click);
    const bool finishShown = wizard.WaitForPage(drive::Page::Finish, 60000);
    const double finishAt = Seconds(Clock::now() - click);
    probe.Stop();
    const StallProbe::Figures stalls = probe.Summary(probeAtClick);
    const size_t left = inst.FilesLeft();
    wizard.Click(drive::kFinishButton);
    DWORD code = 0;
    if (!wizard.WaitForExit(60000, code)) wizard.Kill();

    double plainMs = -1, plainWholeMs = -1;
    std::string plainSaid;
    const bool plainRan = RunPlainRemoval(plainProgram, plainTree, plainMs, plainWholeMs, plainSaid);

    Say("files: %d in the installation, %d in each copy for the plain removal, %d in the copy for rm -rf", int(listed),
        plainFiles, rmFiles);
    Say("uninstaller: %.2f s from the uninstall click until the tree was gone; finish page seen at %.2f s%s "
        "(%d files left: the running program; bar changed %d times, label %d times)",
        treeGone, finishAt, finishShown ? "" : " (NOT seen)", int(left), barChanges, labelChanges);
    if (!plainRan || !plainBeforeRan) {
        Say("plain Win32 removal: did not run (%s)", (plainRan ? plainBeforeSaid : plainSaid).c_str());
        return 1;
    }
    const double plainMeanMs = (plainBeforeMs + plainMs) / 2;
    Say("plain Win32 removal: %.2f s inside the program, the mean of %.2f s before the uninstaller and %.2f s "
        "after it (%.2f s with its start; %s; %s)",
        plainMeanMs / 1000, plainBeforeMs / 1000, plainMs / 1000, plainWholeMs / 1000,
        Exists(plainTree) || Exists(plainBeforeTree) ? "NOT all removed" : "all removed", plainSaid.c_str());
    Say("ratio uninstaller / plain removal: %.2f (goal <= 1.0)", treeGone / (plainMeanMs / 1000));
    Say("wizard's window thread: longest stall %.1f ms (%.2f s after the click), median %.1f ms, %d of %d probes "
        "every 20 ms answered after more than 50 ms, %d unanswered (goal: longest < 50 ms)",
        stalls.longestMs, (stalls.longestAtMs - probeAtClick) / 1000, stalls.medianMs, stalls.over50,
        stalls.probes, stalls.unanswered);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: uninstaller_run <folder> <uninstaller.exe> <plain_removal.exe> <files> <folders>\n");
        return 2;
    }
    return Run(win32::ToAnsi(argv[1]), argv[2], argv[3], _wtoi(argv[4]), _wtoi(argv[5]));
}
