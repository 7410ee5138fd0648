// The skin image decoder: an image read from a skin archive and turned into a premultiplied
// bitmap. Damaged images are refused; images that decode have the size their header gives; every
// image the generator made valid (PNG of each colour type and depth, palettes, Adam7 interlace,
// right CRCs; 24-bit BMP) decodes, unless it is larger than a skin image may be: such an image
// (whole and valid, just past the limit) is refused before the decoder makes room for it.
#include <windows.h>
#include <gdiplus.h>
#include <psapi.h>
#include <shlwapi.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>

#include "WindowKit/ImageHeader.h"
#include "WindowKit/SkinSource.h"
#include "FuzzHarness.h"
#include "ZipWriter.h"

namespace {

void Put16(fuzz::Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void Put32(fuzz::Bytes& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }
void Put32Big(fuzz::Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

fuzz::Bytes Bmp(fuzz::Rng& rng, uint32_t w, uint32_t h) {
  const uint32_t stride = (w * 3 + 3) & ~3u;
  fuzz::Bytes b;
  b.reserve(54 + stride * h);
  Put16(b, 0x4D42);  // "BM"
  Put32(b, 54 + stride * h);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, w);
  Put32(b, rng.Chance(20) ? uint32_t(-int32_t(h)) : h);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, stride * h);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (uint32_t i = 0; i < stride * h; ++i) b.push_back(uint8_t(rng.Next()));
  return b;
}

void Chunk(fuzz::Bytes& png, const char* type, const fuzz::Bytes& data) {
  Put32Big(png, uint32_t(data.size()));
  fuzz::Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  Put32Big(png, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// A valid PNG of any colour type and bit depth the format allows, palette images with a full
// palette, plain or interlaced (Adam7), every chunk with its right CRC.
fuzz::Bytes Png(fuzz::Rng& rng, uint32_t w, uint32_t h) {
  struct Type {
    uint8_t colourType;
    uint8_t channels;
    std::vector<uint8_t> depths;
  };
  static const Type kTypes[] = {{0, 1, {1, 2, 4, 8, 16}}, {2, 3, {8, 16}}, {3, 1, {1, 2, 4, 8}}, {4, 2, {8, 16}},
                                {6, 4, {8, 16}}};
  const Type& type = kTypes[rng.Below(5)];
  const uint8_t depth = rng.Chance(40) ? uint8_t(8) : rng.Pick(type.depths);
  const bool interlaced = rng.Chance(25);
  fuzz::Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  fuzz::Bytes header;
  Put32Big(header, w);
  Put32Big(header, h);
  header.push_back(depth);
  header.push_back(type.colourType);
  header.push_back(0);
  header.push_back(0);
  header.push_back(interlaced ? 1 : 0);
  Chunk(png, "IHDR", header);
  if (type.colourType == 3) {
    fuzz::Bytes palette;
    for (uint32_t i = 0; i < (1u << depth) * 3; ++i) palette.push_back(uint8_t(rng.Next()));
    Chunk(png, "PLTE", palette);
  }
  // The scanlines of each pass (one pass when not interlaced), each after its filter byte.
  static const uint32_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const uint64_t bitsPerPixel = uint64_t(type.channels) * depth;
  fuzz::Bytes raw;
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const uint32_t* p = interlaced ? kPasses[pass] : nullptr;
    const uint32_t pw = p ? (w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0) : w;
    const uint32_t ph = p ? (h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0) : h;
    if (pw == 0 || ph == 0) continue;
    const uint64_t rowBytes = (uint64_t(pw) * bitsPerPixel + 7) / 8;
    for (uint32_t y = 0; y < ph; ++y) {
      raw.push_back(uint8_t(rng.Below(5)));
      for (uint64_t x = 0; x < rowBytes; ++x) raw.push_back(uint8_t(rng.Next()));
    }
  }
  uLongf size = compressBound(uLong(raw.size()));
  fuzz::Bytes packed(size);
  compress(packed.data(), &size, raw.data(), uLong(raw.size()));
  packed.resize(size);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}

// A whole, valid RGBA PNG of transparent pixels just past the size a skin image may have. Its
// compressed pixels are made once per size (they are the same every time).
fuzz::Bytes TooLargePng(fuzz::Rng& rng, uint32_t& w, uint32_t& h) {
  static const std::pair<uint32_t, uint32_t> kSizes[] = {{4097, 4096}, {4096, 4097}, {16385, 1024}, {2049, 8193}};
  static std::map<size_t, fuzz::Bytes> packedBySize;
  const size_t pick = rng.Below(4);
  w = kSizes[pick].first;
  h = kSizes[pick].second;
  fuzz::Bytes& packed = packedBySize[pick];
  if (packed.empty()) {
    z_stream z{};
    deflateInit(&z, 9);
    const fuzz::Bytes row(1 + size_t(w) * 4, 0);
    fuzz::Bytes out(64 * 1024);
    for (uint32_t y = 0; y <= h; ++y) {
      z.next_in = const_cast<Bytef*>(row.data());
      z.avail_in = y < h ? uInt(row.size()) : 0;
      do {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, y < h ? Z_NO_FLUSH : Z_FINISH);
        packed.insert(packed.end(), out.data(), out.data() + (out.size() - z.avail_out));
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
  }
  fuzz::Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  fuzz::Bytes header;
  Put32Big(header, w);
  Put32Big(header, h);
  for (uint8_t b : {8, 6, 0, 0, 0}) header.push_back(b);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}

// What the generator made last: a valid image, which must decode unless it is too large.
fuzz::Bytes g_valid;
bool g_validTooLarge = false;

// The input is the image file itself.
fuzz::Bytes Generate(fuzz::Rng& rng) {
  g_validTooLarge = rng.Chance(3);
  if (g_validTooLarge) {
    uint32_t w = 0, h = 0;
    g_valid = TooLargePng(rng, w, h);
    return g_valid;
  }
  const uint32_t w = 1 + uint32_t(rng.Below(48)), h = 1 + uint32_t(rng.Below(48));
  g_valid = rng.Chance(50) ? Png(rng, w, h) : Bmp(rng, w, h);
  return g_valid;
}

// The size an image's header claims (PNG and BMP), read here rather than by the toolkit's reader.
void ClaimedSize(const fuzz::Bytes& b, uint32_t& w, uint32_t& h) {
  auto big = [&b](size_t at) { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]; };
  auto little = [&b](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
  if (b.size() >= 24 && b[0] == 0x89 && b[1] == 'P') {
    w = big(16);
    h = big(20);
  } else if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    w = little(18);
    h = little(22);
    h = uint32_t(std::abs(int64_t(int32_t(h))));
  } else {
    w = h = 0;
  }
}

// The most memory the process has held at once (its working set's peak), or 0 when the system
// can't tell. Under Wine a reading now and then is 0 or below an earlier one: such a pair measures
// nothing.
size_t PeakMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) ? counters.PeakWorkingSetSize : 0;
}

void Run(const fuzz::Bytes& input) {
  uint32_t w = 0, h = 0;
  ClaimedSize(input, w, h);
  const bool tooLarge = input == g_valid && g_validTooLarge;
  kitfuzz::ZipEntry entry;
  entry.name = "image.png";
  entry.content = input;
  auto skin = WindowKit::SkinSource::FromZipBytes(kitfuzz::WriteZip({entry}));
  FUZZ_EXPECT(skin != nullptr, "archive: a written archive does not open");
  if (!skin) return;
  const size_t peakBefore = PeakMemory();
  Gdiplus::Bitmap* image = skin->GetImage(L"image.png");
  if (tooLarge) {
    // The decoder would take 64 MB for its pixels; what stays far below that never decoded it.
    FUZZ_EXPECT(image == nullptr, "limit: an image past the size a skin image may have decodes");
    const size_t peakAfter = PeakMemory();
    const bool measured = peakBefore > 0 && peakAfter >= peakBefore;
    FUZZ_EXPECT(!measured || peakAfter - peakBefore < (size_t(32) << 20),
                "limit: the decoder made room for an image past the size a skin image may have (the peak went from " +
                    std::to_string(peakBefore >> 20) + " MB to " + std::to_string(peakAfter >> 20) + " MB)");
  }
  FUZZ_EXPECT(image || input != g_valid || tooLarge, "valid: an image the generator made valid does not decode");
  if (image && w > 0 && h > 0 && w < 65536 && h < 65536) {
    FUZZ_EXPECT(image->GetWidth() == w && image->GetHeight() == h,
                "size: decoded " + std::to_string(image->GetWidth()) + "x" + std::to_string(image->GetHeight()) +
                    ", the header says " + std::to_string(w) + "x" + std::to_string(h));
  }
  FUZZ_EXPECT(skin->GetImage(L"image.png") == image, "cache: the image is decoded anew");
  FUZZ_EXPECT(skin->GetImage(L"missing.png") == nullptr, "missing: an image that is not there decodes");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // GDI+ decodes through the imaging components, which are COM objects: with COM started once
  // for the whole run they stay loaded, rather than being found and loaded anew for every image.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  fuzz::Target target;
  target.name = "kit_image";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 128 * 1024;  // the generator's largest valid images are near 70 KB
  target.dictionary = {"IHDR", "IDAT", "IEND", "PLTE", "tRNS", std::string("\x89PNG\r\n\x1a\n", 8), "BM",
                       "GIF89a", std::string("\xff\xd8\xff\xe0", 4)};
  return fuzz::Main(argc, argv, target);
}
