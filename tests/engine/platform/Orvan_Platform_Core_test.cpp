/*
 * Checks the platform side of start-up and shutdown and the game's load hooks by the static state
 * they leave behind. Settings and button presses go in through the Console classes, and the
 * results are read from flags in the camera, graphics, file access and home button classes. That
 * state outlives a single test, so the tests that call PlatformInitialise also call
 * PlatformShutdown, and the hook before a load is paired with the one after it.
 */
#include "engine/core/Orvan_Core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "console/os/Console_OS.h"
#include "console/sc/Console_SC.h"
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/platform/Orvan_GX.h"
#include "game/core/Dosk_Game_Core.h"

TEST(PlatformCore, AspectRatioFollowsTheConsoleSetting)
{
    // The setting has to be in place before the call, because early initialisation turns it into
    // the ratio: 16 / 9 is 1.7777778.
    Console::SC::SetAspectRatio(Console::SC::ASPECT_RATIO_16_9);
    Orvan_Core::PlatformProject_EarlyInitialise();
    EXPECT_FLOAT_EQ(Orvan_Camera::s_fPhysicalScreenXOverYAspectRatio, 1.7777778f);
    EXPECT_TRUE(Orvan_Camera::s_bIsWidescreen);

    // Running early initialisation again must replace both camera values, so 4 / 3 gives 1.3333334
    // and the widescreen flag drops back to false.
    Console::SC::SetAspectRatio(Console::SC::ASPECT_RATIO_4_3);
    Orvan_Core::PlatformProject_EarlyInitialise();
    EXPECT_FLOAT_EQ(Orvan_Camera::s_fPhysicalScreenXOverYAspectRatio, 1.3333334f);
    EXPECT_FALSE(Orvan_Camera::s_bIsWidescreen);

    const Orvan_ViewingArea& xArea = Orvan_Camera::s_pxCurrentCamera->m_xViewingArea;
    EXPECT_EQ(xArea.m_fWidth, 1.0f);
    EXPECT_EQ(xArea.m_fHeight, 1.0f);
    EXPECT_EQ(xArea.m_fLeft, 0.0f);
    EXPECT_EQ(xArea.m_fTop, 0.0f);
}

TEST(PlatformCore, MainThreadIsTheOneThatInitialised)
{
    Orvan_Core::PlatformInitialise();
    EXPECT_TRUE(Orvan_Core::Platform_IsMainThread());
    bool bOnOther = true;
    // The flag starts as true, so the check fails if the thread never writes it. The join comes
    // before the read, which keeps the two threads from touching it at once.
    std::thread([&] { bOnOther = Orvan_Core::Platform_IsMainThread(); }).join();
    EXPECT_FALSE(bOnOther);
    Orvan_Core::PlatformShutdown();
}

TEST(PlatformCore, ResetAndPowerButtonsOnlySetTheirFlags)
{
    Orvan_Core::PlatformInitialise();
    EXPECT_FALSE(Orvan_GX::s_bResetHasBeenPressed);
    EXPECT_FALSE(Orvan_GX::s_bPowerHasBeenPressed);
    Console::OS::PressReset();
    EXPECT_TRUE(Orvan_GX::s_bResetHasBeenPressed);
    EXPECT_FALSE(Orvan_GX::s_bPowerHasBeenPressed);
    Console::OS::PressPower();
    EXPECT_TRUE(Orvan_GX::s_bPowerHasBeenPressed);

    // Presses the run never served end with it, and later ones reach nothing.
    Orvan_Core::PlatformShutdown();
    EXPECT_FALSE(Orvan_GX::s_bResetHasBeenPressed);
    EXPECT_FALSE(Orvan_GX::s_bPowerHasBeenPressed);
    Console::OS::PressReset();
    Console::OS::PressPower();
    EXPECT_FALSE(Orvan_GX::s_bResetHasBeenPressed);
    EXPECT_FALSE(Orvan_GX::s_bPowerHasBeenPressed);
}

TEST(GameCorePlatformHooks, LoadScreenOverrideOnlyForTheFirstLoad)
{
    EXPECT_EQ(Dosk_Game_Core::Platform_GetLoadScreenOverrideHash(true), 0x3E97279Au);
    EXPECT_STREQ(Dosk_Game_Core::Platform_GetLoadScreenOverrideFile(true), "GUIMenu\\LoadPage_Vela.guiBE");
    EXPECT_EQ(Dosk_Game_Core::Platform_GetLoadScreenOverrideHash(false), 0u);
    EXPECT_EQ(Dosk_Game_Core::Platform_GetLoadScreenOverrideFile(false), nullptr);
}

TEST(GameCorePlatformHooks, DoLoadNeverRunsTheLoad)
{
    // Static, because a lambda passed as a plain function pointer cannot capture a local variable.
    static bool s_bCalled = false;
    EXPECT_FALSE(Dosk_Game_Core::Platform_DoLoad([](const void*) { s_bCalled = true; }, nullptr));
    EXPECT_FALSE(s_bCalled);
}

TEST(GameCorePlatformHooks, HomeButtonForbiddenDuringALoad)
{
    Dosk_Game_Core::Platform_InitialiseBeforeLoad();
    EXPECT_FALSE(Orvan_Vela_HomeButtonMenu::IsAllowed());
    EXPECT_FALSE(Orvan_PlatformFileAccessUtils::s_bAllowHomeButton);
    Dosk_Game_Core::Platform_InitialiseAfterLoad();
    EXPECT_TRUE(Orvan_Vela_HomeButtonMenu::IsAllowed());
    EXPECT_TRUE(Orvan_PlatformFileAccessUtils::s_bAllowHomeButton);
}
