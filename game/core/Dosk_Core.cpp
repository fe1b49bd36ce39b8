#include "game/core/Dosk_Core.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/platform/Orvan_Platform_CommandConsole.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "game/core/Dosk_Entity_System.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/frontend/Dosk_StaticMessage_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Core::EarlyInitialise()
{
    Orvan_LocalisedText::Initialise(Dosk_Game_Core::Platform_GetLanguage());
    Dosk_Entity_System::InstallHooks();
    Orvan_StaticMessage_System::SetMessageFilterCallback(&Dosk_StaticMessage_System::MessageFilterCallback);
}

void Dosk_Core::LateInitialise() {}

void Dosk_Core::Shutdown() {}

int Dosk_Core::MainLoop()
{
    // Until the game's state machine exists: one frame per call, until the
    // frame limit or a request to stop.
    if (!Orvan_Platform_CommandLine::BeginFrame())
    {
        return 0;
    }
    // Lines typed into standard input run at the start of a frame.
    Orvan_Platform_CommandConsole::ExecutePendingInput();
    Orvan_CommandConsole::Update();
    Orvan_CommandConsole::Render();
    Orvan_Platform_CommandLine::EndFrame();
    Orvan_Timers::HandlePrimaryTimer();
    return 1;
}
