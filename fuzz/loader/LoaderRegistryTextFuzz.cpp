// The registry texts the loader reads from its uninstall entry: "FileParam" (the game page's file
// parameter) and "DisplayIcon" (where the game program lies). Values of any type and length,
// without terminators, with slashes: what comes back must be the text up to its first zero when
// it fits 259 units (else nothing), and the game folder must end at a backslash.
#include <windows.h>

#include <cwctype>

#include "GameLaunch.h"
#include "PageAddress.h"
#include "LoaderFuzzSupport.h"

namespace {

std::wstring g_gameId;
std::wstring g_keyPath;

const DWORD kTypes[] = {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_BINARY, REG_DWORD, REG_NONE};

// The input: byte 0 picks the type, byte 1 which values are set, the rest is the data.
fuzz::Bytes Generate(fuzz::Rng& rng) {
  fuzz::Bytes bytes = {static_cast<uint8_t>(rng.Below(6)), static_cast<uint8_t>(rng.Below(4))};
  std::wstring text;
  switch (rng.Below(4)) {
    case 0: text = L"D:/Games/tolk/tolk_main.exe"; break;
    case 1: text = L"C:\\Program Files (x86)\\" + loaderfuzz::RandomValue(rng) + L"\\tolk_main.exe"; break;
    case 2: text = std::wstring(250 + rng.Below(20), L'a'); break;
    default: text = loaderfuzz::RandomValue(rng); break;
  }
  if (rng.Chance(70)) text += L'\0';
  const fuzz::Bytes data = fuzz::BytesFromWide(text);
  bytes.insert(bytes.end(), data.begin(), data.end());
  if (rng.Chance(10)) bytes.push_back(0x41);  // an odd length
  return bytes;
}

// The stored data as the reader should see it: UTF-16 up to the first zero unit.
std::wstring StoredText(const fuzz::Bytes& data) {
  std::wstring text = fuzz::WideFromBytes(data);
  return text.substr(0, text.find(L'\0'));
}

void Run(const fuzz::Bytes& input) {
  if (input.size() < 2) return;
  const DWORD type = kTypes[input[0] % 6];
  const fuzz::Bytes data(input.begin() + 2, input.end());
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, g_keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  RegDeleteValueW(key, L"FileParam");
  RegDeleteValueW(key, L"DisplayIcon");
  const bool fileParamSet = (input[1] & 1) == 0;
  const bool iconSet = (input[1] & 2) == 0;
  // The registry (Windows, and Wine alike) counts a string's terminator in when the unit just past
  // the data given is a zero: what lies there must not decide what is stored.
  fuzz::Bytes stored = data;
  stored.insert(stored.end(), {0x41, 0x41});
  if (fileParamSet) RegSetValueExW(key, L"FileParam", 0, type, stored.data(), static_cast<DWORD>(data.size()));
  if (iconSet) RegSetValueExW(key, L"DisplayIcon", 0, type, stored.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);

  const std::wstring text = StoredText(data);
  // The reader asks for 520 bytes: data longer than that is not read at all. Data of an odd
  // length ends in half a unit, which Wine's registry answers differently by type: only the
  // invariants are checked for it.
  const bool fits = data.size() <= 520 && text.size() < 260;
  const bool whole = data.size() % 2 == 0;
  const std::wstring fileParam = GetBagFileParam(g_gameId);
  FUZZ_EXPECT(fileParam.size() < 260 && fileParam.find(L'\0') == std::wstring::npos,
              "file parameter: " + std::to_string(fileParam.size()) + " units");
  if (fileParamSet) {
    if (whole)
      FUZZ_EXPECT(fileParam == (fits ? text : L""), "file parameter: " + fuzz::Shown(fileParam) +
                                                        " read from " + fuzz::Shown(text));
  } else {
    FUZZ_EXPECT(fileParam.empty(), "file parameter: read without a value");
  }

  const std::wstring dir = GetRegisteredGameDir(g_gameId);
  FUZZ_EXPECT(dir.find(L'/') == std::wstring::npos && dir.find(L'\0') == std::wstring::npos,
              "game folder: " + fuzz::Shown(dir));
  if (iconSet && fits && whole) {
    std::wstring want = text;
    for (wchar_t& c : want) c = c == L'/' ? L'\\' : c;
    // A value without a backslash names no folder.
    const size_t slash = want.rfind(L'\\');
    want = slash == std::wstring::npos ? std::wstring() : want.substr(0, slash + 1);
    FUZZ_EXPECT(dir == want, "game folder: " + fuzz::Shown(dir) + " from " + fuzz::Shown(text));
    const std::wstring path = ComposeGamePath(dir, L"C:\\loader", L"tolk");
    FUZZ_EXPECT(path.size() >= 8 && path.compare(path.size() - 8, 8, L"tolk.exe") == 0,
                "game path: " + fuzz::Shown(path));
  } else if (!iconSet) {
    FUZZ_EXPECT(dir.empty(), "game folder: read without a value");
  }
}

void RemoveKey() { RegDeleteTreeW(HKEY_CURRENT_USER, g_keyPath.c_str()); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  g_gameId = L"tolk-fuzz-" + std::to_wstring(GetCurrentProcessId());
  g_keyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + g_gameId;
  std::atexit(RemoveKey);
  fuzz::Target target;
  target.name = "loader_registry_text";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 1200;
  return fuzz::Main(argc, argv, target);
}
