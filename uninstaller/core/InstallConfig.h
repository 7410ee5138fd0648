#pragma once
// The installation's configuration record: "installer.ini", the enciphered "platform.xml" and the
// channel extras of "wan" installations.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class TiXmlDocument;
struct _dictionary_;

namespace uninst {

using SectionMap = std::map<std::string, std::string>;

class InstallConfig {
 public:
  InstallConfig();
  InstallConfig(const InstallConfig&) = delete;
  InstallConfig& operator=(const InstallConfig&) = delete;

  // Readers; each takes an ANSI directory (or path) and reports whether its file was read.
  bool LoadInstallerSettings(const std::string& dir);
  // The same from a UTF-16 directory, which may hold names the ANSI code page can't.
  bool LoadInstallerSettings(const std::wstring& dir);
  // The same from the file's bytes, read by whoever holds the folder.
  bool LoadInstallerSettingsText(const std::string& bytes);
  bool LoadPlatformConfig(const std::string& dir);
  bool LoadPlatformConfig(const std::wstring& dir);
  void ResetPlatformDefaults();
  bool LoadPlatformDocument(const std::string& path);
  void ApplyPlatformDocument(const TiXmlDocument& document);
  bool LoadChannelExtras(const std::string& dir);

  // Name of the client's shortcuts and uninstall entry; empty when nothing names it.
  std::string ShortcutName() const;

  // Accessors (copies: the reinstall clean-up may rewrite the settings from its own thread).
  int ChannelId() const;
  int SubChannelId() const;
  int64_t AdId() const;
  std::string PlatformName() const;
  std::string InternetMode() const;
  std::string StatLogUrl() const;
  std::string PcdnRootUrl() const;
  std::string RegisterKey() const;
  std::string InstallDir() const;
  std::wstring InstallDirWide() const;
  std::string LinkName() const;
  // Any known setting; empty for an unknown section or key.
  std::string Setting(const std::string& section, const std::string& key) const;

 private:
  void ResetLocked();
  void ApplyLocked(const TiXmlDocument& document);
  bool LoadPlatformDocumentLocked(const std::wstring& path);
  bool LoadChannelExtrasLocked(const std::wstring& dir);
  bool ApplyInstallerSettings(const ::_dictionary_* ini);
  bool LoadPlatformLocked(const std::wstring& dir);
  SectionMap* SectionLocked(const std::string& name);

  mutable std::recursive_mutex mutex_;
  std::string installDir_, registerKey_, linkName_;
  std::string internetMode_, platformName_;
  int channelId_ = 0;
  int subChannelId_ = 0;
  int64_t adId_ = 0;
  SectionMap platform_, log_, micro_, battle_, launcher_;
};

// The process-wide record.
InstallConfig& TheInstallConfig();

// Channel 4096 stands for a family of channels told apart by the sub-channel id.
int RemapChannel(int channelId, int subChannelId);
// An optional sign and the leading decimal digits; 0 when there are none.
int ParseChannelId(const std::string& text);
// The display name of a channel (last element of the registry key), or the name itself.
std::string ChannelDisplayName(const std::string& channel);
std::string ShortcutNameFor(const std::string& linkName, const std::string& registerKey);
// The name of the mutex that keeps the uninstaller to one instance: the last element of the
// registry key when the key has a backslash (possibly empty), else "quillon_tolk2".
std::string InstanceMutexName(const std::string& registerKey);

}  // namespace uninst
