#pragma once
// The installer's side of the block cipher, which the uninstaller only undoes: TEA in 8 cycles
// with the sum rising, under the key text's 16 bytes as four little-endian words, block by block
// over whole 8-byte blocks. The tests and the fuzz programs encipher what they hand the
// uninstaller with this one copy, written apart from the uninstaller's own decipher.
#include <cstddef>
#include <cstdint>

namespace installer_cipher {

inline uint32_t LittleWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLittleWord(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Enciphers the whole blocks of buffer[0, length) in place under the first 16 bytes of keyText;
// a last partial block stays as it is.
inline void EncipherBlocks(uint8_t* buffer, size_t length, const char* keyText) {
  const auto* key = reinterpret_cast<const uint8_t*>(keyText);
  const uint32_t k0 = LittleWord(key), k1 = LittleWord(key + 4), k2 = LittleWord(key + 8), k3 = LittleWord(key + 12);
  for (size_t at = 0; at + 8 <= length; at += 8) {
    uint32_t y = LittleWord(buffer + at), z = LittleWord(buffer + at + 4), sum = 0;
    for (int i = 0; i < 8; ++i) {
      sum += 0x9E3779B9u;
      y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
      z += ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
    }
    StoreLittleWord(buffer + at, y);
    StoreLittleWord(buffer + at + 4, z);
  }
}

}  // namespace installer_cipher
