#include "UserRights.h"

#include <userenv.h>

#include <vector>

namespace uninst {

win32::UniqueHandle LinkedUserToken() {
  win32::UniqueHandle process;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, process.out())) return win32::UniqueHandle();
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  if (!GetTokenInformation(process.get(), TokenElevationType, &type, sizeof type, &size) ||
      type != TokenElevationTypeFull) {
    return win32::UniqueHandle();
  }
  TOKEN_LINKED_TOKEN linked{};
  if (!GetTokenInformation(process.get(), TokenLinkedToken, &linked, sizeof linked, &size)) {
    return win32::UniqueHandle();
  }
  return win32::UniqueHandle(linked.LinkedToken);
}

UserRightsScope::UserRightsScope() {
  win32::UniqueHandle user = LinkedUserToken();
  if (!user) return;
  // A thread that already acts for someone gets that back afterwards.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE, TRUE, previous_.out())) previous_.release();
  active_ = ImpersonateLoggedOnUser(user.get()) != FALSE;
}

UserRightsScope::~UserRightsScope() {
  if (!active_) return;
  if (previous_) {
    SetThreadToken(nullptr, previous_.get());
  } else {
    RevertToSelf();
  }
}

bool ThreadActsWithUserRights() {
  win32::UniqueHandle token;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.out())) return false;
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  return GetTokenInformation(token.get(), TokenElevationType, &type, sizeof type, &size) &&
         type == TokenElevationTypeLimited;
}

std::wstring ExpandForUser(const std::wstring& text) {
  win32::UniqueHandle user = LinkedUserToken();
  std::vector<wchar_t> buffer(32768);
  const DWORD capacity = static_cast<DWORD>(buffer.size());
  if (user && ExpandEnvironmentStringsForUserW(user.get(), text.c_str(), buffer.data(), capacity)) {
    return std::wstring(buffer.data());
  }
  const DWORD n = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), capacity);
  return n > 0 && n <= capacity ? std::wstring(buffer.data()) : std::wstring();
}

}  // namespace uninst
