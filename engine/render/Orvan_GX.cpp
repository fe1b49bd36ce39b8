/*
 * Starts and stops the Wii video output and the HOME button menu, gives the menu its share of each
 * frame, and hands out one shared rendering lock. Input is taken when a frame begins; the menu is
 * drawn when it ends.
 */
#include "engine/render/Orvan_GX.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mutex.h"
#include "engine/platform/Orvan_Wii_HomeButtonMenu.h"
#include "engine/platform/Orvan_Wii_Video.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

std::atomic<bool> Orvan_GX::s_bResetHasBeenPressed{false};
std::atomic<bool> Orvan_GX::s_bPowerHasBeenPressed{false};

void Orvan_GX::LoadWhiteTexture() {}

namespace
{
Orvan_Mutex& RenderingMutex()
{
    // Built on the first call, so even a static constructor elsewhere can take the lock.
    static Orvan_Mutex s_xMutex;
    return s_xMutex;
}
} // namespace

bool Orvan_GX::ReadyToDraw() { return true; }

void Orvan_GX::LockMutex() { RenderingMutex().Lock(); }

void Orvan_GX::UnlockMutex() { RenderingMutex().Unlock(); }

void Orvan_GX::Initialise()
{
    Orvan_Wii_Video::Initialise();
    Orvan_Wii_HomeButtonMenu::Initialise();
}

void Orvan_GX::Shutdown()
{
    Orvan_Wii_HomeButtonMenu::Shutdown();
    Orvan_Wii_Video::Shutdown();
}

void Orvan_GX::BeginFrame() { Orvan_Wii_HomeButtonMenu::ProcessController(); }

void Orvan_GX::EndFrame()
{
    // The menu draws first, while the video's frame is still open.
    Orvan_Wii_HomeButtonMenu::Render();
    Orvan_Wii_Video::EndFrame();
}
