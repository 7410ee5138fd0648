#pragma once
// The login token is a secret: texts that may carry it are passed through MaskToken before they
// reach a log line.
#include <string>

#include <json/json.h>

// What a token is replaced by in log lines.
extern const wchar_t kTokenMask[];

// Returns `text` with the value of every token replaced by kTokenMask: the value of an option
// "--token=" (everything after the prefix up to the end of the argument, or of the JSON string it
// sits in) and the value of every JSON member named "token" (whatever its type). A text that the
// JSON reader accepts and that carries a "token" member at any depth comes back in the JSON
// writer's compact form (members in name order, comments dropped); any other text keeps its form.
// Empty values stay empty.
std::wstring MaskToken(const std::wstring& text);

// The same for a text that the caller has already read: `parsed` is what the JSON reader made of
// `text` (its UTF-8 form), or null when the reader refused it. The "token" members masked are the
// ones the caller reads, never those of a second reading that could see the text otherwise.
std::wstring MaskToken(const std::wstring& text, const Json::Value* parsed);

// A launch parameter's value as the loader keeps it: the token as given; any other member with a
// token inside it masked, since those values go where a token must not (the settings file, the
// page address, the log, the uninstall entry).
std::wstring LaunchValue(const char* key, const std::wstring& value);
