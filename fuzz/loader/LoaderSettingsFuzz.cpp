// The settings file "setting.xml": a file as an earlier run, another program or a damaged disk
// left it, then values written into it. Every value written must read back as written (through
// UTF-8, which is how the file keeps text), and the keys the file held before and nobody wrote
// must keep their values.
#include <windows.h>

#include <algorithm>
#include <map>

#include "SettingsFile.h"
#include "LoaderFuzzSupport.h"
#include "Win32Base/TextConvert.h"

namespace {

// The input: the file's bytes up to the first zero byte (none: no file), then UTF-16LE writes,
// each "key U+0001 value", separated by U+0002.
std::wstring g_path;

const wchar_t* const kKeys[] = {L"ldwindowid", L"loginsource", L"settings", L"a", L"x_1", L"ldwindowid2"};

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

fuzz::Bytes Generate(fuzz::Rng& rng) {
  std::string file;
  if (rng.Chance(85)) {
    if (rng.Chance(30)) file += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
    if (rng.Chance(10)) file += "<!-- kept -->\n";
    const std::string root = rng.Chance(85) ? "settings" : "other";
    file += "<" + root + ">\n";
    const size_t keys = rng.Below(5);
    for (size_t i = 0; i < keys; ++i) {
      const std::string key = win32::ToUtf8(kKeys[rng.Below(6)]);
      const std::string value = XmlEscaped(win32::ToUtf8(loaderfuzz::RandomValue(rng)));
      if (rng.Chance(10)) file += "    <" + key + " />\n";
      else if (rng.Chance(10)) file += "    <" + key + "><inner>1</inner></" + key + ">\n";
      else file += "    <" + key + ">" + value + "</" + key + ">\n";
    }
    file += rng.Chance(95) ? "</" + root + ">\n" : "";
  }
  fuzz::Bytes bytes = fuzz::BytesFromText(file);
  bytes.push_back(0);
  if (bytes.size() % 2) bytes.push_back(0);
  std::wstring writes;
  const size_t count = 1 + rng.Below(4);
  for (size_t i = 0; i < count; ++i) {
    if (i) writes += L'\u0002';
    writes += kKeys[rng.Below(rng.Chance(80) ? 2 : 6)];
    writes += L'\u0001';
    writes += rng.Chance(30) ? std::to_wstring(rng.Next() % 100000000) : loaderfuzz::RandomValue(rng);
  }
  const fuzz::Bytes wide = fuzz::BytesFromWide(writes);
  bytes.insert(bytes.end(), wide.begin(), wide.end());
  return bytes;
}

// A name TinyXML can write and read back as an element.
bool PlainName(const std::wstring& key) {
  if (key.empty() || !(iswalpha(key[0]) || key[0] == L'_') || key[0] > 0x7F) return false;
  for (wchar_t c : key) {
    if (c > 0x7F || !(iswalnum(c) || c == L'_' || c == L'-' || c == L'.')) return false;
  }
  return true;
}

// Whether an element of that name in the file's text holds anything but text between its tags
// (read off the text, not through the XML library).
bool HoldsMarkup(const std::string& fileText, const std::string& name) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  for (size_t at = fileText.find(open); at != std::string::npos; at = fileText.find(open, at + 1)) {
    const size_t begin = at + open.size(), end = fileText.find(close, begin);
    const std::string content = fileText.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (content.find('<') != std::string::npos && content.compare(0, 9, "<![CDATA[") != 0) return true;
  }
  return false;
}

std::wstring ThroughUtf8(const std::wstring& text) { return win32::FromUtf8(win32::ToUtf8(text)); }

void Run(const fuzz::Bytes& input) {
  const auto zero = std::find(input.begin(), input.end(), 0);
  const fuzz::Bytes file(input.begin(), zero);
  DeleteFileW(g_path.c_str());
  if (!file.empty()) fuzz::WriteWholeFile(g_path, file);
  size_t after = static_cast<size_t>(zero - input.begin()) + 1;
  after += after % 2;
  const std::wstring writes = after < input.size()
      ? fuzz::WideFromBytes(fuzz::Bytes(input.begin() + static_cast<ptrdiff_t>(after), input.end()))
      : std::wstring();

  // What the file held before, for the keys that will not be written. An element's name stands
  // in the file as it is (no escape spells it): a key whose name the file lacks is not asked for,
  // since every reading is a round of file calls under Wine.
  const std::string fileText = fuzz::TextFromBytes(file);
  std::map<std::wstring, std::pair<bool, std::wstring>> before;
  for (const wchar_t* key : kKeys) {
    if (fileText.find("<" + win32::ToUtf8(key)) == std::string::npos) continue;
    std::wstring value = L"\u0001untouched";
    const bool found = ReadSetting(key, g_path, value);
    before[key] = {found, value};
  }

  std::map<std::wstring, std::wstring> written;
  bool allWritten = true;
  size_t start = 0;
  while (start < writes.size()) {
    size_t end = writes.find(L'\u0002', start);
    if (end == std::wstring::npos) end = writes.size();
    const std::wstring pair = writes.substr(start, end - start);
    start = end + 1;
    const size_t split = pair.find(L'\u0001');
    const std::wstring key = pair.substr(0, split);
    const std::wstring value = split == std::wstring::npos ? L"" : pair.substr(split + 1);
    if (!PlainName(key) || value.find(L'\0') != std::wstring::npos) {
      WriteSetting(key, value, g_path);  // any key at all: nothing may break
      allWritten = false;
      continue;
    }
    FUZZ_EXPECT(WriteSetting(key, value, g_path), "write: " + fuzz::Shown(key) + " not written");
    written[key] = value;
  }
  if (!allWritten) return;
  for (const auto& [key, value] : written) {
    std::wstring got = L"\u0001unread";
    const bool found = ReadSetting(key, g_path, got);
    FUZZ_EXPECT(found, "read back: " + fuzz::Shown(key) + " is missing after it was written");
    std::wstring want = ThroughUtf8(value);
    // A value of blanks alone is kept in a CDATA section, where a line end reads back as a line
    // feed, as XML reads every line end.
    if (!want.empty() && want.find_first_not_of(L" \t\n\v\f\r") == std::wstring::npos) {
      for (size_t at; (at = want.find(L"\r\n")) != std::wstring::npos;) want.erase(at, 1);
      for (wchar_t& c : want)
        if (c == L'\r') c = L'\n';
    }
    // An element without text keeps the caller's string: an empty value reads as untouched.
    FUZZ_EXPECT(got == want || (want.empty() && got == L"\u0001unread"),
                "read back: " + fuzz::Shown(key) + " reads " + fuzz::Shown(got) + " after " +
                    fuzz::Shown(want) + " was written");
  }
  for (const auto& [key, was] : before) {
    if (written.count(key) || !was.first || was.second == L"\u0001untouched") continue;
    // Only a setting's text is kept: an element that holds markup beside it (a comment, a
    // declaration, an element) is laid out anew, with the writer's line breaks between its parts,
    // when the file is written again.
    if (HoldsMarkup(fileText, win32::ToUtf8(key))) continue;
    std::wstring got;
    const bool found = ReadSetting(key, g_path, got);
    FUZZ_EXPECT(found && got == was.second, "kept keys: " + fuzz::Shown(key) + " was " +
                                                fuzz::Shown(was.second) + ", now " +
                                                (found ? fuzz::Shown(got) : std::string("missing")));
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  g_path = fuzz::ScratchFolder() + L"\\setting.xml";
  fuzz::Target target;
  target.name = "loader_settings";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 16384;
  target.dictionary = {"<settings>", "</settings>", "<ldwindowid>", "</ldwindowid>", "<!--", "-->",
                       "&amp;", "&#x1;", "<![CDATA[", "]]>", "<?xml version=\"1.0\"?>", "\"", "/>"};
  return fuzz::Main(argc, argv, target);
}
