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
