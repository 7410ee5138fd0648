#pragma once
// Read-only access to a zip archive held in memory (the skins travel as one).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace WindowKit {

class ZipArchive {
public:
    struct Entry {
        std::string name;          // as stored, '/' separated
        uint16_t flags = 0;
        uint16_t method = 0;       // 0 stored, 8 deflated
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t localHeaderOffset = 0;
    };

    // Reads the central directory. Returns nothing when the bytes are not a well-formed archive.
    static std::optional<ZipArchive> Parse(std::vector<uint8_t> bytes);

    const std::vector<Entry>& Entries() const { return m_entries; }
    const Entry* Find(const std::string& name) const;  // ASCII case-insensitive, '\' equals '/'

    // The entry's content, inflated and checked against its CRC; nothing when it is missing,
    // encrypted, of an unknown method or damaged.
    std::optional<std::vector<uint8_t>> Read(const std::string& name) const;

private:
    std::vector<uint8_t> m_bytes;
    std::vector<Entry> m_entries;
};

}  // namespace WindowKit
