// The test programs double as an idle child process (started under another image name by the
// process tests) when given --idle-seconds=N.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0) {
      Sleep(static_cast<DWORD>(std::atoi(argv[i] + 15)) * 1000);
      return 0;
    }
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
