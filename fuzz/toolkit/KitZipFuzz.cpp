// The toolkit's zip reader: the skins travel as a zip archive. Whatever the archive claims, an
// entry that reads must be the entry the directory describes (its size and its CRC); and an
// archive the generator wrote without a lie reads back, every entry byte for byte, as the
// generator knows it: a reader that refused everything would otherwise pass.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>

#include "WindowKit/ZipArchive.h"
#include "FuzzHarness.h"
#include "ZipWriter.h"

namespace {

// What the generator last wrote, when it told no lie: the archive and its entries by name.
struct HonestArchive {
  fuzz::Bytes bytes;
  std::vector<kitfuzz::ZipEntry> entries;
};
HonestArchive g_honest;

// The reader finds names regardless of case and of the slash's direction.
std::string NameKey(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool Honest(const kitfuzz::ZipEntry& e) {
  return !e.lieSize && !e.lieCrc && e.flags == 0 && e.method == 0xFFFF;
}

void Remember(const fuzz::Bytes& bytes, const std::vector<kitfuzz::ZipEntry>& entries) {
  g_honest = {};
  if (!std::all_of(entries.begin(), entries.end(), Honest)) return;
  g_honest.bytes = bytes;
  // A name that two entries share says nothing of which one a lookup finds.
  for (const kitfuzz::ZipEntry& e : entries) {
    const auto same = [&](const kitfuzz::ZipEntry& other) { return NameKey(other.name) == NameKey(e.name); };
    if (std::count_if(entries.begin(), entries.end(), same) == 1) g_honest.entries.push_back(e);
  }
}

fuzz::Bytes Generate(fuzz::Rng& rng) {
  static const char* const kNames[] = {"GameLoader.xml", "img/btn.png", "IMG\\BTN.PNG", "/lead.xml",
                                       "dir/", "", "a", "雾岭.png"};
  std::vector<kitfuzz::ZipEntry> entries;
  const size_t count = rng.Below(6);
  for (size_t i = 0; i < count; ++i) {
    kitfuzz::ZipEntry e;
    e.name = kNames[rng.Below(8)];
    const size_t size = rng.Chance(2) ? rng.Below(70000) : rng.Below(300);
    const uint8_t fill = static_cast<uint8_t>(rng.Next());
    for (size_t k = 0; k < size; ++k) e.content.push_back(rng.Chance(70) ? fill : static_cast<uint8_t>(rng.Next()));
    e.deflate = rng.Chance(60);
    e.zip64 = rng.Chance(10);
    if (rng.Chance(8)) {
      e.lieSize = true;
      e.claimedSize = rng.Chance(50) ? static_cast<uint32_t>(rng.Below(1000)) : 0x7FFFFFF0u + static_cast<uint32_t>(rng.Below(32));
    }
    e.lieCrc = rng.Chance(5);
    if (rng.Chance(5)) e.flags = 1;
    if (rng.Chance(5)) e.method = static_cast<uint16_t>(rng.Below(20));
    entries.push_back(std::move(e));
  }
  fuzz::Bytes bytes = kitfuzz::WriteZip(entries, rng.Chance(10) ? std::string(rng.Below(100), 'c') : "");
  Remember(bytes, entries);
  return bytes;
}

void Run(const fuzz::Bytes& input) {
  auto zip = WindowKit::ZipArchive::Parse(input);
  // The generator's own archive, unchanged by the mutator and uncut.
  if (!g_honest.bytes.empty() && input == g_honest.bytes) {
    FUZZ_EXPECT(zip.has_value(), "parse: an archive written without a lie is refused");
    if (!zip) return;
    for (const kitfuzz::ZipEntry& e : g_honest.entries) {
      const auto content = zip->Read(e.name);
      FUZZ_EXPECT(content.has_value(), "read: the entry " + fuzz::Shown(e.name) + " written without a lie is refused");
      if (content)
        FUZZ_EXPECT(*content == e.content, "read: the entry " + fuzz::Shown(e.name) + " differs from what was written");
    }
  }
  if (!zip) return;
  for (const auto& listed : zip->Entries()) {
    const WindowKit::ZipArchive::Entry* entry = zip->Find(listed.name);
    FUZZ_EXPECT(entry != nullptr, "find: a listed entry " + fuzz::Shown(listed.name) + " is not found");
    if (!entry) continue;
    const auto content = zip->Read(listed.name);
    if (!content) continue;
    FUZZ_EXPECT(content->size() == entry->size, "read: " + std::to_string(content->size()) +
                                                    " bytes for an entry of " + std::to_string(entry->size));
    const uint32_t crc = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), content->data(), static_cast<uInt>(content->size())));
    FUZZ_EXPECT(crc == entry->crc, "read: content that does not match the entry's CRC");
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::Target target;
  target.name = "kit_zip";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 96 * 1024;
  target.dictionary = {"PK\x03\x04", std::string("PK\x01\x02", 4), std::string("PK\x05\x06", 4),
                       std::string("PK\x06\x06", 4), std::string("PK\x06\x07", 4),
                       std::string("\x01\x00\x18\x00", 4)};
  return fuzz::Main(argc, argv, target);
}
