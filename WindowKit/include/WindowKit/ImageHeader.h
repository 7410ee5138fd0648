#pragma once
// The size an image says it has, read from its header before anything is decoded: a decoder
// allocates what the header claims, so a skin image is judged by the claim first.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace WindowKit {

struct ImageSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The most pixels a skin image may have: 4096 × 4096, or 64 MB once decoded (the largest image
// drawn for a 200% screen is a few megapixels).
constexpr uint64_t kMaxImagePixels = 4096ull * 4096ull;

// The size in the header of a PNG, JPEG, BMP or GIF (for a GIF, the area its frames cover);
// nothing for another format, a header cut short or one that names no size.
std::optional<ImageSize> ReadImageHeaderSize(const uint8_t* data, size_t size);

// Whether an image of that size may be decoded: not empty, and within kMaxImagePixels.
bool IsDecodableImageSize(const ImageSize& size);

}  // namespace WindowKit
