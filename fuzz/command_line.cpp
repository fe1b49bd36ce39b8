// The program's command line: NUL-separated arguments.
#include "fuzz/driver/DoskFuzz.h"

#include <string>

#include "engine/platform/Orvan_Platform_CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Slot 0 holds the program's name, as in a normal argv; the input supplies the arguments after
    // it.
    std::vector<std::string> axArgs{"dosk"};
    std::string szCurrent;
    for (size_t i = 0; i < size && axArgs.size() < 64; ++i)
    {
        if (data[i] == 0)
        {
            axArgs.push_back(szCurrent);
            szCurrent.clear();
        }
        else
        {
            szCurrent.push_back(char(data[i]));
        }
    }
    // Adds whatever follows the last NUL, even if empty: "a", NUL, "b" gives dosk, a, b, while an
    // empty input gives dosk and one empty argument.
    axArgs.push_back(szCurrent);
    std::vector<const char*> xArgv;
    for (const std::string& szArg : axArgs)
    {
        // These pointers reach into the strings of axArgs, which must not change until Parse
        // returns.
        xArgv.push_back(szArg.c_str());
    }
    // Refusals and the usage line would fill the campaign's output.
    Orvan_Platform_CommandLine::s_pfnMessageHook = [](const char*) {};
    Orvan_Platform_CommandLine::Parse(int(xArgv.size()), xArgv.data());
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    const std::vector<std::vector<std::string>> axCommandLines = {
        {"--headless", "--frames", "3", "--disc", "/tmp", "--nand", "/tmp"},
        {"--language", "fr", "+quit", "+Render.Enable.Sky 0"},
        {"--frames", "-1"},
        {"--frames"},
        {"--bogus"},
        {"+"},
    };
    std::vector<std::vector<uint8_t>> xSeeds;
    for (const auto& axArgs : axCommandLines)
    {
        std::vector<uint8_t> xSeed;
        for (size_t i = 0; i < axArgs.size(); ++i)
        {
            // Separators go only between arguments; one at the end would be read back as an extra
            // empty argument.
            if (i > 0)
            {
                xSeed.push_back(0);
            }
            xSeed.insert(xSeed.end(), axArgs[i].begin(), axArgs[i].end());
        }
        xSeeds.push_back(xSeed);
    }
    return xSeeds;
}
