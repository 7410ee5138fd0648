#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BlockDecipher.h"
#include "TestSupport.h"

using testing_support::Encipher;

namespace {

std::string Deciphered(std::string bytes, size_t length) {
  bytes.resize(bytes.size() + 8, '\0');
  uninst::DecipherBlocks(reinterpret_cast<uint8_t*>(&bytes[0]), length);
  return bytes;
}

// What the installer enciphers comes back, whatever its length: inside a block, whole blocks,
// nothing.
TEST(DecipherBlocks, RoundTripsWhatTheInstallerEnciphers) {
  const struct {
    const char* what;
    std::string plain;
  } cases[] = {
      {"ending inside a block", "<cfg platform=\"rulo\"/>\n16 bytes more!"},
      {"two whole blocks", std::string("0123456789abcdef", 16)},
      {"one byte", "x"},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cipher = Encipher(c.plain);
    if (!c.plain.empty()) {
      ASSERT_NE(cipher.substr(0, c.plain.size()), c.plain);
    }
    EXPECT_EQ(Deciphered(cipher, cipher.size()).substr(0, c.plain.size()), c.plain);
  }
}

// Computed apart from this code: TEA with 8 cycles under the key text "7e3a1f94b2c6d058" (its
// bytes as four little-endian words) enciphers "0123456789abcdef" to these 16 bytes.
TEST(DecipherBlocks, KnownAnswer) {
  const unsigned char cipher[16] = {0xa0, 0xe6, 0x1f, 0xf6, 0xce, 0xb7, 0xf3, 0x5e,
                                    0x4a, 0x7c, 0x33, 0xb5, 0x50, 0x80, 0x4d, 0x0e};
  std::string bytes(reinterpret_cast<const char*>(cipher), 16);
  EXPECT_EQ(Deciphered(bytes, 16).substr(0, 16), "0123456789abcdef");
}

TEST(DecipherBlocks, BlocksAreIndependentOfTheirPosition) {
  std::string zeros(8, '\0');
  const std::string alone = Deciphered(zeros, 8).substr(0, 8);
  std::string three = "ABCDEFGH" + zeros + "abcdefgh";
  const std::string out = Deciphered(three, 24);
  EXPECT_EQ(out.substr(8, 8), alone);
  EXPECT_NE(alone, zeros);
}

TEST(DecipherBlocks, LengthDecidesWhichBlocksChange) {
  const std::string data("ABCDEFGHIJKLMNOPQRSTUVWX", 24);
  struct Case {
    size_t length;
    size_t changedBlocks;
  } cases[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}};
  for (const Case& c : cases) {
    const std::string out = Deciphered(data, c.length);
    for (size_t block = 0; block < 4; ++block) {
      const bool changed = out.substr(block * 8, 8) != (data + std::string(8, '\0')).substr(block * 8, 8);
      EXPECT_EQ(changed, block < c.changedBlocks) << "length " << c.length << " block " << block;
    }
  }
}

}  // namespace
