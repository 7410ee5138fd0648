#include "IniReader.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <windows.h>

namespace uninst {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Whether the line's last byte is the second byte of a double-byte character, read from its start.
bool EndsInTrailByte(const std::string& line, unsigned codePage) {
  bool trail = false;
  for (size_t i = 0; i < line.size();) {
    const bool pair = i + 1 < line.size() && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(line[i]));
    trail = pair && i + 2 == line.size();
    i += pair ? 2 : 1;
  }
  return trail;
}

// "key = value ; comment" as the library reads it unquoted, given to it quoted instead.
std::string QuotedLine(const std::string& line) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return line;
  size_t start = equals + 1;
  while (start < line.size() && IsBlank(line[start])) ++start;
  if (start < line.size() && (line[start] == '"' || line[start] == '\'')) return line;
  size_t end = line.find_first_of(";#", start);
  if (end == std::string::npos) end = line.size();
  while (end > start && IsBlank(line[end - 1])) --end;
  std::string quoted = line.substr(0, equals) + "=\"";
  for (size_t i = start; i < end; ++i) {
    if (line[i] == '\\' || line[i] == '"') quoted += '\\';
    quoted += line[i];
  }
  return quoted + "\"";
}

}  // namespace

std::string QuoteDoubleByteLineEnds(const std::string& text, unsigned codePage) {
  CPINFO info{};
  if (!GetCPInfo(codePage, &info) || info.MaxCharSize < 2) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find('\n', begin);
    const bool ended = end != std::string::npos;
    if (!ended) end = text.size();
    std::string line = text.substr(begin, end - begin);
    size_t last = line.size();
    while (last > 0 && IsBlank(line[last - 1])) --last;
    const size_t first = line.find_first_not_of(" \t");
    const bool setting = first != std::string::npos && line[first] != '[' && line[first] != ';' &&
                         line[first] != '#';
    if (setting && last > 0 && line[last - 1] == '\\' && EndsInTrailByte(line.substr(0, last), codePage)) {
      line = QuotedLine(line.substr(0, last));
    }
    out += line;
    if (ended) out += '\n';
    begin = end + 1;
  }
  return out;
}

IniDictionary LoadIniFile(const std::string& ansiPath) {
  std::setlocale(LC_ALL, "");
  // Read whole and parsed as text, so that a file and deciphered text follow the same rules.
  FILE* file = std::fopen(ansiPath.c_str(), "rb");
  if (!file) return nullptr;
  std::string text;
  char buffer[16 * 1024];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? nullptr : ParseIniText(text);
}

// What a pipe holds without a reader on any system.
constexpr size_t kInlineBytes = 4096;

// The library parses from a stream; a pipe gives it the text without a temporary file holding
// deciphered configuration on disk. The reading end is in text mode, like a file opened with "r".
IniDictionary ParseIniText(const std::string& raw) {
  const std::string text = QuoteDoubleByteLineEnds(raw.substr(0, strnlen(raw.data(), raw.size())), GetACP());
  const size_t length = text.size();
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
