#include "RootRules.h"

#include <algorithm>

#include "Win32Base/TextConvert.h"

namespace uninst {

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    wchar_t a = text[i], b = prefix[i];
    if (a >= L'a' && a <= L'z') a = static_cast<wchar_t>(a - L'a' + L'A');
    if (b >= L'a' && b <= L'z') b = static_cast<wchar_t>(b - L'a' + L'A');
    if (a != b) return false;
  }
  return true;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "X:\" or "X:/" and whatever follows.
bool IsDrivePath(const std::wstring& text) {
  return text.size() >= 3 &&
         ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z')) &&
         text[1] == L':' && IsSeparator(text[2]);
}

bool HasVerbatimPrefix(const std::wstring& text) {
  return text.size() >= 4 && IsSeparator(text[0]) &&
         ((IsSeparator(text[1]) && text[2] == L'?') || (text[1] == L'?' && text[2] == L'?')) &&
         IsSeparator(text[3]);
}

const ProtectedFolder* Find(const std::vector<ProtectedFolder>& folders, const FileIdentity& id,
                            bool orAbove) {
  for (const ProtectedFolder& folder : folders) {
    if (folder.identity == id) return &folder;
    if (orAbove && ChainHolds(folder.above, id)) return &folder;
  }
  return nullptr;
}

}  // namespace

std::wstring WithoutVerbatimPrefix(const std::wstring& text) {
  if (HasVerbatimPrefix(text) && IsDrivePath(text.substr(4))) return text.substr(4);
  return text;
}

RootRefusal RootTextRefusal(const std::wstring& text) {
  if (text.empty()) return RootRefusal::NotAFullPath;
  if (text.find(L'\0') != std::wstring::npos) return RootRefusal::NotAFullPath;
  std::wstring path = text;
  if (HasVerbatimPrefix(path)) {
    const std::wstring rest = path.substr(4);
    if (StartsWithNoCase(rest, L"UNC") && (rest.size() == 3 || IsSeparator(rest[3]))) {
      return RootRefusal::NetworkPath;
    }
    if (!IsDrivePath(rest)) return RootRefusal::DevicePath;
    path = rest;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // "\\.\" and "\\?\" (other than before a drive) reach devices; anything else a server.
    if (path.size() >= 3 && (path[2] == L'.' || path[2] == L'?') &&
        (path.size() == 3 || IsSeparator(path[3]))) {
      return RootRefusal::DevicePath;
    }
    return RootRefusal::NetworkPath;
  }
  if (!IsDrivePath(path)) return RootRefusal::NotAFullPath;
  if (path.find(L':', 2) != std::wstring::npos) return RootRefusal::StreamName;
  return RootRefusal::None;
}

std::vector<std::wstring> PathElements(const std::wstring& fullPath) {
  std::vector<std::wstring> elements;
  const std::wstring path = WithoutVerbatimPrefix(fullPath);
  size_t start = IsDrivePath(path) ? 3 : 0;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > start) elements.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return elements;
}

bool ChainHolds(const std::vector<FileIdentity>& chain, const FileIdentity& identity) {
  return identity.Known() && std::find(chain.begin(), chain.end(), identity) != chain.end();
}

RootVerdict JudgeRoot(const std::vector<FileIdentity>& chain, RootRole role,
                      const ProtectedSet& protectedSet,
                      const std::vector<FileIdentity>& installChain) {
  RootVerdict verdict;
  if (chain.empty() || !chain.back().Known()) {
    verdict.refusal = RootRefusal::Unreadable;
    return verdict;
  }
  if (chain.size() == 1) {
    verdict.refusal = RootRefusal::VolumeRoot;
    return verdict;
  }
  const FileIdentity& root = chain.back();
  for (const FileIdentity& step : chain) {
    if (const ProtectedFolder* windows = Find(protectedSet.below, step, false)) {
      verdict.refusal = RootRefusal::WindowsFolder;
      verdict.which = windows->path;
      return verdict;
    }
  }
  if (const ProtectedFolder* folder = Find(protectedSet.atOrAbove, root, true)) {
    verdict.refusal = RootRefusal::ProtectedFolder;
    verdict.which = folder->path;
    return verdict;
  }
  if (role == RootRole::NamedByUser) {
    for (const FileIdentity& step : chain) {
      if (const ProtectedFolder* profile = Find(protectedSet.otherProfiles, step, false)) {
        verdict.refusal = RootRefusal::OtherProfile;
        verdict.which = profile->path;
        return verdict;
      }
    }
  }
  if (ChainHolds(installChain, root)) verdict.refusal = RootRefusal::HoldsInstallation;
  return verdict;
}

std::wstring RefusalWording(const RootVerdict& verdict) {
  const std::wstring which = verdict.which.empty() ? std::wstring() : L"“" + verdict.which + L"”";
  switch (verdict.refusal) {
    case RootRefusal::None: return std::wstring();
    case RootRefusal::NotAFullPath: return L"不是完整路径";
    case RootRefusal::NetworkPath: return L"是网络路径";
    case RootRefusal::DevicePath: return L"是设备路径";
    case RootRefusal::StreamName: return L"含有数据流名称";
    case RootRefusal::Link: return L"是链接";
    case RootRefusal::LinkOnTheWay: return L"路径中有链接";
    case RootRefusal::Changed: return L"在检查时被更改";
    case RootRefusal::NotAFolder: return L"不是文件夹";
    case RootRefusal::Unreadable:
      return L"无法打开（错误 " + std::to_wstring(verdict.error) + L"）";
    case RootRefusal::VolumeRoot: return L"是磁盘根目录";
    case RootRefusal::WindowsFolder: return L"位于 Windows 文件夹" + which + L"中";
    case RootRefusal::ProtectedFolder: return L"是系统或用户文件夹" + which + L"或包含它";
    case RootRefusal::OtherProfile: return L"位于其他用户的文件夹" + which + L"中";
    case RootRefusal::HoldsInstallation: return L"包含安装目录";
    case RootRefusal::NotTheInstallation: return L"不是 installer.ini 中记录的安装目录";
  }
  return std::wstring();
}

std::string RefusalLogWords(const RootVerdict& verdict) {
  const std::string which = verdict.which.empty() ? std::string() : " " + win32::ToUtf8(verdict.which);
  switch (verdict.refusal) {
    case RootRefusal::None: return std::string();
    case RootRefusal::NotAFullPath: return "not a full path";
    case RootRefusal::NetworkPath: return "a network path";
    case RootRefusal::DevicePath: return "a device path";
    case RootRefusal::StreamName: return "names a stream";
    case RootRefusal::Link: return "a link";
    case RootRefusal::LinkOnTheWay: return "a link on the way";
    case RootRefusal::Changed: return "changed while being opened";
    case RootRefusal::NotAFolder: return "not a folder";
    case RootRefusal::Unreadable: return "can't be opened (error " + std::to_string(verdict.error) + ")";
    case RootRefusal::VolumeRoot: return "a drive root";
    case RootRefusal::WindowsFolder: return "in the Windows folder" + which;
    case RootRefusal::ProtectedFolder: return "a protected folder or above one:" + which;
    case RootRefusal::OtherProfile: return "in another user's profile" + which;
    case RootRefusal::HoldsInstallation: return "holds the installation";
    case RootRefusal::NotTheInstallation: return "not the folder its installer.ini names";
  }
  return std::string();
}

}  // namespace uninst
