#include "ProgramManifest.h"

#include <windows.h>

#include <cstring>
#include <string>

#include <tinyxml.h>

#include "Win32Base/UniqueHandle.h"

namespace tolk_test {
namespace {

const char kAsmV3[] = "urn:schemas-microsoft-com:asm.v3";
const char kSettings2005[] = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";
const char kSettings2016[] = "http://schemas.microsoft.com/SMI/2016/WindowsSettings";

bool Named(const TiXmlElement* e, const char* name, const char* ns) {
  const char* xmlns = e->Attribute("xmlns");
  return std::strcmp(e->Value(), name) == 0 && xmlns && std::strcmp(xmlns, ns) == 0;
}

std::string Text(const TiXmlElement* e) { return e->GetText() ? e->GetText() : ""; }

// A copy of the program under a name no system program has: Wine answers a load of a file named
// like one of its own programs (it has an uninstaller.exe) with its own program's resources.
class RenamedCopy {
 public:
  explicit RenamedCopy(const std::wstring& program) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + L"manifest-read-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    copied_ = CopyFileW(program.c_str(), path_.c_str(), FALSE) != FALSE;
  }
  ~RenamedCopy() {
    if (copied_) DeleteFileW(path_.c_str());
  }
  RenamedCopy(const RenamedCopy&) = delete;
  RenamedCopy& operator=(const RenamedCopy&) = delete;
  const wchar_t* path() const { return copied_ ? path_.c_str() : nullptr; }

 private:
  std::wstring path_;
  bool copied_ = false;
};

}  // namespace

DpiDeclaration ReadDpiDeclaration(const std::wstring& program) {
  DpiDeclaration found;
  const RenamedCopy copy(program);
  if (!copy.path()) {
    found.error = "the program could not be copied: " + std::to_string(GetLastError());
    return found;
  }
  win32::ModuleHandle module(LoadLibraryExW(copy.path(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) {
    found.error = "the program could not be opened: " + std::to_string(GetLastError());
    return found;
  }
  const HRSRC resource = FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  const HGLOBAL loaded = resource ? LoadResource(module.get(), resource) : nullptr;
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!bytes) {
    found.error = "the program has no manifest";
    return found;
  }
  TiXmlDocument manifest;
  manifest.Parse(std::string(bytes, SizeofResource(module.get(), resource)).c_str());
  if (manifest.Error()) {
    found.error = std::string("the manifest is not XML: ") + manifest.ErrorDesc();
    return found;
  }
  const TiXmlElement* assembly = manifest.RootElement();
  for (const TiXmlElement* app = assembly ? assembly->FirstChildElement("application") : nullptr; app;
       app = app->NextSiblingElement("application")) {
    if (!Named(app, "application", kAsmV3)) continue;
    for (const TiXmlElement* settings = app->FirstChildElement("windowsSettings"); settings;
         settings = settings->NextSiblingElement("windowsSettings")) {
      for (const TiXmlElement* e = settings->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (Named(e, "dpiAware", kSettings2005)) found.dpiAware = Text(e);
        if (Named(e, "dpiAwareness", kSettings2016)) found.dpiAwareness = Text(e);
      }
    }
  }
  return found;
}

}  // namespace tolk_test
