#include "ScriptBindings.h"

#include <atomic>

using namespace WindowKit;

namespace {
std::atomic<int> g_held{0};
}  // namespace

ScriptCallbacksHeld::ScriptCallbacksHeld() { ++g_held; }
ScriptCallbacksHeld::~ScriptCallbacksHeld() { --g_held; }
bool ScriptCallbacksAreHeld() { return g_held.load() > 0; }

void NotifyWithScript(WindowImplBase& window, const ScriptBindings& bindings,
                      const ScriptCallback& callback, TNotifyUI& msg) {
  const bool click = msg.sType == DUI_MSGTYPE_CLICK;
  if (!click && msg.sType != DUI_MSGTYPE_TEXTCHANGED) {
    window.WindowImplBase::Notify(msg);
    return;
  }
  if (msg.pSender && callback && !ScriptCallbacksAreHeld()) {
    const auto bound = bindings.find(msg.pSender->GetName());
    if (bound != bindings.end()) callback(bound->second - 1);
  }
  if (click) window.OnClick(msg);
}
