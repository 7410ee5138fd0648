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

// "section:key" lookups; the empty text or the fallback when absent.
std::string IniString(const dictionary* ini, const char* key);
int IniIntAutoBase(const dictionary* ini, const char* key, int fallback);
int64_t IniInt64Decimal(const dictionary* ini, const char* key, int64_t fallback);

}  // namespace uninst
