#pragma once
#include <string>
#include <vector>

namespace starter {

// Quotes one argument so that the Windows command-line splitting (CommandLineToArgvW and the C
// run time's) gives it back unchanged: untouched when it needs nothing, otherwise in quotes with
// the backslashes before a quote (or before the closing quote) doubled and quotes escaped.
std::wstring QuoteArgument(const std::wstring& argument);

// The launcher's parameter text: every argument quoted as needed and followed by one blank.
std::wstring JoinArguments(const std::vector<std::wstring>& arguments);

}  // namespace starter
