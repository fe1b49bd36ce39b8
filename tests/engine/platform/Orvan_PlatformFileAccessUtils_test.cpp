/*
 * Checks how a disc error is detected, shown and cleared, and how file opens and skips behave
 * while the drive stalls. The fixture replaces the drive's status with a scripted list, and a
 * per-poll callback inspects or changes engine state while CheckDiscStatus is still running. The
 * last two tests use Orvan_FileAccess on a test disc whose commands are held and then released.
 * The engine state involved is static, so the fixture saves it on construction and puts it back in
 * TearDown.
 */
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"

#include "console/os/Console_OS.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/input/Orvan_Rumble_System.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "engine/render/Orvan_Render.h"
#include "engine/sound/Orvan_Sound_System.h"
#include "tests/support/TestDisc.h"
#include "tools/AssetFileWriter.h"

#include <gtest/gtest.h>

#include "engine/platform/Orvan_GX.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace DVD = Console::DVD;

namespace
{
// Global because the report hook receives only the text and has no way to reach the fixture. It
// outlives a single test, so SetUp empties it.
std::string g_sReports;

void CaptureReport(const char* pszText) { g_sReports += pszText; }

class DiscError : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_sReports.clear();
        Console::OS::SetReportHook(CaptureReport);
        // The warning screen is over: the disc-error screen may offer the HOME menu.
        Orvan_GX::s_bCompletelyDoneStrap = true;
    }
    void TearDown() override
    {
        // The status source captures this, so it has to be removed before the fixture is
        // destroyed.
        DVD::SetDriveStatusSource({});
        Console::OS::SetReportHook(nullptr);
        // What the cases set, put back for the tests after them.
        Orvan_GX::s_bCompletelyDoneStrap = m_bDoneStrap;
        Orvan_Rumble_System::s_bIsInitialised = m_bRumbleInitialised;
        Orvan_Render::s_bEnableScreenClear = m_bScreenClear;
        Orvan_Vela_HomeButtonMenu::s_bInitialised = m_bHomeMenuInitialised;
        Orvan_Vela_HomeButtonMenu::m_uState = m_uHomeMenuState;
        Orvan_PlatformFileAccessUtils::s_bAllowHomeButton = m_bAllowHomeButton;
    }

    // The drive reports the given states in turn, then idle.
    void PlayDrive(std::vector<i32> states)
    {
        m_states = std::move(states);
        // Restarting the count lets one test play several scripts. m_onPoll is left as it was, so
        // a callback from an earlier script stays active until it is replaced.
        m_polls = 0;
        DVD::SetDriveStatusSource([this] {
            // The callback gets the zero-based index of the current poll, while m_polls already
            // counts it. It runs before the state is returned, so its changes are in place when
            // the caller sees that state.
            const size_t i = m_polls++;
            if (m_onPoll)
            {
                m_onPoll(i);
            }
            return i < m_states.size() ? m_states[i] : DVD::kStateIdle;
        });
    }

    std::vector<i32> m_states;
    size_t m_polls = 0;
    std::function<void(size_t)> m_onPoll;

private:
    // These members are initialised when the fixture is constructed, before SetUp runs, so
    // m_bDoneStrap holds the value from before SetUp sets the flag to true.
    const bool m_bDoneStrap = Orvan_GX::s_bCompletelyDoneStrap;
    const bool m_bRumbleInitialised = Orvan_Rumble_System::s_bIsInitialised;
    const bool m_bScreenClear = Orvan_Render::s_bEnableScreenClear;
    const bool m_bHomeMenuInitialised = Orvan_Vela_HomeButtonMenu::s_bInitialised;
    const u32 m_uHomeMenuState = Orvan_Vela_HomeButtonMenu::m_uState;
    const bool m_bAllowHomeButton = Orvan_PlatformFileAccessUtils::s_bAllowHomeButton;
};
} // namespace

TEST_F(DiscError, DriveStatesMapToErrorCodes)
{
    // Only -1, 11, 4 and 6 are errors. The -2 row shows that a negative status is not enough to
    // count as one.
    const struct
    {
        i32 iStatus;
        ORVAN_VELA_DISC_ERROR eError;
    } cases[] = {{-1, ORVAN_VELA_DISC_ERROR_CANNOT_READ}, {11, ORVAN_VELA_DISC_ERROR_CANNOT_READ},
                 {4, ORVAN_VELA_DISC_ERROR_NO_DISC},      {6, ORVAN_VELA_DISC_ERROR_WRONG_DISC},
                 {0, ORVAN_VELA_DISC_ERROR_NONE},         {1, ORVAN_VELA_DISC_ERROR_NONE},
                 {2, ORVAN_VELA_DISC_ERROR_NONE},         {3, ORVAN_VELA_DISC_ERROR_NONE},
                 {5, ORVAN_VELA_DISC_ERROR_NONE},         {7, ORVAN_VELA_DISC_ERROR_NONE},
                 {10, ORVAN_VELA_DISC_ERROR_NONE},        {12, ORVAN_VELA_DISC_ERROR_NONE},
                 {13, ORVAN_VELA_DISC_ERROR_NONE},        {-2, ORVAN_VELA_DISC_ERROR_NONE}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Orvan_PlatformFileAccessUtils::MapDriveStatus(c.iStatus), c.eError) << c.iStatus;
    }
    EXPECT_STREQ(Orvan_PlatformFileAccessUtils::PlatformProject_GetDiscErrorString(ORVAN_VELA_DISC_ERROR_NONE), "");
}

TEST_F(DiscError, AnIdleDriveReturnsAtOnceAndDrawsNothing)
{
    PlayDrive({DVD::kStateIdle});
    const u32 uFrames = Orvan_Render::s_uFramesEnded;
    EXPECT_FALSE(Orvan_PlatformFileAccessUtils::CheckDiscStatus(nullptr));
    EXPECT_EQ(Orvan_Render::s_uFramesEnded, uFrames);
    // One look is enough to decide that there is nothing to show.
    EXPECT_EQ(m_polls, 1u);
    EXPECT_TRUE(g_sReports.empty());
}

TEST_F(DiscError, TheScreenRunsUntilTheErrorClearsAndRestoresEverything)
{
    Console::Movie::Movie xMovie;
    Orvan_Rumble_System::s_bIsInitialised = true;
    // Starts off so that both changes can be seen: the screen must turn clearing on, and must put
    // it back to off afterwards.
    Orvan_Render::s_bEnableScreenClear = false;
    // No disc, the cover busy for two polls (the code is kept), then read errors.
    PlayDrive({DVD::kStateNoDisc, DVD::kStateNoDisc, DVD::kStateBusy, DVD::kStateBusy, DVD::kStateRetry});
    m_onPoll = [](size_t i) {
        // Poll 0 is the look that finds the error, before anything has been paused, so the checks
        // start at poll 1.
        if (i > 0)
        {
            EXPECT_TRUE(Orvan_Rumble_System::s_bPaused);
            EXPECT_EQ(Orvan_Sound_System::s_uNumSystemPauses, 1u);
            EXPECT_TRUE(Orvan_Render::s_bEnableScreenClear);
        }
    };
    const u32 uFrames = Orvan_Render::s_uFramesEnded;

    EXPECT_TRUE(Orvan_PlatformFileAccessUtils::CheckDiscStatus(&xMovie));

    // Polls 0 to 4 play the script and poll 5 reads idle. If a busy drive ended the screen,
    // polling would stop at index 2 with a count of 3.
    EXPECT_EQ(m_polls, 6u) << "the first look, then one per frame until idle";
    EXPECT_EQ(Orvan_Render::s_uFramesEnded - uFrames, 1u + 5u + 2u) << "one empty frame, five with text, two empty";
    EXPECT_EQ(g_sReports, "Disc error detected.\nDisc error resolved.\n");
    EXPECT_FALSE(Orvan_Rumble_System::s_bPaused);
    EXPECT_EQ(Orvan_Sound_System::s_uNumSystemPauses, 0u);
    EXPECT_FALSE(Orvan_Render::s_bEnableScreenClear);
    EXPECT_FALSE(xMovie.bSoundOn);
}

TEST_F(DiscError, TheHomeMenuIsOfferedAndKeepsTheScreenWhileShowing)
{
    Orvan_Vela_HomeButtonMenu::s_bInitialised = true;
    Orvan_PlatformFileAccessUtils::s_bAllowHomeButton = true;
    // Starting from a forbidden menu makes both steps visible: the screen has to allow it from
    // poll 1 on, and forbid it again at the end.
    Orvan_Vela_HomeButtonMenu::Allow(false);
    Orvan_Vela_HomeButtonMenu::m_uState |= Orvan_Vela_HomeButtonMenu::STATE_RUNNING;
    PlayDrive({DVD::kStateWrongDisc, DVD::kStateWrongDisc});
    m_onPoll = [](size_t i) {
        EXPECT_EQ(Orvan_Vela_HomeButtonMenu::IsAllowed(), i > 0);
        // The player closes the menu a few frames after the disc is back.
        if (i == 4)
        {
            // The mask drops the running bit along with the others and keeps only the forbidden
            // bit as it stands.
            Orvan_Vela_HomeButtonMenu::m_uState &= Orvan_Vela_HomeButtonMenu::STATE_FORBIDDEN;
        }
    };
    EXPECT_TRUE(Orvan_PlatformFileAccessUtils::CheckDiscStatus(nullptr));
    // Polls 0 and 1 report the wrong disc. Polls 2 and 3 are idle, but the running menu holds the
    // screen, and poll 4 closes the menu and ends it.
    EXPECT_EQ(m_polls, 5u);
    EXPECT_FALSE(Orvan_Vela_HomeButtonMenu::IsAllowed()) << "its allowed state is restored";

    // Without permission the menu's state is left alone.
    Orvan_PlatformFileAccessUtils::s_bAllowHomeButton = false;
    // Replaced before the next check because the earlier callback expects the menu to be allowed
    // from poll 1 on.
    m_onPoll = [](size_t) { EXPECT_FALSE(Orvan_Vela_HomeButtonMenu::IsAllowed()); };
    PlayDrive({DVD::kStateFatalError});
    EXPECT_TRUE(Orvan_PlatformFileAccessUtils::CheckDiscStatus(nullptr));
}

TEST_F(DiscError, AReadWaitsOutADiscErrorAndThenCompletes)
{
    TestDisc xDisc;
    const AssetFileWriter::Bytes xContent = AssetFileWriter::SampleContent(100, 1);
    xDisc.Write("a.orvBE", AssetFileWriter::MakePlainFile(xContent));
    Orvan_FileAccess::Initialise();
    // The drive stalls with no disc until the third look, so the opening read
    // must wait for it.
    PlayDrive({DVD::kStateNoDisc, DVD::kStateNoDisc, DVD::kStateNoDisc});
    m_onPoll = [](size_t i) {
        if (i == 2)
        {
            // Open does not return while its read is held, so the release has to come from inside
            // the polling that goes on during the wait.
            DVD::HoldCommands(false);
        }
    };
    DVD::HoldCommands(true);
    const int iHandle = Orvan_FileAccess::Open("a.orvBE");
    ASSERT_GE(iHandle, 0);
    // Indices 0 to 2 report no disc and index 3 is the first idle one, which makes four polls the
    // minimum. Further looks are allowed.
    EXPECT_GE(m_polls, 4u);
    EXPECT_NE(g_sReports.find("Disc error detected.\nDisc error resolved.\n"), std::string::npos);
    ASSERT_TRUE(Orvan_FileAccess::ProcessOrvanFileHeader(iHandle));
    u8 aucRead[100];
    EXPECT_TRUE(Orvan_FileAccess::ReadData(iHandle, aucRead, 100));
    EXPECT_TRUE(std::equal(aucRead, aucRead + 100, xContent.begin()));
    Orvan_FileAccess::Close(iHandle);
    Orvan_FileAccess::Shutdown();
}

TEST_F(DiscError, ASkipWaitsForItsOwnSeekWhateverElseTheDriveFinishes)
{
    // A skip over whole blocks seeks and waits. Another file's command that
    // ends meanwhile, here failing, is not taken for the handle's seek.
    TestDisc xDisc;
    const AssetFileWriter::Bytes xContent = AssetFileWriter::SampleContent(4 * 32768, 3);
    xDisc.Write("a.orvBE", AssetFileWriter::MakePlainFile(xContent));
    Orvan_FileAccess::Initialise();
    const int iHandle = Orvan_FileAccess::Open("a.orvBE");
    ASSERT_GE(iHandle, 0);
    ASSERT_TRUE(Orvan_FileAccess::ProcessOrvanFileHeader(iHandle));
    // Lets earlier commands finish first, so that the busy state awaited below comes from the
    // skip's seek.
    DVD::WaitIdle();
    DVD::HoldCommands(true);
    // -1 means the skip has not returned, 0 that it failed and 1 that it succeeded. It is atomic
    // because two threads use it.
    std::atomic<int> iSkipped{-1};
    std::thread xSkipper([&] { iSkipped = Orvan_FileAccess::SkipData(iHandle, 2 * 32768 + 10) ? 1 : 0; });
    // The second condition ends the loop if the skip returns without the drive being seen busy,
    // which would otherwise spin forever.
    while (DVD::GetDriveStatus() != DVD::kStateBusy && iSkipped.load() < 0)
        std::this_thread::yield();
    DVD::FileInfo xOther;
    // Calls the completion callback directly with a file info that does not belong to the handle.
    DVDCallbackFunction(DVD::kResultFatalError, &xOther);
    // Wrongly ended, the skip would be over at once.
    const auto xUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (iSkipped.load() < 0 && std::chrono::steady_clock::now() < xUntil)
        std::this_thread::yield();
    // This must not abort the test: leaving with xSkipper still joinable would terminate the
    // program, and the held command still has to be released.
    EXPECT_EQ(iSkipped.load(), -1) << "still waiting for its seek";
    // Released before the join, since the skip cannot finish while its seek is held.
    DVD::HoldCommands(false);
    xSkipper.join();
    EXPECT_EQ(iSkipped.load(), 1);
    u8 ucByte = 0;
    ASSERT_TRUE(Orvan_FileAccess::ReadData(iHandle, &ucByte, 1));
    // The skip covers 65546 of 131072 bytes, so the next byte read must be content byte 65546.
    // This checks the position as well as the returned result.
    EXPECT_EQ(ucByte, xContent[2 * 32768 + 10]);
    Orvan_FileAccess::Close(iHandle);
    Orvan_FileAccess::Shutdown();
}
