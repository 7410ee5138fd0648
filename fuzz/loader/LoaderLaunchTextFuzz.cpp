// The launch text read into the launch parameters, and the same text asked whether it is a
// game-exit notice. The token that the reader takes must never reach the log.
#include <windows.h>

#include "GameExitNotice.h"
#include "LaunchParams.h"
#include "LoaderFuzzSupport.h"

namespace {

void Run(const fuzz::Bytes& input) {
  const std::wstring whole = fuzz::WideFromBytes(input);
  const std::wstring text = whole.substr(0, whole.find(L'\0'));
  loaderfuzz::TakeLog();
  LaunchParams params;
  ParseCmdJson(text, params, std::wstring());
  GameExitType(text);
  const std::string log = loaderfuzz::TakeLog();
  loaderfuzz::ExpectNoSecretInLog(log, {params.token}, text);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  loaderfuzz::StartLog();
  fuzz::Target target;
  target.name = "loader_launch_text";
  target.generate = [](fuzz::Rng& rng) {
    return fuzz::BytesFromWide(loaderfuzz::RandomJson(rng, loaderfuzz::RandomToken(rng)));
  };
  target.run = Run;
  target.dictionary = loaderfuzz::WideDictionary();
  target.unit = 2;
  return fuzz::Main(argc, argv, target);
}
