#include <gtest/gtest.h>

#include <tinyxml.h>
#include <windows.h>

#include <cstdint>

#include <string>

#include "BlockDecipher.h"
#include "InstallConfig.h"
#include "TestSupport.h"

using testing_support::Encipher;
using testing_support::TempDir;
using testing_support::WriteBytes;
using uninst::InstallConfig;

namespace {

#define TOLK2 "\xCE\xED\xC1\xEB\xD0\xD0\xB6\xAF" "2"  // 雾岭行动2 in code page 936

void WritePlatform(const TempDir& dir, const std::string& xml) {
  WriteBytes(dir.path() + "\\platform.xml", Encipher(xml));
}

// Cipher text whose length is not a multiple of 8 that still deciphers to the text: the tail bytes
// are chosen so that the last block, completed with the zeros behind the data, starts with a zero.
std::string EncipherWithShortTail(const std::string& text) {
  std::string cipher = Encipher(text + std::string((8 - text.size() % 8) % 8, ' '));
  for (int candidate = 0; candidate < 65536; ++candidate) {
    std::string block(16, '\0');
    block[0] = static_cast<char>(candidate & 0xff);
    block[1] = static_cast<char>(candidate >> 8);
    uninst::DecipherBlocks(reinterpret_cast<uint8_t*>(&block[0]), 2);
    if (block[0] == '\0') {
      cipher += static_cast<char>(candidate & 0xff);
      cipher += static_cast<char>(candidate >> 8);
      return cipher;
    }
  }
  return std::string();
}

struct SettingsCase {
  const char* name;
  const char* ini;  // nullptr: no file
  bool read;
  const char* instdir;
  const char* registerKey;
  const char* linkName;
};

TEST(InstallerSettings, ReadsTheThreeSettingsByIniRules) {
  const SettingsCase cases[] = {
      {"plain", "[Settings]\nINSTDIR=D:\\Games\\TOLK2\nREGISTER_KEY=HKEY_CURRENT_USER\\Software\\Game\\TOLK2-KV\nLNKNAME=Game\n",
       true, "D:\\Games\\TOLK2", "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-KV", "Game"},
      // Inside quotes a backslash escapes the next character, as the library has it.
      {"case, blanks, quotes, comments",
       "; installer output\r\n[settings]\r\n  instdir  =  \"D:\\\\My Games\\\\X\"  \r\nRegister_Key = 'HKEY_CURRENT_USER\\\\Software\\\\K' ; note\r\nlnkname = Name # tail\r\n",
       true, "D:\\My Games\\X", "HKEY_CURRENT_USER\\Software\\K", "Name"},
      {"other sections and keys ignored", "[Other]\nINSTDIR=wrong\n[Settings]\nINSTDIR=C:\\A\nEXTRA=1\n",
       true, "C:\\A", "", ""},
      {"continued line", "[Settings]\nINSTDIR=C:\\Long\\\nPath\n", true, "C:\\LongPath", "", ""},
      {"empty file", "", true, "", "", ""},
      {"syntax error", "[Settings]\nINSTDIR=C:\\A\nthis line is no setting\n", false, "keep", "keep", "keep"},
      {"missing file", nullptr, false, "keep", "keep", "keep"},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("settings");
    TempDir seed("seed");
    WriteBytes(seed.path() + "\\installer.ini",
               "[Settings]\nINSTDIR=keep\nREGISTER_KEY=keep\nLNKNAME=keep\n");
    InstallConfig config;
    ASSERT_TRUE(config.LoadInstallerSettings(seed.path()));
    if (c.ini) WriteBytes(dir.path() + "\\installer.ini", c.ini);
    EXPECT_EQ(config.LoadInstallerSettings(dir.path()), c.read);
    EXPECT_EQ(config.InstallDir(), c.instdir);
    EXPECT_EQ(config.RegisterKey(), c.registerKey);
    EXPECT_EQ(config.LinkName(), c.linkName);
  }
}

const char kLayeredPlatform[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<config Internet=\" lan \" platform=\" &quot;rulo&quot;&#9;\" channel_id=\"12abc\">\n"
    "  <template>\n"
    "    <platform><pcdn_root_url>http://template</pcdn_root_url><locale>zh</locale>"
    "<stat_log_url>http://wrong-section</stat_log_url><made_up>x</made_up></platform>\n"
    "    <log><stat_log_url>http://template-log</stat_log_url></log>\n"
    "    <battle><check_level>5</check_level></battle>\n"
    "    <unknown_section><name>x</name></unknown_section>\n"
    "  </template>\n"
    "  <ch_12abc><platform><pcdn_root_url>http://channel</pcdn_root_url></platform></ch_12abc>\n"
    "  <rulo><platform><pcdn_root_url>http://platform</pcdn_root_url><p2p_open>1</p2p_open></platform>"
    "<micro><name>  spaced  value </name><update_url></update_url>"
    "<exe_arguments><!-- c -->x</exe_arguments><install_dir><b>y</b></install_dir></micro></rulo>\n"
    "  <livetest><platform><locale>other platform</locale></platform></livetest>\n"
    "</config>\n";

TEST(PlatformConfig, AppliesMatchingProfilesInDocumentOrderWithKnownKeysOnly) {
  TempDir dir("platform");
  WritePlatform(dir, kLayeredPlatform);
  InstallConfig config;
  ASSERT_TRUE(config.LoadPlatformConfig(dir.path()));
  EXPECT_EQ(config.PlatformName(), "rulo");
  EXPECT_EQ(config.InternetMode(), "lan");
  EXPECT_EQ(config.ChannelId(), 12);  // leading digits of the trimmed text
  // "rulo" comes after "ch_12abc" in the document, so it wins.
  EXPECT_EQ(config.PcdnRootUrl(), "http://platform");
  EXPECT_EQ(config.Setting("platform", "locale"), "zh");
  EXPECT_EQ(config.Setting("platform", "p2p_open"), "1");
  EXPECT_EQ(config.Setting("platform", "p2p_type"), "0");
  EXPECT_EQ(config.Setting("platform", "made_up"), "");
  EXPECT_EQ(config.StatLogUrl(), "http://template-log");
  EXPECT_EQ(config.Setting("battle", "check_level"), "5");
  EXPECT_EQ(config.Setting("micro", "check_level"), "3");
  EXPECT_EQ(config.Setting("micro", "name"), "  spaced  value ");
  // An element without text first (empty, comment, element) keeps the default.
  EXPECT_EQ(config.Setting("micro", "update_url"), "");
  EXPECT_EQ(config.Setting("micro", "exe_arguments"), "");
  EXPECT_EQ(config.Setting("micro", "install_dir"), "");
  EXPECT_EQ(config.Setting("launcher", "disable_checksum"), "0");
}

struct DocumentCase {
  const char* name;
  std::string bytes;  // as stored on disk
  bool read;
};

TEST(PlatformConfig, UnreadableDocumentsLeaveTheDefaults) {
  const DocumentCase cases[] = {
      {"empty file", "", false},
      {"not enciphered", "<config platform=\"rulo\"><template/></config>", false},
      {"garbage", Encipher(std::string("\x01\x02<<<>>>&&&\xff\xfe", 14)), false},
      {"no root element", Encipher("<?xml version=\"1.0\"?>\n<!-- nothing -->\n"), true},
  };
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("badplatform");
    WriteBytes(dir.path() + "\\platform.xml", c.bytes);
    InstallConfig config;
    EXPECT_EQ(config.LoadPlatformConfig(dir.path()), c.read);
    EXPECT_EQ(config.ChannelId(), 0);
    EXPECT_EQ(config.PlatformName(), "");
    EXPECT_EQ(config.Setting("platform", "p2p_type"), "0");
  }
}

// What was read before a parse error counts: the values, the extras and the key fallback.
TEST(PlatformConfig, ADocumentBrokenAtItsEndKeepsWhatWasReadBeforeTheError) {
  const std::string body =
      "<c platform=\"match\" Internet=\"wan\" channel_id=\"4096\"><match><log><stat_log_url>u"
      "</stat_log_url></log><platform><register_key>HKEY_CURRENT_USER\\Software\\Game\\TOLK2-CE"
      "</register_key></platform></match>";
  const std::string complete = Encipher(body + "</c>");
  size_t shortLength = body.size() + 4;
  if (shortLength % 8 == 0) --shortLength;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"end tag cut short", Encipher(body + "</c")},
      {"no end tag", Encipher(body)},
      {"a broken element after the values", Encipher(body + "<x a=></c>")},
      // The cipher of the last block is missing: it deciphers into junk, whatever it is.
      {"length not a multiple of 8", complete.substr(0, shortLength)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("brokenend");
    WriteBytes(dir.path() + "\\platform.xml", c.bytes);
    WriteBytes(dir.path() + "\\platform_ex.ini", "[channel]\nsub_channel_id=0x3000\n");
    InstallConfig config;
    EXPECT_TRUE(config.LoadPlatformConfig(dir.path()));
    EXPECT_EQ(config.PlatformName(), "match");
    EXPECT_EQ(config.StatLogUrl(), "u");
    EXPECT_EQ(config.SubChannelId(), 0x3000);
    EXPECT_EQ(config.ChannelId(), 3);
    EXPECT_EQ(config.ShortcutName(), TOLK2 "\xCF\xC8\xB7\xE6\xB0\xE6");  // 先锋版
  }
}

// Nesting is what the parser pays for with its stack: a file nested far deeper than any of ours
// is damaged, like one that doesn't parse, and the program goes on with the defaults. The
// installer's own depth, and a little more, still reads.
TEST(PlatformConfig, DeeplyNestedDocumentsCountAsDamaged) {
  const struct {
    const char* name;
    size_t depth;
    bool read;
  } cases[] = {{"a megabyte deep", 140000, false}, {"just too deep", 65, false},
               {"deep but ours", 60, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("deep");
    std::string xml = "<c platform=\"deep\"><p><platform><main_url>u</main_url></platform></p>";
    // Nested right inside the root, which is the first level.
    const size_t padding = c.depth - 1;
    for (size_t i = 0; i < padding; ++i) xml += "<a>";
    for (size_t i = 0; i < padding; ++i) xml += "</a>";
    xml += "</c>";
    WriteBytes(dir.path() + "\\platform.xml", Encipher(xml));
    InstallConfig config;
    EXPECT_EQ(config.LoadPlatformConfig(dir.path()), c.read);
    EXPECT_EQ(config.PlatformName(), c.read ? "deep" : "");
  }
}

// A size near 4 GiB would wrap the buffer size of the 32-bit program; neither build reads such
// a file.
TEST(PlatformConfig, ConfigurationFilesAboveTheLimitAreNotRead) {
  for (const uint64_t size : {uint64_t(2) << 20, (uint64_t(4) << 30) - 4, uint64_t(5) << 30}) {
    SCOPED_TRACE(size);
    TempDir dir("huge");
    for (const char* name : {"\\platform.xml", "\\platform_exm.ini"}) {
      HANDLE file = CreateFileA((dir.path() + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      LARGE_INTEGER end;
      end.QuadPart = static_cast<LONGLONG>(size);
      ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
      ASSERT_TRUE(SetEndOfFile(file));
      CloseHandle(file);
    }
    InstallConfig config;
    EXPECT_FALSE(config.LoadPlatformDocument(dir.path() + "\\platform.xml"));
    EXPECT_FALSE(config.LoadChannelExtras(dir.path()));
    EXPECT_EQ(config.PlatformName(), "");
  }
}

TEST(PlatformConfig, ResetRestoresDefaultsBeforeEachRead) {
  TempDir first("first"), second("second");
  WritePlatform(first, "<c platform=\"a\"><a><platform><p2p_type>7</p2p_type></platform></a></c>");
  WritePlatform(second, "<c platform=\"b\"/>");
  InstallConfig config;
  ASSERT_TRUE(config.LoadPlatformConfig(first.path()));
  EXPECT_EQ(config.Setting("platform", "p2p_type"), "7");
  ASSERT_TRUE(config.LoadPlatformConfig(second.path()));
  EXPECT_EQ(config.Setting("platform", "p2p_type"), "0");
}

struct ExtrasCase {
  const char* name;
  const char* internet;
  const char* channelId;
  const char* plainExtras;      // platform_ex.ini, nullptr for none
  const char* encipheredExtras; // platform_exm.ini, nullptr for none
  int channel;
  int subChannel;
  int64_t adId;
};

TEST(PlatformConfig, ChannelExtrasAndRemap) {
  // Far more than a pipe holds at once: the text reaches the parser while it reads.
  std::string longExtras;
  for (int i = 0; i < 10000; ++i) longExtras += "; a comment line of padding\n";
  longExtras += "[channel]\nsub_channel_id=0x20\nad_id=5\n";
  const ExtrasCase cases[] = {
      {"wan with blanks reads extras", " wan ", "77",
       "[channel]\nsub_channel_id=0x10\nad_id=0x10\n", nullptr, 77, 16, 0},
      {"WAN in capitals does not", "WAN", "77", "[channel]\nsub_channel_id=5\nad_id=9\n", nullptr, 77, 0, 0},
      {"decimal ad id, octal sub-channel", "wan", "1",
       "[channel]\nsub_channel_id=010\nad_id=123456789012\n", nullptr, 1, 8, 123456789012LL},
      {"enciphered file wins", "wan", "1", "[channel]\nsub_channel_id=1\n",
       "[Channel]\nSub_Channel_Id=2\nad_id=-3\n", 1, 2, -3},
      {"4096 with 0x3000", "wan", "4096", "[channel]\nsub_channel_id=0x3000\n", nullptr, 3, 0x3000, 0},
      {"4096 with 12288", "wan", "4096", "[channel]\nsub_channel_id=12288\n", nullptr, 3, 12288, 0},
      {"4096 with 0x9000", "wan", "4096", "[channel]\nsub_channel_id=0x9000\n", nullptr, 9, 0x9000, 0},
      {"4096 with 0x5000", "wan", "4096", "[channel]\nsub_channel_id=0x5000\n", nullptr, 1, 0x5000, 0},
      {"4096 without extras", "lan", "4096", nullptr, nullptr, 1, 0, 0},
      {"extras with a syntax error", "wan", "8", "[channel]\nsub_channel_id\n", nullptr, 8, 0, 0},
      {"extras longer than a pipe holds", "wan", "5", longExtras.c_str(), nullptr, 5, 32, 5},
  };
  for (const ExtrasCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("extras");
    WritePlatform(dir, std::string("<c Internet=\"") + c.internet + "\" channel_id=\"" + c.channelId +
                           "\"><ch_4096><log><stat_log_url>from ch_4096</stat_log_url></log></ch_4096></c>");
    if (c.plainExtras) WriteBytes(dir.path() + "\\platform_ex.ini", c.plainExtras);
    if (c.encipheredExtras) WriteBytes(dir.path() + "\\platform_exm.ini", Encipher(c.encipheredExtras));
    InstallConfig config;
    ASSERT_TRUE(config.LoadPlatformConfig(dir.path()));
    EXPECT_EQ(config.ChannelId(), c.channel);
    EXPECT_EQ(config.SubChannelId(), c.subChannel);
    EXPECT_EQ(config.AdId(), c.adId);
    // Profiles are chosen from the attribute text, before the remap.
    EXPECT_EQ(config.StatLogUrl(), std::string(c.channelId) == "4096" ? "from ch_4096" : "");
  }
}

TEST(PlatformConfig, EncipheredExtrasWithLengthNotAMultipleOfEight) {
  TempDir dir("exmtail");
  WritePlatform(dir, "<c Internet=\"wan\"/>");
  const std::string cipher = EncipherWithShortTail("[channel]\nsub_channel_id=42\nad_id=7\n");
  ASSERT_NE(cipher.size() % 8, 0u);
  WriteBytes(dir.path() + "\\platform_exm.ini", cipher);
  InstallConfig config;
  ASSERT_TRUE(config.LoadPlatformConfig(dir.path()));
  EXPECT_EQ(config.SubChannelId(), 42);
  EXPECT_EQ(config.AdId(), 7);
}

TEST(PlatformConfig, WithoutPlatformFileNoExtrasAreRead) {
  TempDir dir("noplatform");
  WriteBytes(dir.path() + "\\platform_ex.ini", "[channel]\nsub_channel_id=5\nad_id=6\n");
  InstallConfig config;
  EXPECT_FALSE(config.LoadPlatformConfig(dir.path()));
  EXPECT_EQ(config.ChannelId(), 0);
  EXPECT_EQ(config.SubChannelId(), 0);
  EXPECT_EQ(config.AdId(), 0);
}

TEST(PlatformConfig, RegisterKeyFallsBackToThePlatformSetting) {
  TempDir dir("fallback");
  WriteBytes(dir.path() + "\\installer.ini", "[Settings]\nINSTDIR=C:\\X\nREGISTER_KEY=\n");
  WritePlatform(dir, "<c platform=\"p\"><p><platform><register_key>HKEY_CURRENT_USER\\Software\\Game\\TOLK2-CE"
                     "</register_key></platform></p></c>");
  InstallConfig config;
  ASSERT_TRUE(config.LoadInstallerSettings(dir.path()));
  ASSERT_TRUE(config.LoadPlatformConfig(dir.path()));
  EXPECT_EQ(config.RegisterKey(), "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-CE");
  EXPECT_EQ(config.ShortcutName(), TOLK2 "\xCF\xC8\xB7\xE6\xB0\xE6");  // 先锋版

  // A key of the installer's own file is kept.
  TempDir own("ownkey");
  WriteBytes(own.path() + "\\installer.ini", "[Settings]\nREGISTER_KEY=HKEY_CURRENT_USER\\Software\\Game\\TOLK2-KV\n");
  WritePlatform(own, "<c platform=\"p\"><p><platform><register_key>HKEY_CURRENT_USER\\X\\TOLK2-CE"
                     "</register_key></platform></p></c>");
  InstallConfig second;
  ASSERT_TRUE(second.LoadInstallerSettings(own.path()));
  ASSERT_TRUE(second.LoadPlatformConfig(own.path()));
  EXPECT_EQ(second.RegisterKey(), "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-KV");
}

TEST(ShortcutName, FromLinkNameOrChannelTable) {
  struct Case {
    const char* linkName;
    const char* registerKey;
    std::string expected;
  } cases[] = {
      {"", "", ""},
      {"", "TOLK2-KV", ""},  // no backslash
      {"", "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-KV", TOLK2},
      {"", "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-LIVETEST",
       TOLK2 "\xBE\xAB\xD3\xA2\xCC\xE5\xD1\xE9\xB0\xE6"},
      {"", "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-NA", "ridge crews2-NA"},
      {"", "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-ZURN", TOLK2 "-ZURN"},
      {"", "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-SINGAPORE", "TOLK2-SINGAPORE"},
      {"", "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-XYZ", "TOLK2-XYZ"},
      {"", "HKEY_CURRENT_USER\\Software\\Game\\tolk2-kv", "tolk2-kv"},  // case-sensitive
      {"", "HKEY_CURRENT_USER\\Software\\Game\\", ""},
      {"My Game", "HKEY_CURRENT_USER\\Software\\Game\\TOLK2-KV", "My Game"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uninst::ShortcutNameFor(c.linkName, c.registerKey), c.expected)
        << c.linkName << " / " << c.registerKey;
  }
}

TEST(ShortcutName, EmptyWithoutInstallerSettings) {
  TempDir dir("noini");
  InstallConfig config;
  EXPECT_FALSE(config.LoadInstallerSettings(dir.path()));
  EXPECT_EQ(config.InstallDir(), "");
  EXPECT_EQ(config.ShortcutName(), "");
}

TEST(InstanceMutexName, LastElementOfTheRegistryKey) {
  const struct {
    const char* key;
    const char* name;
  } cases[] = {
      {"HKEY_CURRENT_USER\\Software\\Game\\TOLK2-KV", "TOLK2-KV"},
      {"", "quillon_tolk2"},                       // no "installer.ini"
      {"TOLK2-KV", "quillon_tolk2"},               // no backslash
      {"HKEY_CURRENT_USER\\Software\\Game\\", ""},  // ends in one: a mutex without a name
  };
  for (const auto& c : cases) EXPECT_EQ(uninst::InstanceMutexName(c.key), c.name) << c.key;
}

TEST(RemapChannel, OnlyChannel4096IsRemapped) {
  const int sub[] = {0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000, 0x9000, 0, 0x1000};
  const int expected[] = {2, 3, 4, 1, 6, 7, 8, 9, 1, 1};
  for (size_t i = 0; i < sizeof(sub) / sizeof(sub[0]); ++i) {
    EXPECT_EQ(uninst::RemapChannel(4096, sub[i]), expected[i]) << sub[i];
  }
  EXPECT_EQ(uninst::RemapChannel(4095, 0x3000), 4095);
}

TEST(ParseChannelId, SignAndLeadingDigits) {
  EXPECT_EQ(uninst::ParseChannelId("42"), 42);
  EXPECT_EQ(uninst::ParseChannelId("-7x"), -7);
  EXPECT_EQ(uninst::ParseChannelId("+5"), 5);
  EXPECT_EQ(uninst::ParseChannelId("abc"), 0);
  EXPECT_EQ(uninst::ParseChannelId(""), 0);
}

}  // namespace
