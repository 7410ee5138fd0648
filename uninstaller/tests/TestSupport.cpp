#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "FileUtil.h"
#include "InstallerCipher.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

namespace testing_support {

namespace {
constexpr char kKeyText[] = TOLK_DECIPHER_KEY;


void Walk(const std::string& root, const std::string& relative, std::vector<std::string>& out) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((root + relative + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    const std::string rel = relative + "\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out.push_back(rel.substr(1) + "\\");
      Walk(root, rel, out);
    } else {
      out.push_back(rel.substr(1));
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
}
}  // namespace

std::string Encipher(std::string bytes) {
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  installer_cipher::EncipherBlocks(reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size(), kKeyText);
  return bytes;
}

std::string UniqueTag(const std::string& stem) {
  static std::atomic<int> counter{0};
  return stem + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

TempDir::TempDir(const std::string& tag) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  path_ = std::string(temp) + UniqueTag("uninst-" + tag);
  CreateDirectoryA(path_.c_str(), nullptr);
}

TempDir::~TempDir() { uninst::file_util().RemoveAll(path_); }

std::wstring TempDir::wide() const { return win32::FromAnsi(path_); }

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void MakeDirs(const std::string& path) { uninst::file_util().CreateDirectories(path); }

bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> TreeOf(const std::string& root) {
  std::vector<std::string> out;
  Walk(root, "", out);
  std::sort(out.begin(), out.end());
  return out;
}

TempRegistryKey::TempRegistryKey(const std::string& tag) {
  const std::string sub = "Software\\UninstTest\\" + UniqueTag(tag);
  path_ = "HKEY_CURRENT_USER\\" + sub;
  subKey_ = win32::FromAnsi(sub);
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, subKey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  if (key) RegCloseKey(key);
}

TempRegistryKey::~TempRegistryKey() { RegDeleteTreeW(HKEY_CURRENT_USER, subKey_.c_str()); }

void TempRegistryKey::SetText(const std::string& name, const std::wstring& value, DWORD type) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey_.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    return;
  }
  const std::wstring wname = win32::FromAnsi(name);
  RegSetValueExW(key, wname.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

bool MoveByShell(const std::wstring& caseDir, const std::vector<std::pair<std::string, std::string>>& moves) {
  std::string request;
  for (const auto& [from, to] : moves) request += from + " " + to + "\n";
  const std::string dir = win32::ToAnsi(caseDir);
  WriteBytes(dir + "\\move-request.tmp", request);
  if (!MoveFileA((dir + "\\move-request.tmp").c_str(), (dir + "\\move-request").c_str())) return false;
  // The shell step looks ten times a second; the limit only guards against one that has gone.
  for (int wait = 0; wait < 600 && !PathExists(dir + "\\move-done"); ++wait) Sleep(50);
  return DeleteFileA((dir + "\\move-done").c_str()) != FALSE;
}

}  // namespace testing_support
