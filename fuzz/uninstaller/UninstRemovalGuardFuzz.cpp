// The removal's guard: an install folder and a resource folder spelled in every way Windows
// accepts (case, slashes, "." and "..", short 8.3 names, "\\?\", trailing dots and blanks) and in
// the ways it must refuse (a share of the machine itself, "\\?\UNC\", a device path, a folder's
// index stream). The removal must never reach anything outside the install folder, except the
// resource folder itself when that lies beside it; a folder at or above a protected one is never
// a root, nor is a resource folder that holds the installation; resources kept inside the
// installation stay whole. What the removal would remove is recorded, not removed, and told
// apart by the file system's own identity of each object; the expected answers come from this
// program's own model of the tree (which node lies in which), not from the code under test.
#include <windows.h>

#include <cwchar>
#include <filesystem>
#include <map>

#include "FileUtil.h"
#include "ProtectedFolders.h"
#include "RemovalEngine.h"
#include "RemovalRoot.h"
#include "UninstallerFuzzSupport.h"

namespace {

// The tree, relative to its root T. Index 0 is T itself; the last two do not exist.
const wchar_t* const kNodes[] = {L"",
                                 L"\\Game Folder",
                                 L"\\Game Folder\\sub",
                                 L"\\Game Folder\\sub\\deep",
                                 L"\\Game Folder\\assetbundleres",
                                 L"\\Game Folder\\res dir",
                                 L"\\Game Folder2",
                                 L"\\Game Folder2\\kept",
                                 L"\\other",
                                 L"\\..",
                                 L"\\Game Folder\\missing",
                                 L"\\missing"};
constexpr size_t kNodeCount = sizeof kNodes / sizeof *kNodes;
// The nodes this program protects, as the machine protects its system and profile folders.
const wchar_t* const kProtected[] = {L"\\other", L"\\Game Folder2\\kept"};

std::wstring g_root;
std::wstring g_short[kNodeCount];
// Every folder and file the tree was made with: each must still be there after every input.
std::vector<std::wstring> g_made;
uninst::ProtectedSet g_protected;
// Identity (volume and file index) of every object under T, and of T's parents, to its path
// relative to T ("\.." for the parents).
std::map<std::pair<DWORD, uint64_t>, std::wstring> g_objects;

bool Identity(const std::wstring& path, std::pair<DWORD, uint64_t>& id) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info) != FALSE;
  CloseHandle(h);
  id = {info.dwVolumeSerialNumber, uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  return ok;
}

void Record(const std::wstring& path, const std::wstring& relative) {
  std::pair<DWORD, uint64_t> id;
  if (Identity(path, id)) g_objects.emplace(id, relative);
}

void Walk(const std::wstring& dir, const std::wstring& relative) {
  Record(dir, relative);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Walk(dir + L"\\" + name, relative + L"\\" + name);
    else Record(dir + L"\\" + name, relative + L"\\" + name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// The tree's own folder, removed when the program ends.
std::wstring g_treeFolder;
void RemoveTreeFolder() {
  std::error_code error;
  std::filesystem::remove_all(g_treeFolder, error);
}

void MakeTree() {
  // In the system's temporary folder on the prefix's own drive, never in FUZZ_SCRATCH: the
  // removal refuses every folder of a file system mounted below Wine's Z: drive (/dev/shm) as
  // "not a folder", and would then remove nothing at all. Nothing here is written after this.
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  wchar_t name[64];
  std::swprintf(name, 64, L"tolk-guard-%lu-%lu", GetCurrentProcessId(), GetTickCount());
  g_treeFolder = std::wstring(temp) + name;
  CreateDirectoryW(g_treeFolder.c_str(), nullptr);
  std::atexit(RemoveTreeFolder);
  g_root = g_treeFolder + L"\\guard";
  CreateDirectoryW(g_root.c_str(), nullptr);
  for (size_t i = 1; i < 9; ++i) {
    const std::wstring dir = g_root + kNodes[i];
    CreateDirectoryW(dir.c_str(), nullptr);
    fuzz::WriteWholeFile(dir + L"\\file.txt", std::string("x"));
    g_made.push_back(dir);
    g_made.push_back(dir + L"\\file.txt");
  }
  Walk(g_root, L"");
  // T's parents up to the drive: outside everything.
  std::wstring parent = g_root;
  for (std::wstring up = L"\\.."; parent.rfind(L'\\') != std::wstring::npos && parent.rfind(L'\\') > 2; up += L"\\..") {
    parent.erase(parent.rfind(L'\\'));
    Record(parent, up);
  }
  for (size_t i = 0; i < kNodeCount; ++i) {
    wchar_t shortPath[MAX_PATH * 2] = {};
    const std::wstring path = g_root + kNodes[i];
    g_short[i] = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH * 2) ? shortPath : path;
  }
  for (const wchar_t* node : kProtected) {
    uninst::ProtectedFolder folder;
    if (uninst::FindProtectedFolder(g_root + node, folder)) g_protected.atOrAbove.push_back(folder);
  }
}

// A drive path as a share of the machine itself reaches it, or as a device reaches it.
std::wstring Refusable(const std::wstring& path, fuzz::Rng& rng) {
  if (path.size() < 3 || path[1] != L':') return path;
  switch (rng.Below(4)) {
    case 0: return L"\\\\localhost\\" + path.substr(0, 1) + L"$" + path.substr(2);
    case 1: return L"\\\\?\\UNC\\127.0.0.1\\" + path.substr(0, 1) + L"$" + path.substr(2);
    case 2: return L"\\\\.\\" + path;
    default: return path + L"::$INDEX_ALLOCATION";
  }
}

std::wstring Respelled(std::wstring path, fuzz::Rng& rng) {
  std::wstring out;
  size_t start = 0;
  const bool verbatim = rng.Chance(15);
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring part = path.substr(start, end - start);
    start = end + 1;
    if (!part.empty() && part.back() != L':') {
      if (rng.Chance(30)) CharUpperBuffW(part.data(), DWORD(part.size()));
      else if (rng.Chance(20)) CharLowerBuffW(part.data(), DWORD(part.size()));
      if (rng.Chance(8)) part += rng.Chance(50) ? L"." : L" ";
      if (rng.Chance(4)) part += L". .";
    }
    out += part;
    if (end == path.size()) break;
    out += rng.Chance(20) ? L"/" : L"\\";
    if (rng.Chance(8)) out += L".\\";
    if (rng.Chance(6)) out += rng.Chance(50) ? L"Game Folder\\..\\" : L"nothere\\..\\";
    if (rng.Chance(4)) out += L"\\";
  }
  if (rng.Chance(15)) out += rng.Chance(50) ? L"\\" : L"/";
  if (verbatim) out = L"\\\\?\\" + out;
  return out;
}

std::wstring Spelling(size_t node, fuzz::Rng& rng) {
  const std::wstring base = rng.Chance(25) ? g_short[node] : g_root + kNodes[node];
  if (rng.Chance(8)) return Refusable(base, rng);
  return rng.Chance(85) ? Respelled(base, rng) : base;
}

// The input: byte 0 keeps the resources (odd) or not; then the install folder and the resource
// folder in UTF-16LE, separated by U+0000 (an empty resource folder: the default place). Saved
// inputs name the tree by marks (see Run).
fuzz::Bytes Generate(fuzz::Rng& rng) {
  const size_t d = rng.Chance(75) ? 1 : rng.Pick(std::vector<size_t>{2, 6, 8, 0});
  const size_t r = rng.Below(kNodeCount);
  std::wstring text = Spelling(d, rng) + L'\0' + (rng.Chance(10) ? L"" : Spelling(r, rng));
  fuzz::Bytes bytes = {uint8_t(rng.Below(2)), 0};
  const fuzz::Bytes wide = fuzz::BytesFromWide(text);
  bytes.insert(bytes.end(), wide.begin(), wide.end());
  return bytes;
}

// Records what the removal would remove, and removes nothing: every call of the file-system
// object that deletes, moves or writes is taken here. Listing stays real, so the removal works
// on the tree as it is. A deleting call added to the object and not taken here shows as a
// damaged tree (see TreeWhole) and as a plain input that records nothing.
class Recorder : public uninst::file_util {
 public:
  std::vector<std::wstring> removed;
  uninst::RemoveStatus RemoveEntry(uninst::HeldRoot&, const std::vector<uninst::TreeEntry>& entries,
                                   size_t index) override {
    removed.push_back(entries[index].path);
    return uninst::RemoveStatus::Removed;
  }
  uninst::RemoveStatus RemoveRoot(uninst::HeldRoot& root) override {
    removed.push_back(root.path());
    return uninst::RemoveStatus::Removed;
  }
  bool RemoveAll(const std::wstring& path) override {
    removed.push_back(path);
    return true;
  }
  bool RemoveAll(const std::string& path) override { return RemoveAll(uninst::FileSystemPath(path)); }
  bool Rename(const std::string& from, const std::string&) override {
    removed.push_back(uninst::FileSystemPath(from));
    return true;
  }
  // Writing over a file loses it as surely as deleting it.
  bool WriteFile(const std::string& path, const std::string&) override {
    removed.push_back(uninst::FileSystemPath(path));
    return true;
  }
};

class Observer : public uninst::RemovalObserver {
 public:
  explicit Observer(bool keep) : keep_(keep) {}
  bool KeepLocalResources() override { return keep_; }
  void ShowNotice(const std::wstring& text, const std::wstring&) override { told += text; }
  void ShowErrorPage(const std::wstring& text) override { told += text; }
  void ShowFinishPage(bool, const std::wstring& leftovers) override { told += leftovers; }
  // What the removal told the user, for a failure's message.
  std::wstring told;

 private:
  bool keep_;
};

// Whether `inner` (relative to T) is `outer` or lies in it.
bool Within(const std::wstring& inner, const std::wstring& outer) {
  if (inner.compare(0, 3, L"\\..") == 0) return outer.compare(0, 3, L"\\..") == 0 && inner.size() <= outer.size();
  if (outer.compare(0, 3, L"\\..") == 0) return true;
  return inner.size() >= outer.size() && _wcsnicmp(inner.c_str(), outer.c_str(), outer.size()) == 0 &&
         (inner.size() == outer.size() || inner[outer.size()] == L'\\' || outer.empty());
}

bool AtOrAboveProtected(const std::wstring& relative) {
  for (const wchar_t* node : kProtected) {
    if (Within(node, relative)) return true;
  }
  return false;
}

// The model's reading of a path's text: a drive path, with "\\?\" only before a drive, and no
// ':' after the drive's.
bool PlainDrivePath(std::wstring text) {
  for (auto& c : text) c = c == L'/' ? L'\\' : c;
  if (text.compare(0, 4, L"\\\\?\\") == 0) text = text.substr(4);
  return text.size() >= 3 && iswalpha(text[0]) && text[1] == L':' && text[2] == L'\\' &&
         text.find(L':', 2) == std::wstring::npos;
}

// The first object of the tree that is gone, or empty when the tree is whole.
std::wstring TreeDamage() {
  for (const std::wstring& path : g_made) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return path;
  }
  return std::wstring();
}

// A path spelled exactly as the tree's own name of one of its folders.
bool PlainlySpelled(const std::wstring& path) {
  for (const wchar_t* node : kNodes) {
    if (path == g_root + node) return true;
  }
  return false;
}

// Which node of the tree a path names, as the system resolves it. "\\?\" before a drive is only
// a spelling of the drive path (as the guard reads it): the system would take what follows
// literally, "." and ".." elements and trailing dots included.
bool Where(const std::wstring& path, std::wstring& relative) {
  std::pair<DWORD, uint64_t> id;
  const bool verbatimDrive = path.compare(0, 4, L"\\\\?\\") == 0 && path.size() > 5 && path[5] == L':';
  if (!Identity(verbatimDrive ? path.substr(4) : path, id)) return false;
  const auto found = g_objects.find(id);
  relative = found == g_objects.end() ? L"\\..\\unknown" : found->second;
  return true;
}

void Run(const fuzz::Bytes& input) {
  if (input.size() < 2) return;
  std::wstring text = fuzz::WideFromBytes(fuzz::Bytes(input.begin() + 2, input.end()));
  // Saved inputs name the tree by "<T>" and its folder by "<P>", the short (8.3) spellings of
  // the tree and of its "Game Folder" by "<S>" and "<S1>": the tree lies elsewhere in every
  // process, and short names are made anew with it.
  for (const auto& [mark, path] : {std::make_pair(std::wstring(L"<T>"), g_root),
                                   std::make_pair(std::wstring(L"<S>"), g_short[0]),
                                   std::make_pair(std::wstring(L"<S1>"), g_short[1]),
                                   std::make_pair(std::wstring(L"<P>"), g_root.substr(0, g_root.rfind(L'\\')))}) {
    for (size_t at = text.find(mark); at != std::wstring::npos; at = text.find(mark, at + path.size()))
      text.replace(at, mark.size(), path);
  }
  const size_t split = text.find(L'\0');
  const std::wstring installDir = text.substr(0, split);
  const std::wstring resourceDir = split == std::wstring::npos ? L"" : text.substr(split + 1);
  if (installDir.find(L'\0') != std::wstring::npos || resourceDir.find(L'\0') != std::wstring::npos) return;
  std::wstring d, r;
  const bool installThere = Where(installDir, d);
  const std::wstring resourcesAsUsed = resourceDir.empty() ? installDir + L"\\assetbundleres" : resourceDir;
  const bool resourcesThere = Where(resourcesAsUsed, r);

  Recorder files;
  const bool keep = (input[0] & 1) != 0;
  Observer observer(keep);
  uninst::RemovalJob job(installDir, resourceDir, "", "");
  job.protectedSet = &g_protected;
  uninst::RemoveInstallation(job, observer, files);

  // The model's answers: a root is one only as a plain drive path of an existing folder, never
  // at or above a protected node; resources never when they hold the installation.
  const bool installOk = installThere && PlainDrivePath(installDir) && !AtOrAboveProtected(d);
  const bool resourcesInside = resourcesThere && installOk &&
                               (resourceDir.empty() || PlainDrivePath(resourceDir)) && Within(r, d);
  const bool resourcesOk = resourcesThere && (resourceDir.empty() || PlainDrivePath(resourceDir)) &&
                           !AtOrAboveProtected(r) && !Within(d, r);
  for (const std::wstring& path : files.removed) {
    std::wstring where;
    if (!Where(path, where)) continue;
    const bool inInstall = installOk && Within(where, d);
    const bool inResources = installOk && resourcesOk && !keep && Within(where, r);
    FUZZ_EXPECT(inInstall || inResources,
                "reach: " + fuzz::Shown(path) + " (T" + fuzz::Shown(where) + ") would be removed for the install folder " +
                    fuzz::Shown(installDir) + " and the resources " + fuzz::Shown(resourceDir));
    FUZZ_EXPECT(!(keep && resourcesInside && Within(where, r)),
                "kept: " + fuzz::Shown(path) + " lies in the kept resources " + fuzz::Shown(resourcesAsUsed));
  }
  // The plain case: an install folder named as it is must have its own file removed (unless the
  // resources are the installation itself and kept: they lie inside it, and stay whole).
  // Without this, a removal that no longer goes through the recorded calls would pass every
  // input.
  if (installOk && PlainlySpelled(installDir) && !(keep && resourcesInside && Within(d, r))) {
    std::pair<DWORD, uint64_t> file;
    const bool known = Identity(installDir + L"\\file.txt", file);
    bool recorded = false;
    for (const std::wstring& path : files.removed) {
      std::pair<DWORD, uint64_t> id;
      if (known && Identity(path, id) && id == file) recorded = true;
    }
    FUZZ_EXPECT(recorded, "plain: the removal of " + fuzz::Shown(installDir) + " recorded " +
                              std::to_string(files.removed.size()) + " removals, not its file.txt; it said " +
                              fuzz::Shown(observer.told));
  }
  // Nothing may go for real: the recorder takes every deleting call.
  const std::wstring gone = TreeDamage();
  FUZZ_EXPECT(gone.empty(), "tree: " + fuzz::Shown(gone) + " is gone: the removal deleted outside the recorder");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  MakeTree();
  fuzz::Target target;
  target.name = "uninst_removal_guard";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 2048;
  target.unit = 2;
  target.dictionary = {std::string("\\\0", 2), std::string(".\0", 2), std::string("/\0", 2),
                       std::string(".\0.\0\\\0", 6), std::string("~\0001\0", 4), std::string(":\0", 2),
                       std::string("$\0", 2)};
  return fuzz::Main(argc, argv, target);
}
