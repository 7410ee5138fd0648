#include "IniReader.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace uninst {

IniDictionary LoadIniFile(const std::string& ansiPath) {
  std::setlocale(LC_ALL, "");
  return IniDictionary(iniparser_load(ansiPath.c_str()));
}

// What a pipe holds without a reader on any system.
constexpr size_t kInlineBytes = 4096;

// The library parses from a stream; a pipe gives it the text without a temporary file holding
// deciphered configuration on disk. The reading end is in text mode, like a file opened with "r".
IniDictionary ParseIniText(const std::string& text) {
  const size_t length = strnlen(text.data(), text.size());
  int fds[2];
  if (_pipe(fds, 64 * 1024, _O_BINARY | _O_NOINHERIT) != 0) return nullptr;
  _setmode(fds[0], _O_TEXT);
  FILE* in = _fdopen(fds[0], "r");
  if (!in) {
    _close(fds[0]);
    _close(fds[1]);
    return nullptr;
  }
  const int writeEnd = fds[1];
  // A text that fits the pipe's smallest buffer goes in at once; a longer one needs a writer
  // beside the parser, or both would wait on each other. A thread for every small file costs
  // more than the parse.
  if (length <= kInlineBytes) {
    const bool whole = length == 0 || _write(writeEnd, text.data(), static_cast<unsigned>(length)) ==
                                          static_cast<int>(length);
    _close(writeEnd);
    IniDictionary dict(whole ? iniparser_load_file(in, "(memory)") : nullptr);
    std::fclose(in);
    return dict;
  }
  std::thread writer([writeEnd, &text, length] {
    size_t done = 0;
    while (done < length) {
      const unsigned chunk = static_cast<unsigned>(std::min<size_t>(length - done, 32 * 1024));
      const int written = _write(writeEnd, text.data() + done, chunk);
      if (written <= 0) break;  // the reader stopped early
      done += static_cast<size_t>(written);
    }
    _close(writeEnd);
  });
  IniDictionary dict(iniparser_load_file(in, "(memory)"));
  std::fclose(in);  // unblocks the writer if the parser stopped before the end
  writer.join();
  return dict;
}

std::string IniString(const dictionary* ini, const char* key) {
  const char* value = iniparser_getstring(ini, key, nullptr);
  return value ? std::string(value) : std::string();
}

int IniIntAutoBase(const dictionary* ini, const char* key, int fallback) {
  return iniparser_getint(ini, key, fallback);
}

int64_t IniInt64Decimal(const dictionary* ini, const char* key, int64_t fallback) {
  const char* value = iniparser_getstring(ini, key, nullptr);
  if (!value) return fallback;
  return std::strtoll(value, nullptr, 10);
}

}  // namespace uninst
