// Level names from data (a transition's pending name, menu commands) through
// the game's transition: the names it builds stay terminated and in their
// buffers, whatever the bytes.
#include "console/os/Console_OS.h"
#include "fuzz/driver/DoskFuzz.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Console::OS::SetManualTime(true);
    // The input is the current name, a NUL, then the pending name.
    const std::string szInput(reinterpret_cast<const char*>(data), size);
    const size_t uSplit = szInput.find('\0');
    const std::string szCurrent = szInput.substr(0, uSplit);
    const std::string szPending = uSplit == std::string::npos ? "" : szInput.substr(uSplit + 1);

    Dosk_Settings::SetLevelName(szCurrent.c_str());
    Dosk_Settings::SetPendingLevelName(szPending.c_str());
    Dosk_Core::s_eGameState = DOSK_GAMESTATE_TRANSITION;
    Dosk_Core::s_ePendingGameState = DOSK_GAMESTATE_TRANSITION;
    Dosk_Core::MainLoop();
    if (std::memchr(Dosk_Settings::s_acLevelName, 0, sizeof(Dosk_Settings::s_acLevelName)) == nullptr ||
        std::memchr(Dosk_Settings::s_szPendingLevelName, 0, sizeof(Dosk_Settings::s_szPendingLevelName)) == nullptr ||
        std::strncmp(Dosk_Settings::s_acLevelName, "envs\\", 5) != 0 || Dosk_Settings::s_eGameType > 8)
    {
        std::abort();
    }
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* szCase : {"envs\\LevelA.vela", "envs\\wm_sDive.vela", "LevelA", "envs\\a.b\\c"})
    {
        for (const char* szPending : {"LevelB", "wm_bFly", "wm", "..\\..\\outside", ""})
        {
            std::string szSeed = std::string(szCase) + '\0' + szPending;
            seeds.emplace_back(szSeed.begin(), szSeed.end());
        }
    }
    return seeds;
}
