#pragma once
// The rights of the user who started the elevation. A folder that an ordinary user's own value
// names (the "AppData" value under HKEY_CURRENT_USER, the INSTDIR of a clean-up's
// "installer.ini") is removed with that user's rights only, so that the value can't lend the user
// the administrator's reach.
#include <windows.h>

#include <string>

#include "Win32Base/UniqueHandle.h"

namespace uninst {

// The unelevated token linked to this process's elevated one; empty when the process runs
// without such a pair (not elevated, or elevated without a split token).
win32::UniqueHandle LinkedUserToken();

// While it lives, the calling thread acts with the linked user's rights (where the process has a
// linked token; otherwise it changes nothing). Every handle the thread opens meanwhile is checked
// against those rights.
class UserRightsScope {
 public:
  UserRightsScope();
  ~UserRightsScope();
  UserRightsScope(const UserRightsScope&) = delete;
  UserRightsScope& operator=(const UserRightsScope&) = delete;
  bool active() const { return active_; }

 private:
  win32::UniqueHandle previous_;  // the thread's token before, when it had one
  bool active_ = false;
};

// Whether the calling thread now acts with a limited user's rights (an impersonation of an
// unelevated token).
bool ThreadActsWithUserRights();

// Environment variables of a registry value expanded as the user who started the elevation sees
// them (that user's %USERPROFILE%, %LOCALAPPDATA%...).
std::wstring ExpandForUser(const std::wstring& text);

}  // namespace uninst
