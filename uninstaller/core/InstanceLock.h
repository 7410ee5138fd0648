#pragma once
// One removal of an installation at a time: uninstaller.exe, the plug-in's uninstall wizard and
// its clean-ups all take the same named lock, whose name the installation's registry key gives
// (InstanceMutexName).
#include <string>

#include "Win32Base/UniqueHandle.h"

namespace uninst {

class InstanceLock {
 public:
  // Takes the lock of that name. An empty name takes nothing and never finds another holder.
  explicit InstanceLock(const std::string& name);
  // Whether another uninstaller (or this process, through another way in) holds it already.
  bool HeldElsewhere() const { return heldElsewhere_; }
  // The lock's handle, for a process that takes it over (ProgramCopy).
  HANDLE handle() const { return handle_.get(); }
  // Kept until the process ends: the open handle is what makes a later start see this one.
  void KeepForProcess() { handle_.release(); }

 private:
  win32::UniqueHandle handle_;
  bool heldElsewhere_ = false;
};

}  // namespace uninst
