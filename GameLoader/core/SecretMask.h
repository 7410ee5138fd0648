#pragma once
// The login token is a secret: texts that may carry it are passed through MaskToken before they
// reach a log line.
#include <string>

// What a token is replaced by in log lines.
extern const wchar_t kTokenMask[];

// Returns `text` with the value of every token replaced by kTokenMask: the value of an option
// "--token=" (everything after the prefix up to the end of the argument, or of the JSON string it
// sits in) and the value of every JSON member named "token" (whatever its type). A text that the
// JSON reader accepts and that carries a "token" member at any depth comes back in the JSON
// writer's compact form (members in name order, comments dropped); any other text keeps its form.
// Empty values stay empty.
std::wstring MaskToken(const std::wstring& text);
