#include "WindowKit/ImageHeader.h"

#include <algorithm>
#include <cstring>

namespace WindowKit {
namespace {

// Reads inside the bytes only; every read says whether it could.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t size() const { return m_size; }
    bool Has(size_t at, size_t count) const { return at <= m_size && count <= m_size - at; }
    uint32_t Byte(size_t at) const { return m_data[at]; }
    uint32_t Big16(size_t at) const { return Byte(at) << 8 | Byte(at + 1); }
    uint32_t Big32(size_t at) const { return Big16(at) << 16 | Big16(at + 2); }
    uint32_t Little16(size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
    uint32_t Little32(size_t at) const { return Little16(at) | Little16(at + 2) << 16; }
    bool Starts(const char* text, size_t count) const {
        return Has(0, count) && std::memcmp(m_data, text, count) == 0;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

std::optional<ImageSize> Png(const Bytes& b) {
    // The signature, then the first chunk, which must be the header.
    if (!b.Has(8, 16) || !(b.Byte(12) == 'I' && b.Byte(13) == 'H' && b.Byte(14) == 'D' && b.Byte(15) == 'R'))
        return std::nullopt;
    return ImageSize{b.Big32(16), b.Big32(20)};
}

std::optional<ImageSize> Bmp(const Bytes& b) {
    if (!b.Has(14, 4)) return std::nullopt;
    const uint32_t header = b.Little32(14);
    if (header == 12) {  // the old core header: 16-bit sizes
        if (!b.Has(18, 4)) return std::nullopt;
        return ImageSize{b.Little16(18), b.Little16(20)};
    }
    if (header < 16 || !b.Has(18, 8)) return std::nullopt;
    const int32_t width = int32_t(b.Little32(18)), height = int32_t(b.Little32(22));
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    return ImageSize{uint32_t(width), uint32_t(height < 0 ? -height : height)};  // negative: top-down
}

// A GIF's frames may reach past its logical screen; a decoder makes room for all of them.
std::optional<ImageSize> Gif(const Bytes& b) {
    if (!b.Has(0, 13)) return std::nullopt;
    ImageSize covered{b.Little16(6), b.Little16(8)};
    size_t at = 13;
    if (b.Byte(10) & 0x80) at += 3u << ((b.Byte(10) & 7) + 1);
    // Sub-blocks up to their empty end; false when the data ends first.
    auto skipBlocks = [&b](size_t& pos) {
        while (b.Has(pos, 1)) {
            const size_t length = b.Byte(pos);
            pos += 1 + length;
            if (length == 0) return true;
        }
        return false;
    };
    while (b.Has(at, 1)) {
        const uint32_t kind = b.Byte(at);
        if (kind == 0x3B) break;  // the trailer
        if (kind == 0x21) {       // an extension: its label, then its blocks
            at += 2;
            if (!skipBlocks(at)) break;
        } else if (kind == 0x2C) {  // a frame
            if (!b.Has(at, 10)) return std::nullopt;
            covered.width = std::max(covered.width, b.Little16(at + 1) + b.Little16(at + 5));
            covered.height = std::max(covered.height, b.Little16(at + 3) + b.Little16(at + 7));
            const uint32_t flags = b.Byte(at + 9);
            at += 10;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            at += 1;  // the code size
            if (!skipBlocks(at)) break;
        } else {
            break;  // not a GIF block: a decoder stops here too
        }
    }
    return covered;
}

std::optional<ImageSize> Jpeg(const Bytes& b) {
    size_t at = 2;
    while (b.Has(at, 2)) {
        if (b.Byte(at) != 0xFF) return std::nullopt;
        const uint32_t marker = b.Byte(at + 1);
        if (marker == 0xFF) {  // fill
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the data begins before any frame
        if (!b.Has(at + 2, 2)) return std::nullopt;
        const size_t length = b.Big16(at + 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || !b.Has(at + 4, 5)) return std::nullopt;
            const ImageSize size{b.Big16(at + 7), b.Big16(at + 5)};
            if (size.height == 0) return std::nullopt;  // a height given only after the data
            return size;
        }
        if (length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageSize> ReadImageHeaderSize(const uint8_t* data, size_t size) {
    if (!data) return std::nullopt;
    const Bytes b(data, size);
    if (b.Starts("\x89PNG\r\n\x1a\n", 8)) return Png(b);
    if (b.Starts("BM", 2)) return Bmp(b);
    if (b.Starts("GIF87a", 6) || b.Starts("GIF89a", 6)) return Gif(b);
    if (b.Starts("\xFF\xD8", 2)) return Jpeg(b);
    return std::nullopt;
}

bool IsDecodableImageSize(const ImageSize& size) {
    return size.width > 0 && size.height > 0 && uint64_t(size.width) * size.height <= kMaxImagePixels;
}

}  // namespace WindowKit
