#include "script_bindings.h"

using namespace WindowKit;

ScriptNotice RunScriptBinding(const ScriptBindings& bindings, const ScriptCallback& callback,
                              const TNotifyUI& msg) {
  ScriptNotice kind = ScriptNotice::Other;
  if (msg.sType == DUI_MSGTYPE_CLICK) kind = ScriptNotice::Click;
  if (msg.sType == DUI_MSGTYPE_TEXTCHANGED) kind = ScriptNotice::TextChanged;
  if (kind == ScriptNotice::Other || !msg.pSender || !callback) return kind;
  const auto bound = bindings.find(msg.pSender->GetName());
  if (bound != bindings.end()) callback(bound->second - 1);
  return kind;
}
