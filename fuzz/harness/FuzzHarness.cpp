/*
 * Drives one reader with many inputs in a single process: saved files first, then inputs generated
 * or mutated from a seed and an iteration number. Main sets up the fatal handlers and the watchdog
 * thread, then passes each input to RunOne, which puts it in globals before calling the reader,
 * because a handler or another thread can find it only there. Crashes, aborts, hangs and huge
 * allocations end in Fatal, which saves the input and kills the process. A property that fails is
 * noted by Broken instead, and RunOne saves the input once the reader has returned. The operator
 * new replacements at the end serve the whole program, but apply their cap only while a reader
 * runs.
 */
#include "FuzzHarness.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <set>

namespace fuzz {

namespace {

// Exit codes: what ended a run.
constexpr int kExitBroken = 1;
// Codes 2 to 5 go through Fatal, which ends the process on the spot, so no DONE line follows them.
// 1 and 6 are given by Main itself.
constexpr int kExitCrash = 2;
constexpr int kExitHang = 3;
constexpr int kExitAbort = 4;
constexpr int kExitAllocation = 5;
constexpr int kExitUsage = 6;

// An input of a few kilobytes never needs this much in one piece; a reader that asks for it
// trusts a size written in the input.
constexpr size_t kAllocationCap = 256u * 1024 * 1024;

// Points at the caller's object, so that has to outlive the run.
const Target* g_target = nullptr;
uint64_t g_seed = 1;
std::wstring g_outDir = L"fuzz-failures";
// Takes effect from the second input on, when RunOne copies it to g_limitMs.
unsigned g_timeLimitMs = 1000;
bool g_keepGoing = false;

// The input being run, where the handlers of fatal events find it.
Bytes g_current;
// RunOne copies at most 95 characters, so the last element stays zero and ends even a cut label.
wchar_t g_label[96] = L"";
// True only while the reader runs. It keeps the harness's own work, such as building an input, out
// of the time limit and the allocation cap.
std::atomic<bool> g_busy{false};
std::atomic<uint64_t> g_started{0};
// The first input also pays for the first use of system libraries (GDI+, fonts, the registry):
// it gets longer.
std::atomic<unsigned> g_limitMs{30000};
// Set by the first fatal event; later ones skip the report.
std::atomic<bool> g_fatalOnce{false};

// RunOne clears both before each input. The text stays in place after a failure, since Main reads
// it to tell failures apart.
bool g_broken = false;
std::string g_brokenWhat;

// Gives each iteration a generator seed that depends on nothing but this pair, so a run can begin
// at iteration 5000 and draw the same random numbers there without going through the 5000 before
// it.
uint64_t Mix(uint64_t seed, uint64_t iteration) {
  uint64_t z = seed * 0x9E3779B97F4A7C15ull ^ (iteration + 0x632BE59BD9B4E019ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Output that works inside a fatal handler: no heap, no C runtime buffering.
void Say(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written,
            nullptr);
}

// The -1 makes the conversion include the terminating zero, which Say needs. Text that doesn't fit
// in the buffer gives 0 and isn't printed.
void SayWide(const wchar_t* text) {
  char narrow[1024];
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
  if (n > 0) Say(narrow);
}

// Saves the current input and prints it in hex. Safe to call from the handlers of fatal events:
// fixed buffers and Win32 calls only.
void SaveCurrent(const char* kind, const char* detail) {
  char line[512];
  std::fflush(stdout);
  wchar_t kindWide[64] = L"";
  MultiByteToWideChar(CP_UTF8, 0, kind, -1, kindWide, 64);
  wchar_t path[MAX_PATH * 2];
  // A crash at iteration 12 of a reader named "ini" goes to
  // fuzz-failures\ini-crash-iteration=12.bin. The seed isn't part of the name, and CREATE_ALWAYS
  // replaces a file left there by an earlier run.
  std::swprintf(path, MAX_PATH * 2, L"%ls\\%hs-%ls-%ls.bin", g_outDir.c_str(),
                g_target ? g_target->name.c_str() : "fuzz", kindWide, g_label);
  // The result doesn't matter: the folder usually exists already, and if it can't be made, opening
  // the file fails and the hex dump below still carries the input. Only the last level of the path
  // is created.
  CreateDirectoryW(g_outDir.c_str(), nullptr);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  bool saved = false;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    saved = WriteFile(file, g_current.data(), static_cast<DWORD>(g_current.size()), &written,
                      nullptr) != FALSE;
    CloseHandle(file);
  }
  std::snprintf(line, sizeof line, "FAILURE reader=%s seed=%llu %ls kind=%s: %s\n",
                g_target ? g_target->name.c_str() : "?", static_cast<unsigned long long>(g_seed),
                g_label, kind, detail);
  Say(line);
  std::snprintf(line, sizeof line, "input (%u bytes) %s ", static_cast<unsigned>(g_current.size()),
                saved ? "written to" : "could not be written to");
  Say(line);
  SayWide(path);
  Say("\n");
  static const char kHex[] = "0123456789abcdef";
  // Printed 32 bytes to a row, each row sent on its own, so the fixed line buffer is enough
  // whatever the input's size: about 75 characters a row.
  for (size_t row = 0; row < g_current.size(); row += 32) {
    char* p = line;
    p += std::snprintf(p, 16, "  %06x ", static_cast<unsigned>(row));
    for (size_t i = row; i < row + 32 && i < g_current.size(); ++i) {
      *p++ = kHex[g_current[i] >> 4];
      *p++ = kHex[g_current[i] & 15];
    }
    *p++ = '\n';
    *p = '\0';
    Say(line);
  }
}

// If saving the input faults in turn, the handlers come back here, find g_fatalOnce set and go
// straight to the end instead of looping. TerminateProcess runs no exit handlers or destructors,
// which could hang or fault in a damaged process.
[[noreturn]] void Fatal(const char* kind, const char* detail, int code) {
  if (!g_fatalOnce.exchange(true)) SaveCurrent(kind, detail);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  for (;;) Sleep(1000);
}

const char* ExceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "trap (illegal instruction: undefined behaviour check)";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_INT_OVERFLOW: return "integer overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_BREAKPOINT: return "breakpoint (trap)";
    case 0xC0000409: return "stack buffer overrun (fast fail)";
    case 0xC0000374: return "heap corruption";
    default: return "unhandled exception";
  }
}

// Where in which module the fault happened: the same fault gives the same text on every run.
void DescribeFault(const EXCEPTION_RECORD* record, char* out, size_t size) {
  HMODULE module = nullptr;
  wchar_t moduleName[MAX_PATH] = L"?";
  // Kept as the raw address when no module contains it, as after a jump to a wild pointer; the
  // module name is then "?".
  uintptr_t offset = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
  // Modules may load at another address on each run, so the offset from the module's start is
  // reported: a fault at 0x7ff612341234 in a module loaded at 0x7ff612340000 reads +0x1234. The
  // reference count is left alone, so there is no handle to release.
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(record->ExceptionAddress), &module) &&
      module != nullptr) {
    GetModuleFileNameW(module, moduleName, MAX_PATH);
    offset -= reinterpret_cast<uintptr_t>(module);
  }
  const wchar_t* base = std::wcsrchr(moduleName, L'\\');
  std::snprintf(out, size, "%s (0x%08lx) at %ls+0x%llx", ExceptionName(record->ExceptionCode),
                static_cast<unsigned long>(record->ExceptionCode), base ? base + 1 : moduleName,
                static_cast<unsigned long long>(offset));
}

// Reached only when nothing in the reader handled the exception, so one that a reader catches
// itself doesn't count as a crash.
LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* info) {
  char detail[256];
  DescribeFault(info->ExceptionRecord, detail, sizeof detail);
  Fatal("crash", detail, kExitCrash);
}

// A stack overflow leaves too little stack for the usual path; it is caught first.
LONG WINAPI OnFirstChance(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  // Debugger output (the loader's log writes every line there too): no debugger listens, and
  // Wine's way of finding that out costs more than the reader under test.
  if (code == 0x40010006 || code == 0x4001000A) return EXCEPTION_CONTINUE_EXECUTION;
  // Vectored handlers run before the reader's own, so these three are reported even if the reader
  // would catch them. After them neither the stack nor the heap can be relied on to get as far as
  // OnUnhandled.
  if (code == EXCEPTION_STACK_OVERFLOW || code == 0xC0000409 || code == 0xC0000374) {
    char detail[256];
    DescribeFault(info->ExceptionRecord, detail, sizeof detail);
    Fatal("crash", detail, kExitCrash);
  }
  // Others may be ordinary exceptions that the reader catches, so they take their normal way.
  return EXCEPTION_CONTINUE_SEARCH;
}

// Fatal doesn't return, so abort() never gets to its own message or exit code.
void OnAbort(int) {
  Fatal("abort", "abort() (a library assertion, std::terminate or a failed check)", kExitAbort);
}

// Runs on a thread of its own, since a reader stuck in a loop can't report itself. It looks every
// 20 ms, so a hang is noticed slightly after the limit. It has no end of its own and stops with
// the process.
DWORD WINAPI Watchdog(void*) {
  for (;;) {
    Sleep(20);
    if (!g_busy.load()) continue;
    const uint64_t elapsed = GetTickCount64() - g_started.load();
    if (elapsed > g_limitMs.load()) {
      char detail[128];
      std::snprintf(detail, sizeof detail, "no answer within %u ms", g_limitMs.load());
      Fatal("hang", detail, kExitHang);
    }
  }
}

const std::vector<uint8_t> kInterestingBytes = {
    0, 1, 0x7F, 0x80, 0xFF, '"', '\\', '<', '>', '/', '&', ';', '#', '=', ',', '-', '.', '%',
    '\n', '\r', ' ', '\t', '{', '}', '[', ']', ':', '0', '9', '?', '\'', 0xC0, 0xE0, 0xF0};
const std::vector<uint16_t> kInterestingUnits = {
    0, 0x20, '"', '\\', '/', ':', '.', '-', '=', '{', '}', 0xD800, 0xDC00, 0xFFFD, 0xFEFF,
    0x00A0, 0x3000, 0x0142 /* ł */, 0x96FE /* 雾 */, 0x8868 /* 表 */, 0x005C, 0x0009};
const std::vector<uint32_t> kInterestingWords = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF,
                                                 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                                 0xFFFFFFFE, 64, 4096};

// The unit must not be 0. With a unit of 2, 7 gives 6 and 6 stays 6.
size_t AlignDown(size_t value, size_t unit) { return value - value % unit; }

// Generated or mutated inputs that were longer than the reader's limit and were cut: the DONE
// line counts them, since a cut input is no longer what its generator meant.
uint64_t g_cutInputs = 0;

// Applies a few random changes in turn, each to the result of the one before. Most inserted,
// erased and copied ranges start on a unit boundary, so that two-byte text stays in step; the bit
// flip, the small step and the 32-bit number may land inside a unit. Sizes are put right only at
// the end, so data can pass maxSize between rounds.
Bytes Mutate(Bytes data, Rng& rng, const Target& target, const std::vector<Bytes>& corpus) {
  const size_t unit = target.unit;
  const size_t rounds = 1 + rng.Below(rng.Chance(20) ? 16 : 4);
  for (size_t round = 0; round < rounds; ++round) {
    const size_t units = data.size() / unit;
    // The end counts as a position too, so insertions can append and empty data gives 0. With 6
    // bytes and a unit of 2 the result is 0, 2, 4 or 6.
    const size_t at = AlignDown(rng.Below(data.size() + 1), unit);
    switch (rng.Below(10)) {
      case 0:  // flip a bit
        if (!data.empty()) data[rng.Below(data.size())] ^= static_cast<uint8_t>(1u << rng.Below(8));
        break;
      case 1:  // an interesting unit in place
        if (units > 0) {
          const size_t i = rng.Below(units) * unit;
          if (unit == 2) {
            const uint16_t v = rng.Pick(kInterestingUnits);
            data[i] = static_cast<uint8_t>(v);
            data[i + 1] = static_cast<uint8_t>(v >> 8);
          } else {
            data[i] = rng.Pick(kInterestingBytes);
          }
        }
        break;
      case 2: {  // random units inserted
        Bytes piece(unit * (1 + rng.Below(8)));
        for (auto& b : piece) b = static_cast<uint8_t>(rng.Next());
        data.insert(data.begin() + static_cast<ptrdiff_t>(at), piece.begin(), piece.end());
        break;
      }
      case 3:  // a range erased
        if (units > 0) {
          const size_t from = rng.Below(units) * unit;
          // Shortens a range that would run past the end of the data.
          const size_t length = std::min(data.size() - from, unit * (1 + rng.Below(16)));
          data.erase(data.begin() + static_cast<ptrdiff_t>(from),
                     data.begin() + static_cast<ptrdiff_t>(from + length));
        }
        break;
      case 4:  // a range repeated (nesting, long texts)
        if (units > 0) {
          const size_t from = rng.Below(units) * unit;
          const size_t length = std::min(data.size() - from, unit * (1 + rng.Below(64)));
          // A copy, because inserting into data moves its bytes and would invalidate a range that
          // points into it.
          const Bytes piece(data.begin() + static_cast<ptrdiff_t>(from),
                            data.begin() + static_cast<ptrdiff_t>(from + length));
          const size_t times = 1 + rng.Below(rng.Chance(10) ? 64 : 4);
          // The size is tested before each insertion, so data passes the limit by less than one
          // piece: with maxSize 4096 and 4090 bytes, a 64-byte piece goes in once, giving 4154,
          // and the loop stops. The cut after the rounds removes the rest.
          for (size_t t = 0; t < times && data.size() < target.maxSize; ++t)
            data.insert(data.begin() + static_cast<ptrdiff_t>(at), piece.begin(), piece.end());
        }
        break;
      case 5:  // a dictionary piece
        if (!target.dictionary.empty()) {
          const std::string& piece = rng.Pick(target.dictionary);
          data.insert(data.begin() + static_cast<ptrdiff_t>(at), piece.begin(), piece.end());
        }
        break;
      case 6:  // an interesting 32-bit number, little-endian, anywhere (sizes, offsets, counts)
        if (data.size() >= 4) {
          // Leaves room for four bytes from i on: a size of 4 allows only 0, a size of 10 allows 0
          // to 6.
          const size_t i = rng.Below(data.size() - 3);
          // Adds -1, 0 or 1 to reach the values next to each limit as well. The sum wraps, so 0
          // can become 0xFFFFFFFF. A width of 2 writes only the low half.
          const uint32_t v = rng.Pick(kInterestingWords) + static_cast<uint32_t>(rng.Below(3)) - 1u;
          const size_t width = rng.Chance(50) ? 4 : 2;
          for (size_t k = 0; k < width; ++k) data[i + k] = static_cast<uint8_t>(v >> (8 * k));
        }
        break;
      case 7:  // spliced with another seed input
        if (!corpus.empty()) {
          const Bytes& other = rng.Pick(corpus);
          const size_t cut = AlignDown(rng.Below(other.size() + 1), unit);
          // Keeps the front of this input and joins the tail of the other. Either part may be
          // empty.
          data.resize(at);
          data.insert(data.end(), other.begin() + static_cast<ptrdiff_t>(cut), other.end());
        }
        break;
      case 8:  // an interesting byte inserted
        if (unit == 2) {
          const uint16_t v = rng.Pick(kInterestingUnits);
          const uint8_t piece[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
          data.insert(data.begin() + static_cast<ptrdiff_t>(at), piece, piece + 2);
        } else {
          data.insert(data.begin() + static_cast<ptrdiff_t>(at), rng.Pick(kInterestingBytes));
        }
        break;
      default:  // a small step up or down
        if (!data.empty()) {
          uint8_t& b = data[rng.Below(data.size())];
          // Adds -2 to 2, wrapping within the byte: 0 can become 0xFE.
          b = static_cast<uint8_t>(b + static_cast<uint8_t>(rng.Below(5)) - 2u);
        }
        break;
    }
  }
  // Cut to the limit first and aligned after, since maxSize need not be a multiple of the unit.
  if (data.size() > target.maxSize) {
    ++g_cutInputs;
    data.resize(target.maxSize);
  }
  data.resize(AlignDown(data.size(), unit));
  return data;
}

// Four times in ten the input comes from the target's generator, otherwise from a changed corpus
// entry. Without a corpus it is always generated.
Bytes MakeInput(Rng& rng, const Target& target, const std::vector<Bytes>& corpus) {
  const size_t choice = rng.Below(10);
  Bytes input;
  if (choice < 4 || corpus.empty()) {
    input = target.generate(rng);
    // A choice of 9 gets here only when the corpus is empty, and then always mutates the generated
    // input.
    if (choice == 9 || rng.Chance(15)) input = Mutate(std::move(input), rng, target, corpus);
  } else {
    input = Mutate(rng.Pick(corpus), rng, target, corpus);
  }
  // Holds only for a generated input that wasn't mutated, as Mutate returns nothing longer than
  // the limit; an input is therefore not counted as cut twice.
  if (input.size() > target.maxSize) {
    ++g_cutInputs;
    input.resize(target.maxSize);
  }
  input.resize(AlignDown(input.size(), target.unit));
  return input;
}

// The reader on one input. Returns false when a property broke.
bool RunOne(const Bytes& input, const wchar_t* label) {
  // Copied before the reader starts, so that the handlers, which get no arguments of ours, find
  // the input and its label.
  g_current = input;
  std::wcsncpy(g_label, label, 95);
  g_broken = false;
  g_brokenWhat.clear();
  // Set before g_busy: the other way round, the watchdog could measure from the previous input's
  // start and report a hang that isn't one.
  g_started = GetTickCount64();
  g_busy = true;
  g_target->run(g_current);
  g_busy = false;
  // The long first limit ends here; each later input gets the limit from the command line.
  g_limitMs = g_timeLimitMs;
  if (!g_broken) return true;
  // Saved after the reader has returned, so an input that breaks several properties is saved once,
  // under the first of them.
  SaveCurrent("property", g_brokenWhat.c_str());
  return false;
}

// Lists the folder itself, not its subfolders; a missing folder gives an empty list.
std::vector<std::filesystem::path> FilesIn(const std::wstring& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) files.push_back(entry.path());
  }
  // The random numbers pick corpus entries by position, so the same seed gives the same inputs
  // only if the order doesn't depend on the file system.
  std::sort(files.begin(), files.end());
  return files;
}

Bytes ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Regression inputs of a failure that is still being mended are named "known.<failure>.<n>.bin".
bool RegressionWanted(const std::filesystem::path& path) {
  // "known.deep-nesting.2.bin" gives the failure "deep-nesting": the text from position 6, after
  // the prefix, to the next dot. Such a file is replayed only when FUZZ_ENABLE turns that failure
  // on; files without the prefix always are.
  const std::string name = path.filename().string();
  if (name.compare(0, 6, "known.") != 0) return true;
  const size_t dot = name.find('.', 6);
  const std::string failure = name.substr(6, dot == std::string::npos ? std::string::npos : dot - 6);
  return !Avoided(failure.c_str());
}

// Empty until ScratchFolder is first called.
std::wstring g_scratch;

void RemoveScratch() {
  if (g_scratch.empty()) return;
  // Takes the error code form, so that a file that can't be removed doesn't throw while the
  // process exits.
  std::error_code error;
  std::filesystem::remove_all(g_scratch, error);
}

int Usage() {
  std::printf(
      "usage: <program> [--seed N] [--start N] [--iterations N | --seconds S] [--corpus DIR]\n"
      "                 [--regressions DIR] [--out DIR] [--time-limit-ms N] [--keep-going]\n"
      "       <program> --replay FILE...\n");
  return kExitUsage;
}

}  // namespace

// The state moves on by a fixed odd step, so it goes through all 2^64 values before it repeats;
// the shifts and multiplications then spread each state over the whole result.
uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Gives 0 to n - 1. For 0 it returns 0 and draws nothing, so callers must still check for an empty
// range before using the result as an index.
size_t Rng::Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }

// Keeps the first text of a run. It doesn't stop the reader, which goes on to its normal return.
void Broken(const std::string& what) {
  if (!g_broken) g_brokenWhat = what;
  g_broken = true;
}

bool Avoided(const char* knownFailure) {
  // Read once, at the first call. The commas put around the list and the name make only whole
  // names match: "nest" isn't found in ",deep-nest,". With the variable unset, each known failure
  // is avoided; "all" turns every one on.
  static const std::string enabled = [] {
    const char* value = std::getenv("FUZZ_ENABLE");
    return "," + std::string(value ? value : "") + ",";
  }();
  if (enabled.find(",all,") != std::string::npos) return false;
  return enabled.find("," + std::string(knownFailure) + ",") == std::string::npos;
}

const std::wstring& ScratchFolder() {
  if (g_scratch.empty()) {
    // FUZZ_SCRATCH names a folder in memory where there is one: readers that flush their files
    // to the disk would otherwise wait for the disk on every input.
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"FUZZ_SCRATCH", temp, MAX_PATH - 1);
    // The length is 0 when the variable is unset, and too large when the value doesn't fit. One
    // below MAX_PATH - 1 leaves room for the backslash and the zero added below.
    if (length == 0 || length >= MAX_PATH - 1 ||
        (!CreateDirectoryW(temp, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)) {
      // The path from GetTempPathW already ends in a backslash.
      GetTempPathW(MAX_PATH, temp);
    } else if (temp[length - 1] != L'\\') {
      temp[length] = L'\\';
      temp[length + 1] = L'\0';
    }
    wchar_t name[64];
    // The process id keeps runs at the same time apart; the tick count does so for a later process
    // given the same id.
    std::swprintf(name, 64, L"tolk-fuzz-%lu-%lu", GetCurrentProcessId(), GetTickCount());
    g_scratch = std::wstring(temp) + name;
    CreateDirectoryW(g_scratch.c_str(), nullptr);
    // Registered after g_scratch was constructed, so it runs before that string is destroyed.
    std::atexit(RemoveScratch);
  }
  return g_scratch;
}

// Reads pairs with the low byte first: 42 01 gives 0x0142. An odd last byte is dropped. Surrogates
// aren't checked, so ill-formed text reaches the reader as it is.
std::wstring WideFromBytes(const Bytes& bytes) {
  std::wstring text(bytes.size() / 2, L'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return text;
}

// The reverse of WideFromBytes; an even number of bytes comes back unchanged after both.
Bytes BytesFromWide(const std::wstring& text) {
  Bytes bytes;
  bytes.reserve(text.size() * 2);
  for (wchar_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(static_cast<unsigned>(c) >> 8));
  }
  return bytes;
}

Bytes BytesFromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string TextFromBytes(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Shown(const std::wstring& text) {
  std::string out;
  char piece[16];
  for (wchar_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != L'\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(piece, sizeof piece, "\\u%04x", static_cast<unsigned>(c));
      out += piece;
    }
    if (out.size() > 400) return out + "...";
  }
  return out;
}

std::string Shown(const std::string& bytes) {
  std::string out;
  char piece[8];
  for (char c : bytes) {
    // Without the cast, a byte from 0x80 up could be negative and print as more than two digits.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      std::snprintf(piece, sizeof piece, "\\x%02x", b);
      out += piece;
    }
    if (out.size() > 400) return out + "...";
  }
  return out;
}

// Replaces an existing file and succeeds only if all bytes were written. Empty input skips the
// write but still leaves an empty file. The handle is closed before the return, so a reader can
// open the file at once.
bool WriteWholeFile(const std::wstring& path, const Bytes& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                              &written, nullptr) &&
                                    written == bytes.size());
  CloseHandle(file);
  return ok;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  return WriteWholeFile(path, BytesFromText(bytes));
}

// Reads the options, sets up the handlers, then either replays the named files or runs the saved
// inputs followed by the iterations. Returns 0 when nothing failed.
int Main(int argc, wchar_t** argv, const Target& target) {
  g_target = &target;
  uint64_t start = 0;
  uint64_t iterations = 2000;
  bool iterationsGiven = false;
  double seconds = 0;
  std::wstring corpusDir, regressionsDir;
  std::vector<std::wstring> replay;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    // Moves i past the value. An option at the end of the line gets an empty text, which the
    // number options read as 0.
    auto value = [&]() -> std::wstring { return i + 1 < argc ? argv[++i] : L""; };
    if (arg == L"--seed") g_seed = std::wcstoull(value().c_str(), nullptr, 10);
    else if (arg == L"--start") start = std::wcstoull(value().c_str(), nullptr, 10);
    else if (arg == L"--iterations") {
      iterations = std::wcstoull(value().c_str(), nullptr, 10);
      iterationsGiven = true;
    }
    else if (arg == L"--seconds") seconds = std::wcstod(value().c_str(), nullptr);
    else if (arg == L"--corpus") corpusDir = value();
    else if (arg == L"--regressions") regressionsDir = value();
    else if (arg == L"--out") g_outDir = value();
    else if (arg == L"--time-limit-ms") g_timeLimitMs = static_cast<unsigned>(std::wcstoul(value().c_str(), nullptr, 10));
    else if (arg == L"--keep-going") g_keepGoing = true;
    else if (arg == L"--replay") {
      while (i + 1 < argc) replay.push_back(argv[++i]);
    } else return Usage();
  }

  SetUnhandledExceptionFilter(OnUnhandled);
  AddVectoredExceptionHandler(1, OnFirstChance);
  std::signal(SIGABRT, OnAbort);
  // Keeps system error dialogs from holding up a run that nobody watches.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  // Closing the handle doesn't end the thread; it only gives up a reference that isn't needed.
  CloseHandle(CreateThread(nullptr, 64 * 1024, Watchdog, nullptr, 0, nullptr));
  // Unbuffered, because Fatal ends the process without flushing and would lose the lines still
  // waiting.
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  if (!replay.empty()) {
    // One saved input at a time, with the readers' own error output left visible.
    int failed = 0;
    for (const std::wstring& file : replay) {
      const Bytes input = ReadWholeFile(file);
      const bool ok = RunOne(input, L"replay");
      std::printf("%s %ls (%u bytes)\n", ok ? "PASS" : "FAIL", file.c_str(),
                  static_cast<unsigned>(input.size()));
      if (!ok) failed = 1;
    }
    return failed ? kExitBroken : 0;
  }

  // The readers' diagnostics (the loader's log also goes to the error stream) would drown the
  // figures; failures are reported on the standard output.
  // A file, not the NUL device: under Wine every write to a device is a call to the server.
  _wfreopen((ScratchFolder() + L"\\stderr.txt").c_str(), L"w", stderr);

  std::vector<Bytes> corpus;
  // A folder named but missing replays nothing: said, so that a moved folder isn't a quiet pass.
  for (const std::wstring* folder : {&corpusDir, &regressionsDir}) {
    std::error_code error;
    if (!folder->empty() && !std::filesystem::is_directory(*folder, error))
      std::printf("NOTE reader=%s no folder %ls: nothing replayed from it\n", target.name.c_str(), folder->c_str());
  }
  std::vector<std::filesystem::path> seeds = FilesIn(corpusDir);
  for (const auto& path : FilesIn(regressionsDir)) {
    if (RegressionWanted(path)) seeds.push_back(path);
  }
  // Taken before the saved inputs, so their time counts towards --seconds, though the budget is
  // only tested between iterations and doesn't cut them short.
  const uint64_t begun = GetTickCount64();
  uint64_t inputs = 0;
  unsigned failures = 0;
  std::set<std::string> distinct;
  auto failed = [&]() {
    // "roundtrip: 3 became 4" counts as "roundtrip"; a text without a colon counts whole. Without
    // --keep-going the first failure prints its DONE line and ends the process here.
    ++failures;
    // The property's name (the text before its first colon) tells failures apart.
    distinct.insert(g_brokenWhat.substr(0, g_brokenWhat.find(':')));
    if (!g_keepGoing) {
      std::printf("DONE reader=%s seed=%llu start=%llu next=%llu inputs=%llu seconds=%.2f failures=%u\n",
                  target.name.c_str(), static_cast<unsigned long long>(g_seed),
                  static_cast<unsigned long long>(start), static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(inputs),
                  (GetTickCount64() - begun) / 1000.0, failures);
      std::fflush(stdout);
      std::_Exit(kExitBroken);
    }
  };
  // Only a run from iteration 0 replays the saved inputs. One that begins later loads them just as
  // material for Mutate, so a long job split by --start doesn't repeat them.
  if (start == 0) {
    for (const auto& path : seeds) {
      Bytes input = ReadWholeFile(path);
      if (input.size() > target.maxSize) {
        std::printf("NOTE reader=%s %ls: %llu bytes, cut to the reader's %llu\n", target.name.c_str(),
                    path.filename().wstring().c_str(), static_cast<unsigned long long>(input.size()),
                    static_cast<unsigned long long>(target.maxSize));
        input.resize(target.maxSize);
      }
      ++inputs;
      if (!RunOne(input, (L"file-" + path.stem().wstring()).c_str())) failed();
      // Added even after a failure under --keep-going, so the corpus is the same whether or not an
      // input failed.
      corpus.push_back(std::move(input));
    }
  } else {
    for (const auto& path : seeds) corpus.push_back(ReadWholeFile(path));
  }

  uint64_t next = start;
  for (;; ++next) {
    // With both budgets, whichever is used up first ends the run.
    if (seconds > 0 && static_cast<double>(GetTickCount64() - begun) >= seconds * 1000.0) break;
    // The default of 2000 iterations applies only without --seconds. With --start 1000
    // --iterations 500, iterations 1000 to 1499 run and the DONE line says next=1500, the --start
    // of a run that carries on from there.
    if ((seconds <= 0 || iterationsGiven) && next >= start + iterations) break;
    // A new generator each time, so how many numbers one iteration draws has no effect on the
    // next.
    Rng rng(Mix(g_seed, next));
    Bytes input = MakeInput(rng, target, corpus);
    wchar_t label[64];
    std::swprintf(label, 64, L"iteration=%llu", static_cast<unsigned long long>(next));
    ++inputs;
    if (!RunOne(input, label)) failed();
  }
  const double elapsed = (GetTickCount64() - begun) / 1000.0;
  std::printf("DONE reader=%s seed=%llu start=%llu next=%llu inputs=%llu seconds=%.2f rate=%.0f "
              "failures=%u distinct=%u cut=%llu\n",
              target.name.c_str(), static_cast<unsigned long long>(g_seed),
              static_cast<unsigned long long>(start), static_cast<unsigned long long>(next),
              static_cast<unsigned long long>(inputs), elapsed,
              elapsed > 0 ? static_cast<double>(inputs) / elapsed : 0.0, failures,
              static_cast<unsigned>(distinct.size()), static_cast<unsigned long long>(g_cutInputs));
  std::fflush(stdout);
  return failures ? kExitBroken : 0;
}

}  // namespace fuzz

// An input of a few kilobytes that makes a reader ask for hundreds of megabytes in one piece is a
// failure of its own: the reader trusted a size written in the input.
namespace {
// Formats into a fixed buffer, since allocating here would come back into Allocate.
[[noreturn]] void OversizedAllocation(size_t size) {
  char detail[96];
  std::snprintf(detail, sizeof detail, "allocation of %llu bytes in one piece",
                static_cast<unsigned long long>(size));
  fuzz::Fatal("allocation", detail, fuzz::kExitAllocation);
}

// A size of 0 asks malloc for one byte, because operator new must not return null. The cap is
// tested before malloc, so the oversized request is reported even where the system would have
// granted it.
void* Allocate(size_t size) {
  if (size > fuzz::kAllocationCap && fuzz::g_busy.load()) OversizedAllocation(size);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
// Turns only a failed malloc into nullptr; a request above the cap still ends the process, as
// Fatal doesn't throw.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
