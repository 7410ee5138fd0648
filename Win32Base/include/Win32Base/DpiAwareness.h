#pragma once
// Windows that draw at their monitor's scale whatever the process around them declares. A
// library whose windows live in another program's process (an installer's plugin) can't count on
// that program's manifest: Windows would stretch its windows into blur on a 150% screen.
#include <windows.h>

namespace win32 {

// The scale the system gave this process, in dots per inch (96 is 100%): what it draws at when it
// knows no window's own.
UINT SystemDpi();

// While it lives, windows this thread creates are per-monitor aware (v2, else v1) and keep that
// for their whole life; the thread's awareness before it comes back at its end. Does nothing on
// systems before Windows 10 1607, which know no per-thread awareness.
class PerMonitorDpiScope {
 public:
  PerMonitorDpiScope();
  ~PerMonitorDpiScope();
  PerMonitorDpiScope(const PerMonitorDpiScope&) = delete;
  PerMonitorDpiScope& operator=(const PerMonitorDpiScope&) = delete;

 private:
  DPI_AWARENESS_CONTEXT previous_ = nullptr;
};

}  // namespace win32
