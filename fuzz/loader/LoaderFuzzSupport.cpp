/*
 * Gives the loader's fuzz programs two things: a view of the log the loader writes, and random
 * inputs built around a known token. StartLog must run first, since until then TakeLog has no file
 * to read and returns empty text. A run calls TakeLog before the reader to drop older lines and
 * again after it, then hands the second result to ExpectNoSecretInLog. The generators draw from
 * the Rng they are given, so a seed makes the same input again.
 */
#include "LoaderFuzzSupport.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "Logger.h"
#include "Win32Base/TextConvert.h"

namespace loaderfuzz {

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;

// Words of the loader's own log lines: a secret that is part of one would be found anyway.
const wchar_t* const kLogWords[] = {
    L"CommandLineToArgvW argCount:", L" szArgList:", L"m_strCmdJson is:", L"m_strCmdJson is empty",
    L"reader.parse:", L" false", L"IsGameExit:", L"game exit notify:", L"get type:1",
    L"Lumen Dock wnd get:", L"Lumen Dock wnd not get", L"Lumen Dock wnd ",
    L" is no window: notice not sent", L" notified: answered ", L" not notified: no answer within ",
    L" ms or hung, code:", L"GameLoaderWnd::ParseCmdJson",
    L"GameLoaderWnd::OnOpenGame", L"ParseCmdParam", L"IsGameExit", L"LaunchParams.cpp",
    L"GameLaunch.cpp", L"GameExitNotice.cpp", L"ClientNotice.cpp", L"******"};

// Matches may overlap, since the search moves on by one byte: "aa" is found twice in "aaa".
size_t CountBytes(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::wstring JsonString(const std::wstring& value, fuzz::Rng& rng) {
  std::wstring out = L"\"";
  const bool escapeAll = rng.Chance(5);
  for (wchar_t c : value) {
    wchar_t piece[8];
    if (escapeAll || c < 0x20) {
      std::swprintf(piece, 8, L"\\u%04x", static_cast<unsigned>(c));
      out += piece;
    } else if (c == L'"' || c == L'\\') {
      out += L'\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out + L"\"";
}

const wchar_t* const kKeys[] = {L"winid",     L"source",   L"tokenLogin",   L"token",
                                L"ldext",     L"installed", L"gameMgrId",   L"typeMode",
                                L"instGamePath", L"cacheGamePath", L"type", L"funcation_name"};

// Empty in 8 of 12 draws. The line comment brings its own newline, without which it would swallow
// the rest of the object.
std::wstring Gap(fuzz::Rng& rng) {
  switch (rng.Below(12)) {
    case 0: return L" ";
    case 1: return L"/* c */";
    case 2: return L"// line\n";
    case 3: return L"\r\n\t";
    default: return L"";
  }
}

std::wstring JsonValue(fuzz::Rng& rng, int depth, const std::wstring& token);

// The token goes in as the value of a "token" key at most once per object, but nested objects may
// place it again. Keys are drawn independently, so names can repeat.
std::wstring JsonObject(fuzz::Rng& rng, int depth, const std::wstring& token) {
  std::wstring out = L"{" + Gap(rng);
  const size_t members = rng.Below(depth == 0 ? 8 : 3);
  bool tokenPlaced = false;
  for (size_t i = 0; i < members; ++i) {
    if (i > 0) out += L"," + Gap(rng);
    const std::wstring key = rng.Chance(85) ? kKeys[rng.Below(sizeof kKeys / sizeof *kKeys)] : RandomValue(rng);
    fuzz::Rng keyRng(rng.Next());
    out += JsonString(key, keyRng) + Gap(rng) + L":" + Gap(rng);
    if (key == L"token" && !tokenPlaced && rng.Chance(85)) {
      out += JsonString(token, rng);
      tokenPlaced = true;
    } else {
      out += JsonValue(rng, depth + 1, token);
    }
  }
  // Only the outermost object gets the token appended. With no members the result is
  // {"token":"..."} without a leading comma. If an earlier "token" key drew another value, the
  // name now appears twice and the real token comes last.
  if (depth == 0 && !tokenPlaced && rng.Chance(70)) {
    out += std::wstring(members ? L"," : L"") + L"\"token\":" + JsonString(token, rng);
  }
  return out + Gap(rng) + L"}";
}

std::wstring JsonValue(fuzz::Rng& rng, int depth, const std::wstring& token) {
  // Beyond depth 3 only cases 0 to 4 can be drawn, none of which nests, so the recursion with
  // JsonObject ends.
  switch (depth > 3 ? rng.Below(5) : rng.Below(8)) {
    // Gives -2000000000 to 1999999999, which fits a signed 32-bit integer.
    case 0: return std::to_wstring(static_cast<long long>(rng.Next() % 4000000000ull) - 2000000000ll);
    case 1: return rng.Chance(50) ? L"true" : L"null";
    case 2: return L"1";
    case 3:
    case 4: return JsonString(RandomValue(rng), rng);
    // The depth is passed unchanged because JsonObject adds one for its members.
    case 5: return JsonObject(rng, depth, token);
    case 6: return L"[" + JsonValue(rng, depth + 1, token) + L"," + JsonValue(rng, depth + 1, token) + L"]";
    default: return L"1.5e3";
  }
}

}  // namespace

void StartLog() {
  const std::wstring folder = fuzz::ScratchFolder() + L"\\log\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  Logger::initializePathDir(win32::ToUtf8(folder));
  Logger& logger = Logger::instance();
  // A second handle on the logger's file: sharing for reading and writing lets both stay open, and
  // TakeLog needs the write access to empty the file. Without a log every token check would pass
  // on empty text, so a failure here ends the program.
  g_log = CreateFileW(win32::FromUtf8(logger.fileName()).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (g_log == INVALID_HANDLE_VALUE) {
    std::printf("the loader's log could not be opened (%s)\n", logger.fileName().c_str());
    std::exit(6);
  }
}

std::string TakeLog() {
  // Read from where the last call stopped; the file is emptied only now and then, since every
  // call to the file system is slow under Wine.
  static uint64_t offset = 0;
  LARGE_INTEGER size{};
  if (g_log == INVALID_HANDLE_VALUE || !GetFileSizeEx(g_log, &size)) return {};
  std::string text;
  if (static_cast<uint64_t>(size.QuadPart) > offset) {
    text.resize(static_cast<size_t>(size.QuadPart - offset));
    // The handle is synchronous, so this only sets where the read begins, whatever the file
    // pointer is.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    ReadFile(g_log, text.data(), static_cast<DWORD>(text.size()), &read, &at);
    // Only the bytes really read count. After a failed read the offset stays, and the next call
    // tries them again.
    text.resize(read);
    offset += read;
  }
  if (offset > 8u * 1024 * 1024) {
    // SetEndOfFile cuts at the file pointer, so that moves to the start first. The offset must
    // return to 0 too, or later calls would find the file shorter than it and return nothing.
    LARGE_INTEGER zero{};
    SetFilePointerEx(g_log, zero, nullptr, FILE_BEGIN);
    SetEndOfFile(g_log);
    offset = 0;
  }
  return text;
}

// Reports each secret found in the log, except those whose presence would prove nothing: short
// ones and parts of the loader's own wording.
void ExpectNoSecretInLog(const std::string& log, const std::vector<std::wstring>& secrets,
                         const std::wstring& inputText) {
  // Compared as the log holds text: in the thread's ANSI code page.
  std::wstring joined = inputText;
  for (wchar_t& c : joined) c = c == L'\0' ? L'\n' : c;
  const std::string narrowInput = win32::Narrow(CP_THREAD_ACP, joined);
  for (const std::wstring& secret : secrets) {
    if (secret.size() < 6) continue;
    bool aWord = false;
    // The secret must lie within a log word, not the other way round: "IsGame" is skipped because
    // of "IsGameExit:".
    for (const wchar_t* word : kLogWords) aWord = aWord || std::wstring(word).find(secret) != std::wstring::npos;
    if (aWord) continue;
    const std::string narrow = win32::Narrow(CP_THREAD_ACP, secret);
    // A secret that the input holds twice may be logged from its other place: with --token=abcdef
    // --source=abcdef, the log may rightly show the source.
    if (narrow.size() < 6 || CountBytes(narrowInput, narrow) > 1) continue;
    const size_t at = log.find(narrow);
    if (at != std::string::npos) {
      // The line is taken with its newline. On the first line lineStart is npos, and the unsigned
      // subtraction wraps to lineEnd + 1, which is again the right length.
      const size_t lineStart = log.rfind('\n', at);
      const size_t lineEnd = log.find('\n', at);
      const std::string line = log.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                          lineEnd == std::string::npos ? std::string::npos
                                                                       : lineEnd - lineStart);
      fuzz::Broken("token in the log: the token " + fuzz::Shown(secret) + " in the line " +
                   fuzz::Shown(line));
    }
  }
}

// Characters whose second byte in code page 936 is a backslash, which code reading byte by byte
// can mistake for an escape. The table is built on first use and stays empty if the code page is
// unavailable.
const std::vector<wchar_t>& GbkBackslashTrailCharacters() {
  static const std::vector<wchar_t> characters = [] {
    std::vector<wchar_t> found;
    for (wchar_t c = 0x4E00; c < 0x9FA5; ++c) {
      char bytes[4] = {};
      BOOL lossy = FALSE;
      if (WideCharToMultiByte(936, 0, &c, 1, bytes, 4, nullptr, &lossy) == 2 && !lossy &&
          bytes[1] == '\\')
        found.push_back(c);
    }
    return found;
  }();
  return characters;
}

std::wstring RandomValue(fuzz::Rng& rng) {
  static const wchar_t* const kPieces[] = {
      L" ", L"  ", L"\"", L"\\", L"\\\"", L"\\\\", L"雾岭行动", L"Tołk", L"--token=", L"--source=",
      L"{", L"}", L":", L",", L"&", L"#", L"%20", L"=", L"?", L"\t", L"C:\\Program Files\\G",
      L"/", L"{type:1}", L"null", L"\u00e9", L"\u3000", L"LD", L"1", L"0x10", L"-5"};
  std::wstring value;
  const size_t pieces = rng.Below(6);
  for (size_t i = 0; i < pieces; ++i) {
    switch (rng.Below(6)) {
      case 0: {
        const size_t n = 1 + rng.Below(10);
        for (size_t k = 0; k < n; ++k) value += static_cast<wchar_t>(L'a' + rng.Below(26));
        break;
      }
      case 1: {
        const auto& gbk = GbkBackslashTrailCharacters();
        // Pick on an empty list would read past its end.
        if (!gbk.empty()) value += rng.Pick(gbk);
        break;
      }
      case 2: value += static_cast<wchar_t>(0x4E00 + rng.Below(0x5000)); break;
      case 3: value += static_cast<wchar_t>(0x20 + rng.Below(0x5F)); break;
      default: value += kPieces[rng.Below(sizeof kPieces / sizeof *kPieces)]; break;
    }
  }
  return value;
}

// Holds 8 to 40 characters, above the 6 below which ExpectNoSecretInLog skips a secret. Blanks,
// quotes and backslashes are left out, so a token needs no quoting on the command line.
std::wstring RandomToken(fuzz::Rng& rng) {
  std::wstring token;
  const size_t n = 8 + rng.Below(33);
  for (size_t i = 0; i < n; ++i) {
    const size_t kind = rng.Below(20);
    if (kind == 0) token += static_cast<wchar_t>(0x4E00 + rng.Below(0x5000));
    else if (kind == 1 && !GbkBackslashTrailCharacters().empty()) token += rng.Pick(GbkBackslashTrailCharacters());
    else if (kind == 2) token += L"-_.+/="[rng.Below(6)];
    else token += L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"[rng.Below(62)];
  }
  return token;
}

std::wstring RandomJson(fuzz::Rng& rng, const std::wstring& token) {
  return Gap(rng) + JsonObject(rng, 0, token) + (rng.Chance(50) ? L"\n" : L"");
}

// Each piece is UTF-16LE bytes in a std::string. These contain zero bytes, so the strings are
// built from iterators rather than as C strings.
std::vector<std::string> WideDictionary() {
  std::vector<std::string> out;
  const std::vector<std::wstring> pieces = {
      L"--winid=", L"--source=", L"--tokenLogin=", L"--token=", L"--ldext=", L"--installed=",
      L"--gameMgrId=", L"--typeMode=", L"--instGamePath=", L"--cacheGamePath=", L"\"token\":\"",
      L"\"token\":", L"{\"", L"\"}", L"/*", L"*/", L"//", L"\\u0074", L"\\\"", L" \"", L"\" ",
      L"{type:1}", L"\"type\":1", L"\"funcation_name\":\"open_game\""};
  for (const std::wstring& piece : pieces) {
    const fuzz::Bytes bytes = fuzz::BytesFromWide(piece);
    out.emplace_back(bytes.begin(), bytes.end());
  }
  for (size_t i = 0; i < GbkBackslashTrailCharacters().size() && i < 8; ++i) {
    const fuzz::Bytes bytes = fuzz::BytesFromWide(std::wstring(1, GbkBackslashTrailCharacters()[i]));
    out.emplace_back(bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace loaderfuzz
