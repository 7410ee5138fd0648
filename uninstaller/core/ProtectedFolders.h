#pragma once
// The folders of this machine that no removal may empty, found by what they are: each opened
// once, its identity and those of its real ancestors taken.
#include <string>

#include "RootRules.h"

namespace uninst {

// Gathered on the first call (it opens a few hundred folders), then kept for the process: the
// entry calls it before the window shows.
const ProtectedSet& MachineProtectedSet();

// Gathered anew, for a machine whose list of profiles has just changed.
ProtectedSet GatherProtectedSet();

// The folder a path names (links followed: a protected folder may be reached through one) with
// its real ancestors. False when it isn't there.
bool FindProtectedFolder(const std::wstring& path, ProtectedFolder& folder);

}  // namespace uninst
