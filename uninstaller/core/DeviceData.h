#pragma once
// The machine snapshot that the uninstall event carries.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "JsonPtr.h"

namespace uninst {

struct DiskFigures {
  std::string volume;  // "C:"
  bool known = false;  // false: the free-space query failed and the object goes empty
  double totalMiB = 0;
  double availableMiB = 0;
};

struct DeviceFigures {
  double cpuFrequency = 0;
  std::string cpuModel;
  std::vector<DiskFigures> disks;
  std::vector<std::string> gpus;  // UTF-8 descriptions
  std::string macId;
  double memoryAvailableGiB = 0;
  double memoryTotalGiB = 0;
  int osBits = 32;
  std::string osVersion;
};

// The device data object, members in the order the services expect.
JsonPtr DeviceDataJson(const DeviceFigures& figures);
DeviceFigures CollectDeviceFigures();
JsonPtr CollectDeviceData();

// Starts looking up the graphics adapters on a thread of their own, once per process; the reports
// then take that list instead of asking again. Asking can take long where no hardware driver
// answers and the system starts a software renderer, so a window calls this while the user is
// still reading, not when the report is due. Only for a program whose process outlives the
// thread (not for a library that may be unloaded). False when no thread could be started; the
// reports then ask for the adapters themselves.
bool LookUpGraphicsAdaptersAhead();
// Waits at most limit for a look-ahead that was started to end; true when none is running. A
// process should not end while the graphics system is still being asked: its libraries would be
// unloaded half set up.
bool WaitForGraphicsAdaptersLookAhead(std::chrono::milliseconds limit);

// Value in a unit, cut to two decimals toward zero (in the range of a signed 32-bit count of
// hundredths).
double TruncateHundredths(double value);

// The smallest physical Ethernet or wireless address of the machine ("FF:FF:FF:FF:FF:FF" when
// there is none; that answer is asked again next time).
std::string MacId();
// Pure parts of it.
std::string FormatMacAddress(const uint8_t* bytes);
bool IsPhysicalInstanceId(const std::string& pnpInstanceId);
std::string SmallestAddress(std::vector<std::string> addresses);

// "major.minor.build_X64" (or _X32), "Unknow" when the version can't be read.
std::string OsVersionText();
bool RunsUnderWow64();
// Whether Windows itself is 64-bit, whichever architecture this process was built for.
bool SystemIs64Bit();

}  // namespace uninst
