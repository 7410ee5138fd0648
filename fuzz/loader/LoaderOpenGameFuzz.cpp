// The page's open-game request, and what the loader makes of the parameters afterwards: the game
// program's option line and the game page's address. Read back (the option line with
// CommandLineToArgvW, the address by its query members), both must give the values they were
// built from; the request's token must never reach the log.
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "GameLaunch.h"
#include "PageAddress.h"
#include "LoaderFuzzSupport.h"
#include "Win32Base/TextConvert.h"

namespace {

// The input: the request text, then the parameters and the file parameter, all separated by
// U+0000: request, source, tokenLogin, token, ldext, gameMgrId, typeMode, instGamePath,
// cacheGamePath, fileParam.
constexpr size_t kFields = 10;

// The request is pasted together without JSON escaping, so a random ldext holding a quote or
// backslash can break it: well-formed and broken requests both come out of this branch. The
// remaining 20% take their request from RandomJson.
std::wstring Generate(fuzz::Rng& rng) {
  const std::wstring token = loaderfuzz::RandomToken(rng);
  std::wstring input = rng.Chance(80) ? L"{\"funcation_name\":\"open_game\",\"token\":\"" + token +
                                            L"\",\"ldext\":\"" + loaderfuzz::RandomValue(rng) + L"\"}"
                                      : loaderfuzz::RandomJson(rng, token);
  // Each further field gets its separator even when it stays empty (40% of the time), so the later
  // fields keep their positions. Field 3 is the token and gets a distinctive text, since the log
  // check skips a secret that is short or occurs twice in the input.
  for (size_t i = 1; i < kFields; ++i) {
    input += L'\0';
    if (rng.Chance(60)) input += i == 3 ? loaderfuzz::RandomToken(rng) : loaderfuzz::RandomValue(rng);
  }
  return input;
}

// Returns exactly kFields entries for any text, so Run can index up to f[9] unchecked. Once the
// text is used up, start stays at text.size(), where substr still works and gives an empty string:
// "a", zero, "b" becomes "a", "b" and eight empty fields. Text after a tenth separator is dropped.
std::vector<std::wstring> Fields(const std::wstring& text) {
  std::vector<std::wstring> fields;
  size_t start = 0;
  for (size_t i = 0; i < kFields; ++i) {
    const size_t end = text.find(L'\0', start);
    fields.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    start = end == std::wstring::npos ? text.size() : end + 1;
  }
  return fields;
}

// Splits by the system's own argument rules. The line must begin with a program name, because
// CommandLineToArgvW reads the first argument by simpler quoting rules and answers an empty line
// with the running program's path.
std::vector<std::wstring> Split(const std::wstring& line) {
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(line.c_str(), &count);
  if (!list) return {};
  // The list and its strings are one block, released by a single LocalFree; the owner does so even
  // if building the vector throws.
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> owner(list, &LocalFree);
  return std::vector<std::wstring>(list, list + count);
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// A query value back to its text: "%XX" are UTF-8 bytes; anything else stands for itself.
std::wstring PercentDecode(const std::wstring& value) {
  std::string bytes;
  for (size_t i = 0; i < value.size(); ++i) {
    // Both digits must lie inside the value and be hexadecimal, otherwise the "%" is kept as it
    // stands, as in "%4" at the end or "%zz". A "+" is kept too and does not become a blank.
    if (value[i] == L'%' && i + 2 < value.size() + 0 && HexValue(value[i + 1]) >= 0 && HexValue(value[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
      i += 2;
    } else {
      bytes += win32::ToUtf8(std::wstring(1, value[i]));
    }
  }
  // Converted once at the end, because one character may span several escapes: "%E4%B8%AD" yields
  // the bytes E4 B8 AD, which only together make U+4E2D.
  return win32::FromUtf8(bytes);
}

// What survives UTF-8: unpaired surrogates become U+FFFD.
std::wstring ThroughUtf8(const std::wstring& text) { return win32::FromUtf8(win32::ToUtf8(text)); }

void CheckOptionLine(const LaunchParams& params) {
  const std::wstring line = BuildGameOptionLine(params);
  // The source is expected even when empty, as a bare "--source="; the options below are expected
  // only when they have a value. Their order here must match that of BuildGameOptionLine, since
  // arguments are compared by position.
  std::vector<std::wstring> want = {L"tolk.exe", L"--source=" + params.source};
  auto option = [&want](const wchar_t* prefix, const std::wstring& value) {
    if (!value.empty()) want.push_back(prefix + value);
  };
  option(L"--tokenLogin=", params.tokenLogin);
  option(L"--token=", params.token);
  option(L"--ldext=", params.ldExt);
  option(L"--winid=", params.gameMgrId);
  option(L"--typeMode=", params.typeMode);
  option(L"--instGamePath=", params.instGamePath);
  option(L"--cacheGamePath=", params.cacheGamePath);
  // The program name in front takes the special first-argument rules, so the options are all split
  // as ordinary arguments.
  const std::vector<std::wstring> got = Split(L"tolk.exe " + line);
  FUZZ_EXPECT(got.size() == want.size(), "option line: " + std::to_string(got.size()) +
                                             " arguments read back, " + std::to_string(want.size()) +
                                             " written, from " + fuzz::Shown(line));
  // Bounded by both sizes, so differing counts cannot index past the shorter list.
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    FUZZ_EXPECT(got[i] == want[i], "option line: argument " + std::to_string(i) + " reads " +
                                       fuzz::Shown(got[i]) + " instead of " + fuzz::Shown(want[i]));
  }
}

void CheckPageAddress(const LaunchParams& params, const std::wstring& fileParam) {
  const std::wstring base = PageBaseAddress();
  const std::wstring address = ComposePageAddress(base, fileParam, params);
  FUZZ_EXPECT(address.compare(0, base.size(), base) == 0, "page address: the base address is gone");
  // The file parameter is expected even when empty, the other members only when set. Members are
  // compared by position, so this order is part of the check.
  std::vector<std::pair<std::wstring, std::wstring>> want = {{L"fileparam", fileParam}};
  auto member = [&want](const wchar_t* name, const std::wstring& value) {
    if (!value.empty()) want.emplace_back(name, value);
  };
  member(L"token", params.token);
  member(L"source", params.source);
  member(L"ldext", params.ldExt);
  member(L"tokenLogin", params.tokenLogin);
  // Read back: the query after the base's "?", members split at "&", names at the first "=".
  const std::wstring query = address.substr(std::min(address.size(), base.size() + 1));
  FUZZ_EXPECT(address.size() > base.size() && address[base.size()] == L'?', "page address: no query");
  // A raw "#" would start the fragment and cut off the members behind it. The search covers the
  // base address as well.
  FUZZ_EXPECT(address.find(L'#') == std::wstring::npos && address.find(L' ') == std::wstring::npos,
              "page address: a raw '#' or blank in " + fuzz::Shown(address));
  std::vector<std::pair<std::wstring, std::wstring>> got;
  size_t start = 0;
  // The "<=" lets a trailing "&" count: "a=1&" gives "a=1" and an empty piece, so a surplus
  // separator shows up as a wrong member count.
  while (start <= query.size()) {
    const size_t end = query.find(L'&', start);
    const std::wstring piece = query.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    const size_t equals = piece.find(L'=');
    got.emplace_back(piece.substr(0, equals),
                     equals == std::wstring::npos ? L"" : PercentDecode(piece.substr(equals + 1)));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  FUZZ_EXPECT(got.size() == want.size(), "page address: " + std::to_string(got.size()) +
                                             " members read back, " + std::to_string(want.size()) +
                                             " written, in " + fuzz::Shown(address));
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    // Names are compared undecoded. Values are compared after a trip through UTF-8, as the escapes
    // carry UTF-8 bytes: a lone U+D800 in a parameter is expected back as U+FFFD.
    FUZZ_EXPECT(got[i].first == want[i].first && got[i].second == ThroughUtf8(want[i].second),
                "page address: member " + fuzz::Shown(got[i].first) + "=" + fuzz::Shown(got[i].second) +
                    " instead of " + fuzz::Shown(want[i].first) + "=" + fuzz::Shown(want[i].second));
  }
}

void Run(const fuzz::Bytes& input) {
  const std::wstring text = fuzz::WideFromBytes(input);
  const std::vector<std::wstring> f = Fields(text);
  LaunchParams params;
  // Set before the request is read, so the later checks see these values together with whatever
  // ReadOpenGameRequest changes in them.
  params.source = f[1];
  params.tokenLogin = f[2];
  params.token = f[3];
  params.ldExt = f[4];
  params.gameMgrId = f[5];
  params.typeMode = f[6];
  params.instGamePath = f[7];
  params.cacheGamePath = f[8];
  // Drops lines left from earlier work, so the log taken after the call holds what reading this
  // request wrote.
  loaderfuzz::TakeLog();
  const std::string request = win32::ToUtf8(f[0]);
  const bool read = ReadOpenGameRequest(request, params);
  const std::string log = loaderfuzz::TakeLog();
  FUZZ_EXPECT(read || log.find("reader.parse:") != std::string::npos, "request: a refused request left no log line");
  // Looks for the token as it stands after the request was read, which may still be the one from
  // f[3]. The whole input is passed, not just the request, because the same text may also occur in
  // another field.
  loaderfuzz::ExpectNoSecretInLog(log, {params.token}, text);
  CheckOptionLine(params);
  CheckPageAddress(params, f[9]);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Has to come before fuzz::Main, as the log must be redirected before its first line is written.
  loaderfuzz::StartLog();
  fuzz::Target target;
  target.name = "loader_open_game";
  target.generate = [](fuzz::Rng& rng) { return fuzz::BytesFromWide(Generate(rng)); };
  target.run = Run;
  target.dictionary = loaderfuzz::WideDictionary();
  target.unit = 2;
  return fuzz::Main(argc, argv, target);
}
