#pragma once
// A loader started with a game-exit notice tells the platform client that the game has ended.
#include <string>

// The notice type a launch text carries: the integer member "type" of a JSON object, 1 for the
// exact non-JSON texts "type:1" and "{type:1}", 0 otherwise (-1 when the text is neither).
int GameExitType(const std::wstring& launchText);

// When the launch text is a game-exit notice (type 1), sends the client notice to the window that
// the settings file at `settingsPath` names ("ldwindowid"), provided it also holds a login source,
// and returns true. Any other launch text returns false and sends nothing.
bool IsGameExit(const std::wstring& launchText, const std::wstring& settingsPath);

// The same with the loader's settings file.
bool IsGameExit(const std::wstring& launchText);
