#include "Win32Base/DpiAwareness.h"

namespace win32 {
namespace {

using SetContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

SetContextFn SetThreadContext() {
  static const auto set = reinterpret_cast<SetContextFn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
  return set;
}

}  // namespace

UINT SystemDpi() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  static const auto get = reinterpret_cast<GetDpiForSystemFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForSystem")));
  if (get) return get();
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? UINT(dpi) : 96;
}

PerMonitorDpiScope::PerMonitorDpiScope() {
  if (const SetContextFn set = SetThreadContext()) {
    previous_ = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (!previous_) previous_ = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);  // before 1703
  }
}

PerMonitorDpiScope::~PerMonitorDpiScope() {
  if (previous_) SetThreadContext()(previous_);
}

}  // namespace win32
