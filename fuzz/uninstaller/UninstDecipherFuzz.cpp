// The block decipher of the installer's configuration files: it must touch nothing past the last
// block that starts inside the length, and undo what the installer's cipher did.
#include <cstring>

#include "BlockDecipher.h"
#include "UninstallerFuzzSupport.h"

namespace {

constexpr uint8_t kGuard = 0xA5;

fuzz::Bytes Generate(fuzz::Rng& rng) {
  fuzz::Bytes bytes(rng.Below(64));
  for (auto& b : bytes) b = static_cast<uint8_t>(rng.Chance(30) ? 0 : rng.Next());
  return bytes;
}

void Run(const fuzz::Bytes& input) {
  const size_t n = input.size();
  const size_t touched = (n + 7) / 8 * 8;
  // The data, the 8 bytes the contract gives the last block, and guard bytes after them.
  fuzz::Bytes buffer(n + 8 + 16, kGuard);
  std::memcpy(buffer.data(), input.data(), n);
  std::memset(buffer.data() + n, 0, 8);
  const fuzz::Bytes before = buffer;
  uninst::DecipherBlocks(buffer.data(), n);
  for (size_t i = touched; i < buffer.size(); ++i)
    FUZZ_EXPECT(buffer[i] == before[i], "bounds: byte " + std::to_string(i) + " changed for a length of " + std::to_string(n));
  if (n == 0) FUZZ_EXPECT(buffer == before, "empty: a length of 0 changed the buffer");
  uninstfuzz::EncipherBlocks(buffer.data(), touched);
  FUZZ_EXPECT(std::memcmp(buffer.data(), before.data(), touched) == 0,
              "inverse: enciphering the deciphered blocks does not give the input back");
  // Each block on its own: a block deciphers the same wherever it stands.
  if (n >= 16) {
    fuzz::Bytes first(input.begin(), input.begin() + 8), moved(16, 0);
    std::memcpy(moved.data() + 8, first.data(), 8);
    fuzz::Bytes alone(first);
    alone.resize(16, 0);
    uninst::DecipherBlocks(alone.data(), 8);
    uninst::DecipherBlocks(moved.data(), 16);
    FUZZ_EXPECT(std::memcmp(alone.data(), moved.data() + 8, 8) == 0, "blocks: a block depends on where it stands");
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::Target target;
  target.name = "uninst_decipher";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 1024;
  return fuzz::Main(argc, argv, target);
}
