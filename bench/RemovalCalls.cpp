// What one file's removal costs, call by call, on this system: the plain DeleteFileW beside the
// calls the uninstaller makes for a file of a folder it holds open (open by name relative to the
// folder, ask the handle's object name, mark it for deletion, close it, which deletes it). Both
// remove an identical tree of FOLDERS folders of FILES files of 1 KiB, alternating, twice each;
// the figures are microseconds per file, the calls' own time only.
//   removal_calls <scratch folder> [folders] [files per folder]
#include <windows.h>
#include <winternl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Lays out a scratch tree, times its removal one way or the other, and repeats this for four trees
// in turn. LayOut and RemoveTree never list a folder: both derive the same names from the same
// counts, so they must be called with equal arguments. RemoveTree adds its times to one of two
// Figures, one for DeleteFileW and one for the calls through the held folder, and wmain divides
// the sums by the files counted. If a single file fails to go, no times are printed.
extern "C" NTSTATUS NTAPI NtCreateFile(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                       ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

std::wstring FolderName(const std::wstring& root, int folder) { return root + L"\\d" + std::to_wstring(folder); }
std::wstring FileName(int file) { return L"f" + std::to_wstring(file) + L".dat"; }

// The scratch folder must exist and the root must not, since creating an existing folder fails. On
// failure it returns at once and leaves what was made so far.
bool LayOut(const std::wstring& root, int folders, int files) {
    if (!::CreateDirectoryW(root.c_str(), nullptr)) return false;
    const std::string bytes(1024, 'x');
    for (int f = 0; f < folders; ++f) {
        const std::wstring folder = FolderName(root, f);
        if (!::CreateDirectoryW(folder.c_str(), nullptr)) return false;
        for (int i = 0; i < files; ++i) {
            HANDLE file = ::CreateFileW((folder + L"\\" + FileName(i)).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) return false;
            DWORD written = 0;
            ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
            ::CloseHandle(file);
        }
    }
    return true;
}

// Sums in microseconds over both rounds, not averages. A plain run fills deleteFile only, a held
// run the other four times.
struct Figures {
    double deleteFile = 0, open = 0, name = 0, disposition = 0, close = 0;
    int files = 0, failures = 0;
};

// The name is resolved against the folder's handle, not a full path. The caller owns the returned
// handle and must close it.
HANDLE OpenInFolder(HANDLE folder, const std::wstring& name) {
    UNICODE_STRING text;
    // Points into the caller's string without copying it, which is enough because the text is
    // needed only during the call.
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    // Counted in bytes without the terminator: f0.dat has 6 characters and gives 12.
    text.Length = text.MaximumLength = USHORT(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE opened = INVALID_HANDLE_VALUE;
    // DELETE access is what lets the file be marked for deletion later. FILE_OPEN takes only a
    // file that exists, and a link is opened as itself, not its target.
    const NTSTATUS status =
        NtCreateFile(&opened, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io, nullptr, 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                     FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, 0);
    // Negative statuses are failures; they become the one value the caller tests for.
    return status < 0 ? INVALID_HANDLE_VALUE : opened;
}

void RemoveTree(const std::wstring& root, int folders, int files, bool plain, Figures& figures) {
    // One buffer for the whole tree, so no allocation falls inside the timed steps.
    std::vector<unsigned char> name(4096);
    for (int f = 0; f < folders; ++f) {
        const std::wstring folderPath = FolderName(root, f);
        // Opened for the plain run too, so both runs work under the same held folder; its cost is
        // not timed. A folder can be opened this way only with FILE_FLAG_BACKUP_SEMANTICS.
        HANDLE folder = ::CreateFileW(folderPath.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        for (int i = 0; i < files; ++i) {
            ++figures.files;
            if (plain) {
                // The path is put together before the clock starts.
                const std::wstring path = folderPath + L"\\" + FileName(i);
                const auto a = Clock::now();
                const bool removed = ::DeleteFileW(path.c_str()) != FALSE;
                figures.deleteFile += Us(Clock::now() - a);
                figures.failures += removed ? 0 : 1;
                continue;
            }
            const auto a = Clock::now();
            HANDLE file = OpenInFolder(folder, FileName(i));
            const auto b = Clock::now();
            ULONG needed = 0;
            // Each step runs only if the one before it succeeded: a file that was not opened is
            // not asked for its name, and one without a name is not marked and stays.
            const bool named = file != INVALID_HANDLE_VALUE &&
                               NtQueryObject(file, OBJECT_INFORMATION_CLASS(1), name.data(), ULONG(name.size()), &needed) >= 0;
            const auto c = Clock::now();
            FILE_DISPOSITION_INFO disposition{TRUE};
            const bool marked = named && ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                                                      sizeof disposition);
            const auto d = Clock::now();
            // An opened file is closed even if a later step failed, so no handle leaks.
            if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
            const auto e = Clock::now();
            // The four spans share their end points, so they add up to the whole time from a to e
            // with no gap.
            figures.open += Us(b - a);
            figures.name += Us(c - b);
            figures.disposition += Us(d - c);
            figures.close += Us(e - d);
            // One test covers all three steps, because marked is true only if the opening and the
            // naming worked as well.
            figures.failures += marked ? 0 : 1;
        }
        // The folder was opened without sharing deletion, so its handle has to be closed before
        // RemoveDirectoryW can succeed.
        if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
        ::RemoveDirectoryW(folderPath.c_str());
    }
    ::RemoveDirectoryW(root.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: removal_calls <scratch folder> [folders] [files per folder]\n");
        return 2;
    }
    const std::wstring scratch = argv[1];
    // The defaults give 3000 files a tree, and 6000 for each way over the two rounds.
    const int folders = argc > 2 ? _wtoi(argv[2]) : 300;
    const int files = argc > 3 ? _wtoi(argv[3]) : 10;
    Figures plain, held;
    for (int round = 0; round < 2; ++round) {
        for (const bool isPlain : {true, false}) {
            // Each tree has its own name, in the order calls-0p, calls-0u, calls-1p, calls-1u.
            const std::wstring root = scratch + L"\\calls-" + std::to_wstring(round) + (isPlain ? L"p" : L"u");
            if (!LayOut(root, folders, files)) {
                std::fprintf(stderr, "cannot lay out the tree\n");
                return 1;
            }
            RemoveTree(root, folders, files, isPlain, isPlain ? plain : held);
        }
    }
    // A failed call takes a different time from a real removal, so the averages would mislead.
    if (plain.failures || held.failures) {
        std::printf("removal calls: %d and %d files were not removed\n", plain.failures, held.failures);
        return 1;
    }
    const double n = plain.files, m = held.files;
    // Microseconds per file. With 30, 5, 10 and 15 for the four steps the total is 60, and beside
    // a DeleteFileW of 40 the line ends in 1.50 x.
    const double total = (held.open + held.name + held.disposition + held.close) / m;
    std::printf("per file: DeleteFileW %.0f us; the uninstaller's calls %.0f us (open %.0f, object name %.0f, "
                "mark for deletion %.0f, close %.0f): %.2f x\n",
                plain.deleteFile / n, total, held.open / m, held.name / m, held.disposition / m, held.close / m,
                total / (plain.deleteFile / n));
    return 0;
}
