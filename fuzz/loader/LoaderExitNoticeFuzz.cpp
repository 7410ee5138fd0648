// The game-exit notice: a launch text that may ask the loader to tell the platform client that the
// game has ended. The answer must agree with the notice's type, and nothing it logs may carry the
// token of a text that also holds one.
#include <windows.h>

#include "GameExitNotice.h"
#include "LaunchParams.h"
#include "SettingsFile.h"
#include "LoaderFuzzSupport.h"

namespace {

std::wstring g_settings;

std::wstring Generate(fuzz::Rng& rng) {
  switch (rng.Below(5)) {
    case 0: return rng.Pick(std::vector<std::wstring>{L"{type:1}", L"type:1", L"{\"type\":1}", L" {type:1}",
                                                     L"{\"type\":1.0}", L"{\"type\":\"1\"}", L"[1]"});
    case 1: return L"{\"type\":" + std::to_wstring(static_cast<long long>(rng.Next() % 5) - 1) +
                   L",\"token\":\"" + loaderfuzz::RandomToken(rng) + L"\"}";
    default: return loaderfuzz::RandomJson(rng, loaderfuzz::RandomToken(rng));
  }
}

void Run(const fuzz::Bytes& input) {
  const std::wstring whole = fuzz::WideFromBytes(input);
  const std::wstring text = whole.substr(0, whole.find(L'\0'));
  loaderfuzz::TakeLog();
  const int type = GameExitType(text);
  const bool notice = IsGameExit(text, g_settings);
  LaunchParams params;
  ParseCmdJson(text, params, std::wstring());
  const std::string log = loaderfuzz::TakeLog();
  FUZZ_EXPECT(notice == (type == 1), "notice: IsGameExit says " + std::string(notice ? "yes" : "no") +
                                         " for type " + std::to_string(type));
  loaderfuzz::ExpectNoSecretInLog(log, {params.token}, text);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  loaderfuzz::StartLog();
  // A settings file whose client window is handle 0: the notice goes nowhere.
  g_settings = fuzz::ScratchFolder() + L"\\setting.xml";
  WriteSetting(L"loginsource", L"LD", g_settings);
  WriteSetting(L"ldwindowid", L"0", g_settings);
  fuzz::Target target;
  target.name = "loader_exit_notice";
  target.generate = [](fuzz::Rng& rng) { return fuzz::BytesFromWide(Generate(rng)); };
  target.run = Run;
  target.dictionary = loaderfuzz::WideDictionary();
  target.unit = 2;
  return fuzz::Main(argc, argv, target);
}
