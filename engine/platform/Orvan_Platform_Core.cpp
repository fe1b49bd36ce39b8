#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "console/sc/Console_SC.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/platform/Orvan_Vela_NAND.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <atomic>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
std::atomic<Console::OS::Thread*> g_pxMainThread{nullptr};

constexpr unsigned int ORVAN_PERMANENT_RESET_GROUP = 1;
constexpr unsigned int ORVAN_SYSTEM_MENU_TEXT_ID = 117719;

void ResetCallback()
{
    Orvan_GX::s_bResetHasBeenPressed = true;
}

void PowerCallback()
{
    Orvan_GX::s_bPowerHasBeenPressed = true;
}
} // namespace

void Orvan_Core::PlatformInitialise()
{
    g_pxMainThread.store(Console::OS::GetCurrentThread());
    Console::DVD::Init();
    Orvan_Vela_NAND::Initialise();
    Console::OS::SetResetCallback(ResetCallback);
    Console::OS::SetPowerCallback(PowerCallback);
    // The quantised load and store formats belong to the console's paired
    // singles; the host converts in plain code and has nothing to set.
}

void Orvan_Core::PlatformShutdown()
{
    Orvan_Vela_NAND::Shutdown();
    // The buttons belong to the run that is ending: a press it never served
    // does not carry over to a later start in the same process.
    Console::OS::SetResetCallback(nullptr);
    Console::OS::SetPowerCallback(nullptr);
    Orvan_GX::s_bResetHasBeenPressed = false;
    Orvan_GX::s_bPowerHasBeenPressed = false;
}

void Orvan_Core::PlatformReset() {}

void Orvan_Core::PlatformProject_EarlyInitialise()
{
    if (Console::SC::GetAspectRatio() == Console::SC::ASPECT_RATIO_16_9)
    {
        Orvan_Camera::SetPhysicalScreenAspectRatio(16.0f / 9.0f);
    }
    else
    {
        Orvan_Camera::SetPhysicalScreenAspectRatio(4.0f / 3.0f);
    }
    Orvan_ViewingArea xWholeScreen = {1.0f, 1.0f, 0.0f, 0.0f};
    Orvan_Camera::SetViewingArea(xWholeScreen);
}

void Orvan_Core::PlatformProject_LateInitialise()
{
    Orvan_GX::LoadWhiteTexture();
    Orvan_Texture_Management::LoadOrvanFileUsingResetGroup("graphics/tools_fonts.orvBE", ORVAN_PERMANENT_RESET_GROUP);
    Orvan_Texture_Management::LoadOrvanFileUsingResetGroup("graphics/DigiFont.orvBE", ORVAN_PERMANENT_RESET_GROUP, true);
    Orvan_GUIMenu_System::LoadMenuText("system/sys", ORVAN_SYSTEM_MENU_TEXT_ID, -1, false);
}

bool Orvan_Core::Platform_IsMainThread()
{
    return Console::OS::GetCurrentThread() == g_pxMainThread.load();
}
