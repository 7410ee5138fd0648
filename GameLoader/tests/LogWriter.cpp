// Writes lines into the loader's log from a second process: log_writer <folder> <tag> <count>
// (the folder without its trailing backslash, which would escape the closing quote).
#include <cstdlib>
#include <string>

#include "Logger.h"

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    Logger logger{std::string(argv[1]) + "\\"};
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i)
        logger.write(2, __FILE__, __LINE__, "main", std::string(argv[2]) + " line " + std::to_string(i));
    return logger.enabled() ? 0 : 1;
}
