#include <gtest/gtest.h>

#include "LoopbackServer.h"  // Winsock before the rest of Windows

#include <curl/curl.h>

#include <chrono>
#include <future>
#include <regex>
#include <string>

#include "DeviceData.h"
#include "InstallConfig.h"
#include "TestSupport.h"
#include "UninstallReports.h"

using namespace testing_support;
using uninst::ReasonSelection;

namespace {

std::array<std::wstring, 8> ReasonTexts() {
  std::array<std::wstring, 8> texts;
  for (size_t i = 0; i < 8; ++i) texts[i] = uninst::kReasonTexts[i];
  return texts;
}

TEST(FeedbackBody, ExactTextForNoneSomeAndAllReasons) {
  const struct {
    ReasonSelection reasons;
    const char* bits;
    const char* resultText;
  } cases[] = {
      {{}, "00000000", "[]"},
      {{true, false, false, false, false, false, false, true}, "10000001",
       "[\\\"无法游戏\\\",\\\"其他原因\\\"]"},
      {{true, true, true, true, true, true, true, true}, "11111111",
       "[\\\"无法游戏\\\",\\\"经常崩溃\\\",\\\"游戏卡顿\\\",\\\"没时间玩\\\",\\\"画质不好\\\","
       "\\\"体验不好\\\",\\\"其他游戏\\\",\\\"其他原因\\\"]"},
  };
  for (const auto& c : cases) {
    const std::string bits = uninst::ReasonBits(c.reasons);
    EXPECT_EQ(bits, c.bits);
    const std::string body = uninst::BuildFeedbackBody(
        bits, uninst::TickedReasonTexts(c.reasons, ReasonTexts()), "", "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(body, std::string("{\"result\":\"") + c.bits + "\",\"result_text\":\"" + c.resultText +
                        "\",\"description\":\"\",\"version\":\"1.0.0.0\","
                        "\"mac_id\":\"0A:1B:2C:3D:4E:5F\",\"guid\":\"\"}");
  }
}

TEST(EventBody, ExactTextWithGivenDeviceData) {
  uninst::DeviceFigures f;
  f.cpuFrequency = 10000000000.0;
  f.cpuModel = "Test CPU @ 3.00GHz";
  f.disks.push_back({"C:", true, 1024.5, 12.25});
  f.disks.push_back({"D:", false, 0, 0});
  f.disks.push_back({"E:", true, 7, 0});
  f.gpus.push_back("Adapter \xE4\xB8\x80");
  f.macId = "0A:1B:2C:3D:4E:5F";
  f.memoryAvailableGiB = 3.5;
  f.memoryTotalGiB = 15.99;
  f.osBits = 64;
  f.osVersion = "10.0.19045_X64";
  const std::string body = uninst::BuildEventBody(30, 3, 12288, 123456789012LL, "{G-1}",
                                                  uninst::DeviceDataJson(f));
  EXPECT_EQ(body,
            "{\"type\":30,\"device_data\":{\"cpu_frequency\":10000000000,"
            "\"cpu_model\":\"Test CPU @ 3.00GHz\","
            "\"disk\":[{\"volume\":\"C:\",\"total\":1024.5,\"available\":12.25},{},"
            "{\"volume\":\"E:\",\"total\":7,\"available\":0}],"
            "\"gpu\":[{\"name\":\"Adapter \xE4\xB8\x80\"}],\"mac_id\":\"0A:1B:2C:3D:4E:5F\","
            "\"memory_available\":3.5,\"memory_total\":15.99,\"os_bits\":64,"
            "\"os_version\":\"10.0.19045_X64\"},"
            "\"channel_id\":3,\"sub_channel_id\":12288,\"channelAdId\":123456789012,"
            "\"attach\":\"{}\",\"other\":{\"guid\":\"{G-1}\"}}");
}

TEST(DeviceData, CollectedFromThisMachineInTheServicesOrder) {
  uninst::JsonPtr data = uninst::CollectDeviceData();
  const char* keys[] = {"cpu_frequency", "cpu_model", "disk", "gpu", "mac_id",
                        "memory_available", "memory_total", "os_bits", "os_version"};
  const cJSON* item = data->child;
  for (const char* key : keys) {
    ASSERT_NE(item, nullptr) << key;
    EXPECT_STREQ(item->string, key);
    item = item->next;
  }
  EXPECT_EQ(item, nullptr);
  const cJSON* disks = cJSON_GetObjectItemCaseSensitive(data.get(), "disk");
  ASSERT_TRUE(cJSON_IsArray(disks));
  for (const cJSON* disk = disks->child; disk; disk = disk->next) {
    const int members = cJSON_GetArraySize(disk);
    EXPECT_TRUE(members == 0 || members == 3);
  }
  const double bits = cJSON_GetObjectItemCaseSensitive(data.get(), "os_bits")->valuedouble;
  // The test prefix is a 64-bit Windows: both builds must say so, the 64-bit one without WOW64.
  EXPECT_EQ(bits, 64);
  EXPECT_TRUE(uninst::SystemIs64Bit());
  EXPECT_TRUE(std::regex_match(uninst::OsVersionText(), std::regex(R"(\d+\.\d+\.\d+_X64)")));
  EXPECT_TRUE(std::regex_match(uninst::MacId(), std::regex(R"(([0-9A-F]{2}:){5}[0-9A-F]{2})")));
}

TEST(DeviceData, AdaptersLookedUpAheadAreTheOnesReported) {
  const std::vector<std::string> asked = uninst::CollectDeviceFigures().gpus;
  ASSERT_TRUE(uninst::LookUpGraphicsAdaptersAhead());
  EXPECT_TRUE(uninst::WaitForGraphicsAdaptersLookAhead(std::chrono::seconds(60)));
  // A second call finds the look-ahead started; the report waits for it rather than asking again.
  ASSERT_TRUE(uninst::LookUpGraphicsAdaptersAhead());
  EXPECT_EQ(uninst::CollectDeviceFigures().gpus, asked);
  uninst::JsonPtr data = uninst::CollectDeviceData();
  const cJSON* gpus = cJSON_GetObjectItemCaseSensitive(data.get(), "gpu");
  ASSERT_TRUE(cJSON_IsArray(gpus));
  EXPECT_EQ(cJSON_GetArraySize(gpus), static_cast<int>(asked.size()));
}

TEST(DeviceData, Figures) {
  EXPECT_DOUBLE_EQ(uninst::TruncateHundredths(15.999), 15.99);
  EXPECT_DOUBLE_EQ(uninst::TruncateHundredths(-1.239), -1.23);
  EXPECT_DOUBLE_EQ(uninst::TruncateHundredths(0.004), 0);
  EXPECT_DOUBLE_EQ(uninst::TruncateHundredths(1e12), 21474836.47);
  const uint8_t bytes[6] = {0x0a, 0x1b, 0xc2, 0xd3, 0xe4, 0xff};
  EXPECT_EQ(uninst::FormatMacAddress(bytes), "0A:1B:C2:D3:E4:FF");
  EXPECT_EQ(uninst::SmallestAddress({"3C:00:00:00:00:01", "0A:FF:00:00:00:00"}), "0A:FF:00:00:00:00");
  EXPECT_EQ(uninst::SmallestAddress({}), "");
  EXPECT_TRUE(uninst::IsPhysicalInstanceId("PCI\\VEN_8086&DEV_15B8"));
  EXPECT_TRUE(uninst::IsPhysicalInstanceId("USB\\VID_0BDA"));
  EXPECT_FALSE(uninst::IsPhysicalInstanceId("ROOT\\NET\\0000"));
  EXPECT_FALSE(uninst::IsPhysicalInstanceId("pci\\ven"));
  EXPECT_FALSE(uninst::IsPhysicalInstanceId(""));
}

TEST(FeedbackAddress, AppendsThePathUnchanged) {
  EXPECT_EQ(uninst::FeedbackAddress("http://pcdn.example"), "http://pcdn.example/api/uninstallFeedback/save");
  EXPECT_EQ(uninst::FeedbackAddress("http://pcdn.example/"), "http://pcdn.example//api/uninstallFeedback/save");
  EXPECT_EQ(uninst::FeedbackAddress(""), "/api/uninstallFeedback/save");
}

TEST(PostJson, SendsTheBodyWithTheOneHeaderLine) {
  LoopbackServer server;
  const std::string body = "{\"a\":1}";
  EXPECT_TRUE(uninst::PostJson(body, server.Url("/collect?x=1")));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].RequestLine(), "POST /collect?x=1 HTTP/1.1");
  EXPECT_TRUE(requests[0].HasHeaderLine("Content-Type:application/json"));
  EXPECT_TRUE(requests[0].HasHeaderLine(std::string("User-Agent: libcurl/") +
                                        curl_version_info(CURLVERSION_NOW)->version));
  EXPECT_TRUE(requests[0].HasHeaderLine("Content-Length: 7"));
  EXPECT_EQ(requests[0].body, body);
}

TEST(PostJson, FailuresGoToTheErrorStreamAndReturn) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/x";
  for (const std::string& address : {closed, std::string("/api/uninstallFeedback/save")}) {
    testing::internal::CaptureStderr();
    auto post = std::async(std::launch::async, [&] { return uninst::PostJson("{}", address); });
    const bool returned =
        post.wait_for(std::chrono::seconds(uninst::kTransferTimeoutSeconds * 5)) == std::future_status::ready;
    const bool sent = returned && post.get();
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(returned) << address;
    EXPECT_FALSE(sent) << address;
    EXPECT_NE(diagnostics.find("\nlibcurl: ("), std::string::npos) << diagnostics;
  }
}

TEST(PostJson, AServerThatNeverAnswersCannotHoldTheUninstall) {
  LoopbackServer silent(false);
  auto post = std::async(std::launch::async, [&] { return uninst::PostJson("{}", silent.Url("/x")); });
  // Bounded by the transfer time-out; the generous limit only keeps a hang from stalling the run.
  ASSERT_EQ(post.wait_for(std::chrono::seconds(uninst::kTransferTimeoutSeconds * 5)),
            std::future_status::ready);
  EXPECT_FALSE(post.get());
  EXPECT_EQ(silent.requests().size(), 1u);
}

TEST(SendUninstallEvent, NeedsBothAddressAndGuid) {
  LoopbackServer server;
  uninst::SendUninstallEvent("", "{G}", 1, 0, 0, 30);
  uninst::SendUninstallEvent(server.Url("/event"), "", 1, 0, 0, 30);
  EXPECT_TRUE(server.requests().empty());
  uninst::SendUninstallEvent(server.Url("/event"), "{G}", 7, 8, 9, 30);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].RequestLine(), "POST /event HTTP/1.1");
  const std::string head = "{\"type\":30,\"device_data\":{\"cpu_frequency\":";
  EXPECT_EQ(requests[0].body.compare(0, head.size(), head), 0) << requests[0].body;
  const std::string tail = "\"channel_id\":7,\"sub_channel_id\":8,\"channelAdId\":9,"
                           "\"attach\":\"{}\",\"other\":{\"guid\":\"{G}\"}}";
  ASSERT_GT(requests[0].body.size(), tail.size());
  EXPECT_EQ(requests[0].body.substr(requests[0].body.size() - tail.size()), tail);
}

TEST(SendFeedbackReport, GoesToTheFeedbackPathWithTheRegistryGuid) {
  LoopbackServer server;
  TempDir dir("feedback");
  TempRegistryKey key("feedback");
  WriteBytes(dir.path() + "\\installer.ini", "[Settings]\nREGISTER_KEY=" + key.path() + "\n");
  WriteBytes(dir.path() + "\\platform.xml",
             Encipher("<c platform=\"p\"><p><platform><pcdn_root_url>" + server.Url() +
                      "</pcdn_root_url></platform></p></c>"));
  uninst::InstallConfig config;
  ASSERT_TRUE(config.LoadInstallerSettings(dir.path()));
  ASSERT_TRUE(config.LoadPlatformConfig(dir.path()));

  const ReasonSelection reasons{false, false, true};
  uninst::SendFeedbackReport(reasons, config);  // no GUID recorded: sent with an empty one
  key.SetText("GUID", L"{ABC}");
  uninst::SendFeedbackReport(reasons, config);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].RequestLine(), "POST /api/uninstallFeedback/save HTTP/1.1");
  const std::string start = "{\"result\":\"00100000\",\"result_text\":\"[\\\"游戏卡顿\\\"]\"";
  EXPECT_EQ(requests[0].body.compare(0, start.size(), start), 0) << requests[0].body;
  EXPECT_NE(requests[0].body.find("\"guid\":\"\"}"), std::string::npos);
  EXPECT_NE(requests[1].body.find("\"guid\":\"{ABC}\"}"), std::string::npos);
}

}  // namespace
