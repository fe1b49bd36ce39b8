#pragma once
// The sound system for the fuzz entry points that read sound data: the
// console's audio mixed only when asked, a fresh sound system for each input
// over the fuzz disc, one listener at the origin, and frames that update the
// sound and mix what time has reached.
#include "console/ax/Console_AX.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/sound/Orvan_Sound_System.h"
#include "fuzz/driver/DoskFuzzDisc.h"

inline std::string DoskFuzzSound_SetUp()
{
    static const std::string s_xRoot = [] {
        const std::string xRoot = DoskFuzz_SetUpDisc(nullptr);
        Orvan_CommandConsole::EarlyInitialise();
        Console::AX::SetOutput(Console::AX::OUTPUT_MANUAL);
        Orvan_Timers::s_fFrameTime = 1.0f / 60.0f;
        Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
        Orvan_Timers::s_fGameTimeScale = 1.0f;
        return xRoot;
    }();
    return s_xRoot;
}

inline void DoskFuzzSound_Start()
{
    Orvan_Sound_System::Initialise();
    Orvan_Sound_System::SetUseAutomaticSoundCentre(false);
    Orvan_Sound_System::s_iNumSplitScreens = 1;
    Orvan_Sound_System::SetSoundCentre(0, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

inline void DoskFuzzSound_Frames(int iFrames)
{
    for (int i = 0; i < iFrames; ++i)
    {
        Orvan_Sound_System::Update();
        Console::AX::RenderFrames(i % 3 == 0 ? 5 : 6, nullptr);
    }
}
