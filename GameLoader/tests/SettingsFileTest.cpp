/*
 * Checks ReadSetting and WriteSetting on an XML file whose root element holds one child element
 * for each key. Most tests seed the file and compare both the value read and the exact bytes left
 * on disk, as order, layout and foreign nodes matter too. Three states of a file are told apart: a
 * readable one is updated in place of its key, a damaged one is replaced by a new root at the next
 * write, and one that cannot be opened at the moment makes the write fail and stays as it is.
 * Saves go through a neighbour named "setting.xml.tmp", which the failure tests obstruct.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include <tinyxml.h>

#include "SettingsFile.h"
#include "ShellFolders.h"
#include "TestSupport.h"
#include "Win32Base/TextConvert.h"

namespace {

// TinyXML writes through a text-mode stream, so lines end in CR LF.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// The framework builds a new fixture for each test, so every test starts with a folder of its own
// and no settings file in it.
class SettingsFile : public testing::Test {
protected:
    TempDir dir;
    // Needs dir to exist, so it must stay declared below it.
    const std::wstring path = dir.file(L"setting.xml");

    // The preset text tells a value that was not assigned from one that was read as empty. The
    // expected flag is what ReadSetting should return; a mismatch is recorded and the value still
    // goes back to the caller.
    std::wstring Read(const wchar_t* key, bool expected = true)
    {
        std::wstring value = L"(untouched)";
        EXPECT_EQ(ReadSetting(key, path, value), expected) << key;
        return value;
    }
};

}  // namespace

TEST_F(SettingsFile, FirstWritesCreateTheFileInKeyOrder)
{
    ASSERT_TRUE(WriteSetting(L"ldwindowid", L"668", path));
    // The second key goes behind the first, so the order in the file is the order of the first
    // writes.
    ASSERT_TRUE(WriteSetting(L"loginsource", L"LD", path));
    EXPECT_EQ(ReadFileBytes(path), Lines({"<settings>", "    <ldwindowid>668</ldwindowid>",
                                          "    <loginsource>LD</loginsource>", "</settings>"}));
    EXPECT_EQ(Read(L"ldwindowid"), L"668");
    EXPECT_EQ(Read(L"loginsource"), L"LD");

    // Parses the file with TinyXML directly, so the check does not lean on ReadSetting agreeing
    // with WriteSetting.
    TiXmlDocument document(win32::ToAnsi(path));
    ASSERT_TRUE(document.LoadFile());
    const TiXmlElement* root = document.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ValueStr(), "settings");
    ASSERT_NE(root->FirstChildElement(), nullptr);
    EXPECT_EQ(root->FirstChildElement()->ValueStr(), "ldwindowid");
}

TEST_F(SettingsFile, RewritingAKeyKeepsItsPlaceAndDropsItsChildren)
{
    // The seed is a single line; the save lays the whole file out again with one element to a line
    // and four blanks of indent. The nested element and the old text 12 both give way to 13.
    WriteFileBytes(path, "<settings><ldwindowid><old a=\"1\"/>12</ldwindowid><loginsource>X</loginsource></settings>");
    ASSERT_TRUE(WriteSetting(L"ldwindowid", L"13", path));
    EXPECT_EQ(ReadFileBytes(path), Lines({"<settings>", "    <ldwindowid>13</ldwindowid>",
                                          "    <loginsource>X</loginsource>", "</settings>"}));
}

TEST_F(SettingsFile, KeepsTheRootOfAnotherNameAndEveryOtherNode)
{
    // The root is found by its position and not by its name: the new key joins <config>, and no
    // second root <settings> appears.
    WriteFileBytes(path, "<?xml version=\"1.0\" ?>\n<!-- kept -->\n<config><other>1</other></config>\n");
    ASSERT_TRUE(WriteSetting(L"loginsource", L"LD", path));
    EXPECT_EQ(ReadFileBytes(path), Lines({"<?xml version=\"1.0\" ?>", "<!-- kept -->", "<config>",
                                          "    <other>1</other>", "    <loginsource>LD</loginsource>",
                                          "</config>"}));
    EXPECT_EQ(Read(L"loginsource"), L"LD");
    EXPECT_EQ(Read(L"other"), L"1");
}

TEST_F(SettingsFile, DuplicateKeysWriteAndReadTheFirst)
{
    // Reading and writing have to pick the same copy, or a written value would not be read back.
    // The second copy stays in the file with its 2.
    WriteFileBytes(path, "<settings><k>1</k><k>2</k></settings>");
    EXPECT_EQ(Read(L"k"), L"1");
    ASSERT_TRUE(WriteSetting(L"k", L"3", path));
    EXPECT_EQ(Read(L"k"), L"3");
    EXPECT_EQ(ReadFileBytes(path), Lines({"<settings>", "    <k>3</k>", "    <k>2</k>", "</settings>"}));
}

TEST_F(SettingsFile, KeyWithoutTextIsFoundAndLeavesTheValueAlone)
{
    // A key that is there without text of its own returns true yet assigns nothing, and a missing
    // key returns false. Callers therefore have to preset the value they want in either case.
    WriteFileBytes(path, "<settings><loginsource/><ldwindowid><a>5</a></ldwindowid></settings>");
    EXPECT_EQ(Read(L"loginsource"), L"(untouched)");
    EXPECT_EQ(Read(L"ldwindowid"), L"(untouched)");
    EXPECT_EQ(Read(L"missing", false), L"(untouched)");
}

TEST_F(SettingsFile, ABrokenFileIsReplacedByTheNextWrite)
{
    // Nothing, a wrong closing tag, no markup and a document without a root element all count as
    // damaged. The write does not try to rescue anything: the ldwindowid in the second text is
    // gone afterwards.
    for (const char* content : {"", "<settings><ldwindowid>1</settings>", "not xml at all", "<!-- only a comment -->"}) {
        WriteFileBytes(path, content);
        EXPECT_EQ(Read(L"ldwindowid", false), L"(untouched)") << content;
        EXPECT_TRUE(WriteSetting(L"loginsource", L"LD", path)) << content;
        EXPECT_EQ(ReadFileBytes(path), Lines({"<settings>", "    <loginsource>LD</loginsource>", "</settings>"}));
        EXPECT_EQ(Read(L"loginsource"), L"LD");
    }
}

// Bytes that are no UTF-8 (a damaged file) must not take the markup after them into their
// character: a key nobody writes reads the same before and after another key is written.
TEST_F(SettingsFile, KeysOfADamagedFileStayAsTheyReadWhenAnotherIsWritten)
{
    // 0xE8 announces a character of three bytes. In the first text a carriage return breaks into
    // it; in the second "&amp;" follows at once, so a reader that trusted the announced length
    // would swallow part of the entity. 0xFF, which starts no UTF-8 character, stands right before
    // the closing tag. The literal is split before the 9 because \xb2 would otherwise take that
    // digit in as well.
    const std::string contents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><settings><loginsource>a\xe8\xbb\r\x84\xe8\xb5\xb2" "9</loginsource></settings>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><settings><loginsource>\xe8&amp;b\xff</loginsource></settings>",
    };
    for (const std::string& content : contents) {
        WriteFileBytes(path, content.c_str());
        // What the damaged bytes read as is left open; the test only asks that the save of another
        // key does not change it.
        const std::wstring before = Read(L"loginsource");
        EXPECT_NE(before, L"(untouched)");
        ASSERT_TRUE(WriteSetting(L"ldwindowid", L"668", path));
        EXPECT_EQ(Read(L"loginsource"), before) << content;
        EXPECT_EQ(Read(L"ldwindowid"), L"668");
    }
}

namespace {

// The file's identity: a save puts a new file in the old one's place.
std::uint64_t FileIndex(const std::wstring& path)
{
    // Access 0 is enough to query the file's data, and the full sharing keeps this handle from
    // getting in the way of other users of the file.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    // Joins the halves into one number: high 1 and low 2 give 0x100000002. Zero stands for a file
    // that could not be opened or queried, so the caller rules it out before comparing.
    return known ? (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

}  // namespace

TEST_F(SettingsFile, AValueTheFileAlreadyHoldsIsNotSavedAgain)
{
    // Equal text alone does not spare a save. Text beside a child element is written again, and so
    // is a blank that is not wrapped in CDATA. An empty value counts as held by an empty element,
    // but a missing key is a change.
    const struct {
        const char* name;
        const char* content;
        const wchar_t* value;
        bool saved;
    } rows[] = {
        {"the same text", "<settings><loginsource>LD</loginsource><ldwindowid>7</ldwindowid></settings>", L"LD", false},
        {"another text", "<settings><loginsource>LX</loginsource></settings>", L"LD", true},
        {"the text beside a child", "<settings><loginsource><a/>LD</loginsource></settings>", L"LD", true},
        {"blanks as CDATA", "<settings><loginsource><![CDATA[ ]]></loginsource></settings>", L" ", false},
        {"blanks not as CDATA", "<settings><loginsource> </loginsource></settings>", L" ", true},
        {"nothing, as an empty key", "<settings><loginsource/></settings>", L"", false},
        {"the key missing", "<settings><ldwindowid>7</ldwindowid></settings>", L"LD", true},
    };
    for (const auto& row : rows) {
        DeleteFileW(path.c_str());
        WriteFileBytes(path, row.content);
        // Taken after the seed is written and before the call under test, so a different index
        // later can only come from that call.
        const std::uint64_t before = FileIndex(path);
        ASSERT_NE(before, 0u) << row.name;
        ASSERT_TRUE(WriteSetting(L"loginsource", row.value, path)) << row.name;
        // The index shows a save even if it wrote the same bytes, which the comparison of contents
        // below would miss.
        EXPECT_EQ(FileIndex(path) != before, row.saved) << row.name;
        EXPECT_EQ(ReadFileBytes(path) != row.content, row.saved) << row.name;
        // Starts out empty because the row with the empty key leaves it unassigned, and that has
        // to compare equal to the empty text.
        std::wstring value;
        EXPECT_TRUE(ReadSetting(L"loginsource", path, value)) << row.name;
        EXPECT_EQ(value, row.value) << row.name;
    }
}

TEST_F(SettingsFile, ASaveThatFailsLeavesTheOldFileWhole)
{
    ASSERT_TRUE(WriteSetting(L"ldwindowid", L"668", path));
    const std::string before = ReadFileBytes(path);
    // A successful save leaves no temporary file behind. It also makes sure the name is free for
    // the directory created next.
    EXPECT_FALSE(FileExists(path + L".tmp"));
    // The save beside the file cannot be made: the file itself is not touched.
    ASSERT_TRUE(CreateDirectoryW((path + L".tmp").c_str(), nullptr));
    EXPECT_FALSE(WriteSetting(L"ldwindowid", L"669", path));
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(Read(L"ldwindowid"), L"668");
    // Once the obstacle is gone the same write works, so a failed save leaves nothing that would
    // block a later one.
    RemoveDirectoryW((path + L".tmp").c_str());
    EXPECT_TRUE(WriteSetting(L"ldwindowid", L"669", path));
    EXPECT_EQ(Read(L"ldwindowid"), L"669");
}

TEST_F(SettingsFile, AFileThatCannotBeReadNowIsNeitherReadNorRebuilt)
{
    ASSERT_TRUE(WriteSetting(L"ldwindowid", L"668", path));
    ASSERT_TRUE(WriteSetting(L"loginsource", L"LD", path));
    const std::string before = ReadFileBytes(path);
    {
        // Another program holds the file and lets nobody read it (it would let it be replaced).
        HANDLE lock = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        // The caller sees the same result as for a missing key. WriteSetting must not draw that
        // conclusion, or it would put a new file with a single key in place of the locked one.
        EXPECT_EQ(Read(L"ldwindowid", false), L"(untouched)");
        EXPECT_FALSE(WriteSetting(L"ldwindowid", L"669", path));
        // The lock has to be released before the file's bytes can be read and compared.
        CloseHandle(lock);
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(Read(L"ldwindowid"), L"668");
    EXPECT_EQ(Read(L"loginsource"), L"LD");
}

TEST_F(SettingsFile, AFileFarTooLargeOrDeepForSettingsCountsAsDamagedAtOnce)
{
    std::string nested;
    // 700000 times 3 bytes gives 2100000 bytes, with no element closed.
    for (int i = 0; i < 700000; ++i)
        nested += "<a>";
    // The root is level 1 and sixteen elements inside one another follow, which makes 17 levels.
    // The markup is well formed, so the depth alone has to bring about the refusal.
    std::string deep = "<settings><ldwindowid>1</ldwindowid>";
    for (int i = 0; i < 16; ++i)
        deep += "<a>";
    for (int i = 0; i < 16; ++i)
        deep += "</a>";
    deep += "</settings>";
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"2 MB nested without end", nested},
        {"a value of 100 KB", "<settings><ldwindowid>" + std::string(100 * 1024, '7') + "</ldwindowid></settings>"},
        {"17 levels", deep},
    };
    for (const auto& c : cases) {
        // Overwrites the good file the round before has left, so each case is judged from its own
        // content.
        WriteFileBytes(path, c.content);
        EXPECT_EQ(Read(L"ldwindowid", false), L"(untouched)") << c.what;
        EXPECT_TRUE(WriteSetting(L"loginsource", L"LD", path)) << c.what;
        EXPECT_EQ(ReadFileBytes(path), Lines({"<settings>", "    <loginsource>LD</loginsource>", "</settings>"}))
            << c.what;
    }
    // Sixteen levels are still settings.
    std::string fits = "<settings><ldwindowid>1</ldwindowid>";
    for (int i = 0; i < 14; ++i)
        fits += "<a>";
    for (int i = 0; i < 14; ++i)
        fits += "</a>";
    WriteFileBytes(path, fits + "</settings>");
    EXPECT_EQ(Read(L"ldwindowid"), L"1");
}

#ifdef TOLK_FULL_DISK_DIR
TEST(SettingsFileOnAFullDisk, AFailedSaveIsReportedAndLeavesTheOldFileWhole)
{
    // The test's set-up step links "setting.xml.tmp" there to /dev/full: every write into it
    // fails for want of space, the flush included.
    const std::wstring folder = TOLK_FULL_DISK_DIR;
    const std::wstring path = folder + L"\\setting.xml";
    // Nothing there at all: the set-up step has not run (a link to a device is there, though
    // Wine tells no attributes of it).
    auto absent = [](const std::wstring& file) {
        // GetLastError must be read straight after the failed call. A failure for another reason
        // does not count as absent, which keeps the test running where the link exists but its
        // attributes cannot be read.
        return GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
    };
    if (absent(path + L".tmp"))
        GTEST_SKIP() << "no link to /dev/full: the test's set-up step has not run";
    // This folder outlives the test, so a file from an earlier run may still be there.
    DeleteFileW(path.c_str());
    const std::string good = "<settings><ldwindowid>668</ldwindowid><loginsource>LD</loginsource></settings>";
    WriteFileBytes(path, good);
    // Here the temporary file can be opened and only the writing fails, unlike the test with the
    // directory in its place. The old file must not be replaced until the new one is known to be
    // written completely.
    EXPECT_FALSE(WriteSetting(L"ldwindowid", L"669", path));
    EXPECT_EQ(ReadFileBytes(path), good);
    std::wstring value;
    EXPECT_TRUE(ReadSetting(L"ldwindowid", path, value));
    EXPECT_EQ(value, L"668");
}
#endif

TEST_F(SettingsFile, MissingFileReadsAsNotFound)
{
    EXPECT_EQ(Read(L"ldwindowid", false), L"(untouched)");
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(FileExists(path));
}

TEST_F(SettingsFile, ValuesRoundTripWithReservedAndNonAsciiCharacters)
{
    const std::wstring value = L"a<b&\"c\" '\u96fe\u5cad\u884c\u52a8'";
    ASSERT_TRUE(WriteSetting(L"loginsource", value, path));
    const std::string bytes = ReadFileBytes(path);
    EXPECT_NE(bytes.find("a&lt;b&amp;&quot;c&quot;"), std::string::npos) << bytes;
    // The characters are expected as plain UTF-8 bytes and not as numeric references.
    EXPECT_NE(bytes.find(win32::ToUtf8(L"\u96fe\u5cad\u884c\u52a8")), std::string::npos) << bytes;
    EXPECT_EQ(Read(L"loginsource"), value);
}

TEST_F(SettingsFile, ValuesComeBackAsWritten)
{
    // TinyXML by default condenses runs of white space and drops it at the ends, so " a  b "
    // stored as ordinary text would come back as "a b". The rows share one file, so each value
    // also has to replace the form the one before was stored in.
    const struct {
        const char* name;
        const wchar_t* value;
    } rows[] = {
        {"reserved and non-ASCII", L"a<b&\"c\" '\u96fe\u5cad'"},
        {"blanks at the ends and a run of them", L" a  b "},
        {"tabs and line feeds", L"a\t\tb\nc"},
        {"a blank alone", L" "},
        {"blanks and tabs alone", L" \t  \t"},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(WriteSetting(L"loginsource", row.value, path)) << row.name;
        EXPECT_EQ(Read(L"loginsource"), row.value) << row.name;
    }
}

TEST(SettingsFilePath, LiesInLumenDockUnderLocalAppData)
{
    const std::wstring dock = GetLocalAppDataDirectory() + L"\\Lumen_Dock";
    // Must be asked before GetSettingFilePath, which creates the folder.
    const bool existed = FileExists(dock);
    EXPECT_EQ(GetSettingFilePath(), dock + L"\\setting.xml");
    EXPECT_TRUE(FileExists(dock));
    // Removes only a folder this test has brought about, and RemoveDirectoryW refuses one that is
    // not empty.
    if (!existed)
        RemoveDirectoryW(dock.c_str());
}
