#include "ReportCourier.h"

#include <thread>

#include "RegistryPath.h"

namespace uninst {

ReportCourier::ReportCourier() : state_(std::make_shared<State>()) {}

// The thread holds the state itself: a process that ends without waiting leaves it nothing dangling.
ReportCourier::~ReportCourier() = default;

void ReportCourier::Start(ReportJob job) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->started) return;
    state_->started = true;
  }
  std::shared_ptr<State> state = state_;
  std::thread([state, job = std::move(job)] {
    SendUninstallEvent(job.eventAddress, job.guid, job.channelId, job.subChannelId, job.adId,
                       kUninstallEventType);
    SendFeedbackReport(job.reasons, job.reasonTexts, ReadRegistryText(job.registerKey, "GUID"),
                       job.pcdnRootUrl);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->done = true;
    state->changed.notify_all();
  }).detach();
}

bool ReportCourier::Started() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->started;
}

bool ReportCourier::WaitUntilSent(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (!state_->started) return true;
  return state_->changed.wait_for(lock, limit, [this] { return state_->done; });
}

}  // namespace uninst
