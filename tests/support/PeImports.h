#pragma once
// The libraries a program or library file imports, read from its bytes as the system's loader
// reads them: the import directory (bound when the file is loaded) and the delay-import directory
// (bound at a first call by code inside the file).
#include <string>
#include <vector>

namespace tolk_test {

struct PeImports {
  std::vector<std::string> imports;       // in the order of the import directory, as spelled there
  std::vector<std::string> delayImports;  // likewise for the delay-import directory
  std::string error;                      // why the file could not be read; empty when it was
};

PeImports ReadPeImports(const std::vector<unsigned char>& file);
PeImports ReadPeImports(const std::wstring& path);

}  // namespace tolk_test
