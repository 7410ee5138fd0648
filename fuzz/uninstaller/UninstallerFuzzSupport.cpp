#include "UninstallerFuzzSupport.h"

#include <windows.h>

#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

namespace uninstfuzz {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr char kKeyText[] = TOLK_DECIPHER_KEY;

uint32_t Little(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLittle(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void EncipherBlocks(uint8_t* buffer, size_t length) {
  const auto* key = reinterpret_cast<const uint8_t*>(kKeyText);
  const uint32_t k0 = Little(key), k1 = Little(key + 4), k2 = Little(key + 8), k3 = Little(key + 12);
  for (size_t offset = 0; offset < length; offset += 8) {
    uint32_t y = Little(buffer + offset), z = Little(buffer + offset + 4), sum = 0;
    for (int i = 0; i < 8; ++i) {
      sum += kDelta;
      y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
      z += ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
    }
    StoreLittle(buffer + offset, y);
    StoreLittle(buffer + offset + 4, z);
  }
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
