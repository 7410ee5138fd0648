#include "InstanceLock.h"

#include <windows.h>

namespace uninst {

InstanceLock::InstanceLock(const std::string& name) {
  handle_.reset(CreateMutexA(nullptr, FALSE, name.empty() ? nullptr : name.c_str()));
  // A failed creation counts as no other holder.
  heldElsewhere_ = handle_ && GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace uninst
