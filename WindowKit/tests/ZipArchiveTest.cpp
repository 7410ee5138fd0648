// The zip reader against archives built here, stored and deflated, and damaged ones.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "WindowKit/ZipArchive.h"

using WindowKit::ZipArchive;

namespace {

// Builds small zip archives in memory and checks what the reader gives back for them. MakeZip
// writes each FileSpec as a local header with its data, keeps the matching central entries aside
// and appends them with the end record. The tests then parse the bytes as built, or first change
// bytes at offsets counted from the fixed header sizes: 30 for a local header, 46 for a central
// entry, 22 for the end record. A change to the layout in MakeZip must therefore be carried into
// those offsets.
struct FileSpec {
    std::string name;
    std::string content;
    bool deflate;
};

// Low byte first, as zip stores its numbers; bits above the low 16 are dropped. Put32 builds on
// this, so 0x04034b50 comes out as 50 4B 03 04, which begins with "PK".
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The negative window bits leave out zlib's own header and checksum, because a zip entry holds the
// bare deflate stream.
std::vector<uint8_t> RawDeflate(const std::string& s) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that the single deflate call with Z_FINISH can complete;
    // total_out then trims the buffer to the bytes really written.
    std::vector<uint8_t> out(deflateBound(&zs, uLong(s.size())) + 16);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
    zs.avail_in = uInt(s.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A minimal archive writer: local headers, data, central directory, end record (+ comment).
std::vector<uint8_t> MakeZip(const std::vector<FileSpec>& files, const std::string& comment = "") {
    std::vector<uint8_t> out, central;
    for (const FileSpec& f : files) {
        std::vector<uint8_t> data = f.deflate ? RawDeflate(f.content) : std::vector<uint8_t>(f.content.begin(), f.content.end());
        // The CRC covers the content before compression, for both methods.
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(f.content.data()), uInt(f.content.size())));
        // Taken before the local header is appended, so it is where that header starts; the
        // central entry stores it as its last fixed field.
        uint32_t offset = uint32_t(out.size());
        uint16_t method = f.deflate ? 8 : 0;
        Put32(out, 0x04034b50); Put16(out, 20); Put16(out, 0); Put16(out, method); Put16(out, 0); Put16(out, 0);
        Put32(out, crc); Put32(out, uint32_t(data.size())); Put32(out, uint32_t(f.content.size()));
        Put16(out, uint16_t(f.name.size())); Put16(out, 0);
        out.insert(out.end(), f.name.begin(), f.name.end());
        out.insert(out.end(), data.begin(), data.end());
        Put32(central, 0x02014b50); Put16(central, 20); Put16(central, 20); Put16(central, 0); Put16(central, method);
        Put16(central, 0); Put16(central, 0); Put32(central, crc); Put32(central, uint32_t(data.size()));
        Put32(central, uint32_t(f.content.size())); Put16(central, uint16_t(f.name.size())); Put16(central, 0);
        Put16(central, 0); Put16(central, 0); Put16(central, 0); Put32(central, 0); Put32(central, offset);
        central.insert(central.end(), f.name.begin(), f.name.end());
    }
    uint32_t cdOffset = uint32_t(out.size());
    out.insert(out.end(), central.begin(), central.end());
    Put32(out, 0x06054b50); Put16(out, 0); Put16(out, 0); Put16(out, uint16_t(files.size()));
    Put16(out, uint16_t(files.size())); Put32(out, uint32_t(central.size())); Put32(out, cdOffset);
    Put16(out, uint16_t(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
    return out;
}

std::string AsText(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

TEST(ZipArchive, ReadsStoredAndDeflatedEntriesByNameInAnyCase) {
    // Every seventh letter changes (a at 0, h at 7, o at 14, c at 28), so the text compresses well
    // yet is not one plain run.
    std::string big(5000, 'x');
    for (size_t i = 0; i < big.size(); i += 7) big[i] = char('a' + i % 26);
    // The comment puts bytes behind the end record, so the reader cannot simply take the last 22
    // bytes for it.
    auto bytes = MakeZip({{"Layout.xml", "<Window/>", false}, {"img/Bar.png", big, true}, {"empty.txt", "", true}},
                         "a comment after the end record");
    auto zip = ZipArchive::Parse(bytes);
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->Entries().size(), 3u);

    // Besides the letter case, a backslash for a slash and a leading slash must lead to the same
    // entry. The empty entry must read as empty content, which is not the same as a missing one.
    struct Case { const char* ask; std::string expect; } cases[] = {
        {"Layout.xml", "<Window/>"}, {"layout.XML", "<Window/>"}, {"img\\bar.png", big}, {"/img/Bar.png", big}, {"empty.txt", ""}};
    for (const Case& c : cases) {
        auto content = zip->Read(c.ask);
        ASSERT_TRUE(content) << c.ask;
        EXPECT_EQ(AsText(*content), c.expect) << c.ask;
    }
    EXPECT_FALSE(zip->Read("missing.png"));
}

TEST(ZipArchive, RejectsWhatIsNotAnArchive) {
    EXPECT_FALSE(ZipArchive::Parse({}));
    // Longer than a 22-byte end record, so it is the absent signature that must be noticed, not
    // the length.
    EXPECT_FALSE(ZipArchive::Parse(std::vector<uint8_t>(100, 0)));
    auto bytes = MakeZip({{"a.txt", "hello", false}});
    // 17 of the record's 22 bytes remain, its signature among them, so finding the signature is
    // not enough.
    bytes.resize(bytes.size() - 5);  // end record cut short
    EXPECT_FALSE(ZipArchive::Parse(bytes));
}

TEST(ZipArchive, DamagedContentIsNotHandedOut) {
    auto bytes = MakeZip({{"a.txt", "hello world, hello world", false}, {"b.txt", "some deflated words words words", true}});
    // Flip one byte in each file's data: the CRC (stored) or the stream (deflated) catches it.
    auto damaged = bytes;
    // 30 bytes of header, 5 of name, then the third content byte: the first l of hello becomes L.
    // The length stays right, so only the CRC tells. Parsing still succeeds and b.txt still reads,
    // as damage counts against its own entry alone.
    damaged[30 + 5 + 2] ^= 0x20;  // inside a.txt's data
    auto zip = ZipArchive::Parse(damaged);
    ASSERT_TRUE(zip);
    EXPECT_FALSE(zip->Read("a.txt"));
    EXPECT_TRUE(zip->Read("b.txt"));

    // A central directory pointing past the end of the data.
    auto truncated = MakeZip({{"a.txt", "hello", false}});
    // Start of the only central entry, counted back from the end: 113 bytes in all, less 22, 46
    // and 5 for the name, gives 40. This holds only for one file and no archive comment.
    size_t cd = truncated.size() - 22 - 46 - 5;
    // The low byte of the offset, so 0 becomes 240, beyond the 113 bytes there are. The reader is
    // expected to accept the archive and refuse the entry on Read.
    truncated[cd + 42] = 0xF0;  // local header offset
    auto zip2 = ZipArchive::Parse(truncated);
    ASSERT_TRUE(zip2);
    EXPECT_FALSE(zip2->Read("a.txt"));
}

TEST(ZipArchive, ASizeBeyondWhatTheDataCanProduceIsRefusedUnallocated) {
    // Runs of one letter deflate about 1032 to 1, as far as deflate goes: such an entry is read.
    const std::string runs(2 * 1024 * 1024, 'a');
    auto bytes = MakeZip({{"runs.txt", runs, true}, {"lie.xml", "<Window/>", true}, {"stored.xml", "<Window/>", false}});
    // Each lie's central entry declares far more than its few bytes of data can give.
    const struct {
        const char* name;
        uint32_t declared;
    } lies[] = {
        {"lie.xml", 512u * 1024 * 1024},    // deflated
        {"stored.xml", 0x7FFFFFF0u},        // stored: its size is its data's size
    };
    for (const auto& lie : lies) {
        const std::string central = std::string("PK\x01\x02", 4);
        // Walks the central entries until the name behind the 46 fixed bytes matches. Local
        // headers carry another signature and are passed over.
        size_t at = AsText(bytes).find(central);
        while (at != std::string::npos && AsText(bytes).compare(at + 46, std::strlen(lie.name), lie.name) != 0)
            at = AsText(bytes).find(central, at + 1);
        ASSERT_NE(at, std::string::npos) << lie.name;
        // The uncompressed size sits 24 bytes into the entry, low byte first: 512 MiB is written
        // as 00 00 00 20. The compressed size and the CRC stay true.
        for (int i = 0; i < 4; ++i) bytes[at + 24 + i] = uint8_t(lie.declared >> (8 * i));
    }
    auto zip = ZipArchive::Parse(bytes);
    ASSERT_TRUE(zip);
    auto read = zip->Read("runs.txt");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), runs.size());

    // A lie is refused before anything is allocated for it (the peak of the process's memory
    // stays far below what it declares).
    for (const auto& lie : lies) {
        // The peak never falls during the process's life, so it is compared before and after each
        // read. Reading runs.txt earlier keeps its memory out of the difference.
        PROCESS_MEMORY_COUNTERS before{};
        before.cb = sizeof before;
        ASSERT_TRUE(::GetProcessMemoryInfo(::GetCurrentProcess(), &before, sizeof before));
        EXPECT_FALSE(zip->Read(lie.name)) << lie.name;
        PROCESS_MEMORY_COUNTERS after{};
        after.cb = sizeof after;
        ASSERT_TRUE(::GetProcessMemoryInfo(::GetCurrentProcess(), &after, sizeof after));
        // A quarter of the lie leaves room for unrelated growth: 128 MiB for the 512 MiB entry.
        EXPECT_LT(after.PeakWorkingSetSize, before.PeakWorkingSetSize + lie.declared / 4) << lie.name;
    }
}
