#include "InstallConfig.h"

#include <tinyxml.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

#include "BlockDecipher.h"
#include "FileUtil.h"
#include "IniReader.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/XmlNesting.h"
#include "Win32Base/UniqueHandle.h"

namespace uninst {

namespace {

// Display names are ANSI text in code page 936.
#define TOLK2_NAME "\xCE\xED\xC1\xEB\xD0\xD0\xB6\xAF" "2"  // 雾岭行动2

struct ChannelName {
  const char* channel;
  const char* display;
};

const ChannelName kChannelNames[] = {
    {"TOLK2-LIVETEST", TOLK2_NAME "\xBE\xAB\xD3\xA2\xCC\xE5\xD1\xE9\xB0\xE6"},  // 精英体验版
    {"TOLK2-KV", TOLK2_NAME},
    {"TOLK2-ACE", TOLK2_NAME "ACE\xB0\xE6"},
    {"TOLK2-MATCH", TOLK2_NAME "\xC8\xFC\xCA\xC2\xB7\xFE"},  // 赛事服
    {"TOLK2-CE", TOLK2_NAME "\xCF\xC8\xB7\xE6\xB0\xE6"},     // 先锋版
    {"TOLK2-DEV-MICRO", TOLK2_NAME "DEV-MICRO\xB0\xE6"},
    {"TOLK2-NA", "ridge crews2-NA"},
    {"TOLK2-NR-TEST", TOLK2_NAME "NR-TEST\xB0\xE6"},
    {"TOLK2-ZURN", TOLK2_NAME "-ZURN"},
    {"TOLK2-PRE", TOLK2_NAME "\xD4\xA4\xB7\xA2\xB2\xBC"},  // 预发布
    {"TOLK2-ABROAD", "TOLK2-ABROAD"},
    {"TOLK2-SINGAPORE", "TOLK2-SINGAPORE"},
    {"TOLK2-MARSET", TOLK2_NAME},
    {"TOLK2-PELLA", TOLK2_NAME},
};

const char* const kPlatformKeys[] = {
    "register_key", "default_ui_skin", "locale",      "core_dump_url",
    "pcdn_root_url", "p2p_type",       "p2p_open",    "p2p_upload",
    "directx_download_url", "self_url", "main_url",   "assetbundles_url",
    "web_versin_path", "web_versin_para", "bootconfig_download"};
const char* const kLogKeys[] = {"stat_log_url", "elk_log_url", "hall_log_dir", "local_log_url"};
const char* const kProgramKeys[] = {"name",          "update_url",     "exe_arguments",
                                    "exe_file_name", "install_dir",    "core_dump_pattern",
                                    "check_level",   "target_version", "disable_update",
                                    "disable_checksum"};

void FillDefaults(SectionMap& map, const char* const* keys, size_t count) {
  map.clear();
  for (size_t i = 0; i < count; ++i) map[keys[i]] = std::string();
}

void FillProgramDefaults(SectionMap& map) {
  FillDefaults(map, kProgramKeys, sizeof(kProgramKeys) / sizeof(kProgramKeys[0]));
  map["check_level"] = "3";
  map["disable_update"] = "0";
  map["disable_checksum"] = "0";
}

// The installer's files are a few kilobytes. A bigger one is not ours, and a size near 4 GiB
// would wrap the buffer size in a 32-bit program.
constexpr uint64_t kMaxConfigFileSize = 1024 * 1024;

// Reads and deciphers a whole file into a buffer with eight zero bytes after the data (the last
// block may reach into them) and one more, so that the text always ends inside the buffer.
// The whole of a small file, read through its UTF-16 path; false when it isn't there, is too big
// or can't be read.
bool ReadSmallFile(const std::wstring& path, std::vector<uint8_t>& bytes, size_t extraZeros) {
  win32::UniqueHandle file(CreateFileW(ExtendedPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
      static_cast<uint64_t>(size.QuadPart) > kMaxConfigFileSize) {
    return false;
  }
  const size_t length = static_cast<size_t>(size.QuadPart);
  bytes.assign(length + extraZeros, 0);
  size_t done = 0;
  while (done < length) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), bytes.data() + done, static_cast<DWORD>(length - done), &got, nullptr) ||
        got == 0) {
      return false;
    }
    done += got;
  }
  bytes.resize(length + extraZeros);
  return true;
}

bool ReadEnciphered(const std::wstring& path, std::vector<uint8_t>& buffer) {
  if (!ReadSmallFile(path, buffer, 8 + 1)) return false;
  DecipherBlocks(buffer.data(), buffer.size() - 9);
  buffer.back() = 0;
  return true;
}

// TinyXML parses nested elements by recursion: a deep enough file ends the program with a stack
// overflow. The installer's file is a few levels deep; anything far deeper is damaged.
constexpr size_t kMaxXmlDepth = 64;

bool XmlNestingWithin(const char* text, size_t maxDepth) {
  return win32::XmlNestingDepth(text, maxDepth) <= maxDepth;
}

std::string AttributeText(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value ? Trim(value) : std::string();
}

}  // namespace

InstallConfig::InstallConfig() { ResetLocked(); }

void InstallConfig::ResetLocked() {
  FillDefaults(platform_, kPlatformKeys, sizeof(kPlatformKeys) / sizeof(kPlatformKeys[0]));
  platform_["p2p_type"] = "0";
  platform_["p2p_open"] = "0";
  platform_["p2p_upload"] = "0";
  platform_["bootconfig_download"] = "0";
  FillDefaults(log_, kLogKeys, sizeof(kLogKeys) / sizeof(kLogKeys[0]));
  FillProgramDefaults(micro_);
  FillProgramDefaults(battle_);
  FillProgramDefaults(launcher_);
}

void InstallConfig::ResetPlatformDefaults() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ResetLocked();
}

bool InstallConfig::LoadInstallerSettings(const std::string& dir) {
  IniDictionary ini = LoadIniFile(dir + "\\installer.ini");
  return ini && ApplyInstallerSettings(ini.get());
}

bool InstallConfig::LoadInstallerSettings(const std::wstring& dir) {
  std::vector<uint8_t> bytes;
  if (!ReadSmallFile(dir + L"\\installer.ini", bytes, 1)) return false;
  IniDictionary ini = ParseIniText(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return ini && ApplyInstallerSettings(ini.get());
}

bool InstallConfig::LoadInstallerSettingsText(const std::string& bytes) {
  IniDictionary ini = ParseIniText(bytes);
  return ini && ApplyInstallerSettings(ini.get());
}

bool InstallConfig::ApplyInstallerSettings(const dictionary* ini) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  installDir_ = IniString(ini, "Settings:INSTDIR");
  registerKey_ = IniString(ini, "Settings:REGISTER_KEY");
  linkName_ = IniString(ini, "Settings:LNKNAME");
  return true;
}

bool InstallConfig::LoadPlatformConfig(const std::string& dir) {
  return LoadPlatformConfig(FileSystemPath(dir));
}

bool InstallConfig::LoadPlatformConfig(const std::wstring& dir) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return LoadPlatformLocked(dir);
}

bool InstallConfig::LoadPlatformLocked(const std::wstring& dir) {
  ResetLocked();
  if (!LoadPlatformDocumentLocked(dir + L"\\platform.xml")) return false;
  if (internetMode_ == "wan") LoadChannelExtrasLocked(dir);
  channelId_ = RemapChannel(channelId_, subChannelId_);
  if (registerKey_.empty()) registerKey_ = platform_["register_key"];
  return true;
}

bool InstallConfig::LoadPlatformDocument(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return LoadPlatformDocumentLocked(FileSystemPath(path));
}

bool InstallConfig::LoadPlatformDocumentLocked(const std::wstring& path) {
  std::vector<uint8_t> buffer;
  if (!ReadEnciphered(path, buffer)) return false;
  // Nested deeper than any file of ours: damaged, as a file that doesn't parse.
  if (!XmlNestingWithin(reinterpret_cast<const char*>(buffer.data()), kMaxXmlDepth)) return false;
  TiXmlDocument document;
  // Setting values are taken as they stand in the file.
  TiXmlBase::SetCondenseWhiteSpace(false);
  document.Parse(reinterpret_cast<const char*>(buffer.data()), nullptr, TIXML_ENCODING_UTF8);
  // The parser keeps what it read before an error. A file whose length is not a multiple of 8
  // ends in a deciphered junk block, so its last bytes usually break the document: everything
  // before them still counts.
  if (document.Error() && !document.RootElement()) return false;
  ApplyLocked(document);
  return true;
}

void InstallConfig::ApplyPlatformDocument(const TiXmlDocument& document) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ApplyLocked(document);
}

SectionMap* InstallConfig::SectionLocked(const std::string& name) {
  if (name == "platform") return &platform_;
  if (name == "log") return &log_;
  if (name == "micro") return &micro_;
  if (name == "battle") return &battle_;
  if (name == "launcher") return &launcher_;
  return nullptr;
}

void InstallConfig::ApplyLocked(const TiXmlDocument& document) {
  const TiXmlElement* root = document.RootElement();
  if (!root) return;
  internetMode_ = AttributeText(*root, "Internet");
  platformName_ = AttributeText(*root, "platform");
  const std::string channelText = AttributeText(*root, "channel_id");
  channelId_ = ParseChannelId(channelText);
  const std::string channelProfile = "ch_" + channelText;

  for (const TiXmlElement* profile = root->FirstChildElement(); profile;
       profile = profile->NextSiblingElement()) {
    const std::string profileName = profile->ValueStr();
    if (profileName != "template" && profileName != platformName_ &&
        profileName != channelProfile) {
      continue;
    }
    for (const TiXmlElement* section = profile->FirstChildElement(); section;
         section = section->NextSiblingElement()) {
      SectionMap* map = SectionLocked(section->ValueStr());
      if (!map) continue;
      for (const TiXmlElement* setting = section->FirstChildElement(); setting;
           setting = setting->NextSiblingElement()) {
        auto known = map->find(setting->ValueStr());
        if (known == map->end()) continue;
        const TiXmlNode* first = setting->FirstChild();
        const TiXmlText* text = first ? first->ToText() : nullptr;
        if (!text) continue;  // an empty element keeps what was there
        known->second = text->ValueStr();
      }
    }
  }
}

bool InstallConfig::LoadChannelExtras(const std::string& dir) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return LoadChannelExtrasLocked(FileSystemPath(dir));
}

bool InstallConfig::LoadChannelExtrasLocked(const std::wstring& dir) {
  file_util& files = CurrentFileUtil();
  const std::wstring enciphered = dir + L"\\platform_exm.ini";
  IniDictionary ini;
  if (files.Exists(enciphered)) {
    std::vector<uint8_t> buffer;
    if (ReadEnciphered(enciphered, buffer)) {
      ini = ParseIniText(std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
    }
  } else {
    std::vector<uint8_t> bytes;
    if (ReadSmallFile(dir + L"\\platform_ex.ini", bytes, 1)) {
      ini = ParseIniText(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
  }
  if (!ini) return false;
  subChannelId_ = IniIntAutoBase(ini.get(), "channel:sub_channel_id", 0);
  adId_ = IniInt64Decimal(ini.get(), "channel:ad_id", 0);
  return true;
}

std::string InstallConfig::ShortcutName() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return ShortcutNameFor(linkName_, registerKey_);
}

int InstallConfig::ChannelId() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return channelId_;
}
int InstallConfig::SubChannelId() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return subChannelId_;
}
int64_t InstallConfig::AdId() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return adId_;
}
std::string InstallConfig::PlatformName() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return platformName_;
}
std::string InstallConfig::InternetMode() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return internetMode_;
}
std::string InstallConfig::StatLogUrl() const { return Setting("log", "stat_log_url"); }
std::string InstallConfig::PcdnRootUrl() const { return Setting("platform", "pcdn_root_url"); }
std::string InstallConfig::RegisterKey() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return registerKey_;
}
std::string InstallConfig::InstallDir() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return installDir_;
}
std::wstring InstallConfig::InstallDirWide() const { return win32::FromAnsi(InstallDir()); }
std::string InstallConfig::LinkName() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return linkName_;
}

std::string InstallConfig::Setting(const std::string& section, const std::string& key) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const SectionMap* map = const_cast<InstallConfig*>(this)->SectionLocked(section);
  if (!map) return std::string();
  auto found = map->find(key);
  return found == map->end() ? std::string() : found->second;
}

InstallConfig& TheInstallConfig() {
  static InstallConfig config;
  return config;
}

int RemapChannel(int channelId, int subChannelId) {
  if (channelId != 4096) return channelId;
  switch (subChannelId) {
    case 0x2000: return 2;
    case 0x3000: return 3;
    case 0x4000: return 4;
    case 0x6000: return 6;
    case 0x7000: return 7;
    case 0x8000: return 8;
    case 0x9000: return 9;
    default: return 1;
  }
}

int ParseChannelId(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string ChannelDisplayName(const std::string& channel) {
  for (const ChannelName& entry : kChannelNames) {
    if (channel == entry.channel) return entry.display;
  }
  return channel;
}

std::string ShortcutNameFor(const std::string& linkName, const std::string& registerKey) {
  if (!linkName.empty()) return linkName;
  const auto cut = registerKey.rfind('\\');
  if (registerKey.empty() || cut == std::string::npos) return std::string();
  return ChannelDisplayName(registerKey.substr(cut + 1));
}

std::string InstanceMutexName(const std::string& registerKey) {
  const auto cut = registerKey.rfind('\\');
  if (cut == std::string::npos) return "quillon_tolk2";
  return registerKey.substr(cut + 1);
}

}  // namespace uninst
