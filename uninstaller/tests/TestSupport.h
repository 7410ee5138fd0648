#pragma once
// Fixtures shared by the uninstaller's core tests.
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Enciphers in place the way the installer does (8 cycles, sum rising), block by block; the
// length is padded with zero bytes to a multiple of 8.
std::string Encipher(std::string bytes);

// A fresh directory under the temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& tag);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }  // ANSI
  std::wstring wide() const;

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
void MakeDirs(const std::string& path);
bool PathExists(const std::string& path);
// Every file and directory under root, relative, sorted (directories end with a backslash).
std::vector<std::string> TreeOf(const std::string& root);

// A registry key under HKEY_CURRENT_USER\Software that is deleted with its sub-keys at the end.
class TempRegistryKey {
 public:
  explicit TempRegistryKey(const std::string& tag);
  ~TempRegistryKey();
  TempRegistryKey(const TempRegistryKey&) = delete;
  TempRegistryKey& operator=(const TempRegistryKey&) = delete;
  const std::string& path() const { return path_; }  // "HKEY_CURRENT_USER\Software\..."
  void SetText(const std::string& name, const std::wstring& value, DWORD type = REG_SZ);

 private:
  std::string path_;
  std::wstring subKey_;
};

std::string UniqueTag(const std::string& stem);

// Has the shell step of the link layouts (make_links.sh) move names in a case's folder, in order
// ("from to", relative to the case's folder, as the shell names them): Wine would move what a link
// leads to if a Windows program renamed the link. True once they are moved.
bool MoveByShell(const std::wstring& caseDir, const std::vector<std::pair<std::string, std::string>>& moves);

}  // namespace testing_support
