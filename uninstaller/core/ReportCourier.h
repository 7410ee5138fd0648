#pragma once
// Sends the two uninstall reports from a thread of their own, so that the window keeps answering
// while the web services take their time. The program waits for them before it ends.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "UninstallReports.h"

namespace uninst {

// Everything both reports need, copied when the uninstall starts.
struct ReportJob {
  std::string eventAddress;  // log/stat_log_url
  std::string guid;
  int channelId = 0;
  int subChannelId = 0;
  int64_t adId = 0;
  ReasonSelection reasons{};
  std::array<std::wstring, 8> reasonTexts;
  std::string registerKey;  // the feedback reads the GUID again from there
  std::string pcdnRootUrl;
};

// The longest a report can take: the transfer time-out, plus the machine snapshot.
constexpr std::chrono::seconds kReportDeadline{kTransferTimeoutSeconds + 2};

class ReportCourier {
 public:
  ReportCourier();
  ~ReportCourier();
  ReportCourier(const ReportCourier&) = delete;
  ReportCourier& operator=(const ReportCourier&) = delete;

  // Sends the uninstall event, then the feedback report, on a new thread. Once per courier.
  void Start(ReportJob job);
  bool Started() const;
  // Waits until both reports are done or the limit has passed; true when they are done (or were
  // never started).
  bool WaitUntilSent(std::chrono::milliseconds limit);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace uninst
