#pragma once
// The uninstall event and the feedback report: two JSON POSTs, fire-and-forget.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "JsonPtr.h"

namespace uninst {

class InstallConfig;

using ReasonSelection = std::array<bool, 8>;
// The reasons' texts as the wizard holds them, in check-box order.
extern const wchar_t* const kReasonTexts[8];

constexpr int kUninstallEventType = 30;
// A report can't hold the uninstall for long: the services' answers are not used anyway.
constexpr long kConnectTimeoutSeconds = 3;
constexpr long kTransferTimeoutSeconds = 6;

std::string BuildEventBody(int type, int channelId, int subChannelId, int64_t adId,
                           const std::string& guid, JsonPtr deviceData);
std::string BuildEventBody(int type, int channelId, int subChannelId, int64_t adId,
                           const std::string& guid);

std::string ReasonBits(const ReasonSelection& reasons);
std::vector<std::string> TickedReasonTexts(const ReasonSelection& reasons,
                                           const std::array<std::wstring, 8>& texts);
std::string BuildFeedbackBody(const std::string& bits, const std::vector<std::string>& tickedTexts,
                              const std::string& guid, const std::string& macId);
std::string BuildFeedbackBody(const std::string& bits, const std::vector<std::string>& tickedTexts,
                              const std::string& guid);
std::string FeedbackAddress(const std::string& pcdnRootUrl);

// One synchronous POST; true when the transfer completed. Diagnostics go to the error stream.
bool PostJson(const std::string& body, const std::string& address);

// Posts the event when both the address and the GUID are known.
void SendUninstallEvent(const std::string& address, const std::string& guid, int channelId,
                        int subChannelId, int64_t adId, int type);
void SendFeedbackReport(const ReasonSelection& reasons, const std::array<std::wstring, 8>& texts,
                        const std::string& guid, const std::string& pcdnRootUrl);
void SendFeedbackReport(const ReasonSelection& reasons, const std::array<std::wstring, 8>& texts,
                        const InstallConfig& config);
std::array<std::wstring, 8> ReasonTexts();
void SendFeedbackReport(const ReasonSelection& reasons, const InstallConfig& config);

}  // namespace uninst
