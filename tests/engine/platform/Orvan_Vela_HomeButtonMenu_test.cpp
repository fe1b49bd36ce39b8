/*
 * Runs the home button menu with scripted remotes and a clock moved by hand. A frame reads the
 * input, lets the menu act on it in ProcessController and then calls Render, which completes an
 * opening or closing begun before it. The tests follow the menu's state, the pause it puts on
 * rumble, timers and sound, and the icon shown when the menu is forbidden. All of this is static
 * state, so a test must leave the menu shut and initialised for the fixture to take down.
 */
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"

#include <gtest/gtest.h>

#include "engine/platform/Orvan_GX.h"

#include <string>

#include "console/os/Console_OS.h"
#include "console/pad/Console_PAD.h"
#include "console/sc/Console_SC.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/input/Orvan_Input.h"
#include "engine/input/Orvan_Rumble_System.h"
#include "engine/platform/Orvan_Vela_Controller.h"
#include "engine/sound/Orvan_Sound_System.h"
#include "tests/support/TestDisc.h"

namespace
{
typedef Orvan_Vela_HomeButtonMenu HBM;

// Brings input up before the menu and takes them down in the reverse order. Manual time makes the
// icon's fades depend on what a test passes to AdvanceMs, so exact alpha values can be checked.
class HomeButtonMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The warning screen is over: the remotes are read.
        Orvan_GX::s_bCompletelyDoneStrap = true;
        Console::OS::SetManualTime(true);
        Orvan_Input::Initialise();
        HBM::Initialise();
    }
    void TearDown() override
    {
        HBM::Shutdown();
        Orvan_Input::Shutdown();
        Console::OS::SetManualTime(false);
        Orvan_GX::s_bCompletelyDoneStrap = m_bDoneStrap;
    }
    // Read while the fixture is constructed, which is before SetUp overwrites the flag, so
    // TearDown can put the old value back.
    const bool m_bDoneStrap = Orvan_GX::s_bCompletelyDoneStrap;

    static void Script(const std::string& szText)
    {
        // An event line in the script begins with the frame it happens on, counted in input
        // updates from 0. The function returns void because ASSERT needs that.
        ASSERT_TRUE(Console::PAD::SetScript(szText.data(), szText.size(), "test"));
    }

    // One frame as the game runs it: input, then the graphics frame.
    static void Frame()
    {
        Orvan_Input::Update();
        HBM::ProcessController();
        HBM::Render();
    }

    // The time base runs at a quarter of the bus clock, so BUS_CLOCK / 4000 is the ticks in a
    // millisecond. The count is widened to 64 bits before the multiplication so that long times do
    // not overflow.
    static void AdvanceMs(u32 uMs) { Console::OS::AdvanceTime(i64(uMs) * (Console::OS::BUS_CLOCK / 4000)); }

    // All three systems must be paused at once. The sound system counts its pauses, and a count of
    // exactly 1 also catches a menu that paused it twice.
    static bool Paused()
    {
        return Orvan_Rumble_System::s_bPaused && Orvan_Timers::s_bSystemPause && Orvan_Sound_System::s_uNumSystemPauses == 1u;
    }
};
} // namespace

TEST_F(HomeButtonMenu, OpensPausedAndClosesOnB)
{
    Script("doskpad 1\n0 0 connect\n1 0 press HOME\n2 0 release HOME\n5 0 press B\n");
    Frame();
    EXPECT_FALSE(HBM::IsActive());
    // Frame 1 is taken apart to look between its steps: HOME has put the menu into its opening
    // state and the pause is already in force. Render then makes it run, but draws the menu only
    // from the next frame on.
    Orvan_Input::Update();
    HBM::ProcessController();
    EXPECT_EQ(HBM::m_uState, u32(HBM::STATE_OPENING));
    EXPECT_TRUE(Paused());
    HBM::Render();
    EXPECT_EQ(HBM::m_uState, u32(HBM::STATE_RUNNING));
    EXPECT_EQ(HBM::s_uMenuDraws, 0u);
    Frame();
    EXPECT_EQ(HBM::s_uMenuDraws, 1u);
    EXPECT_TRUE(Console::PAD::IsPointerEnabled(0)) << "the pointer is on while the menu runs";
    EXPECT_EQ(HBM::m_xHbmControllerData.axEntries[1].uKind, 253u);
    // These are frames 3 and 4; the update that follows is frame 5, where the script presses B.
    Frame();
    Frame();
    EXPECT_TRUE(HBM::IsActive());
    // Split again, because closing also takes two steps: the press only marks the menu as closing,
    // and Render ends it and lifts the pauses.
    Orvan_Input::Update();
    HBM::ProcessController();
    EXPECT_EQ(HBM::m_uState, u32(HBM::STATE_CLOSING));
    EXPECT_TRUE(Paused()) << "until the frame's end";
    HBM::Render();
    EXPECT_FALSE(HBM::IsActive());
    EXPECT_FALSE(Orvan_Rumble_System::s_bPaused);
    EXPECT_FALSE(Orvan_Timers::s_bSystemPause);
    EXPECT_EQ(Orvan_Sound_System::s_uNumSystemPauses, 0u);
    Frame();
    EXPECT_FALSE(Console::PAD::IsPointerEnabled(0));
}

TEST_F(HomeButtonMenu, ForbiddenShowsTheIconThatFades)
{
    HBM::Allow(false);
    Script("doskpad 1\n0 0 connect\n0 0 press HOME\n");
    Frame();
    EXPECT_FALSE(HBM::IsActive());
    EXPECT_EQ(HBM::m_uBanIconMode, u32(HBM::ICON_FADING_IN));
    const i64 iStart = HBM::m_xBanIconTime;
    AdvanceMs(125);
    // Halfway through the 250 ms fade: 255 * 125 / 250 is 127.5, cut to 127. HOME is still down,
    // as the script never releases it, and the start time must not move.
    Frame();
    EXPECT_EQ(HBM::s_ucLastIconAlpha, 127);
    EXPECT_EQ(HBM::m_xBanIconTime, iStart) << "a further press does not restart it";
    // The total is now 250 ms, which ends the fade in. The icon then stays for 1000 ms before it
    // fades out over another 250.
    AdvanceMs(125);
    Frame();
    EXPECT_EQ(HBM::m_uBanIconMode, u32(HBM::ICON_SHOWN));
    AdvanceMs(1000);
    Frame();
    EXPECT_EQ(HBM::m_uBanIconMode, u32(HBM::ICON_FADING_OUT));
    AdvanceMs(250);
    // Render alone, without ProcessController: HOME is still held and could otherwise ask for the
    // icon again in the same frame.
    HBM::Render();
    EXPECT_EQ(HBM::s_ucLastIconAlpha, 0);
    EXPECT_EQ(HBM::m_uBanIconMode, u32(HBM::ICON_NONE));
    EXPECT_FALSE(HBM::IsActive());
}

TEST_F(HomeButtonMenu, ForbiddingARunningMenuShutsItAndUnpauses)
{
    Script("doskpad 1\n0 0 connect\n0 0 press HOME\n");
    Frame();
    ASSERT_TRUE(HBM::IsActive());
    // Forbidding does not wait for a Render: the menu is gone and the pauses are lifted when the
    // call returns. The icon fades in as if HOME had been pressed while forbidden.
    HBM::Allow(false);
    EXPECT_FALSE(HBM::IsActive());
    EXPECT_FALSE(HBM::IsAllowed());
    EXPECT_FALSE(Orvan_Timers::s_bSystemPause);
    EXPECT_EQ(Orvan_Sound_System::s_uNumSystemPauses, 0u);
    EXPECT_EQ(HBM::m_uBanIconMode, u32(HBM::ICON_FADING_IN));
    Frame();
    EXPECT_FALSE(HBM::IsActive()) << "stays shut until allowed";
    HBM::Allow(true);
    EXPECT_EQ(HBM::m_uBanIconMode, u32(HBM::ICON_NONE));
    // HOME has been down since frame 0, and once the menu is allowed that held press is enough to
    // open it.
    Frame();
    EXPECT_TRUE(HBM::IsActive());
    // Shuts the menu this test opened, so that its pauses do not outlast the test.
    HBM::Allow(false);
}

TEST_F(HomeButtonMenu, DisablingClearsTheForbiddenBit)
{
    HBM::Allow(false);
    // Enabled and allowed are separate. Disabling drops the earlier ban, so the menu reports
    // itself allowed, yet HOME does not open it until it is enabled again.
    HBM::SetEnabled(false);
    EXPECT_TRUE(HBM::IsAllowed());
    Script("doskpad 1\n0 0 connect\n0 0 press HOME\n");
    Frame();
    EXPECT_FALSE(HBM::IsActive()) << "disabled";
    HBM::SetEnabled(true);
    Frame();
    EXPECT_TRUE(HBM::IsActive());
    HBM::Allow(false);
}

TEST_F(HomeButtonMenu, IconAlphaAndSize)
{
    EXPECT_EQ(HBM::BanIconAlpha(HBM::ICON_FADING_IN, 125), 127);
    EXPECT_EQ(HBM::BanIconAlpha(HBM::ICON_FADING_IN, 0), 0);
    // While the icon is shown the elapsed time has no effect on its alpha.
    EXPECT_EQ(HBM::BanIconAlpha(HBM::ICON_SHOWN, 600), 255);
    EXPECT_EQ(HBM::BanIconAlpha(HBM::ICON_FADING_OUT, 0), 255);
    EXPECT_EQ(HBM::BanIconAlpha(HBM::ICON_FADING_OUT, 250), 0);
    EXPECT_EQ(HBM::BanIconHalfWidth(640, 480, false), 28);
    // On a wide screen the icon is drawn three quarters as wide, 28 * 3 / 4 = 21, because the
    // picture is stretched by 16:9 over 4:3.
    EXPECT_EQ(HBM::BanIconHalfWidth(640, 480, true), 21);
    EXPECT_EQ(HBM::BanIconHalfWidth(640, 0, true), 0);
}

TEST_F(HomeButtonMenu, UnknownLanguageTakesEnglish)
{
    Console::SC::SetLanguage(9);
    Console::HBM::DataInfo xInfo;
    HBM::InitHomeButtonInfo(&xInfo);
    EXPECT_EQ(xInfo.iLanguage, 1);
    EXPECT_EQ(xInfo.uWorkMemorySize, HBM::WORK_MEMORY_SIZE);
    EXPECT_EQ(xInfo.xLayout.pData, nullptr) << "no such file on this disc";
    Console::SC::SetLanguage(Console::SC::LANGUAGE_ENGLISH);
    // The test's own data info holds work memory: hand it back through the menu's buffers.
    Console::HBM::DataInfo xKept = HBM::m_xHbmDataInfo;
    // The buffers are exchanged so that the first Shutdown hands back the local info's memory and
    // the second the menu's own. Initialise then gives TearDown a menu to shut down.
    HBM::m_xHbmDataInfo = xInfo;
    HBM::Shutdown();
    HBM::m_xHbmDataInfo = xKept;
    HBM::Shutdown();
    HBM::Initialise();
}

TEST_F(HomeButtonMenu, ConsoleCommands)
{
    EXPECT_TRUE(HBM::ConsoleCmd_Allow(false, false, false));
    EXPECT_FALSE(HBM::IsAllowed());
    // The second flag marks a call without an argument. The first one is true here but must be
    // ignored, so the menu stays forbidden.
    EXPECT_TRUE(HBM::ConsoleCmd_Allow(true, true, false));
    EXPECT_FALSE(HBM::IsAllowed()) << "no argument: help only";
    EXPECT_TRUE(HBM::ConsoleCmd_Enable(false, false, false));
    EXPECT_FALSE(HBM::s_bEnabled);
    EXPECT_TRUE(HBM::ConsoleCmd_Enable(true, false, false));
    // The ban from the first command is gone, because disabling the menu cleared it.
    EXPECT_TRUE(HBM::IsAllowed());
}

TEST_F(HomeButtonMenu, ResourcesLoadFromTheDiscAndABadIconIsDropped)
{
    // Resources are loaded in Initialise, so the fixture's menu is shut first and started again
    // once the disc has its files and file access is up.
    HBM::Shutdown();
    TestDisc xDisc;
    xDisc.Write("HomeButton/homeBtn_ENG.arc", {1, 2, 3, 4, 5});
    xDisc.Write("HomeButton/config.txt", {'a', 'b'});
    xDisc.Write("HomeButton/homeBtnIcon.tpl", {0, 0x20, 0xAF, 0x30, 0, 0, 0, 9});
    Orvan_FileAccess::Initialise();
    HBM::Initialise();
    EXPECT_EQ(HBM::m_xHbmDataInfo.xLayout.uSize, 5u);
    EXPECT_EQ(HBM::m_xHbmDataInfo.xConfig.uSize, 2u);
    // The disc has no speaker file. A missing file leaves its pointer null and does not stop the
    // others from loading.
    EXPECT_EQ(HBM::m_xHbmDataInfo.xSpeaker.pData, nullptr);
    HBM::DrawBanIcon(200); // with no icon: nothing to draw from, and no fault
    EXPECT_EQ(HBM::s_ucLastIconAlpha, 200);
    // The menu goes down before file access does. The Initialise at the end finds no files and
    // only restores what TearDown expects.
    HBM::Shutdown();
    EXPECT_EQ(HBM::m_xHbmDataInfo.xLayout.pData, nullptr);
    Orvan_FileAccess::Shutdown();
    HBM::Initialise();
}

// The menu closes on a press of HOME, of B or a click on its close box (A
// with the pointer on it), however long the press is held, and the press
// stays with the menu: nothing under it reads the button until it is let
// go, and HOME held does not open the menu again. A press after the
// release is read as usual (HOME's opens the menu).
TEST_F(HomeButtonMenu, ClosesOnAPressHoweverLongHeldAndThePressStaysWithIt)
{
    const struct
    {
        const char* pszHow;
        const char* pszButton;
        u32 uKey;
        const char* pszPointer; // where the pointer is while the menu runs
        bool bCloses;
        bool bOpens; // the button pressed again opens the menu
    } axCases[] = {
        {"HOME", "HOME", Orvan_Vela_Controller::KEY_HOME, "0 0", true, true},
        {"B", "B", Orvan_Vela_Controller::KEY_B, "0 0", true, false},
        {"A on the close box", "A", Orvan_Vela_Controller::KEY_A, "0.79 -0.86", true, false},
        {"A beside the close box", "A", Orvan_Vela_Controller::KEY_A, "0.5 -0.86", false, false},
    };
    // The menu opens at frame 1, the press comes at frame 10 and a second
    // one at frame 30; one letter a frame: 'o' while the menu is up, else
    // 'k' while the game reads the button.
    constexpr u32 PRESS = 10, AGAIN = 30, FRAMES = 36;
    // Four cases with six hold lengths make 24 runs. The longest hold ends at frame 16, well
    // before the second press at frame 30.
    for (const auto& c : axCases)
        for (u32 uHold = 1; uHold <= 6; ++uHold)
        {
            SCOPED_TRACE(std::string(c.pszHow) + " held " + std::to_string(uHold) + " frames");
            // The menu is shut before input and started after it, the same order as in the
            // fixture, so a run inherits no held button from the one before.
            HBM::Shutdown();
            Orvan_Input::Shutdown();
            Orvan_Input::Initialise();
            HBM::Initialise();
            const std::string szButton = c.pszButton;
            Script("doskpad 1\n0 0 connect\n1 0 press HOME\n5 0 release HOME\n8 0 pointer " + std::string(c.pszPointer) +
                   "\n" + std::to_string(PRESS) + " 0 press " + szButton + "\n" + std::to_string(PRESS + uHold) +
                   " 0 release " + szButton + "\n" + std::to_string(AGAIN) + " 0 press " + szButton + "\n" +
                   std::to_string(AGAIN + 2) + " 0 release " + szButton + "\n");
            std::string szSeen;
            for (u32 uFrame = 0; uFrame < FRAMES; ++uFrame)
            {
                Frame();
                // The menu is asked first, so a 'k' means that it is down and the game sees the
                // button. If the closing press leaked through, a 'k' would appear from frame 10
                // on.
                szSeen += HBM::IsActive() ? 'o' : Orvan_Input::IsKeyPressed(0, c.uKey) ? 'k' : '.';
            }
            // With B this is a dot, nine 'o' for frames 1 to 9, dots from frame 10, where the menu
            // is already gone by the frame's end, and 'k' at frames 30 and 31. HOME has 'o' from
            // frame 30 to 35 instead, and the click beside the box keeps 'o' from frame 1 to the
            // end.
            std::string szExpected(FRAMES, '.');
            for (u32 u = 1; u < (c.bCloses ? PRESS : FRAMES); ++u)
                szExpected[u] = 'o';
            if (c.bOpens)
                szExpected.replace(AGAIN, FRAMES - AGAIN, FRAMES - AGAIN, 'o');
            else if (c.bCloses)
                szExpected.replace(AGAIN, 2, 2, 'k');
            EXPECT_EQ(szSeen, szExpected);
            // A menu left up is shut, unpaused, for the next case.
            HBM::Allow(false);
            // Lifts the ban again and removes the icon that forbidding may have started.
            HBM::Allow(true);
        }
}
