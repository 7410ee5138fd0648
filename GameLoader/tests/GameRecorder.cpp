// Plays the game program "tolk.exe" when it is started: appends its command line (UTF-8, one
// line) to "launched.txt" beside itself, then ends with code 0.
#include <cstdio>
#include <string>

#include <windows.h>

int main()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    path = path.substr(0, path.rfind(L'\\') + 1) + L"launched.txt";
    const std::wstring line = GetCommandLineW();
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, &bytes[0], size, nullptr, nullptr);
    if (FILE* out = _wfopen(path.c_str(), L"ab")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fputc('\n', out);
        std::fclose(out);
    }
    return 0;
}
