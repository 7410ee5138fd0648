#pragma once
// What the loader needs to start the game program: its path, its option line, and the values
// that the page's open-game request brings.
#include <string>

#include "LaunchParams.h"

// The folder of the registered program icon ("DisplayIcon" of the game's uninstall entry), with
// slashes turned into backslashes and a trailing backslash; empty when nothing is registered or
// the value holds no folder.
std::wstring GetRegisteredGameDir(const std::wstring& gameId);

// The game program's path: the registered folder (or, when that is empty, the loader's own folder
// and a backslash), then the game id and ".exe".
std::wstring ComposeGamePath(const std::wstring& registeredDir, const std::wstring& moduleDir,
                             const std::wstring& gameId);

// ComposeGamePath with the registry and the running loader's folder.
std::wstring BuildGamePath(const std::wstring& gameId);

// One argument written so that the Windows command-line rules (CommandLineToArgvW and the C
// runtime) give it back unchanged: quoted when it is empty or holds a blank, a tab or a quote.
std::wstring QuoteCommandLineArgument(const std::wstring& argument);

// The game program's option line: "--source=" always, then "--tokenLogin=", "--token=",
// "--ldext=", "--winid=" (the game manager window), "--typeMode=", "--instGamePath=",
// "--cacheGamePath=" when their values are not empty; separated by blanks, each option quoted
// where its value needs it.
std::wstring BuildGameOptionLine(const LaunchParams& params);

// Reads the page's open-game request (UTF-8 JSON text): a string member "token" or "ldext"
// replaces the parameter of that name. False (and logged) when the text is not JSON; the game is
// then not to be started.
bool ReadOpenGameRequest(const std::string& request, LaunchParams& params);

// How a start of the game program ended.
enum class GameStart { Started, Missing, Failed };

// The loader's exit code after a start: 0 started, 1 the game program is missing, 2 the shell
// could not start it (the codes the starter uses for its launcher).
int GameStartExitCode(GameStart start);
