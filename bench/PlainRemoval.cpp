// The floor the uninstaller's removal is measured against: a plain Win32 removal of a folder
// tree, listed with FindFirstFileExW and removed with DeleteFileW and RemoveDirectoryW, one
// thread, nothing else. Prints how long the removal took, measured inside the program.
//   plain_removal <folder>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

struct Tally {
    long files = 0, folders = 0, failures = 0;
};

bool RemoveFile(const std::wstring& path, DWORD attributes, Tally& tally) {
    if (::DeleteFileW(path.c_str())) return ++tally.files, true;
    // A read-only file needs its attribute cleared first, as any removal does.
    if ((attributes & FILE_ATTRIBUTE_READONLY) &&
        ::SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)) &&
        ::DeleteFileW(path.c_str()))
        return ++tally.files, true;
    ++tally.failures;
    return false;
}

void RemoveTree(const std::wstring& folder, Tally& tally) {
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            const bool folderEntry = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
            // A linked folder goes as the link; what it points to stays.
            if (folderEntry && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTree(path, tally);
            else if (folderEntry)
                ::RemoveDirectoryW(path.c_str()) ? ++tally.folders : ++tally.failures;
            else
                RemoveFile(path, entry.dwFileAttributes, tally);
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder.c_str()) ? ++tally.folders : ++tally.failures;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plain_removal <folder>\n");
        return 2;
    }
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    RemoveTree(argv[1], tally);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("removed %ld files and %ld folders in %.1f ms (%ld failed)\n", tally.files, tally.folders, ms,
                tally.failures);
    return tally.failures == 0 ? 0 : 1;
}
