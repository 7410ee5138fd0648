// Plays the game program "tolk.exe" when it is started: appends its command line (UTF-8, one
// line) to "launched.txt" beside itself, then ends with code 0.
#include <cstdio>
#include <string>

#include <windows.h>

#include "Win32Base/ModulePath.h"
#include "Win32Base/TextConvert.h"

int main()
{
    const std::wstring path = win32::ModuleDirectory() + L"\\launched.txt";
    const std::string bytes = win32::ToUtf8(GetCommandLineW());
    if (FILE* out = _wfopen(path.c_str(), L"ab")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fputc('\n', out);
        std::fclose(out);
    }
    return 0;
}
