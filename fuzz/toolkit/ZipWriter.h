#pragma once
// Writes zip archives for the toolkit's fuzz programs: entries stored or deflated, with the
// headers told to lie where a program asks.
#include <cstdint>
#include <string>
#include <vector>

namespace kitfuzz {

struct ZipEntry {
  std::string name;
  std::vector<uint8_t> content;
  bool deflate = false;
  bool zip64 = false;         // sizes and offset in a Zip64 extra field
  // What the central directory claims instead of the truth (when set).
  bool lieSize = false;
  uint32_t claimedSize = 0;
  bool lieCrc = false;
  uint16_t flags = 0;
  uint16_t method = 0xFFFF;   // 0xFFFF: the true method
};

std::vector<uint8_t> WriteZip(const std::vector<ZipEntry>& entries, const std::string& comment = "");

}  // namespace kitfuzz
