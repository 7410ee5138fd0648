/*
 * Builds a zip archive in memory, with each entry's headers taken from its own settings, so that
 * an archive can be sound or contradict itself. One pass over the entries appends local headers
 * and data to one buffer and directory records to another; the directory is then joined on behind
 * the data, and the end record points back to it. False sizes and CRCs go into the directory
 * alone, while the local headers keep the true ones.
 */
#include "ZipWriter.h"

#include <zlib.h>

namespace kitfuzz {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first: 0x04034b50 comes out as the bytes 50 4B 03 04, "PK" and then 3, 4.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Put64(std::vector<uint8_t>& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& content) {
  z_stream zs{};
  // Negative window bits give a raw deflate stream, without the zlib header and trailer, as zip
  // entries hold it.
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case, so that the single Z_FINISH call below can complete the stream.
  std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(content.size())) + 16);
  zs.next_in = const_cast<Bytef*>(content.data());
  zs.avail_in = static_cast<uInt>(content.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace

std::vector<uint8_t> WriteZip(const std::vector<ZipEntry>& entries, const std::string& comment) {
  std::vector<uint8_t> out, central;
  for (const ZipEntry& e : entries) {
    const std::vector<uint8_t> data = e.deflate ? Deflated(e.content) : e.content;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), e.content.data(), static_cast<uInt>(e.content.size())));
    // A method other than 0xFFFF changes only the number written: the data stays deflated or
    // stored as e.deflate says.
    const uint16_t method = e.method != 0xFFFF ? e.method : (e.deflate ? 8 : 0);
    // Taken before the local header is appended, since the directory must point at that header.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, e.flags);
    Put16(out, method);
    Put32(out, 0);
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(data.size()));
    Put32(out, static_cast<uint32_t>(e.content.size()));
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), data.begin(), data.end());

    const uint64_t size = e.lieSize ? e.claimedSize : e.content.size();
    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, e.flags);
    Put16(central, method);
    Put32(central, 0);
    // Flipping one bit makes sure that the false CRC differs from the true one.
    Put32(central, e.lieCrc ? crc ^ 1u : crc);
    Put32(central, e.zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(data.size()));
    Put32(central, e.zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(size));
    Put16(central, static_cast<uint32_t>(e.name.size()));
    // 28 is the 4 bytes of tag and length plus three 8-byte values.
    Put16(central, e.zip64 ? 28 : 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, e.zip64 ? 0xFFFFFFFFu : offset);
    central.insert(central.end(), e.name.begin(), e.name.end());
    if (e.zip64) {
      Put16(central, 0x0001);
      Put16(central, 24);
      // The 0xFFFFFFFF marks above send a reader here, so a false size lands in this field; the
      // order is fixed: size, packed size, offset.
      Put64(central, size);
      Put64(central, data.size());
      Put64(central, offset);
    }
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, static_cast<uint32_t>(comment.size()));
  out.insert(out.end(), comment.begin(), comment.end());
  return out;
}

}  // namespace kitfuzz
