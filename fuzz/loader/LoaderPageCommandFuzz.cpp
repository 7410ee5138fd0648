// The page's script command: a JSON text whose string member "funcation_name" names one of four
// commands. The command read must be the one the text names, compared exactly.
#include <windows.h>

#include <json/json.h>

#include "PageCommand.h"
#include "LoaderFuzzSupport.h"
#include "Win32Base/TextConvert.h"

namespace {

// Besides plain command names there are near misses, such as changed case and a trailing blank,
// which an inexact comparison would accept. Generate draws with Below(8), so that number must
// follow the length of this list.
const char* const kNames[] = {"min_wnd", "close_wnd", "open_game", "wnd_mousemove", "Min_Wnd",
                              "open_game ", "function_name", ""};

std::string Generate(fuzz::Rng& rng) {
  if (rng.Chance(30)) {
    std::wstring json = loaderfuzz::RandomJson(rng, loaderfuzz::RandomToken(rng));
    return win32::ToUtf8(json);
  }
  // The object stays open here so that members can be appended; the last line closes it, except in
  // 5% of cases, which leaves a truncated text.
  std::string text = "{\"funcation_name\":\"" + std::string(kNames[rng.Below(8)]) + "\"";
  if (rng.Chance(50)) text += ",\"token\":\"" + win32::ToUtf8(loaderfuzz::RandomToken(rng)) + "\"";
  // A repeated member checks that the loader and Named settle on the same one of the two.
  if (rng.Chance(20)) text += ",\"funcation_name\":\"" + std::string(kNames[rng.Below(8)]) + "\"";
  if (rng.Chance(10)) text = "[" + text + "}]";
  return rng.Chance(95) ? text + "}" : text;
}

// What the text names, read independently of the loader's code.
PageCommand Named(const std::string& text) {
  Json::Value root;
  Json::Reader reader;
  try {
    // The root's type is checked first because JsonCpp rejects a member lookup on an array, number
    // or string. A null root is allowed: the lookup turns it into an object whose new member is
    // null, which the string check then answers with None.
    if (!reader.parse(text, root, false) || !(root.isObject() || root.isNull())) return PageCommand::None;
    const Json::Value& name = root["funcation_name"];
    if (!name.isString()) return PageCommand::None;
    const std::string value = name.asString();
    for (PageCommand command : {PageCommand::Minimize, PageCommand::Close, PageCommand::OpenGame,
                                PageCommand::Drag}) {
      if (value == PageCommandName(command)) return command;
    }
  } catch (const std::exception&) {
  }
  return PageCommand::None;
}

void Run(const fuzz::Bytes& input) {
  const std::string text = fuzz::TextFromBytes(input);
  const PageCommand got = ReadPageCommand(text);
  const PageCommand want = Named(text);
  // Works in both directions: a command read from a text that names none fails just like a command
  // that was missed.
  FUZZ_EXPECT(got == want, std::string("command: read ") + PageCommandName(got) + ", the text names " +
                               PageCommandName(want));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::Target target;
  target.name = "loader_page_command";
  target.generate = [](fuzz::Rng& rng) { return fuzz::BytesFromText(Generate(rng)); };
  target.run = Run;
  target.dictionary = {"\"funcation_name\":", "\"min_wnd\"", "\"open_game\"", "\\u006d", "/**/",
                       "{", "}", "[", "]", "\"", "\\"};
  return fuzz::Main(argc, argv, target);
}
