#pragma once
// INI dictionaries: from a file, or from deciphered text held in memory with the same rules.
#include <iniparser.h>

#include <cstdint>
#include <memory>
#include <string>

namespace uninst {

struct IniDictionaryDeleter {
  void operator()(dictionary* d) const { iniparser_freedict(d); }
};
using IniDictionary = std::unique_ptr<dictionary, IniDictionaryDeleter>;

// Installs the user's default locale for the run time first, as the readers always have.
IniDictionary LoadIniFile(const std::string& ansiPath);
// Parses text up to its first zero byte; lines end with a line feed (a carriage return before it
// is dropped, as when a file is read).
IniDictionary ParseIniText(const std::string& text);

// The INI library takes a line that ends in a backslash for one continued on the next. In a
// double-byte code page (936, 932, 950) that byte may be the second half of a character ("運" in
// 936 is 0xDF 0x5C): such a key = value line is given to the library quoted, with its backslashes
// and quotes escaped, which the library reads back as the same bytes. A backslash of its own at a
// line's end keeps its old meaning. Other lines are left as they are.
std::string QuoteDoubleByteLineEnds(const std::string& text, unsigned codePage);

// "section:key" lookups; the empty text or the fallback when absent.
std::string IniString(const dictionary* ini, const char* key);
int IniIntAutoBase(const dictionary* ini, const char* key, int fallback);
int64_t IniInt64Decimal(const dictionary* ini, const char* key, int64_t fallback);

}  // namespace uninst
