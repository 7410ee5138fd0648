#pragma once
// Everything below a held root (RemovalRoot), listed and removed through handles: each folder is
// opened by its name relative to its parent's handle, as itself, and checked to be the folder
// that was listed; nothing is ever reached again by a full path.
#include <cstddef>
#include <vector>

#include "FileUtil.h"
#include "RemovalRoot.h"

namespace uninst {

// Every entry under root, each folder's own entries together and before what lies in its
// sub-folders. A folder that turned into a link (or whose name now leads out of root) is listed
// as a link and not entered. False, with the folder that couldn't be read, when the listing is
// not complete.
bool ListHeldTree(HeldRoot& root, std::vector<TreeEntry>& entries, ListFailure& failure);

// Removes entries[index] (a folder only when it is empty) through a handle on the entry itself,
// opened in its folder's handle: a link is removed as a link where the system opens links as
// themselves, and nothing whose name leads out of root is touched.
RemoveStatus RemoveHeldEntry(HeldRoot& root, const std::vector<TreeEntry>& entries, size_t index);

// Removes the (empty) root itself, through its parent, when it still is the folder that was held.
RemoveStatus RemoveHeldRoot(HeldRoot& root);

// Lets go of the folders below root that the removal holds open.
void ReleaseHeldFolders(HeldRoot& root);

}  // namespace uninst
