// Replays a fuzz target's seeds (and any files named on the command line), or
// writes the seeds out as a starting corpus with --write-seeds DIR.
#include "console/os/Console_OS.h"
#include "fuzz/driver/DoskFuzz.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    const std::vector<std::vector<uint8_t>> seeds = DoskFuzzSeeds();
    if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0)
    {
        for (size_t i = 0; i < seeds.size(); ++i)
        {
            const std::string path = std::string(argv[2]) + "/seed_" + std::to_string(i);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
            if (!out)
            {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
        return 0;
    }
    // A campaign runs for long enough that the wall clock moves under any
    // check that reads it twice; here it moves a minute at every read, so
    // that such a check fails on its seeds rather than now and then in a
    // campaign. A target that reads the clock freezes it itself.
    Console::OS::SetClockHook([](Console::OS::CalendarTime* pxTime) {
        static int s_iMinutes = 0;
        const int iMinutes = s_iMinutes++;
        *pxTime = Console::OS::CalendarTime{2008, 6, 14, 6, (iMinutes / 60) % 24, iMinutes % 60, 0};
        return true;
    });
    size_t runs = 0;
    for (const std::vector<uint8_t>& seed : seeds)
    {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        ++runs;
    }
    for (int i = 1; i < argc; ++i)
    {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++runs;
    }
    std::printf("replayed %zu inputs\n", runs);
    return 0;
}
