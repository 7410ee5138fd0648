#pragma once
// Controls that an installer script binds to its own functions, shared by the two windows.
#include <cstdint>
#include <functional>
#include <map>

#include "WindowKit/WindowKit.h"

using ScriptBindings = std::map<WindowKit::CDuiString, int32_t>;
// Runs the script function of the number it is given, on the window's thread, to its end.
using ScriptCallback = std::function<void(int32_t)>;

// The notification handling of both windows: a click or a text change of a bound control first
// runs the script function bound to it (its number minus 1, as the host counts them); a click
// then goes on to the window's own OnClick, a text change ends there, and every other
// notification goes to the window base.
void NotifyWithScript(WindowKit::WindowImplBase& window, const ScriptBindings& bindings,
                      const ScriptCallback& callback, WindowKit::TNotifyUI& msg);

// While one of these lives, no bound script function runs: the script itself is waiting inside a
// call (a clean-up that it started), and a script function started by a click meanwhile would run
// in the middle of that call, against a script that is not ready for it. The windows' own
// handling of the click goes on (a close still waits for the clean-up and ends the process).
class ScriptCallbacksHeld {
 public:
  ScriptCallbacksHeld();
  ~ScriptCallbacksHeld();
  ScriptCallbacksHeld(const ScriptCallbacksHeld&) = delete;
  ScriptCallbacksHeld& operator=(const ScriptCallbacksHeld&) = delete;
};
bool ScriptCallbacksAreHeld();
