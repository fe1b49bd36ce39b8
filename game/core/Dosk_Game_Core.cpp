#include "game/core/Dosk_Game_Core.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "game/core/Dosk_Settings.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_Game_Core::s_bRequestExit = false;
bool Dosk_Game_Core::s_bRequestContinue = false;
f32 Dosk_Game_Core::s_fLevelTimer = 0.0f;
u32 Dosk_Game_Core::s_uNumDeaths = 0;

void Dosk_Game_Core::Initialise()
{
    // A level that cannot be loaded is reported; the game goes on regardless.
    if (!Orvan_ChunkLoading_System::LoadOrvanFile(Dosk_Settings::s_acLevelName, nullptr))
    {
        Orvan_CommandConsole::Printf("Level %s could not be loaded", Dosk_Settings::s_acLevelName);
    }
    s_fLevelTimer = 0.0f;
    s_uNumDeaths = 0;
    Dosk_Settings::s_xTransitionData.LoadData();
    s_bRequestExit = false;
    s_bRequestContinue = false;
}

void Dosk_Game_Core::Update()
{
    // The command console runs and draws with each frame of play.
    Orvan_CommandConsole::Update();
    Orvan_CommandConsole::Render();
}

void Dosk_Game_Core::Shutdown() {}

void Dosk_Game_Core::ShutdownLoadingThread() {}
