// The loader's command line: split into arguments, turned into the launch text, read into the
// launch parameters. The record must hold what the options said (through the ANSI code page), and
// the login token must never reach the log.
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "LaunchParams.h"
#include "LoaderFuzzSupport.h"
#include "Win32Base/TextConvert.h"
#include "LoaderText.h"

namespace {

const wchar_t* const kPrefixes[] = {L"--winid=", L"--source=", L"--tokenLogin=", L"--token=",
                                    L"--ldext=", L"--installed=", L"--gameMgrId=", L"--typeMode=",
                                    L"--instGamePath=", L"--cacheGamePath="};
constexpr size_t kPrefixCount = sizeof kPrefixes / sizeof *kPrefixes;

// One argument written the way the shell splits it back (with a slip now and then).
std::wstring Quoted(const std::wstring& argument, fuzz::Rng& rng) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos && rng.Chance(90))
    return argument;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return rng.Chance(95) ? out + L"\"" : out;
}

std::wstring Generate(fuzz::Rng& rng) {
  std::wstring line = rng.Chance(50) ? L"\"C:\\Program Files\\Lumen Dock\\tolk_main.exe\"" : L"tolk_main.exe";
  const std::wstring token = loaderfuzz::RandomToken(rng);
  switch (rng.Below(6)) {
    case 0:  // one JSON argument
      return line + L" " + Quoted(loaderfuzz::RandomJson(rng, token), rng);
    case 1:  // one option alone
      return line + L" " + Quoted(rng.Pick(std::vector<std::wstring>{L"--token=", L"--installed=", L"x--token="}) +
                                      (rng.Chance(50) ? token : loaderfuzz::RandomValue(rng)), rng);
    default: {
      const size_t count = rng.Below(9);
      for (size_t i = 0; i < count; ++i) {
        std::wstring argument;
        if (rng.Chance(10)) argument = loaderfuzz::RandomValue(rng);
        if (rng.Chance(90)) {
          const size_t which = rng.Below(kPrefixCount);
          argument += kPrefixes[which];
          argument += which == 3 ? token : loaderfuzz::RandomValue(rng);
        }
        line += L" " + Quoted(argument, rng);
      }
      return line;
    }
  }
}

std::vector<std::wstring> Split(const std::wstring& line) {
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(line.c_str(), &count);
  if (!list) return {};
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> owner(list, &LocalFree);
  return std::vector<std::wstring>(list, list + count);
}

// The first prefix that occurs in the argument, as the loader tries them; kPrefixCount for none.
size_t FirstPrefix(const std::wstring& argument) {
  for (size_t i = 0; i < kPrefixCount; ++i) {
    if (argument.find(kPrefixes[i]) != std::wstring::npos) return i;
  }
  return kPrefixCount;
}

std::wstring ValueAfter(const std::wstring& argument, const wchar_t* prefix) {
  const std::wstring p = prefix;
  return argument.substr(argument.find(p) + p.size());
}

void Expect(const char* member, const std::wstring& got, const std::wstring& want) {
  FUZZ_EXPECT(got == want, std::string("record: ") + member + " is " + fuzz::Shown(got) +
                               ", the options said " + fuzz::Shown(want));
}

void Run(const fuzz::Bytes& input) {
  const std::wstring line = fuzz::WideFromBytes(input);
  const std::wstring text = line.substr(0, line.find(L'\0'));
  loaderfuzz::TakeLog();
  std::wstring launchText;
  LaunchParams params;
  if (ParseCmdParam(text, launchText)) ParseCmdJson(launchText, params, std::wstring());
  const std::string log = loaderfuzz::TakeLog();

  const std::vector<std::wstring> args = Split(text);
  // What the loader takes as the token: the "token" member of the launch text and, when it reads
  // options one by one (any number of arguments but one), everything after "--token=" in each
  // argument whose first known option that is, JSON or not around it. A lone argument is the
  // launch text itself: an option inside it is only text of the JSON, never a token.
  std::vector<std::wstring> secrets = {params.token};
  std::wstring argumentsText;
  for (const std::wstring& argument : args) {
    argumentsText += argument + L"\n";
    if (args.size() != 2 && FirstPrefix(argument) == 3) secrets.push_back(ValueAfter(argument, L"--token="));
  }
  loaderfuzz::ExpectNoSecretInLog(log, secrets, argumentsText);

  // The record holds the options' values (the last of each), through the ANSI code page.
  if (args.size() == 2 || args.empty()) return;
  std::wstring want[kPrefixCount];
  bool seen[kPrefixCount] = {};
  for (const std::wstring& argument : args) {
    const size_t which = FirstPrefix(argument);
    if (which == kPrefixCount) continue;
    want[which] = win32::FromAnsi(win32::ToAnsi(ValueAfter(argument, kPrefixes[which])));
    seen[which] = true;
  }
  Expect("winid", params.winId, want[0]);
  Expect("source", params.source, want[1]);
  Expect("tokenLogin", params.tokenLogin, want[2]);
  Expect("token", params.token, want[3]);
  Expect("ldext", params.ldExt, want[4]);
  FUZZ_EXPECT(params.gameInstalled == (seen[5] ? DecimalTextToInt(want[5]) : 0),
              "record: installed is " + std::to_string(params.gameInstalled));
  Expect("gameMgrId", params.gameMgrId, want[6]);
  Expect("typeMode", params.typeMode, want[7]);
  Expect("instGamePath", params.instGamePath, want[8]);
  Expect("cacheGamePath", params.cacheGamePath, want[9]);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  loaderfuzz::StartLog();
  fuzz::Target target;
  target.name = "loader_command_line";
  target.generate = [](fuzz::Rng& rng) { return fuzz::BytesFromWide(Generate(rng)); };
  target.run = Run;
  target.dictionary = loaderfuzz::WideDictionary();
  target.unit = 2;
  return fuzz::Main(argc, argv, target);
}
