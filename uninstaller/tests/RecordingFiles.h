#pragma once
// A file system that lists nothing and removes nothing, but records every call: a broken guard
// shows as a call instead of as an emptied folder.
#include <string>
#include <vector>

#include "FileUtil.h"
#include "RemovalRoot.h"
#include "Win32Base/TextConvert.h"

class RecordingFiles : public uninst::file_util {
 public:
  bool ListTree(uninst::HeldRoot& root, std::vector<uninst::TreeEntry>&, uninst::ListFailure&) override {
    calls.push_back("tree " + win32::ToUtf8(root.path()));
    return true;
  }
  uninst::RemoveStatus RemoveEntry(uninst::HeldRoot&, const std::vector<uninst::TreeEntry>& entries,
                                   size_t index) override {
    calls.push_back("remove " + win32::ToUtf8(entries[index].path));
    return uninst::RemoveStatus::Failed;
  }
  uninst::RemoveStatus RemoveRoot(uninst::HeldRoot& root) override {
    calls.push_back("remove root " + win32::ToUtf8(root.path()));
    return uninst::RemoveStatus::Failed;
  }
  int ListFiles(const std::string& dir, std::vector<std::string>&, bool) override {
    calls.push_back("list " + dir);
    return 0;
  }
  int ListDirectories(const std::string& dir, std::vector<std::string>&, bool) override {
    calls.push_back("dirs " + dir);
    return 0;
  }
  bool RemoveAll(const std::string& path) override {
    calls.push_back("remove " + path);
    return false;
  }
  std::vector<std::string> calls;
};
