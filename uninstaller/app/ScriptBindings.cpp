#include "ScriptBindings.h"

using namespace WindowKit;

void NotifyWithScript(WindowImplBase& window, const ScriptBindings& bindings,
                      const ScriptCallback& callback, TNotifyUI& msg) {
  const bool click = msg.sType == DUI_MSGTYPE_CLICK;
  if (!click && msg.sType != DUI_MSGTYPE_TEXTCHANGED) {
    window.WindowImplBase::Notify(msg);
    return;
  }
  if (msg.pSender && callback) {
    const auto bound = bindings.find(msg.pSender->GetName());
    if (bound != bindings.end()) callback(bound->second - 1);
  }
  if (click) window.OnClick(msg);
}
