#pragma once
// The loader's launch parameters: the command line of the platform client turned into one JSON
// text (the launch text), and the launch text read into the parameter record.
#include <string>
#include <vector>

// The ten launch parameters; all empty (0) until filled from the launch text.
struct LaunchParams {
    std::wstring winId;          // "winid": the platform client's window, decimal
    std::wstring source;         // "source": login source, "LD" for the platform client
    std::wstring tokenLogin;     // "tokenLogin": "1" starts the game at once
    std::wstring token;          // "token": login token (a secret)
    std::wstring ldExt;          // "ldext": the client's extension data, passed through
    int gameInstalled = 0;       // "installed", read as a decimal number
    std::wstring gameMgrId;      // "gameMgrId": the game manager window, decimal
    std::wstring typeMode;       // "typeMode"
    std::wstring instGamePath;   // "instGamePath": installation folder
    std::wstring cacheGamePath;  // "cacheGamePath": cache folder
};

// Makes the launch text from the program's arguments (argument 0 being the program path): the
// single argument itself, or a compact JSON object of the recognised "--key=value" options.
std::wstring MakeLaunchText(const std::vector<std::wstring>& args);

// Splits a command line the way the shell does and makes the launch text from it; false when the
// command line cannot be split.
bool ParseCmdParam(const std::wstring& commandLine, std::wstring& launchText);

// The same for the process's own command line.
bool ParseCmdParam(std::wstring& launchText);

// Reads the launch text into `params`. Members that are absent or not JSON strings are left as
// they are. When "winid" is read it is also stored as "ldwindowid" in the settings file at
// `settingsPath` (nothing is stored when that path is empty). False when the text is empty or
// not JSON.
bool ParseCmdJson(const std::wstring& launchText, LaunchParams& params,
                  const std::wstring& settingsPath);

// True when the launch text asks for the game to be started at once (tokenLogin "1"), read as
// ParseCmdJson reads it, but without its log lines and without touching the settings file: the
// entry decides with it, before the start-up, whether the process needs a COM apartment at all.
bool LaunchTextStartsGameAtOnce(const std::wstring& launchText);
