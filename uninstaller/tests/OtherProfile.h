#pragma once
// Another user of this machine: a profile listed in the system's profile list, with the folders a
// profile keeps, for the whole test program. The removal gathers the protected folders once per
// process, so the profile is listed before any test runs.
#include <string>

namespace testing_support {

// The other user's profile folder ("C:\users\tolk-other-<process>").
std::wstring OtherProfile();

}  // namespace testing_support
