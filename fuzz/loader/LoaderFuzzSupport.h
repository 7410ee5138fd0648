#pragma once
// What the loader's fuzz programs share: the loader's log caught line by line, the check that the
// login token never reaches it, and generators of the texts the loader is handed.
#include <string>
#include <vector>

#include "FuzzHarness.h"

namespace loaderfuzz {

// Points the loader's log at a folder of this process (before its first line).
void StartLog();
// The log file's text written since the last call; the file is emptied.
std::string TakeLog();

// Each secret that the reader took as the login token must appear in no line of `log`. A secret
// is only looked for when the input names it once (so no other, non-secret value carries the same
// text) and it is long enough not to match the log's own words. `inputText` is the whole input
// as the program received it.
void ExpectNoSecretInLog(const std::string& log, const std::vector<std::wstring>& secrets,
                         const std::wstring& inputText);

// Characters whose code page 936 form ends in the byte of a backslash, for the generators.
const std::vector<wchar_t>& GbkBackslashTrailCharacters();

// A value as the platform client or a page might send it: words, blanks, quotes, backslashes,
// Chinese and other non-ASCII text, option and JSON syntax.
std::wstring RandomValue(fuzz::Rng& rng);
// A login token: a distinctive text of 8 to 40 characters.
std::wstring RandomToken(fuzz::Rng& rng);
// A JSON text: usually an object with the launch parameters' members, with comments, escapes,
// nesting and members of other types mixed in.
std::wstring RandomJson(fuzz::Rng& rng, const std::wstring& token);
// Mutator pieces in UTF-16LE: option prefixes, JSON syntax, GBK characters.
std::vector<std::string> WideDictionary();

}  // namespace loaderfuzz
