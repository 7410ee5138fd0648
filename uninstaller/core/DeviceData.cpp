#include "DeviceData.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <dxgi.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "TextUtil.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

namespace uninst {

namespace {

std::mutex g_cacheMutex;
std::string g_macId;
std::string g_osVersion;
bool g_drivesBuilt = false;
std::map<std::wstring, std::wstring> g_drives;  // device name -> drive name

const char kNoAddress[] = "FF:FF:FF:FF:FF:FF";

std::string ReadPnpInstanceId(const char* adapterName) {
  char path[512];
  std::snprintf(path, sizeof(path),
                "SYSTEM\\CurrentControlSet\\Control\\Network\\"
                "{4D36E972-E325-11CE-BFC1-08002BE10318}\\%s\\Connection",
                adapterName);
  win32::RegistryKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.out()) != ERROR_SUCCESS) {
    return std::string();
  }
  char value[251] = {};
  DWORD size = 250;
  DWORD type = 0;
  if (RegQueryValueExA(key.get(), "PnPInstanceId", nullptr, &type, reinterpret_cast<BYTE*>(value),
                       &size) != ERROR_SUCCESS) {
    return std::string();
  }
  return std::string(value);
}

std::vector<std::string> PhysicalAddresses() {
  std::vector<std::string> out;
  ULONG size = 0;
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return out;
  std::vector<unsigned char> buffer(size);
  auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (GetAdaptersInfo(list, &size) != NO_ERROR) return out;
  for (IP_ADAPTER_INFO* adapter = list; adapter; adapter = adapter->Next) {
    if (adapter->Type != MIB_IF_TYPE_ETHERNET && adapter->Type != IF_TYPE_IEEE80211) continue;
    if (!IsPhysicalInstanceId(ReadPnpInstanceId(adapter->AdapterName))) continue;
    uint8_t bytes[6] = {};
    std::copy(adapter->Address, adapter->Address + std::min<UINT>(6, adapter->AddressLength), bytes);
    out.push_back(FormatMacAddress(bytes));
  }
  return out;
}

double ToMiB(ULONGLONG bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
double ToGiB(ULONGLONG bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0); }

void BuildDriveTable() {
  if (g_drivesBuilt) return;
  g_drivesBuilt = true;
  wchar_t roots[1024] = {};
  const DWORD length = GetLogicalDriveStringsW(1023, roots);
  if (length == 0 || length > 1023) return;
  for (const wchar_t* root = roots; *root; root += wcslen(root) + 1) {
    std::wstring drive(root);
    if (!drive.empty() && drive.back() == L'\\') drive.pop_back();
    wchar_t device[MAX_PATH] = {};
    if (QueryDosDeviceW(drive.c_str(), device, MAX_PATH) == 0) break;
    g_drives[device] = drive;
  }
}

std::vector<DiskFigures> Disks() {
  std::vector<DiskFigures> out;
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  BuildDriveTable();
  for (const auto& entry : g_drives) {
    DiskFigures disk;
    disk.volume = win32::ToUtf8(entry.second);
    ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
    if (GetDiskFreeSpaceExW(entry.second.c_str(), &freeToCaller, &total, &totalFree)) {
      disk.known = true;
      disk.totalMiB = TruncateHundredths(ToMiB(total.QuadPart));
      disk.availableMiB = TruncateHundredths(ToMiB(totalFree.QuadPart));
    }
    out.push_back(disk);
  }
  return out;
}

std::vector<std::string> Adapters() {
  std::vector<std::string> out;
  win32::ComPtr<IDXGIFactory> factory;
  if (FAILED(CreateDXGIFactory(__uuidof(IDXGIFactory), reinterpret_cast<void**>(factory.out())))) {
    return out;
  }
  for (UINT index = 0;; ++index) {
    win32::ComPtr<IDXGIAdapter> adapter;
    if (factory->EnumAdapters(index, adapter.out()) != S_OK) break;
    DXGI_ADAPTER_DESC desc{};
    if (FAILED(adapter->GetDesc(&desc))) continue;
    if (desc.DedicatedVideoMemory == 0) continue;
    out.push_back(win32::ToUtf8(desc.Description));
  }
  return out;
}

// The adapters looked up ahead of the report, once per process.
struct AdapterLookAhead {
  std::mutex mutex;
  std::condition_variable done;
  bool started = false;
  bool finished = false;
  std::vector<std::string> adapters;
};

AdapterLookAhead& TheAdapterLookAhead() {
  // Never destroyed: a look-ahead still running when the process ends must find it in place.
  static AdapterLookAhead* const lookAhead = new AdapterLookAhead();
  return *lookAhead;
}

// The adapters as a report takes them: from the look-ahead when one was started (waiting for it
// to end), else asked for now.
std::vector<std::string> ReportedAdapters() {
  AdapterLookAhead& ahead = TheAdapterLookAhead();
  std::unique_lock<std::mutex> lock(ahead.mutex);
  if (!ahead.started) {
    lock.unlock();
    return Adapters();
  }
  ahead.done.wait(lock, [&ahead] { return ahead.finished; });
  return ahead.adapters;
}

std::string ProcessorModel() {
  win32::RegistryKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                    KEY_READ, key.out()) != ERROR_SUCCESS) {
    return std::string();
  }
  char value[66] = {};
  DWORD size = 65;
  if (RegQueryValueExA(key.get(), "ProcessorNameString", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS) {
    return std::string();
  }
  return std::string(value);
}

}  // namespace

double TruncateHundredths(double value) {
  double hundredths = value * 100.0;
  if (hundredths >= static_cast<double>(INT_MAX)) hundredths = INT_MAX;
  if (hundredths <= static_cast<double>(INT_MIN)) hundredths = INT_MIN;
  return static_cast<double>(static_cast<int32_t>(hundredths)) / 100.0;
}

std::string FormatMacAddress(const uint8_t* b) {
  char text[18];
  std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4],
                b[5]);
  return text;
}

bool IsPhysicalInstanceId(const std::string& id) {
  return id.compare(0, 3, "PCI") == 0 || id.compare(0, 3, "USB") == 0;
}

std::string SmallestAddress(std::vector<std::string> addresses) {
  if (addresses.empty()) return std::string();
  std::sort(addresses.begin(), addresses.end());
  return addresses.front();
}

std::string MacId() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  if (!g_macId.empty() && g_macId != kNoAddress) return g_macId;
  const std::string smallest = SmallestAddress(PhysicalAddresses());
  if (!smallest.empty()) {
    g_macId = smallest;
  } else if (g_macId.empty()) {
    g_macId = kNoAddress;
  }
  return g_macId;
}

bool RunsUnderWow64() {
  using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  if (!kernel) return false;
  auto fn = reinterpret_cast<IsWow64Fn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow = FALSE;
  return fn && fn(GetCurrentProcess(), &wow) && wow;
}

bool SystemIs64Bit() {
  // A 64-bit process only runs on a 64-bit system; a 32-bit one learns it from WOW64.
  return sizeof(void*) == 8 || RunsUnderWow64();
}

std::string OsVersionText() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  if (!g_osVersion.empty()) return g_osVersion;
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
    g_osVersion = "Unknow";
  } else {
    char text[64];
    std::snprintf(text, sizeof(text), "%lu.%lu.%lu_%s", info.dwMajorVersion, info.dwMinorVersion,
                  info.dwBuildNumber, SystemIs64Bit() ? "X64" : "X32");
    g_osVersion = text;
  }
  return g_osVersion;
}

JsonPtr DeviceDataJson(const DeviceFigures& f) {
  JsonPtr data(cJSON_CreateObject());
  cJSON_AddNumberToObject(data.get(), "cpu_frequency", f.cpuFrequency);
  cJSON_AddStringToObject(data.get(), "cpu_model", f.cpuModel.c_str());
  cJSON* disks = cJSON_AddArrayToObject(data.get(), "disk");
  for (const DiskFigures& disk : f.disks) {
    cJSON* item = cJSON_CreateObject();
    if (disk.known) {
      cJSON_AddStringToObject(item, "volume", disk.volume.c_str());
      cJSON_AddNumberToObject(item, "total", disk.totalMiB);
      cJSON_AddNumberToObject(item, "available", disk.availableMiB);
    }
    cJSON_AddItemToArray(disks, item);
  }
  cJSON* gpus = cJSON_AddArrayToObject(data.get(), "gpu");
  for (const std::string& name : f.gpus) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "name", name.c_str());
    cJSON_AddItemToArray(gpus, item);
  }
  cJSON_AddStringToObject(data.get(), "mac_id", f.macId.c_str());
  cJSON_AddNumberToObject(data.get(), "memory_available", f.memoryAvailableGiB);
  cJSON_AddNumberToObject(data.get(), "memory_total", f.memoryTotalGiB);
  cJSON_AddNumberToObject(data.get(), "os_bits", f.osBits);
  cJSON_AddStringToObject(data.get(), "os_version", f.osVersion.c_str());
  return data;
}

DeviceFigures CollectDeviceFigures() {
  DeviceFigures f;
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof(memory);
  if (GlobalMemoryStatusEx(&memory)) {
    f.memoryTotalGiB = TruncateHundredths(ToGiB(memory.ullTotalPhys));
    f.memoryAvailableGiB = TruncateHundredths(ToGiB(memory.ullAvailPhys));
  }
  f.disks = Disks();
  f.gpus = ReportedAdapters();
  LARGE_INTEGER frequency{};
  if (QueryPerformanceFrequency(&frequency)) {
    f.cpuFrequency = static_cast<double>(frequency.QuadPart) * 1000.0;
  }
  f.cpuModel = ProcessorModel();
  f.macId = MacId();
  f.osBits = SystemIs64Bit() ? 64 : 32;
  f.osVersion = OsVersionText();
  return f;
}

JsonPtr CollectDeviceData() { return DeviceDataJson(CollectDeviceFigures()); }

bool LookUpGraphicsAdaptersAhead() {
  AdapterLookAhead& ahead = TheAdapterLookAhead();
  {
    std::lock_guard<std::mutex> lock(ahead.mutex);
    if (ahead.started) return true;
    ahead.started = true;
  }
  try {
    std::thread([&ahead] {
      std::vector<std::string> adapters = Adapters();
      std::lock_guard<std::mutex> lock(ahead.mutex);
      ahead.adapters = std::move(adapters);
      ahead.finished = true;
      ahead.done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the report asks for the adapters itself, as without a look-ahead.
    std::lock_guard<std::mutex> lock(ahead.mutex);
    ahead.started = false;
    return false;
  }
  return true;
}

bool WaitForGraphicsAdaptersLookAhead(std::chrono::milliseconds limit) {
  AdapterLookAhead& ahead = TheAdapterLookAhead();
  std::unique_lock<std::mutex> lock(ahead.mutex);
  return !ahead.started || ahead.done.wait_for(lock, limit, [&ahead] { return ahead.finished; });
}

}  // namespace uninst
