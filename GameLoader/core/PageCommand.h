#pragma once
// The commands that the game page gives through window.external.g_callCppFunc: a JSON object
// whose string member "funcation_name" names the command.

#include <string>

enum class PageCommand { None, Minimize, Close, OpenGame, Drag };

// The command of a command text (UTF-8 JSON); None for text that is not JSON, has no string
// "funcation_name" or names no command (names compare exactly).
PageCommand ReadPageCommand(const std::string& text);

// The name as the page writes it ("min_wnd", "close_wnd", "open_game", "wnd_mousemove").
const char* PageCommandName(PageCommand command);
