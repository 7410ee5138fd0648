#pragma once
// The shared driver of the fuzz programs: each program names one reader, a generator of inputs
// that look like what the reader expects, and a run that hands one input to the reader and checks
// what came out. The driver feeds it generated inputs and mutated seed inputs, replayably (a
// fixed seed and the iteration number decide every input), and turns every failure (a broken
// property, a trap, a crash, a time-out, an oversized allocation) into a saved input file and a
// hex dump.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// A small, fast generator (SplitMix64): the same seed always gives the same numbers.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // 0 to n - 1; 0 when n is 0.
  size_t Below(size_t n);
  bool Chance(unsigned percent) { return Below(100) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& items) { return items[Below(items.size())]; }

 private:
  uint64_t state_;
};

struct Target {
  std::string name;                          // the reader; also the corpus folder's name
  std::function<Bytes(Rng&)> generate;       // a structure-aware input
  std::function<void(const Bytes&)> run;     // the reader on one input, with its properties
  std::vector<std::string> dictionary;       // pieces the mutator splices in (input encoding)
  size_t maxSize = 4096;                     // longer inputs are cut
  size_t unit = 1;                           // 2 for UTF-16 inputs: mutations keep whole units
};

// A property did not hold for the current input. The run goes on to its end; the driver then
// saves the input and stops (or, with --keep-going, counts it and goes on).
void Broken(const std::string& what);
#define FUZZ_EXPECT(condition, what)       \
  do {                                     \
    if (!(condition)) ::fuzz::Broken(what); \
  } while (0)

// Failures that the readers' owners are mending right now: the programs keep away from them
// until the variable FUZZ_ENABLE names them (a comma list, or "all").
bool Avoided(const char* knownFailure);

// A folder of this process for files the readers need; emptied when the program ends.
const std::wstring& ScratchFolder();

// UTF-16LE bytes and back (an odd last byte is dropped).
std::wstring WideFromBytes(const Bytes& bytes);
Bytes BytesFromWide(const std::wstring& text);
Bytes BytesFromText(const std::string& text);
std::string TextFromBytes(const Bytes& bytes);
// Readable form of a text for failure messages: printable ASCII as it is, the rest as \xNN/\uNNNN.
std::string Shown(const std::wstring& text);
std::string Shown(const std::string& bytes);

// Writes a whole file (binary); false on failure.
bool WriteWholeFile(const std::wstring& path, const Bytes& bytes);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

// The program's entry: parses the arguments (see fuzz/README.md) and runs the target.
int Main(int argc, wchar_t** argv, const Target& target);

}  // namespace fuzz
