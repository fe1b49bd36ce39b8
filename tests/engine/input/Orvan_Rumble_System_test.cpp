/*
 * Drives the rumble system from templates through frame updates to motor magnitudes and the pad's
 * motor state. The fixture starts the static systems, registers users 0 to 3 under GUIDs 1000 to
 * 1003 and installs two callbacks that answer from arrays the tests change. A test adds a rumble,
 * calls Step once per 0.1 s frame and reads the magnitudes, which are static and indexed by user.
 * The later tests also build shapes step by step and start the system twice.
 */
#include "engine/input/Orvan_Rumble_System.h"

#include <gtest/gtest.h>

#include "console/pad/Console_PAD.h"
#include "engine/core/Orvan_Timers.h"
#include "game/core/Dosk_Rumble_System.h"

namespace
{
Orvan_Vector_3 s_axPositions[4];
bool s_abHasPosition[4];
bool s_abRumbleOn[4] = {true, true, true, true};

// Stands in for the game's lookup: user i is GUID 1000 + i. When it returns false, rxPosition is
// left untouched, so the caller must not read it.
bool Position(unsigned int uGUID, Orvan_Vector_3& rxPosition)
{
    if (uGUID < 1000 || uGUID > 1003 || !s_abHasPosition[uGUID - 1000])
        return false;
    rxPosition = s_axPositions[uGUID - 1000];
    return true;
}

bool Active(unsigned int uUser) { return uUser < 4 && s_abRumbleOn[uUser]; }

class Rumble : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every expected magnitude below counts on this frame length: a speed of 2 moves a shape
        // on by 0.2 per update.
        Orvan_Timers::s_fFrameTime = 0.1f;
        Console::PAD::Init();
        Orvan_Rumble_System::Initialise();
        Dosk_Rumble_System::Initialise();
        Orvan_Rumble_System::s_pfnProjectGetRumblerPosition = Position;
        Orvan_Rumble_System::s_pfnProjectIsRumbleActive = Active;
        for (int i = 0; i < 4; ++i)
        {
            Orvan_Rumble_System::AddPlayer(i, 1000 + i);
            s_abHasPosition[i] = false;
            s_abRumbleOn[i] = true;
        }
    }
    void TearDown() override
    {
        Orvan_Rumble_System::Shutdown();
        // The callback pointers are static and outlive the fixture, so each test leaves them null.
        Orvan_Rumble_System::s_pfnProjectGetRumblerPosition = nullptr;
        Orvan_Rumble_System::s_pfnProjectIsRumbleActive = nullptr;
        Console::PAD::Shutdown();
    }

    // Runs one update for all users but returns only uUser's magnitude. uUser counts from 0, while
    // AddHUDRumble counts players from 1, so player 2 is read with Step(1).
    static float Step(u32 uUser = 0)
    {
        Orvan_Rumble_System::Update();
        return Orvan_Rumble_System::s_fCurrentMotorMagnitudes[uUser];
    }

    static u32 LiveHUDRumbles()
    {
        u32 uCount = 0;
        Orvan_Rumble_System::s_pxHUDRumbleList->ForEach([&](int, Orvan_HUDRumble&) { ++uCount; });
        return uCount;
    }
};
} // namespace

TEST_F(Rumble, HudRumbleFallsAndIsRemoved)
{
    Orvan_HUDRumble_Template xTemplate;
    xTemplate.Create(Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_HIT, 0.5f, 0.0f, 2.0f, 1);
    ASSERT_NE(Orvan_Rumble_System::AddHUDRumble(1, xTemplate, false), -1);
    EXPECT_FLOAT_EQ(Step(), 0.5f) << "the first update advances by nothing";
    EXPECT_NEAR(Step(), 0.4f, 1e-5f);
    // The fall is linear, 0.5 x (1 - 0.2n): these three steps give 0.3, 0.2 and 0.1, and the next
    // one reaches 0. The rumble is still listed on that frame and goes on the one after.
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_NEAR(Step(), 0.0f, 1e-5f);
    EXPECT_EQ(LiveHUDRumbles(), 1u);
    Step();
    EXPECT_EQ(LiveHUDRumbles(), 0u);
}

TEST_F(Rumble, RepeatsPlayBackToBack)
{
    Orvan_HUDRumble_Template xTemplate;
    xTemplate.Create(Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_HIT, 1.0f, 0.0f, 2.0f, 3);
    Orvan_Rumble_System::AddHUDRumble(2, xTemplate, false);
    int iFrames = 0;
    // The cap of 100 turns a rumble that does not end into a failed check instead of a hang.
    while (LiveHUDRumbles() != 0 && iFrames < 100)
    {
        Step(1);
        ++iFrames;
    }
    // Three plays of 0.5 s at 0.1 s a frame, plus the start; float steps
    // may land a play's end one frame later.
    EXPECT_GE(iFrames, 16);
    EXPECT_LE(iFrames, 17);

    // A repeat count of -1 plays until stopped: 50 updates are 5 s, or ten plays of 0.5 s, and the
    // rumble is still listed.
    xTemplate.Create(Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_HIT, 1.0f, 0.0f, 2.0f, -1);
    Orvan_Rumble_System::AddHUDRumble(1, xTemplate, false);
    for (int i = 0; i < 50; ++i)
        Step();
    EXPECT_EQ(LiveHUDRumbles(), 1u);
    Orvan_Rumble_System::StopAllRumbling();
    EXPECT_EQ(LiveHUDRumbles(), 0u);
}

TEST_F(Rumble, WorldRumbleFadesBetweenTheRadii)
{
    Orvan_WorldRumble_Template xTemplate;
    xTemplate.Create(Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_HIT, 1.0f, 0.0f, 1.0f, 1, 15.0f, 2.5f);
    // With radii 15 and 2.5 the fade is (15 - d) / 12.5: 1 at 2.5, 0.5 at 8.75 and 0 at 15. The
    // last player would feel full strength at 1.0, but its position is withheld below, so it must
    // get nothing.
    const float afDistance[] = {2.5f, 8.75f, 15.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        s_abHasPosition[i] = true;
        s_axPositions[i] = Orvan_Vector_3(afDistance[i], 0.0f, 0.0f);
    }
    s_abHasPosition[3] = false;
    Orvan_Rumble_System::AddWorldRumble(Orvan_Vector_3(0.0f, 0.0f, 0.0f), xTemplate, false);
    Step();
    EXPECT_FLOAT_EQ(Orvan_Rumble_System::s_fCurrentMotorMagnitudes[0], 1.0f);
    EXPECT_FLOAT_EQ(Orvan_Rumble_System::s_fCurrentMotorMagnitudes[1], 0.5f);
    EXPECT_EQ(Orvan_Rumble_System::s_fCurrentMotorMagnitudes[2], 0.0f);
    EXPECT_EQ(Orvan_Rumble_System::s_fCurrentMotorMagnitudes[3], 0.0f) << "no position, no rumble";
}

TEST_F(Rumble, GameEffectTwelveAtTenUnits)
{
    s_abHasPosition[0] = true;
    s_axPositions[0] = Orvan_Vector_3(0.0f, 10.0f, 0.0f);
    const int iHandle = Dosk_Rumble_System::PlayRumble(DoskRumbleEffect(12), Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(iHandle, -1);
    // Matches a full-strength rumble with the radii of the test above: (15 - 10) / 12.5 = 0.4.
    EXPECT_NEAR(Step(), 0.4f, 1e-5f);
    Dosk_Rumble_System::StopRumble(iHandle);
    // Stopping handle -1, the value a failed PlayRumble returns, must be accepted.
    Dosk_Rumble_System::StopRumble(-1);
    EXPECT_EQ(Step(), 0.0f);
    EXPECT_EQ(Dosk_Rumble_System::PlayRumble(DoskRumbleEffect(3), Orvan_Vector_3(0.0f, 0.0f, 0.0f)), -1);
    EXPECT_EQ(Dosk_Rumble_System::PlayRumble(DoskRumbleEffect(14), Orvan_Vector_3(0.0f, 0.0f, 0.0f)), -1);
    // This overload follows an entity. GUID 2000 lies outside the four that Position answers for,
    // so nothing starts.
    EXPECT_EQ(Dosk_Rumble_System::PlayRumble(DoskRumbleEffect(12), 2000u), -1);
    EXPECT_FALSE(Dosk_Rumble_System::IsRumbleActive(2));
    EXPECT_TRUE(Dosk_Rumble_System::IsRumbleActive(1));
}

TEST_F(Rumble, SumsClampAndTheGameCanSilenceAUser)
{
    Orvan_HUDRumble_Template xTemplate;
    xTemplate.Create(Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_SINGLESHOT, 0.8f, 0.0f, 1.0f, 1);
    Orvan_Rumble_System::AddHUDRumble(1, xTemplate, false);
    Orvan_Rumble_System::AddHUDRumble(1, xTemplate, false);
    Orvan_Rumble_System::AddHUDRumble(2, xTemplate, false);
    // Switched off after the rumble was added, so the callback has to be asked during the update,
    // not just when adding.
    s_abRumbleOn[1] = false;
    // Two rumbles of 0.8 add up to 1.6, which is clamped to 1.
    EXPECT_EQ(Step(0), 1.0f);
    EXPECT_EQ(Orvan_Rumble_System::s_fCurrentMotorMagnitudes[1], 0.0f);
    // Players are numbered 1 to 4 here; 0 and 5 are just outside and give -1. The number is not a
    // bit mask, or 5 would mean two users.
    EXPECT_EQ(Orvan_Rumble_System::AddHUDRumble(0, xTemplate, false), -1);
    EXPECT_EQ(Orvan_Rumble_System::AddHUDRumble(5, xTemplate, false), -1);
}

TEST_F(Rumble, MotorDutyAndPause)
{
    Orvan_HUDRumble_Template xTemplate;
    xTemplate.Create(Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_HEARTBEAT, 0.5f, 0.5f, 0.0f, -1);
    Orvan_Rumble_System::AddHUDRumble(1, xTemplate, false);
    // A constant 0.5 (speed 0 never advances the shape) runs the motor every third frame.
    int iOn = 0;
    for (int i = 0; i < 9; ++i)
    {
        Step();
        iOn += Console::PAD::IsMotorOn(0) ? 1 : 0;
    }
    EXPECT_EQ(iOn, 3);
    Orvan_Rumble_System::s_bPaused = true;
    // While paused, Update still has to run once to switch the motor off.
    Step();
    EXPECT_FALSE(Console::PAD::IsMotorOn(0));
    Orvan_Rumble_System::s_bPaused = false;
    EXPECT_EQ(LiveHUDRumbles(), 1u) << "pausing keeps every rumble";
}

TEST_F(Rumble, ShapesAreBuiltFromSteps)
{
    // Two plays at speed 1 make the first step last 2 s; the step added next takes one more
    // second, so the whole shape lasts 3 s.
    const int iShape = Orvan_Rumble::CreateOrvanRumble(RUMBLE_RAISED_COSINE, RUMBLE_ADJUST_NONE, 1.0f, 0.0f, 1.0f, 2);
    Orvan_Rumble::AddRumbleStep(iShape, RUMBLE_QUADRATIC, RUMBLE_ADJUST_INVERTED, 1.0f, 0.0f, 1.0f, 1);
    // An invalid shape index must add nothing; the check on the second step's pxNext shows that
    // the chain still has two steps.
    Orvan_Rumble::AddRumbleStep(-1, RUMBLE_QUADRATIC, RUMBLE_ADJUST_NONE, 1.0f, 0.0f, 1.0f, 1);
    Orvan_Rumble* pxShape = Orvan_Rumble::GetRumblePointer(iShape);
    ASSERT_NE(pxShape, nullptr);
    ASSERT_NE(pxShape->m_pxFirstStep->pxNext, nullptr);
    EXPECT_EQ(pxShape->m_pxFirstStep->pxNext->pxNext, nullptr);
    EXPECT_EQ(Orvan_Rumble::GetRumblePointer(-1), nullptr);
    EXPECT_EQ(Orvan_Rumble::GetRumblePointer(9999), nullptr);

    Orvan_Platform_Rumble xPlatform{pxShape};
    Orvan_HUDRumble_Template xTemplate;
    xTemplate.Create(&xPlatform, 1.0f, 0.0f, 1.0f, 1);
    Orvan_ActiveRumble xRumble;
    // Started outside the system's lists, so the test hands each Update its own time step.
    xRumble.Start(xTemplate, false, 0);
    EXPECT_FLOAT_EQ(xRumble.Update(0.0f, 0), 0.5f) << "raised cosine starts at 0.5";
    EXPECT_FLOAT_EQ(xRumble.Update(0.5f, 0), 1.0f);
    // The time is now 0.5 + 1.75 = 2.25 s, a quarter of the way into the second step: 1 - 0.25 x
    // 0.25 = 0.9375.
    EXPECT_NEAR(xRumble.Update(1.75f, 0), 1.0f - 0.25f * 0.25f, 1e-5f) << "second step, inverted quadratic";
    // The time is now 3.25 s, past the 3 s end. A negative result is no magnitude but the unused
    // time, which lets a caller begin the next play without losing it.
    EXPECT_NEAR(xRumble.Update(1.0f, 0), -0.25f, 1e-5f) << "ran out with a quarter second to spare";
}

// A second start without a shutdown begins from empty pools and gives back the
// first start's (the leak checker at exit sees anything kept).
TEST_F(Rumble, ASecondStartBeginsAgainWithoutLeaking)
{
    Orvan_HUDRumble_Template xTemplate;
    xTemplate.Create(Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_HIT, 1.0f, 0.0f, 2.0f, -1);
    ASSERT_NE(Orvan_Rumble_System::AddHUDRumble(1, xTemplate, false), -1);

    Orvan_Rumble_System::Initialise();
    ASSERT_NE(Orvan_Rumble_System::s_pxHUDRumbleList, nullptr);
    EXPECT_EQ(LiveHUDRumbles(), 0u) << "the first start's rumble survived";
    ASSERT_NE(Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_HIT, nullptr);
    // The template was made from the first start's shape pointer, and those pools are gone, so it
    // has to be made again before use.
    xTemplate.Create(Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_HIT, 1.0f, 0.0f, 2.0f, 1);
    EXPECT_NE(Orvan_Rumble_System::AddHUDRumble(1, xTemplate, false), -1);
    EXPECT_EQ(LiveHUDRumbles(), 1u);
}
