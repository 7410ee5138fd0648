// The loader's command line: split into arguments, turned into the launch text, read into the
// launch parameters. The record must hold what the options said wherever the ANSI code page can
// carry it, and the login token must never reach the log.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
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

// One option of an argument: which prefix, and its value.
struct Option {
  size_t which;
  std::wstring value;
};

size_t PrefixAt(const std::wstring& argument, size_t at) {
  for (size_t i = 0; i < kPrefixCount; ++i) {
    if (argument.compare(at, wcslen(kPrefixes[i]), kPrefixes[i]) == 0) return i;
  }
  return kPrefixCount;
}

// The options as the documented rule reads them, worked out word by word: an option begins at
// the start of the argument or of a word (after a run of blanks); its value runs to the last
// non-blank before the next such option. Without any, the first prefix of the table found
// anywhere takes the argument, its value running to the first option after it.
std::vector<Option> OptionsOf(const std::wstring& argument) {
  std::vector<size_t> wordStarts;
  for (size_t i = 0; i < argument.size(); ++i) {
    const bool blank = argument[i] == L' ' || argument[i] == L'\t';
    const bool afterBlank = i > 0 && (argument[i - 1] == L' ' || argument[i - 1] == L'\t');
    if (!blank && (i == 0 || afterBlank)) wordStarts.push_back(i);
  }
  std::vector<std::pair<size_t, size_t>> starts;  // (position, which)
  for (size_t at : wordStarts) {
    const size_t which = PrefixAt(argument, at);
    if (which != kPrefixCount) starts.emplace_back(at, which);
  }
  auto valueOf = [&](size_t valueStart) {
    size_t end = argument.size();
    for (const auto& start : starts) {
      if (start.first >= valueStart) {
        end = start.first;
        while (end > valueStart && (argument[end - 1] == L' ' || argument[end - 1] == L'\t')) --end;
        break;
      }
    }
    return argument.substr(valueStart, end - valueStart);
  };
  std::vector<Option> options;
  if (!starts.empty()) {
    for (const auto& start : starts)
      options.push_back({start.second, valueOf(start.first + wcslen(kPrefixes[start.second]))});
    return options;
  }
  for (size_t i = 0; i < kPrefixCount; ++i) {
    const size_t at = argument.find(kPrefixes[i]);
    if (at == std::wstring::npos) continue;
    options.push_back({i, valueOf(at + wcslen(kPrefixes[i]))});
    break;
  }
  return options;
}

void Expect(const char* member, const std::wstring& got, const std::wstring& want,
            const std::vector<std::wstring>& secrets) {
  // A value that may carry a token in some written form is kept with it masked: only the
  // absence of every token in the two forms the loader reads (an option, a JSON member) is asked
  // of it. The same text in another form is the client's own, as the log keeps it.
  if (want.find(L"token") != std::wstring::npos || want.find(L"\\u") != std::wstring::npos) {
    for (const std::wstring& secret : secrets) {
      FUZZ_EXPECT(secret.empty() || (got.find(L"--token=" + secret) == std::wstring::npos &&
                                     got.find(L"\"token\":\"" + secret) == std::wstring::npos),
                  std::string("record: ") + member + " holds a token: " + fuzz::Shown(got));
    }
    return;
  }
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
  // options one by one (any number of arguments but one), the value of every "--token=" option.
  // A lone argument is the launch text itself: an option inside it is only text of the JSON,
  // never a token.
  std::vector<std::wstring> secrets = {params.token};
  std::wstring argumentsText;
  for (const std::wstring& argument : args) {
    argumentsText += argument + L"\n";
    if (args.size() == 2) continue;
    for (const Option& option : OptionsOf(argument)) {
      if (option.which == 3) secrets.push_back(option.value);
    }
  }
  loaderfuzz::ExpectNoSecretInLog(log, secrets, argumentsText);

  // The record holds the options' values (the last of each) as the client wrote them, wherever
  // the ANSI code page has a form for every character; what it lost is not judged here.
  if (args.size() == 2 || args.empty()) return;
  std::wstring want[kPrefixCount];
  bool seen[kPrefixCount] = {};
  bool lossy[kPrefixCount] = {};
  for (const std::wstring& argument : args) {
    for (const Option& option : OptionsOf(argument)) {
      want[option.which] = option.value;
      seen[option.which] = true;
      lossy[option.which] = false;
      win32::ToAnsi(option.value, &lossy[option.which]);
    }
  }
  std::vector<std::wstring> tokens;
  for (const std::wstring& secret : secrets) {
    if (!secret.empty()) tokens.push_back(secret);
  }
  // The record's members in the order of the option table.
  const struct {
    const char* member;
    const std::wstring* got;
  } members[] = {{"winid", &params.winId},           {"source", &params.source},
                 {"tokenLogin", &params.tokenLogin}, {"token", &params.token},
                 {"ldext", &params.ldExt},           {"installed", nullptr},
                 {"gameMgrId", &params.gameMgrId},   {"typeMode", &params.typeMode},
                 {"instGamePath", &params.instGamePath}, {"cacheGamePath", &params.cacheGamePath}};
  for (size_t i = 0; i < kPrefixCount; ++i) {
    if (lossy[i]) continue;
    if (i == 3) {
      FUZZ_EXPECT(params.token == want[3], "record: token is " + fuzz::Shown(params.token) +
                                               ", the options said " + fuzz::Shown(want[3]));
    } else if (i == 5) {
      FUZZ_EXPECT(params.gameInstalled == (seen[5] ? DecimalTextToInt(want[5]) : 0),
                  "record: installed is " + std::to_string(params.gameInstalled) + ", the options said " +
                      fuzz::Shown(want[5]));
    } else {
      Expect(members[i].member, *members[i].got, want[i], tokens);
    }
  }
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
