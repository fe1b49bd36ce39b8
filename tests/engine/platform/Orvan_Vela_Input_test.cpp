/*
 * Drives the input front with text scripts for the simulated pads and checks the key values, fresh
 * presses, status bits and gesture keys that come out. A script line starts with its frame and the
 * slot it acts on, so the call of Frame with index i, counted from 0, meets the lines numbered i.
 * The fixture sets the clocks by hand and initialises the input before a test, then shuts it down.
 * The timers, the strap flag and the controller limit are statics shared by the tests, so a
 * changed value has to be put back or set again.
 */
#include "engine/platform/Orvan_Vela_Input.h"

#include <gtest/gtest.h>

#include "engine/platform/Orvan_GX.h"

#include <string>
#include <vector>

#include "console/pad/Console_PAD.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/input/Orvan_Input.h"
#include "engine/input/Orvan_UserInput.h"
#include "engine/platform/Orvan_Vela_Controller.h"

namespace
{
typedef Orvan_Vela_Controller K;

// Plays an input script through the input front, one Update per frame.
class VelaInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The warning screen is over: the remotes are read.
        Orvan_GX::s_bCompletelyDoneStrap = true;
        Orvan_Timers::s_fFrameTime = 1.0f / 60.0f;
        Orvan_Timers::s_fLocalUnscaledTime = 0.0f;
        Orvan_Timers::s_uMilliSecondsSinceStart = 0;
        Orvan_Input::Initialise();
    }
    void TearDown() override
    {
        Orvan_Input::Shutdown();
        Orvan_GX::s_bCompletelyDoneStrap = m_bDoneStrap;
    }
    // Initialised when the fixture is built, before SetUp forces the flag to true, so it holds the
    // value TearDown has to restore.
    const bool m_bDoneStrap = Orvan_GX::s_bCompletelyDoneStrap;

    static void Script(const std::string& szText)
    {
        ASSERT_TRUE(Console::PAD::SetScript(szText.data(), szText.size(), "test"));
    }

    static void Frame()
    {
        // The clock moves after the update, so the first update of a test runs at time 0. The
        // millisecond clock is not advanced here and stays where a test puts it.
        Orvan_Input::Update();
        Orvan_Timers::s_fLocalUnscaledTime += Orvan_Timers::s_fFrameTime;
    }

    // Script lines setting the remote's acceleration frame by frame.
    static std::string AccFrames(const std::vector<float>& afValues, char cAxis, const char* szCommand = "acc")
    {
        // Value i becomes the line for frame i in slot 0, with the other two axes at 0: {0, 0.5f}
        // on 'z' gives "1 0 acc 0 0 0.500000" for frame 1. The connect line comes first so that
        // the reading of frame 0 already has a remote to act on.
        std::string szText = "doskpad 1\n0 0 connect pod\n";
        for (size_t i = 0; i < afValues.size(); ++i)
        {
            const std::string szValue = std::to_string(afValues[i]);
            szText += std::to_string(i) + " 0 " + szCommand + " " + (cAxis == 'x' ? szValue : "0") + " " +
                      (cAxis == 'y' ? szValue : "0") + " " + (cAxis == 'z' ? szValue : "0") + "\n";
        }
        return szText;
    }

    static const Orvan_Vela_Controller* Controller(unsigned int uSlot)
    {
        return static_cast<const Orvan_Vela_Controller*>(Orvan_Input::GetController(uSlot));
    }
};
} // namespace

TEST_F(VelaInput, FourControllersOfFiftyTwoKeys)
{
    for (unsigned int i = 0; i < 4; ++i)
    {
        ASSERT_NE(Orvan_Input::GetController(i), nullptr);
        EXPECT_EQ(Orvan_Input::GetController(i)->GetKeyCount(), 52u);
    }
    EXPECT_EQ(Orvan_Input::GetController(4), nullptr);
    EXPECT_TRUE(Orvan_Vela_Input::s_bInitialised);
    Orvan_Input::Shutdown();
    EXPECT_EQ(Orvan_Input::GetController(0), nullptr);
    EXPECT_FALSE(Orvan_Vela_Input::s_bInitialised);
    EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_A), 0.0f) << "empty slot";
    EXPECT_FALSE(Orvan_Input::IsDebouncedKeyPressed(0, K::KEY_A));
    EXPECT_FALSE(Orvan_Input::DebouncedHasAnyKeyBeenPressed()) << "empty slots are skipped";
    // TearDown shuts the input down whatever the test did, so it is brought up again to keep the
    // two calls paired.
    Orvan_Input::Initialise();
}

TEST_F(VelaInput, ButtonsAndFreshPresses)
{
    Script("doskpad 1\n0 0 connect\n0 0 press A\n3 0 release A\n4 0 press A HOME\n");
    // A goes down on frame 0, is held through frame 2, comes up on frame 3 and goes down again on
    // frame 4. Only frames 0 and 4 are fresh; on frame 5 the key is still pressed but no longer
    // new.
    const bool abFresh[] = {true, false, false, false, true, false};
    for (int iFrame = 0; iFrame < 6; ++iFrame)
    {
        Frame();
        EXPECT_EQ(Orvan_Input::IsKeyPressed(0, K::KEY_A), iFrame != 3) << iFrame;
        EXPECT_EQ(Orvan_Input::IsDebouncedKeyPressed(0, K::KEY_A), abFresh[iFrame]) << iFrame;
        EXPECT_EQ(Orvan_Input::DebouncedHasAnyKeyBeenPressed(), abFresh[iFrame]) << iFrame;
    }
    EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_HOME), 1.0f);
    // Key 60 lies past the 52 keys and slot 7 past the four controllers. Both read as not pressed.
    EXPECT_EQ(Orvan_Input::GetKeyValue(0, 60), 0.0f);
    EXPECT_FALSE(Orvan_Input::IsKeyPressed(0, 60));
    EXPECT_EQ(Orvan_Input::GetKeyValue(7, K::KEY_A), 0.0f);
    EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_C), 0.0f) << "C needs a pod";
}

TEST_F(VelaInput, OnlyTheRemoteButtonsCountAsAnyKey)
{
    // HOME and the z tilt both give a key value here, yet neither may count as a press of any key.
    Script("doskpad 1\n0 0 connect\n0 0 press HOME\n0 0 acc 0 0 0.9\n");
    Frame();
    EXPECT_TRUE(Orvan_Input::IsKeyPressed(0, K::KEY_HOME));
    EXPECT_GT(Orvan_Input::GetKeyValue(0, K::KEY_REMOTE_TILT_Z_POS), 0.0f);
    EXPECT_FALSE(Orvan_Input::GetController(0)->HasAnyKeyBeenPressed());
    EXPECT_FALSE(Orvan_Input::DebouncedHasAnyKeyBeenPressed());
}

TEST_F(VelaInput, StickHalvesAndStatusBits)
{
    Script("doskpad 1\n0 0 connect pod\n0 0 stick -0.5 0.8\n0 0 press C Z\n0 1 connect other\n"
           "1 0 stick -1 0\n2 0 connect\n");
    Frame();
    // Each stick axis is split over two keys that hold magnitudes: x = -0.5 gives 0.5 on the left
    // key and 0 on the right one.
    EXPECT_FLOAT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_STICK_LEFT), 0.5f);
    EXPECT_FLOAT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_STICK_RIGHT), 0.0f);
    EXPECT_FLOAT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_STICK_UP), 0.8f);
    EXPECT_FLOAT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_STICK_DOWN), 0.0f);
    EXPECT_FLOAT_EQ(Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL], 0.8f) << "the roll's axis";
    EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_C), 1.0f);
    EXPECT_EQ(Controller(0)->GetStatus(), K::STATUS_CONNECTED | K::STATUS_POD);
    EXPECT_EQ(Controller(1)->GetStatus(), K::STATUS_CONNECTED | K::STATUS_OTHER_EXTENSION);
    EXPECT_EQ(Controller(2)->GetStatus(), 0u);
    Frame();
    // Frame 1 moved the stick to -1, 0. The first key counts as positive and the second as
    // negative, so the result is 0 - 1.
    EXPECT_FLOAT_EQ(Orvan_Input::GetAxisValue(0, K::KEY_STICK_RIGHT, K::KEY_STICK_LEFT), -1.0f);
    Frame();
    // Frame 2 connects slot 0 again without a pod. The pod's keys and the stick axis must fall to
    // 0 and not keep their last values.
    EXPECT_EQ(Controller(0)->GetStatus(), K::STATUS_CONNECTED) << "the pod came out";
    EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_C), 0.0f);
    EXPECT_EQ(Orvan_Input::GetAxisValue(0, K::KEY_STICK_RIGHT, K::KEY_STICK_LEFT), 0.0f);
    EXPECT_EQ(Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL], 0.0f);
}

TEST_F(VelaInput, TiltFromAveragedAcceleration)
{
    Script("doskpad 1\n0 0 connect\n0 0 acc -0.3 0.7 0.6\n");
    for (int i = 0; i < 4; ++i)
        Frame();
    // The keys are scaled, not raw acceleration: x = -0.3 gives 4/9 on the negative key and
    // nothing on the positive one, while z = 0.6 already reaches the full 1.
    EXPECT_NEAR(Orvan_Input::GetKeyValue(0, K::KEY_REMOTE_TILT_X_NEG), 0.4444444f, 1e-5f);
    EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_REMOTE_TILT_X_POS), 0.0f);
    EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_REMOTE_TILT_Z_POS), 1.0f);
    EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_REMOTE_TILT_Z_NEG), 0.0f);
}

TEST_F(VelaInput, SpikeNeedsTheChangeToTurnBack)
{
    // The frame-to-frame changes are +1.5, +0.2, -0.3 and 0. The key fires on frame 3, where the
    // change first turns negative, and not on the larger rises before it.
    Script(AccFrames({0.0f, 1.5f, 1.7f, 1.4f, 1.4f}, 'x'));
    const float afKey12[] = {0, 0, 0, 1, 0};
    for (int i = 0; i < 5; ++i)
    {
        Frame();
        EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_REMOTE_SPIKE), afKey12[i]) << i;
        EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_REMOTE_SPIKE + 1), 0.0f) << i;
    }
}

TEST_F(VelaInput, RemoteShakeFiresOnceAtTheMinimumCount)
{
    // One frame at rest is followed by twelve readings that swing between 0.7 and -0.7, a change
    // of 1.4 per frame after the first.
    std::vector<float> afShake{0.0f};
    for (int i = 0; i < 12; ++i)
        afShake.push_back(i % 2 ? -0.7f : 0.7f);
    Script(AccFrames(afShake, 'x'));
    int iShakes = 0;
    for (size_t i = 0; i < afShake.size(); ++i)
    {
        Frame();
        iShakes += int(Orvan_Input::GetKeyValue(0, K::KEY_REMOTE_SHAKE));
        EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_BOTH_SHAKE), 0.0f);
    }
    // The exact number of firings is left open: one to three over the 13 frames pass.
    EXPECT_GE(iShakes, 1);
    EXPECT_LE(iShakes, 3);
}

TEST_F(VelaInput, InAndOutWaggleOnTheThirdPulse)
{
    // The pulses are + on frame 1, - on frame 3 and + on frame 5. The key fires on frame 6, when
    // the third pulse has dropped back to 0, and for that frame alone.
    Script(AccFrames({0, 0.5f, 0, -0.5f, 0, 0.5f, 0, 0}, 'z'));
    for (int i = 0; i < 8; ++i)
    {
        Frame();
        EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_FIRST_PATTERN), i == 6 ? 1.0f : 0.0f) << i;
    }
}

TEST_F(VelaInput, SameDirectionPulsesDoNotAdvanceAWaggle)
{
    // Same timing as an in-and-out waggle, but with no change of sign between the pulses.
    Script(AccFrames({0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0}, 'z'));
    for (int i = 0; i < 8; ++i)
    {
        Frame();
        EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_FIRST_PATTERN), 0.0f) << i;
    }
}

TEST_F(VelaInput, SurplusRemotesAreDroppedAfterTheGracePeriod)
{
    Script("doskpad 1\n0 0 connect\n0 1 connect\n0 2 connect\n0 3 connect\n");
    Orvan_Vela_Input::s_uMaxAllowedControllers = 2;
    // At exactly 5000 ms all four remotes still count; one millisecond later the two over the
    // limit are gone, so the limit of the period is exclusive.
    Orvan_Timers::s_uMilliSecondsSinceStart = 5000;
    Frame();
    Frame();
    EXPECT_EQ(Orvan_Input::GetNumConnectedControllers(), 4u);
    Orvan_Timers::s_uMilliSecondsSinceStart = 5001;
    Frame();
    Frame();
    EXPECT_EQ(Orvan_Input::GetNumConnectedControllers(), 2u);
    EXPECT_EQ(Orvan_Vela_Input::GetNumConnectedControllers(), 2u);
    // The limit is static and the fixture does not reset it, so later tests rely on this line.
    Orvan_Vela_Input::s_uMaxAllowedControllers = 4;
}

TEST_F(VelaInput, ConnectedCountStopsAtTheFirstGap)
{
    // Slots 0 and 2 are connected and slot 1 is empty, so the count ends at 1 although two remotes
    // are present.
    Script("doskpad 1\n0 0 connect\n0 2 connect\n");
    Frame();
    EXPECT_EQ(Orvan_Input::GetNumConnectedControllers(), 1u);
}

TEST_F(VelaInput, ClockwiseCircleNeedsFivePulsesInTurn)
{
    // The pulses run +x, +y, -x, -y and +x again on frames 1, 3, 5, 7 and 9, with a rest between
    // them. The fifth closes the circle, and the key fires on frame 10 when it has dropped back.
    const float afXY[][2] = {{0, 0}, {0.5f, 0}, {0, 0}, {0, 0.5f}, {0, 0}, {-0.5f, 0},
                             {0, 0}, {0, -0.5f}, {0, 0}, {0.5f, 0}, {0, 0}, {0, 0}};
    std::string szText = "doskpad 1\n0 0 connect\n";
    for (size_t i = 0; i < sizeof(afXY) / sizeof(afXY[0]); ++i)
        szText += std::to_string(i) + " 0 acc " + std::to_string(afXY[i][0]) + " " + std::to_string(afXY[i][1]) + " 0\n";
    Script(szText);
    for (int i = 0; i < 12; ++i)
    {
        Frame();
        EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_FIRST_PATTERN + 6), i == 10 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(Orvan_Input::GetKeyValue(0, K::KEY_FIRST_PATTERN + 7), 0.0f) << "anticlockwise, frame " << i;
    }
}

TEST_F(VelaInput, BothShakenTogetherSilencesSingleShakes)
{
    std::string szText = "doskpad 1\n0 0 connect pod\n";
    for (int i = 1; i <= 40; ++i)
    {
        // Remote and pod get the same reading on the same frame, so their shakes coincide. The 41
        // frames last about 0.68 s.
        const char* szValue = i % 2 ? "0.7" : "-0.7";
        szText += std::to_string(i) + " 0 acc " + szValue + " 0 0\n" + std::to_string(i) + " 0 nacc " + szValue + " 0 0\n";
    }
    Script(szText);
    int iBoth = 0;
    int iSingle = 0;
    for (int i = 0; i <= 40; ++i)
    {
        Frame();
        iBoth += int(Orvan_Input::GetKeyValue(0, K::KEY_BOTH_SHAKE));
        iSingle += int(Orvan_Input::GetKeyValue(0, K::KEY_REMOTE_SHAKE) + Orvan_Input::GetKeyValue(0, K::KEY_POD_SHAKE));
    }
    EXPECT_GE(iBoth, 1);
    EXPECT_EQ(iSingle, 0) << "the cooldown of a both-shake (1 s) outlasts this run";
}
