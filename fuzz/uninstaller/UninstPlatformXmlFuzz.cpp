// "platform.xml": enciphered (or, damaged, not), of any length. The settings read must be those of
// the profiles the document selects, the later profile winning, known keys only; any file must be
// read or refused without fault.
#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "BlockDecipher.h"
#include "InstallConfig.h"
#include "TextUtil.h"
#include "UninstallerFuzzSupport.h"

namespace {

// Run filters its expected values through this table, written out here apart from the reader's
// own. The three program sections share one key set. The map is built once and returned by
// reference, so the find and end calls in Run work on the same container.
const std::map<std::string, std::set<std::string>>& KnownKeys() {
  static const std::set<std::string> program = {"name", "update_url", "exe_arguments", "exe_file_name",
                                                "install_dir", "core_dump_pattern", "check_level",
                                                "target_version", "disable_update", "disable_checksum"};
  static const std::map<std::string, std::set<std::string>> keys = {
      {"platform", {"register_key", "default_ui_skin", "locale", "core_dump_url", "pcdn_root_url", "p2p_type",
                    "p2p_open", "p2p_upload", "directx_download_url", "self_url", "main_url",
                    "assetbundles_url", "web_versin_path", "web_versin_para", "bootconfig_download"}},
      {"log", {"stat_log_url", "elk_log_url", "hall_log_dir", "local_log_url"}},
      {"micro", program}, {"battle", program}, {"launcher", program}};
  return keys;
}

// The input: byte 0 (bit 0: stored raw, not enciphered; bit 1: odd length), then the document.
fuzz::Bytes Generate(fuzz::Rng& rng) {
  // Which profiles count depends on the root: "qq" needs the platform attribute, "ch_4096" the
  // matching channel_id, and "ch_" a root without channel_id. "ch_7" and "other" are never
  // selected in a generated document.
  static const char* const kProfiles[] = {"template", "qq", "ch_4096", "ch_7", "other", "ch_"};
  static const char* const kSections[] = {"platform", "log", "micro", "battle", "launcher", "misc"};
  static const char* const kKeys[] = {"register_key", "pcdn_root_url", "stat_log_url", "name", "check_level",
                                      "unknown_key", "p2p_open"};
  std::string xml;
  if (rng.Chance(50)) xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<config";
  // The blanks around "wan" make trimming matter: the expected value is "wan".
  if (rng.Chance(80)) xml += std::string(" Internet=\"") + (rng.Chance(50) ? " wan " : "lan") + "\"";
  if (rng.Chance(80)) xml += " platform=\"qq\"";
  if (rng.Chance(80)) xml += std::string(" channel_id=\"") + (rng.Chance(50) ? "4096" : "7x") + "\"";
  xml += ">\n";
  // Up to four profiles, repeats allowed, so one setting can turn up in several selected profiles
  // and their order decides.
  for (size_t p = rng.Below(5); p > 0; --p) {
    const std::string profile = kProfiles[rng.Below(6)];
    xml += "<" + profile + ">";
    for (size_t s = rng.Below(3); s > 0; --s) {
      const std::string section = kSections[rng.Below(6)];
      xml += "<" + section + ">";
      for (size_t k = rng.Below(4); k > 0; --k) {
        const std::string key = kKeys[rng.Below(7)];
        // An empty element has no text child, and in the next case a comment comes before the
        // text; neither may yield a value.
        if (rng.Chance(10)) xml += "<" + key + "/>";
        else if (rng.Chance(5)) xml += "<" + key + "><!--c-->x</" + key + ">";
        else xml += "<" + key + ">v" + std::to_string(rng.Below(100)) + (rng.Chance(20) ? "&amp;\xe9\x9b\xbe" : "") + "</" + key + ">";
      }
      xml += "</" + section + ">";
    }
    xml += "</" + profile + ">\n";
  }
  xml += "</config>\n";
  // About 10% are stored raw, 27% enciphered with an odd length and 63% enciphered whole.
  fuzz::Bytes bytes = {static_cast<uint8_t>(rng.Chance(10) ? 1 : (rng.Chance(30) ? 2 : 0))};
  const fuzz::Bytes body = fuzz::BytesFromText(xml);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

void Run(const fuzz::Bytes& input) {
  if (input.empty()) return;
  const fuzz::Bytes plain(input.begin() + 1, input.end());
  // Bit 0 wins over bit 1: raw bytes are stored as they are, whatever bit 1 says.
  const fuzz::Bytes stored = (input[0] & 1) ? plain : uninstfuzz::Enciphered(plain, (input[0] & 2) != 0);
  // The text the reader will parse: deciphered, up to its first zero byte.
  fuzz::Bytes text(stored.size() + 9, 0);
  std::memcpy(text.data(), stored.data(), stored.size());
  // Deciphering works in whole 8-byte blocks and may pass the stored length: 13 bytes are worked
  // on up to 16, inside a buffer of 22. Raw input goes through it too, as the reader expects an
  // enciphered file.
  uninst::DecipherBlocks(text.data(), stored.size());
  text.back() = 0;
  const char* document = reinterpret_cast<const char*>(text.data());
  uninstfuzz::PutFile("platform_exm.ini", nullptr);
  uninstfuzz::PutFile("platform_ex.ini", nullptr);
  uninstfuzz::PutFile("platform.xml", &stored);
  uninst::InstallConfig config;
  const bool read = config.LoadPlatformConfig(uninstfuzz::InstallFolder());
  // The result is dropped: the call only has to survive whatever was loaded, even after a refused
  // file.
  config.ShortcutName();

  // The same document walked by the rules: root attributes trimmed; profiles "template", the
  // platform's name and "ch_" + channel id, in document order; known keys of known sections;
  // text first children only. A document the reader refused (damaged, or nested too deep for the
  // parser's stack) isn't parsed here either.
  if (!read) return;
  TiXmlDocument parsed;
  // Naming the encoding keeps the document's own declaration from choosing another.
  parsed.Parse(document, nullptr, TIXML_ENCODING_UTF8);
  const TiXmlElement* root = parsed.RootElement();
  if (parsed.Error() || !root) return;
  // A missing attribute counts as empty, so the reader must report an empty string for it.
  auto attribute = [root](const char* name) {
    const char* value = root->Attribute(name);
    return value ? uninst::Trim(value) : std::string();
  };
  FUZZ_EXPECT(config.InternetMode() == attribute("Internet"), "Internet: " + fuzz::Shown(config.InternetMode()));
  FUZZ_EXPECT(config.PlatformName() == attribute("platform"), "platform: " + fuzz::Shown(config.PlatformName()));
  // Without channel_id this gives "ch_", which still selects a profile of that very name.
  const std::string platform = attribute("platform"), channel = "ch_" + attribute("channel_id");
  std::map<std::pair<std::string, std::string>, std::string> want;
  for (const TiXmlElement* profile = root->FirstChildElement(); profile; profile = profile->NextSiblingElement()) {
    const std::string name = profile->ValueStr();
    // Document order decides, not the order of these tests: a "template" after "ch_4096" overrides
    // it.
    if (name != "template" && name != platform && name != channel) continue;
    for (const TiXmlElement* section = profile->FirstChildElement(); section; section = section->NextSiblingElement()) {
      const auto known = KnownKeys().find(section->ValueStr());
      if (known == KnownKeys().end()) continue;
      for (const TiXmlElement* setting = section->FirstChildElement(); setting; setting = setting->NextSiblingElement()) {
        if (!known->second.count(setting->ValueStr())) continue;
        const TiXmlNode* first = setting->FirstChild();
        // Overwriting lets the later profile win, but only with text: if "template" sets name to
        // v5 and "qq" holds an empty name element, v5 stays.
        if (first && first->ToText()) want[{section->ValueStr(), setting->ValueStr()}] = first->ValueStr();
      }
    }
  }
  // Only settings the document gives are compared; a known key it leaves out isn't checked.
  for (const auto& [where, value] : want) {
    const std::string got = config.Setting(where.first, where.second);
    FUZZ_EXPECT(got == value, "setting: " + where.first + "/" + where.second + " is " + fuzz::Shown(got) +
                                  ", the document says " + fuzz::Shown(value));
  }
  // Generate writes both of these, so a reader that kept everything would be caught here.
  FUZZ_EXPECT(config.Setting("platform", "unknown_key").empty() && config.Setting("misc", "name").empty(),
              "unknown: a setting outside the known keys was kept");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::Target target;
  target.name = "uninst_platform_xml";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 8192;
  // These pieces are plain text because Run enciphers the document itself, after any mutation.
  target.dictionary = {"<template>", "</template>", "<platform>", "</platform>", "<ch_4096>", "<!--", "-->",
                       "<![CDATA[x]]>", "&#0;", "&amp;", " Internet=\"wan\"", "<log><stat_log_url>"};
  return fuzz::Main(argc, argv, target);
}
