// "installer.ini": the install folder, the client's registry key and the shortcut name. Files in
// the plain INI form must give their values (also under code page 936, with values that end in a
// character whose second byte is 0x5C); any file must be read or refused without fault.
#include <windows.h>

#include <map>

#include "InstallConfig.h"
#include "UninstallerFuzzSupport.h"

namespace {

const char* const kKeys[] = {"INSTDIR", "REGISTER_KEY", "LNKNAME"};

std::string PlainValue(fuzz::Rng& rng) {
  // "\x81\x5c" and "\xd5\x5c" are one character each under code page 936 whose second byte is
  // that of a backslash: at a value's end the INI library's line continuation must not take it.
  static const char* const kPieces[] = {"C:\\Games\\Tolk", "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-CE",
                                        "TOLK2-KV", "\xce\xed\xc1\xeb", " ", "x", "D:\\", "HKEY_LOCAL_MACHINE\\",
                                        "\x81\x5c", "\xd5\x5c"};
  std::string value;
  for (size_t n = rng.Below(4); n > 0; --n) value += kPieces[rng.Below(sizeof kPieces / sizeof *kPieces)];
  if (rng.Chance(15)) value += rng.Chance(50) ? "\x81\x5c" : "\xd5\x5c";
  return value;
}

fuzz::Bytes Generate(fuzz::Rng& rng) {
  std::string text;
  if (rng.Chance(20)) text += "; made by the installer\n";
  if (rng.Chance(15)) text += "[Other]\nINSTDIR=nowhere\n";
  text += rng.Chance(90) ? "[Settings]" : "[settings]";
  text += rng.Chance(20) ? "\r\n" : "\n";
  for (size_t n = rng.Below(5); n > 0; --n) {
    std::string key = kKeys[rng.Below(3)];
    if (rng.Chance(10)) key = "instdir";
    std::string value = PlainValue(rng);
    switch (rng.Below(8)) {
      case 0: value = "\"" + value + "\""; break;
      case 1: value += " ; comment"; break;
      case 2: value += "\\\ncontinued"; break;
      case 3: value = std::string(rng.Below(1500), 'L'); break;
      default: break;
    }
    text += key + (rng.Chance(50) ? "=" : " = ") + value + (rng.Chance(20) ? "\r\n" : "\n");
  }
  return fuzz::BytesFromText(text);
}

std::string TrimBlanks(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A value of letters, digits, blanks, backslashes and ":-_." only (and, under code page 936,
// whole double-byte characters), that doesn't end in a backslash of its own: a trail byte 0x5C
// of a double-byte character is no backslash.
bool IsPlainValue(const std::string& value) {
  static const std::string kSingle = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 \\:-_.";
  const bool gbk = GetACP() == 936;
  bool endsInBackslash = false;
  for (size_t i = 0; i < value.size();) {
    const auto lead = static_cast<unsigned char>(value[i]);
    const auto trail = i + 1 < value.size() ? static_cast<unsigned char>(value[i + 1]) : 0;
    if (gbk && lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
      endsInBackslash = false;
      i += 2;
    } else if (kSingle.find(value[i]) != std::string::npos) {
      endsInBackslash = value[i] == '\\';
      ++i;
    } else {
      return false;
    }
  }
  return !endsInBackslash;
}

// The values of a file in the plain form: "[Settings]" and "KEY=value" lines alone, values of
// letters, digits, blanks, backslashes and ":-_." only. False for any other file.
bool PlainFile(const std::string& text, std::map<std::string, std::string>& values) {
  size_t start = 0;
  bool inSettings = false;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 200) return false;
    line = TrimBlanks(line);
    if (line.empty()) continue;
    if (line == "[Settings]") {
      inSettings = true;
      continue;
    }
    const size_t equals = line.find('=');
    if (!inSettings || equals == std::string::npos) return false;
    const std::string key = TrimBlanks(line.substr(0, equals));
    const std::string value = TrimBlanks(line.substr(equals + 1));
    if (key != "INSTDIR" && key != "REGISTER_KEY" && key != "LNKNAME") return false;
    if (!IsPlainValue(value)) return false;
    values[key] = value;
  }
  return true;
}

void Run(const fuzz::Bytes& input) {
  uninstfuzz::PutFile("installer.ini", &input);
  uninst::InstallConfig config;
  const bool read = config.LoadInstallerSettings(uninstfuzz::InstallFolder());
  config.ShortcutName();
  uninst::InstanceMutexName(config.RegisterKey());
  std::map<std::string, std::string> want;
  if (!PlainFile(fuzz::TextFromBytes(input), want)) return;
  FUZZ_EXPECT(read, "read: a plain file is refused");
  FUZZ_EXPECT(config.InstallDir() == want["INSTDIR"], "INSTDIR: " + fuzz::Shown(config.InstallDir()) +
                                                          " instead of " + fuzz::Shown(want["INSTDIR"]));
  FUZZ_EXPECT(config.RegisterKey() == want["REGISTER_KEY"], "REGISTER_KEY: " + fuzz::Shown(config.RegisterKey()));
  FUZZ_EXPECT(config.LinkName() == want["LNKNAME"], "LNKNAME: " + fuzz::Shown(config.LinkName()));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::Target target;
  target.name = "uninst_installer_ini";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 8192;
  target.dictionary = {"[Settings]", "INSTDIR=", "REGISTER_KEY=", "LNKNAME=", "\\\n", "\"", "'", ";", "#",
                       "\r\n", "[", "]"};
  return fuzz::Main(argc, argv, target);
}
