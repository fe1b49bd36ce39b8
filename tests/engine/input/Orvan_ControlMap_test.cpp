/*
 * Checks how a control map turns raw key values into control values, for key, hold, tap, axis and
 * combination mappings. Each test adds mappings to a four-control map, sets keys on a fake
 * controller, and calls Update once per simulated frame before reading the controls. Time moves
 * only by the fixed frame length, so the timed tests count frames. Many tests begin with a
 * released frame, because a key mapping that becomes active while its key is down stays at 0 until
 * the key comes up.
 */
#include "engine/input/Orvan_ControlMap.h"

#include <gtest/gtest.h>

#include "engine/core/Orvan_Timers.h"
#include "engine/input/Orvan_Controller.h"
#include "engine/input/Orvan_Input.h"

namespace
{
// A controller whose keys the test sets directly.
class FakeController : public Orvan_Controller
{
public:
    FakeController() : Orvan_Controller(0, 8, AllocateKeyValues(8), AllocateKeyValues(8)) { Orvan_Input::RegisterController(0, this); }
    void Set(u32 uKey, f32 fValue) { m_pfCurrent[uKey] = fValue; }
};

typedef Orvan_ControlMapping M;
typedef Orvan_ControlMapping_HoldKey H;

class ControlMap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every Update counts as 0.02 s, which the frame counts and smoothing values below depend
        // on.
        Orvan_Timers::s_fFrameTime = 0.02f;
        m_xMap.CreateMappings(4);
    }

    // Runs one frame. Only key 0 is written, so the other keys keep whatever the test last gave
    // them.
    float Step(float fKey0, unsigned int uControl = 0)
    {
        m_xPad.Set(0, fKey0);
        m_xMap.Update();
        return m_xMap.GetValue(uControl);
    }

    FakeController m_xPad;
    Orvan_ControlMap m_xMap;
};
} // namespace

TEST_F(ControlMap, StrongestPushEachWayWins)
{
    m_xMap.AddHoldKeyMapping(0, 1, 0.0f, -1.0f, H::RAMP_STEP, M::KEYHOLD_RAW);
    m_xMap.AddHoldKeyMapping(0, 2, 0.0f, 1.0f, H::RAMP_STEP, M::KEYHOLD_RAW);
    m_xMap.AddKeyMapping(1, 3, M::KEYHOLD_RAW, 0.5f);
    m_xMap.AddKeyMapping(1, 4, M::KEYHOLD_RAW, 0.8f);
    m_xMap.Update(); // mappings become active with their keys up
    m_xPad.Set(1, 1.0f);
    m_xPad.Set(2, 1.0f);
    m_xPad.Set(3, 1.0f);
    m_xPad.Set(4, 1.0f);
    m_xMap.Update();
    // The strongest negative and strongest positive pushes are added: -1 + 1 = 0. Control 1 has
    // two positive pushes, 0.5 and 0.8, and takes the larger instead of their sum, 1.3.
    EXPECT_EQ(m_xMap.GetValue(0), 0.0f);
    EXPECT_FLOAT_EQ(m_xMap.GetValue(1), 0.8f);
    m_xPad.Set(1, 0.0f);
    m_xMap.Update();
    EXPECT_EQ(m_xMap.GetValue(0), 1.0f);
    // Valid controls are 0 to 3; reading past them gives 0.
    EXPECT_EQ(m_xMap.GetValue(4), 0.0f);
    EXPECT_EQ(m_xMap.GetValue(99), 0.0f);
}

TEST_F(ControlMap, KeyKinds)
{
    m_xMap.AddKeyMapping(0, 0, M::KEYHOLD_RAW, 1.0f);
    m_xMap.AddKeyMapping(1, 0, M::KEYHOLD_INVERTED, 1.0f);
    m_xMap.AddKeyMapping(2, 0, M::KEYHOLD_PRESS, 1.0f);
    m_xMap.AddKeyMapping(3, 0, M::KEYHOLD_RELEASE, 1.0f);
    // One row per frame, with the expected values in control order: raw, inverted, press, release.
    // Press reads 1 only on the frame the key goes down, and release only on the frame it comes
    // up.
    const struct
    {
        float fKey;
        float afValues[4];
    } axFrames[] = {
        {0.0f, {0, 1, 0, 0}}, {1.0f, {1, 0, 1, 0}}, {1.0f, {1, 0, 0, 0}}, {0.0f, {0, 1, 0, 1}}, {0.0f, {0, 1, 0, 0}},
    };
    for (const auto& rxFrame : axFrames)
    {
        Step(rxFrame.fKey);
        for (unsigned int c = 0; c < 4; ++c)
            EXPECT_EQ(m_xMap.GetValue(c), rxFrame.afValues[c]) << c;
    }
}

TEST_F(ControlMap, HeldKeyDoesNotLeakIntoAReactivatedMap)
{
    m_xMap.AddKeyMapping(0, 0, M::KEYHOLD_RAW, 1.0f);
    m_xMap.AddKeyMapping(1, 0, M::KEYHOLD_PRESS, 1.0f);
    Step(0.0f);
    EXPECT_EQ(Step(1.0f), 1.0f);
    m_xMap.Deactivate();
    EXPECT_EQ(Step(1.0f), 0.0f);
    // The key is still down at this point. Both mappings must see it released before they respond,
    // so the old press cannot fire in the reactivated map.
    m_xMap.Activate();
    EXPECT_EQ(Step(1.0f), 0.0f) << "waits for the release";
    EXPECT_EQ(Step(0.0f), 0.0f);
    EXPECT_EQ(Step(1.0f), 1.0f);
    EXPECT_EQ(m_xMap.GetValue(1), 1.0f) << "the fresh press fires";
}

TEST_F(ControlMap, HoldKeyStepRampWaitsOutTheRampTime)
{
    m_xMap.AddHoldKeyMapping(0, 0, 0.25f, 1.0f, H::RAMP_STEP, M::KEYHOLD_RAW);
    Step(0.0f);
    // Twelve frames make 0.24 s, just short of the 0.25 s ramp. The thirteenth reaches 0.26 s, and
    // the key's own value of 0.7 comes through.
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(Step(0.7f), 0.0f) << i;
    EXPECT_FLOAT_EQ(Step(0.7f), 0.7f);
}

TEST_F(ControlMap, HoldKeyChargeIsReportedOnRelease)
{
    m_xMap.AddHoldKeyMapping(0, 0, 0.2f, 1.0f, H::RAMP_LINEAR, M::KEYHOLD_RELEASE);
    Step(0.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Step(1.0f), 0.0f);
    // Five held frames charge 0.1 s of a 0.2 s ramp, so the release reports 0.5, for that one
    // frame only. The tolerance allows for rounding in the summed frame times.
    EXPECT_NEAR(Step(0.0f), 0.5f, 1e-5f);
    EXPECT_EQ(Step(0.0f), 0.0f);
}

TEST_F(ControlMap, TapKeyFiresOnlyForShortPresses)
{
    m_xMap.AddTapKeyMapping(0, 0, 0.25f, 1.0f);
    Step(0.0f);
    for (int i = 0; i < 10; ++i) // 0.2 s
        EXPECT_EQ(Step(1.0f), 0.0f);
    // A tap can only be judged at release: 0.2 s is under the 0.25 s limit and fires for one
    // frame, while the 0.3 s press below gives nothing.
    EXPECT_EQ(Step(0.0f), 1.0f);
    EXPECT_EQ(Step(0.0f), 0.0f);
    for (int i = 0; i < 15; ++i) // 0.3 s
        Step(1.0f);
    EXPECT_EQ(Step(0.0f), 0.0f);
}

TEST_F(ControlMap, AxisSmoothingAndRawAxis)
{
    m_xMap.AddAxisMapping(0, 0, 1, 1.0f, 0.5f, 0.5f, 0);
    m_xMap.AddAxisMapping(1, 0, 1, 1.0f, 0.0f, -1.0f, 0);
    // Each frame closes 0.02 / 0.5 = 4% of the remaining gap: 0.04 first, then 0.04 + 0.04 * 0.96
    // = 0.0784. No released frame comes first, as the axis responds on its first update.
    EXPECT_NEAR(Step(1.0f), 0.04f, 1e-6f);
    EXPECT_NEAR(Step(1.0f), 0.0784f, 1e-6f);
    EXPECT_EQ(m_xMap.GetValue(1), 1.0f);
    m_xPad.Set(0, 0.0f);
    m_xPad.Set(1, 0.6f);
    m_xMap.Update();
    // Key 1 is the negative side of the axis, so 0 - 0.6 = -0.6, with no smoothing on this
    // control.
    EXPECT_FLOAT_EQ(m_xMap.GetValue(1), -0.6f);
}

TEST_F(ControlMap, CombinationsMultiplyTheirParts)
{
    // The map takes ownership of the combination, so the test deletes nothing.
    m_xMap.AddCombinationMapping(0, new Orvan_ControlMapping_Combination(new Orvan_ControlMapping_Key(0, M::KEYHOLD_RAW, 5.0f),
                                                                       new Orvan_ControlMapping_Key(1, M::KEYHOLD_RAW, 5.0f), 1.0f));
    m_xMap.AddCombinationMapping(1, new Orvan_ControlMapping_Combination(new Orvan_ControlMapping_Key(0, M::KEYHOLD_RAW, 1.0f),
                                                                       nullptr, 1.0f));
    m_xMap.AddCombinationMapping(9, new Orvan_ControlMapping_Combination(nullptr, nullptr, 1.0f)); // refused, freed
    // Key 1 is still up, so the product is 1 * 0 = 0.
    EXPECT_EQ(Step(1.0f), 0.0f);
    m_xPad.Set(1, 1.0f);
    m_xMap.Update();
    EXPECT_EQ(m_xMap.GetValue(0), 1.0f) << "part weights play no part";
    // A combination with a missing part stays at 0 even while its other key is held.
    EXPECT_EQ(m_xMap.GetValue(1), 0.0f);
}

TEST_F(ControlMap, DeletingAndResetting)
{
    m_xMap.AddKeyMapping(0, 0, M::KEYHOLD_RAW, 1.0f);
    m_xMap.AddKeyMapping(0, 1, M::KEYHOLD_RAW, 1.0f);
    m_xMap.AddKeyMapping(7, 1, M::KEYHOLD_RAW, 1.0f); // beyond the count: refused
    Step(0.0f);
    EXPECT_EQ(Step(1.0f), 1.0f);
    m_xMap.ResetValues();
    EXPECT_EQ(m_xMap.GetValue(0), 0.0f);
    EXPECT_EQ(Step(1.0f), 0.0f) << "after a reset a held key waits for its release";
    m_xMap.DeleteMapping(0);
    // The released frame rules out the wait after a reset as the reason for the 0 that follows.
    Step(0.0f);
    EXPECT_EQ(Step(1.0f), 0.0f);
    // The map already has its four controls, so a second call does not resize it.
    m_xMap.CreateMappings(10);
    EXPECT_EQ(m_xMap.GetControlCount(), 4u);
    m_xMap.DeleteMappings();
    EXPECT_EQ(m_xMap.GetControlCount(), 0u);
    // Updating a map with no controls left must be harmless.
    m_xMap.Update();
}
