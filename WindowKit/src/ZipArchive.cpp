#include "WindowKit/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace WindowKit {
namespace {

constexpr uint32_t kLocalHeaderSig = 0x04034b50;
constexpr uint32_t kCentralHeaderSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kZip64EndSig = 0x06064b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
// Deflate never expands more than 1032 to 1 (a run of 258 bytes in two bits, at best); a little
// more is allowed for the block headers of a very short stream.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kDeflateSlack = 64;

class Reader {
public:
    Reader(const std::vector<uint8_t>& b) : m_b(b) {}
    bool Has(uint64_t off, uint64_t len) const { return off <= m_b.size() && len <= m_b.size() - off; }
    uint16_t U16(uint64_t off) const { return uint16_t(m_b[off] | (m_b[off + 1] << 8)); }
    uint32_t U32(uint64_t off) const { return uint32_t(U16(off)) | (uint32_t(U16(off + 2)) << 16); }
    uint64_t U64(uint64_t off) const { return uint64_t(U32(off)) | (uint64_t(U32(off + 4)) << 32); }
private:
    const std::vector<uint8_t>& m_b;
};

std::string Normalise(std::string name) {
    for (char& c : name) {
        if (c == '\\') c = '/';
        else if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    while (!name.empty() && name.front() == '/') name.erase(name.begin());
    return name;
}

// Finds the end-of-central-directory record, which may be followed by a comment of up to 64 KiB.
std::optional<uint64_t> FindEnd(const std::vector<uint8_t>& b, const Reader& r) {
    if (b.size() < kEndSize) return std::nullopt;
    uint64_t last = b.size() - kEndSize;
    uint64_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    for (uint64_t off = last + 1; off-- > first;) {
        if (r.U32(off) == kEndSig && off + kEndSize + r.U16(off + 20) == b.size()) return off;
    }
    return std::nullopt;
}

bool Inflate(const uint8_t* data, uint64_t len, std::vector<uint8_t>& out) {
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = uInt(len);
    // An empty entry still needs a place to write to, or zlib reports a buffer error.
    Bytef spare = 0;
    zs.next_out = out.empty() ? &spare : out.data();
    zs.avail_out = out.empty() ? 1 : uInt(out.size());
    int rc = inflate(&zs, Z_FINISH);
    bool ok = rc == Z_STREAM_END && zs.total_out == out.size();
    inflateEnd(&zs);
    return ok;
}

}  // namespace

std::optional<ZipArchive> ZipArchive::Parse(std::vector<uint8_t> bytes) {
    Reader r(bytes);
    auto end = FindEnd(bytes, r);
    if (!end) return std::nullopt;
    uint64_t count = r.U16(*end + 10);
    uint64_t cdSize = r.U32(*end + 12);
    uint64_t cdOffset = r.U32(*end + 16);
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
        if (*end < 20 || r.U32(*end - 20) != kZip64LocatorSig) return std::nullopt;
        uint64_t z64 = r.U64(*end - 20 + 8);
        if (!r.Has(z64, 56) || r.U32(z64) != kZip64EndSig) return std::nullopt;
        count = r.U64(z64 + 32);
        cdSize = r.U64(z64 + 40);
        cdOffset = r.U64(z64 + 48);
    }
    if (!r.Has(cdOffset, cdSize)) return std::nullopt;

    ZipArchive zip;
    uint64_t off = cdOffset;
    for (uint64_t i = 0; i < count; ++i) {
        if (!r.Has(off, kCentralHeaderSize) || r.U32(off) != kCentralHeaderSig) return std::nullopt;
        Entry e;
        e.flags = r.U16(off + 8);
        e.method = r.U16(off + 10);
        e.crc = r.U32(off + 16);
        e.compressedSize = r.U32(off + 20);
        e.size = r.U32(off + 24);
        uint16_t nameLen = r.U16(off + 28), extraLen = r.U16(off + 30), commentLen = r.U16(off + 32);
        e.localHeaderOffset = r.U32(off + 42);
        uint64_t total = kCentralHeaderSize + uint64_t(nameLen) + extraLen + commentLen;
        if (!r.Has(off, total)) return std::nullopt;
        e.name.assign(reinterpret_cast<const char*>(&bytes[off + kCentralHeaderSize]), nameLen);
        // Zip64 sizes replace the 32-bit fields that hold 0xFFFFFFFF, in a fixed order.
        uint64_t x = off + kCentralHeaderSize + nameLen, xEnd = x + extraLen;
        while (x + 4 <= xEnd) {
            uint16_t id = r.U16(x), len = r.U16(x + 2);
            if (x + 4 + len > xEnd) return std::nullopt;
            if (id == 0x0001) {
                uint64_t f = x + 4, fEnd = f + len;
                auto take = [&](uint64_t& field) {
                    if (field != 0xFFFFFFFF) return true;
                    if (f + 8 > fEnd) return false;
                    field = r.U64(f);
                    f += 8;
                    return true;
                };
                if (!take(e.size) || !take(e.compressedSize) || !take(e.localHeaderOffset)) return std::nullopt;
            }
            x += 4 + len;
        }
        zip.m_entries.push_back(std::move(e));
        off += total;
    }
    zip.m_bytes = std::move(bytes);
    return zip;
}

const ZipArchive::Entry* ZipArchive::Find(const std::string& name) const {
    std::string want = Normalise(name);
    for (const Entry& e : m_entries) {
        if (Normalise(e.name) == want) return &e;
    }
    return nullptr;
}

std::optional<std::vector<uint8_t>> ZipArchive::Read(const std::string& name) const {
    const Entry* e = Find(name);
    if (!e || (e->flags & 1) != 0) return std::nullopt;  // encrypted entries are not supported
    Reader r(m_bytes);
    uint64_t off = e->localHeaderOffset;
    if (!r.Has(off, kLocalHeaderSize) || r.U32(off) != kLocalHeaderSig) return std::nullopt;
    uint64_t data = off + kLocalHeaderSize + r.U16(off + 26) + r.U16(off + 28);
    if (!r.Has(data, e->compressedSize) || e->size > 0x7FFFFFFF) return std::nullopt;
    // The declared size is only believed as far as the compressed data can produce it: the
    // buffer is allocated before inflating, and a lie must not make it gigabytes.
    // A stored entry holds exactly its bytes, and no other method is read at all.
    if (e->method == 0 && e->size != e->compressedSize) return std::nullopt;
    if (e->method == 8 && e->size > e->compressedSize * kMaxDeflateRatio + kDeflateSlack) return std::nullopt;
    if (e->method != 0 && e->method != 8) return std::nullopt;

    std::vector<uint8_t> out(size_t(e->size));
    const uint8_t* src = m_bytes.data() + data;
    if (e->method == 0) {
        std::copy(src, src + e->size, out.begin());
    } else if (!Inflate(src, e->compressedSize, out)) {
        return std::nullopt;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data(), uInt(out.size()));
    if (uint32_t(crc) != e->crc) return std::nullopt;
    return out;
}

}  // namespace WindowKit
