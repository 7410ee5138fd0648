#include "UninstallReports.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DeviceData.h"
#include "InstallConfig.h"
#include "RegistryPath.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

namespace uninst {

const wchar_t* const kReasonTexts[8] = {L"无法游戏", L"经常崩溃", L"游戏卡顿", L"没时间玩",
                                        L"画质不好", L"体验不好", L"其他游戏", L"其他原因"};

std::string BuildEventBody(int type, int channelId, int subChannelId, int64_t adId,
                           const std::string& guid, JsonPtr deviceData) {
  JsonPtr event(cJSON_CreateObject());
  cJSON_AddNumberToObject(event.get(), "type", type);
  cJSON_AddItemToObject(event.get(), "device_data", deviceData.release());
  cJSON_AddNumberToObject(event.get(), "channel_id", channelId);
  cJSON_AddNumberToObject(event.get(), "sub_channel_id", subChannelId);
  cJSON_AddNumberToObject(event.get(), "channelAdId", static_cast<double>(adId));
  cJSON_AddStringToObject(event.get(), "attach", "{}");
  cJSON* other = cJSON_AddObjectToObject(event.get(), "other");
  cJSON_AddStringToObject(other, "guid", guid.c_str());
  return PrintCompact(event.get());
}

std::string BuildEventBody(int type, int channelId, int subChannelId, int64_t adId,
                           const std::string& guid) {
  return BuildEventBody(type, channelId, subChannelId, adId, guid, CollectDeviceData());
}

std::string ReasonBits(const ReasonSelection& reasons) {
  std::string bits;
  for (bool ticked : reasons) bits += ticked ? '1' : '0';
  return bits;
}

std::vector<std::string> TickedReasonTexts(const ReasonSelection& reasons,
                                           const std::array<std::wstring, 8>& texts) {
  std::vector<std::string> out;
  for (size_t i = 0; i < reasons.size(); ++i) {
    if (reasons[i]) out.push_back(win32::ToUtf8(texts[i]));
  }
  return out;
}

std::string BuildFeedbackBody(const std::string& bits, const std::vector<std::string>& tickedTexts,
                              const std::string& guid, const std::string& macId) {
  JsonPtr list(cJSON_CreateArray());
  for (const std::string& text : tickedTexts) {
    cJSON_AddItemToArray(list.get(), cJSON_CreateString(text.c_str()));
  }
  JsonPtr body(cJSON_CreateObject());
  cJSON_AddStringToObject(body.get(), "result", bits.c_str());
  cJSON_AddStringToObject(body.get(), "result_text", PrintCompact(list.get()).c_str());
  cJSON_AddStringToObject(body.get(), "description", "");
  cJSON_AddStringToObject(body.get(), "version", "1.0.0.0");
  cJSON_AddStringToObject(body.get(), "mac_id", macId.c_str());
  cJSON_AddStringToObject(body.get(), "guid", guid.c_str());
  return PrintCompact(body.get());
}

std::string BuildFeedbackBody(const std::string& bits, const std::vector<std::string>& tickedTexts,
                              const std::string& guid) {
  return BuildFeedbackBody(bits, tickedTexts, guid, MacId());
}

std::string FeedbackAddress(const std::string& pcdnRootUrl) {
  return pcdnRootUrl + "/api/uninstallFeedback/save";
}

namespace {

struct EasyTraits {
  using Value = CURL*;
  static Value Empty() { return nullptr; }
  static bool IsEmpty(Value v) { return v == nullptr; }
  static void Close(Value v) { curl_easy_cleanup(v); }
};
struct HeaderListTraits {
  using Value = curl_slist*;
  static Value Empty() { return nullptr; }
  static bool IsEmpty(Value v) { return v == nullptr; }
  static void Close(Value v) { curl_slist_free_all(v); }
};

extern "C" void CleanupTransferLibrary() { curl_global_cleanup(); }

// The services' answers are not used; without a handler the library would copy them to stdout.
extern "C" size_t DiscardResponse(char*, size_t size, size_t count, void*) { return size * count; }

// One line on the error stream, beside the transfers' own diagnostics.
void SkipReport(const char* report, const char* why) {
  std::fprintf(stderr, "%s not sent: %s\n", report, why);
  std::fflush(stderr);
}

}  // namespace

bool PostJson(const std::string& body, const std::string& address) {
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
    std::fprintf(stderr, "Fatal: The initialization of libcurl has failed.\n");
    return false;
  }
  if (std::atexit(CleanupTransferLibrary) != 0) {
    std::fprintf(stderr, "Fatal: atexit failed to register curl_global_cleanup.\n");
    curl_global_cleanup();
    return false;
  }
  win32::UniqueResource<EasyTraits> curl(curl_easy_init());
  if (!curl) {
    std::fprintf(stderr, "Error: curl_easy_init failed.\n");
    return false;
  }
  const std::string agent = std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
  win32::UniqueResource<HeaderListTraits> headers(curl_slist_append(nullptr, "Content-Type:application/json"));
  char error[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(std::strlen(body.c_str())));
  curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, DiscardResponse);

  const CURLcode result = curl_easy_perform(curl.get());
  if (result != CURLE_OK) {
    std::fprintf(stderr, "\nlibcurl: (%d) ", static_cast<int>(result));
    const size_t length = std::strlen(error);
    if (length) {
      std::fprintf(stderr, "%s%s", error, error[length - 1] != '\n' ? "\n" : "");
    }
    std::fprintf(stderr, "%s\n\n", curl_easy_strerror(result));
    return false;
  }
  return true;
}

void SendUninstallEvent(const std::string& address, const std::string& guid, int channelId,
                        int subChannelId, int64_t adId, int type) {
  if (address.empty()) {
    SkipReport("uninstall event", "no address (stat_log_url) configured");
    return;
  }
  if (guid.empty()) {
    SkipReport("uninstall event", "no GUID in the registry");
    return;
  }
  PostJson(BuildEventBody(type, channelId, subChannelId, adId, guid), address);
}

void SendFeedbackReport(const ReasonSelection& reasons, const std::array<std::wstring, 8>& texts,
                        const std::string& guid, const std::string& pcdnRootUrl) {
  // Without its root the address would be a bare path, which no transfer can reach.
  if (pcdnRootUrl.empty()) {
    SkipReport("feedback report", "no address (pcdn_root_url) configured");
    return;
  }
  PostJson(BuildFeedbackBody(ReasonBits(reasons), TickedReasonTexts(reasons, texts), guid),
           FeedbackAddress(pcdnRootUrl));
}

void SendFeedbackReport(const ReasonSelection& reasons, const std::array<std::wstring, 8>& texts,
                        const InstallConfig& config) {
  SendFeedbackReport(reasons, texts, ReadRegistryText(config.RegisterKey(), "GUID"),
                     config.PcdnRootUrl());
}

std::array<std::wstring, 8> ReasonTexts() {
  std::array<std::wstring, 8> texts;
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = kReasonTexts[i];
  return texts;
}

void SendFeedbackReport(const ReasonSelection& reasons, const InstallConfig& config) {
  SendFeedbackReport(reasons, ReasonTexts(), config);
}

}  // namespace uninst
