#include "UninstallerFuzzSupport.h"

#include <windows.h>

#include "InstallerCipher.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

namespace uninstfuzz {

namespace {

constexpr char kKeyText[] = TOLK_DECIPHER_KEY;

}  // namespace

void EncipherBlocks(uint8_t* buffer, size_t length) {
  installer_cipher::EncipherBlocks(buffer, length, kKeyText);
}

fuzz::Bytes Enciphered(const fuzz::Bytes& plain, bool oddLength) {
  fuzz::Bytes buffer = plain;
  buffer.resize((plain.size() + 7) / 8 * 8, 0);
  EncipherBlocks(buffer.data(), buffer.size());
  if (oddLength) buffer.resize(plain.size());
  return buffer;
}

const std::wstring& InstallFolderWide() {
  static const std::wstring folder = [] {
    const std::wstring path = fuzz::ScratchFolder() + L"\\install";
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
  }();
  return folder;
}

const std::string& InstallFolder() {
  static const std::string folder = win32::ToAnsi(InstallFolderWide());
  return folder;
}

void PutFile(const char* name, const fuzz::Bytes* bytes) {
  const std::wstring path = InstallFolderWide() + L"\\" + win32::FromAnsi(name);
  if (bytes) fuzz::WriteWholeFile(path, *bytes);
  else DeleteFileW(path.c_str());
}

}  // namespace uninstfuzz
