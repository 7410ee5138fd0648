// The game-exit notice: a launch text that may ask the loader to tell the platform client that the
// game has ended. For a text the generator made with a known answer (the exact forms and their
// near misses, objects whose "type" it chose), the answer must be that one; nothing it logs may
// carry the token of a text that also holds one.
#include <windows.h>

#include <utility>
#include <vector>

#include "GameExitNotice.h"
#include "LaunchParams.h"
#include "SettingsFile.h"
#include "LoaderFuzzSupport.h"

namespace {

std::wstring g_settings;

// What the generator knows of the text it made last: whether it is a notice. Mutated, replayed
// and randomly composed texts are judged only for faults and the token.
struct Known {
  std::wstring text;
  bool notice = false;
};
Known g_known;

// Texts whose answer is fixed: the two exact non-JSON forms, and near misses of them.
const std::vector<std::pair<std::wstring, bool>>& WholeTexts() {
  static const std::vector<std::pair<std::wstring, bool>> texts = {
      {L"{type:1}", true},       {L"type:1", true},         {L"{\"type\":1}", true},
      {L" {type:1}", false},     {L"{type:1} ", false},     {L"type: 1", false},
      {L"{TYPE:1}", false},      {L"{type:2}", false},      {L"type:1\n", false},
      {L"[1]", false},           {L"1", false},             {L"\"type:1\"", false},
      {L"[{\"type\":1}]", false}, {L"", false}};
  return texts;
}

// Values of the member "type": a notice only for a number whose value is integral and fits a
// signed 32-bit integer, and is 1.
const std::vector<std::pair<std::wstring, bool>>& TypeValues() {
  static const std::vector<std::pair<std::wstring, bool>> values = {
      {L"1", true},         {L"1.0", true},        {L"1e0", true},      {L"10E-1", true},
      {L"0", false},        {L"2", false},         {L"-1", false},      {L"1.5", false},
      {L"\"1\"", false},    {L"true", false},      {L"null", false},    {L"[1]", false},
      {L"{\"type\":1}", false}, {L"4294967297", false}, {L"-4294967295", false}, {L"0.999", false}};
  return values;
}

// A JSON object with a "type" member among others, in the spellings a reader must take: blanks,
// comments, members before and after.
Known NoticeObject(fuzz::Rng& rng) {
  const auto& value = rng.Pick(TypeValues());
  // The reader takes comments before a value and around members, but only blanks between a
  // member's name and its colon.
  const std::vector<std::wstring> gaps = {L"", L" ", L"\n", L"\t", L" /* c */ ", L"// c\n"};
  const std::vector<std::wstring> blanks = {L"", L" ", L"\n", L"\t"};
  std::vector<std::wstring> members = {L"\"type\"" + rng.Pick(blanks) + L":" + rng.Pick(gaps) + value.first};
  if (rng.Chance(60)) members.push_back(L"\"token\":\"" + loaderfuzz::RandomToken(rng) + L"\"");
  if (rng.Chance(30)) members.push_back(L"\"source\":\"LD\"");
  if (rng.Chance(20)) members.push_back(L"\"typeMode\":1");
  if (rng.Chance(20)) members.push_back(L"\"Type\":1");
  for (size_t i = members.size(); i > 1; --i) std::swap(members[i - 1], members[rng.Below(i)]);
  std::wstring text = rng.Pick(gaps) + L"{";
  for (size_t i = 0; i < members.size(); ++i) text += (i ? L"," : L"") + rng.Pick(gaps) + members[i];
  text += rng.Pick(gaps) + L"}";
  return {text, value.second};
}

std::wstring Generate(fuzz::Rng& rng) {
  g_known = {};
  switch (rng.Below(5)) {
    case 0: {
      const auto& whole = rng.Pick(WholeTexts());
      g_known = {whole.first, whole.second};
      return whole.first;
    }
    case 1:
    case 2:
      g_known = NoticeObject(rng);
      return g_known.text;
    default: return loaderfuzz::RandomJson(rng, loaderfuzz::RandomToken(rng));
  }
}

void Run(const fuzz::Bytes& input) {
  const std::wstring whole = fuzz::WideFromBytes(input);
  const std::wstring text = whole.substr(0, whole.find(L'\0'));
  loaderfuzz::TakeLog();
  const bool notice = IsGameExit(text, g_settings);
  LaunchParams params;
  ParseCmdJson(text, params, std::wstring());
  const std::string log = loaderfuzz::TakeLog();
  // The generator's own text, as it made it: its answer is known without the reader.
  if (whole == g_known.text) {
    FUZZ_EXPECT(notice == g_known.notice, "notice: IsGameExit says " + std::string(notice ? "yes" : "no") +
                                              " for " + fuzz::Shown(text) + ", which " +
                                              (g_known.notice ? "is" : "is not") + " a game-exit notice");
  }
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
