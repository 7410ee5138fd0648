// Skin images are judged by the size their header claims before anything decodes them: the
// decoder would make room for whatever the header says.
#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>
#include <psapi.h>
#include <zlib.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "WindowKit/ImageHeader.h"
#include "WindowKit/SkinSource.h"

using WindowKit::ImageSize;
using WindowKit::ReadImageHeaderSize;

namespace {

using Bytes = std::vector<uint8_t>;

// Most significant byte first, the order PNG uses: the shifts 24, 16, 8 and 0 turn 640 (0x280)
// into 00 00 02 80.
void Big32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
// Least significant byte first, as BMP and GIF store numbers: 300 (0x12C) becomes 2C 01. Bits
// above the low sixteen are dropped.
void Little16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Byte by byte: GCC 12 warns wrongly about inserting a list into a vector that grows.
void Append(Bytes& b, std::initializer_list<uint8_t> more) {
    for (uint8_t x : more) b.push_back(x);
}
// A negative height cast to unsigned keeps its two's complement bits: -200 becomes 38 FF FF FF.
void Little32(Bytes& b, uint32_t v) {
    Little16(b, v & 0xFFFF);
    Little16(b, v >> 16);
}

// The length counts the data alone, but the checksum covers the type and the data, so those two
// are joined in one buffer first. Exactly four characters of type are read.
void Chunk(Bytes& png, const char* type, const Bytes& data) {
    Big32(png, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    Big32(png, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// The start of a PNG: its signature and header chunk.
Bytes PngHeader(uint32_t width, uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Big32(header, width);
    Big32(header, height);
    // Eight bits a channel and colour type 6 (RGBA), without interlacing; TransparentPng's four
    // bytes a pixel must agree with this.
    Append(header, {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", header);
    return png;
}

// Ends right after the height, 26 bytes in, so the size has to be found without any pixel data
// behind it.
Bytes BmpHeader(int32_t width, int32_t height) {
    Bytes b = {'B', 'M'};
    Little32(b, 0);
    Little32(b, 0);
    Little32(b, 54);
    Little32(b, 40);
    Little32(b, uint32_t(width));
    Little32(b, uint32_t(height));
    return b;
}

// The frame's left edge and size are given apart from the screen's, so a frame can reach past the
// screen; its top is 0.
Bytes Gif(uint32_t screenW, uint32_t screenH, uint32_t frameLeft, uint32_t frameW, uint32_t frameH) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Little16(b, screenW);
    Little16(b, screenH);
    Append(b, {0, 0, 0});
    Append(b, {0x21, 0xF9, 4, 0, 0, 0, 0, 0});  // an extension before the frame
    b.push_back(0x2C);
    Little16(b, frameLeft);
    Little16(b, 0);
    Little16(b, frameW);
    Little16(b, frameH);
    Append(b, {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return b;
}

// A reader has to step over a short APP0 segment and a fill byte (the second FF before C2) to
// reach the progressive frame header, which stores the height before the width.
Bytes Jpeg(uint32_t width, uint32_t height) {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xFF, 0xC2, 0, 11, 8};
    Append(b, {uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0});
    return b;
}

// The PNG cut to 20 bytes keeps its width (bytes 16 to 19) but loses its height; the JPEG cut to
// 10 ends just before the C2 of its frame marker.
Bytes Cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

}  // namespace

// The GIF whose frame starts at 60000 and is 5000 wide must give 65000, the frame's right edge,
// not the screen's 10. INT32_MIN has no positive counterpart in 32 bits, so that height gives no
// size at all.
TEST(ImageHeader, GivesTheSizeEachFormatClaims) {
    const struct {
        const char* what;
        Bytes bytes;
        bool known;
        ImageSize size;
    } cases[] = {
        {"png", PngHeader(640, 480), true, {640, 480}},
        {"png claiming 4 gigapixels", PngHeader(65536, 65536), true, {65536, 65536}},
        {"png cut in its header", Cut(PngHeader(640, 480), 20), false, {}},
        {"bmp", BmpHeader(300, 200), true, {300, 200}},
        {"bmp drawn top-down", BmpHeader(300, -200), true, {300, 200}},
        {"bmp with no width", BmpHeader(0, 200), false, {}},
        {"bmp with the lowest height", BmpHeader(300, INT32_MIN), false, {}},
        {"gif", Gif(100, 50, 0, 100, 50), true, {100, 50}},
        {"gif whose frame reaches past its screen", Gif(10, 10, 60000, 5000, 9000), true, {65000, 9000}},
        {"jpeg (progressive)", Jpeg(1920, 1080), true, {1920, 1080}},
        {"jpeg whose height comes after the data", Jpeg(1920, 0), false, {}},
        {"jpeg cut before its frame", Cut(Jpeg(1920, 1080), 10), false, {}},
        {"another format", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}, false, {}},
        {"nothing", Bytes{}, false, {}},
    };
    for (const auto& c : cases) {
        const auto size = ReadImageHeaderSize(c.bytes.data(), c.bytes.size());
        // Has to stop the test on a mismatch: the lines below read through size, which may be
        // empty.
        ASSERT_EQ(size.has_value(), c.known) << c.what;
        if (!c.known) continue;
        EXPECT_EQ(size->width, c.size.width) << c.what;
        EXPECT_EQ(size->height, c.size.height) << c.what;
    }
}

namespace {

// A whole, valid RGBA PNG of transparent pixels, compressed a row at a time: the test itself never
// holds the pixels, so what the process's memory shows is the decoder's.
Bytes TransparentPng(uint32_t width, uint32_t height) {
    Bytes png = PngHeader(width, height);
    z_stream z{};
    deflateInit(&z, 1);
    // Each row starts with a filter byte; zero there means no filter, and zeros after it are fully
    // transparent pixels. The same row is fed in again for every y.
    const Bytes row(1 + size_t(width) * 4, 0);
    Bytes packed, out(64 * 1024);
    // One pass more than there are rows: the last gives no input and tells deflate to finish the
    // stream.
    for (uint32_t y = 0; y <= height; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = y < height ? uInt(row.size()) : 0;
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        // A completely filled output buffer may mean more is waiting, so deflate runs again until
        // it leaves some room.
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            packed.insert(packed.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

size_t PeakMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

// A skin folder holding one image.
struct OneImageSkin {
    // The members' initializers run before this body, so the skin is opened on the current folder
    // first and the image is written into it afterwards.
    explicit OneImageSkin(const Bytes& image) {
        HANDLE h = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD wrote = 0;
        written = h != INVALID_HANDLE_VALUE && WriteFile(h, image.data(), DWORD(image.size()), &wrote, nullptr) &&
                  wrote == image.size();
        // The file was opened without sharing, so it must be closed before the skin can read it.
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    ~OneImageSkin() { DeleteFileW(kFile); }
    static constexpr const wchar_t* kFile = L"image_header_test.png";
    std::shared_ptr<WindowKit::SkinSource> skin = WindowKit::SkinSource::FromFolder(L".");
    bool written = false;
};

}  // namespace

// Whole, valid images just past the limit are refused before the decoder makes room for them:
// the process's peak memory stays well below the 64 MB their pixels would take. The peak only
// grows, so the images that decode come after.
TEST(ImageHeader, ASkinImagePastTheLimitIsRefusedBeforeItIsDecoded) {
    // Each is one past 4096 on a single side, so the width and the height are both tried.
    const struct {
        uint32_t width, height;
    } refused[] = {{4097, 4096}, {4096, 4097}};
    for (const auto& c : refused) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        OneImageSkin one(TransparentPng(c.width, c.height));
        ASSERT_TRUE(one.written && one.skin) << what;
        // Read after the image is built and written, so that work is already part of the peak and
        // does not count against GetImage.
        const size_t before = PeakMemory();
        EXPECT_EQ(one.skin->GetImage(OneImageSkin::kFile), nullptr) << what;
        const size_t after = PeakMemory();
        // Checked before the subtraction, which is unsigned and would wrap round to a huge number.
        ASSERT_GE(after, before) << what << ": the process's peak memory could not be read";
        EXPECT_LT(after - before, size_t(32) << 20) << what << ": the decoder made room for it";
    }
    for (const auto& c : {ImageSize{4096, 4096}, ImageSize{4096, 1}}) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        OneImageSkin one(TransparentPng(c.width, c.height));
        ASSERT_TRUE(one.written && one.skin) << what;
        Gdiplus::Bitmap* image = one.skin->GetImage(OneImageSkin::kFile);
        ASSERT_NE(image, nullptr) << what;
        EXPECT_EQ(image->GetWidth(), c.width) << what;
        EXPECT_EQ(image->GetHeight(), c.height) << what;
    }
}
