// Input scripts for the pad: parsed, then played over a few frames.
#include "fuzz/driver/DoskFuzz.h"

#include <string>

#include "console/os/Console_OS.h"
#include "console/pad/Console_PAD.h"

namespace
{
// Drops the report text, so a long run over refused scripts prints nothing.
void Quiet(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Console::OS::SetReportHook(Quiet);
    Console::PAD::Init();
    if (Console::PAD::SetScript(data, size, "fuzz"))
    {
        // Sized by the same constant that is passed to Read as its limit, so a full read just
        // fits.
        Console::PAD::Status axSamples[Console::PAD::MAX_READ_SAMPLES];
        for (int iFrame = 0; iFrame < 8; ++iFrame)
        {
            // Each channel is asked, connected or not, and the results are ignored: only the calls
            // themselves are under test.
            for (int i = 0; i < Console::PAD::CHANNEL_COUNT; ++i)
            {
                unsigned char ucType = 0;
                Console::PAD::Probe(i, &ucType);
                Console::PAD::Read(i, axSamples, Console::PAD::MAX_READ_SAMPLES);
            }
            Console::PAD::EndFrame();
        }
    }
    Console::PAD::Shutdown();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    // The first script takes one pad from connect to disconnect; the second mixes in a comment, a
    // blank line and a CRLF ending. Later ones each try one edge, such as first numbers running
    // backwards (3, then 2) or a stick value of 2.
    const char* aszScripts[] = {
        ("doskpad 1\n0 0 connect pod\n0 0 press A B HOME\n1 0 stick -0.5 0.8\n1 0 acc 1.5 0 -2\n"
         "2 0 nacc 0 0 1\n2 0 pointer 0.1 0.2\n3 0 release A\n3 0 buttons\n4 0 disconnect\n"),
        "doskpad 1\n# comment\n\n0 1 connect classic\r\n0 2 connect other\n5 3 connect\n5 3 press 1 2 plus minus\n",
        "doskpad 1\n3 0 connect\n2 0 connect\n",
        "doskpad 1\n0 0 connect\n1 2 reset\n2 0 power\n",
        "doskpad 1\n0 9 connect\n",
        "doskpad 1\n0 0 stick 2 0\n",
        "doskpad 2\n",
    };
    std::vector<std::vector<uint8_t>> xSeeds;
    for (const char* szScript : aszScripts)
    {
        // Going through a string leaves the terminating zero out of the seed.
        const std::string szText(szScript);
        xSeeds.emplace_back(szText.begin(), szText.end());
    }
    return xSeeds;
}
