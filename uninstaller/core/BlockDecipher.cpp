#include "BlockDecipher.h"

#ifndef TOLK_DECIPHER_KEY
#error "TOLK_DECIPHER_KEY (the configuration key text) comes from the build settings"
#endif

namespace uninst {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 8;

// Only the first 16 characters of the key text count, taken as raw bytes.
constexpr char kKeyText[] = TOLK_DECIPHER_KEY;
static_assert(sizeof(kKeyText) > 16, "the key text needs at least 16 characters");

uint32_t LoadLittle(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void StoreLittle(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t KeyWord(int index) {
  return LoadLittle(reinterpret_cast<const uint8_t*>(kKeyText) + 4 * index);
}

}  // namespace

void DecipherBlocks(uint8_t* buffer, size_t length) {
  const uint32_t k0 = KeyWord(0), k1 = KeyWord(1), k2 = KeyWord(2), k3 = KeyWord(3);
  for (size_t offset = 0; offset < length; offset += 8) {
    uint8_t* block = buffer + offset;
    uint32_t y = LoadLittle(block);
    uint32_t z = LoadLittle(block + 4);
    uint32_t sum = kDelta * kCycles;
    for (int i = 0; i < kCycles; ++i) {
      z -= ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
      y -= ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
      sum -= kDelta;
    }
    StoreLittle(block, y);
    StoreLittle(block + 4, z);
  }
}

}  // namespace uninst
