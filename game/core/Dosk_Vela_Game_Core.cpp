/*
 * Supplies the Vela side of the game core: the steps before and after loading, the load screen
 * override, and the stop requests, which go straight to Console::OS. The home button is held off
 * from the before-load step until the after-load step, so the two must run in that order and the
 * second must run for the button to come back.
 */
#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "game/core/Dosk_Game_Core.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Game_Core::Platform_InitialiseBeforeLoad()
{
    Orvan_Vela_HomeButtonMenu::Allow(false);
    Orvan_PlatformFileAccessUtils::s_bAllowHomeButton = false;
}

void Dosk_Game_Core::Platform_InitialiseAfterLoad()
{
    Orvan_ChunkLoading_System::LoadOrvanFile("GUIMenu\\vela.guiBE", nullptr);
    Orvan_Vela_HomeButtonMenu::Allow(true);
    Orvan_PlatformFileAccessUtils::s_bAllowHomeButton = true;
}

bool Dosk_Game_Core::Platform_DoLoad(void (*)(const void*), const void*)
{
    return false;
}

void Dosk_Game_Core::Platform_Shutdown() {}

u32 Dosk_Game_Core::Platform_GetLoadScreenOverrideHash(bool bFirstLoad)
{
    // The same flag picks the file name below, so the first load has both a hash and a file, and
    // later loads have 0 and nullptr.
    return bFirstLoad ? 0x3E97279Au : 0u;
}

const char* Dosk_Game_Core::Platform_GetLoadScreenOverrideFile(bool bFirstLoad)
{
    return bFirstLoad ? "GUIMenu\\LoadPage_Vela.guiBE" : nullptr;
}

bool Dosk_Game_Core::Platform_ShowLoadPageFrames() { return !Console::OS::IsManualTime(); }

bool Dosk_Game_Core::Platform_IsStopRequested() { return Console::OS::IsStopRequested(); }

void Dosk_Game_Core::Platform_Quit() { Console::OS::RequestStop(); }

void Dosk_Game_Core::Platform_AnswerStopDuringLoad()
{
    if (Console::OS::IsStopRequested())
        Console::OS::BeginOrderlyEnd();
}
