/*
 * Drives the static control manager with one fake controller and three one-key maps, checking
 * which map follows the key as maps are added, overridden, removed, reset and cut off by the
 * console. Tests write key values straight into the controller, run the manager's Update and read
 * the result back from the maps. The default tree and the override stack are static and outlast a
 * fixture, so teardown has to clear them of the fixture's maps. A press needs a released frame
 * before it, because a reset or newly activated map ignores a key that is already down.
 */
#include "engine/input/Orvan_ControlManager.h"

#include <gtest/gtest.h>

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/input/Orvan_Controller.h"
#include "engine/input/Orvan_Input.h"
#include "engine/input/Orvan_UserInput.h"

namespace
{
class FakeController : public Orvan_Controller
{
public:
    // Registers itself as controller 0, so the maps read the four key values held here.
    FakeController() : Orvan_Controller(0, 4, AllocateKeyValues(4), AllocateKeyValues(4)) { Orvan_Input::RegisterController(0, this); }
    // The index is not checked; keys run from 0 to 3.
    void Set(u32 uKey, f32 fValue) { m_pfCurrent[uKey] = fValue; }
};

// A map with one control: the raw A key (key 0).
struct Map : Orvan_ControlMap
{
    Map()
    {
        CreateMappings(1);
        AddKeyMapping(0, 0, Orvan_ControlMapping::KEYHOLD_RAW, 1.0f);
    }
};

class ControlManager : public ::testing::Test
{
protected:
    void SetUp() override { Orvan_Timers::s_fFrameTime = 0.02f; }
    void TearDown() override
    {
        // Popping takes the top map whatever pointer is passed, so null will do. The stack points
        // at fixture members and must be empty before they are destroyed.
        while (Orvan_ControlManager::s_xOverrideControlMapStack.GetCount() != 0)
            Orvan_ControlManager::PopOverrideControls(nullptr);
        Orvan_ControlManager::RemoveDefaultControls(&m_xDefault);
    }

    // Releases A for a frame, then holds it: every active map then reads 1.
    void PressFresh()
    {
        m_xPad.Set(0, 0.0f);
        Orvan_ControlManager::Update();
        m_xPad.Set(0, 1.0f);
        Orvan_ControlManager::Update();
    }

    FakeController m_xPad;
    Map m_xDefault;
    Map m_xB;
    Map m_xC;
};
} // namespace

TEST_F(ControlManager, OverridesTakeActivityInStackOrder)
{
    Orvan_ControlManager::AddDefaultControls(&m_xDefault);
    PressFresh();
    EXPECT_EQ(m_xDefault.GetValue(0), 1.0f);

    Orvan_ControlManager::PushOverrideControls(&m_xB);
    PressFresh();
    // The default map read 1 just before the push, so this also shows that an overridden map drops
    // to 0 rather than keeping its last value.
    EXPECT_EQ(m_xDefault.GetValue(0), 0.0f);
    EXPECT_EQ(m_xB.GetValue(0), 1.0f);

    Orvan_ControlManager::PushOverrideControls(&m_xC);
    PressFresh();
    EXPECT_EQ(m_xB.GetValue(0), 0.0f);
    EXPECT_EQ(m_xC.GetValue(0), 1.0f);

    Orvan_ControlManager::PopOverrideControls(&m_xB); // pops the top, C
    EXPECT_FALSE(m_xC.IsActive());
    EXPECT_TRUE(m_xB.IsActive());
    Orvan_ControlManager::PopOverrideControls(&m_xB);
    EXPECT_FALSE(m_xB.IsActive());
    EXPECT_TRUE(m_xDefault.IsActive());
    Orvan_ControlManager::PopOverrideControls(&m_xB); // empty: ignored
    EXPECT_TRUE(m_xDefault.IsActive());
}

TEST_F(ControlManager, DefaultAddedUnderAnOverrideIsActive)
{
    // The reverse of the usual order: a map pushed over a default map silences it, but a default
    // map added afterwards starts active.
    Orvan_ControlManager::PushOverrideControls(&m_xB);
    Orvan_ControlManager::AddDefaultControls(&m_xDefault);
    EXPECT_TRUE(m_xDefault.IsActive());
    EXPECT_EQ(Orvan_ControlManager::s_xDefaultStackTree.GetCount(), 1u);
}

TEST_F(ControlManager, RemovingUnknownMapChangesNothing)
{
    Orvan_ControlManager::AddDefaultControls(&m_xDefault);
    // B was never added, so the count has to stay at 1.
    Orvan_ControlManager::RemoveDefaultControls(&m_xB);
    EXPECT_EQ(Orvan_ControlManager::s_xDefaultStackTree.GetCount(), 1u);
    Orvan_ControlManager::RemoveDefaultControls(&m_xDefault);
    EXPECT_EQ(Orvan_ControlManager::s_xDefaultStackTree.GetCount(), 0u);
    PressFresh();
    EXPECT_EQ(m_xDefault.GetValue(0), 0.0f) << "no longer updated";
}

TEST_F(ControlManager, ResetAllWaitsForHeldKeysToBeReleased)
{
    Orvan_ControlManager::AddDefaultControls(&m_xDefault);
    PressFresh();
    Orvan_ControlManager::ResetAllControlMapValues();
    EXPECT_EQ(m_xDefault.GetValue(0), 0.0f);
    // A is still held at 1 here. The map stays at 0 because the reset makes it wait for a release,
    // which PressFresh then supplies.
    Orvan_ControlManager::Update();
    EXPECT_EQ(m_xDefault.GetValue(0), 0.0f);
    PressFresh();
    EXPECT_EQ(m_xDefault.GetValue(0), 1.0f);
}

namespace
{
// The console key pressed and let go, as a frame sees it: the console opens
// or closes, and the manager follows.
void ToggleTheConsole()
{
    for (u8 ucDown : {u8(1), u8(0)})
    {
        // Copy the old state before overwriting it, so the two entries differ on both passes: 0 to
        // 1, then 1 to 0.
        Orvan_UserInput::PreviousInput[ORVAN_KEYID_CONSOLE_TOGGLE] = Orvan_UserInput::CurrentInput[ORVAN_KEYID_CONSOLE_TOGGLE];
        Orvan_UserInput::CurrentInput[ORVAN_KEYID_CONSOLE_TOGGLE] = ucDown;
        // The console updates first so that the manager sees its new state within the same frame.
        Orvan_CommandConsole::Update();
        Orvan_ControlManager::Update();
    }
}
} // namespace

// The console takes every map's controls while it is open; closing it gives
// them back to whoever had them: the top override (a menu), not the maps
// under it, and the default maps when nothing overrides them.
TEST_F(ControlManager, TheConsoleGivesTheControlsBackToWhoeverHadThem)
{
    Orvan_CommandConsole::EarlyInitialise();
    Orvan_ControlManager::AddDefaultControls(&m_xDefault);
    Orvan_ControlManager::PushOverrideControls(&m_xB);
    Orvan_ControlManager::PushOverrideControls(&m_xC);
    ToggleTheConsole();
    ASSERT_TRUE(Orvan_CommandConsole::IsConsoleDown());
    EXPECT_FALSE(m_xC.IsActive());
    ToggleTheConsole();
    ASSERT_FALSE(Orvan_CommandConsole::IsConsoleDown());
    EXPECT_TRUE(m_xC.IsActive());
    EXPECT_FALSE(m_xB.IsActive());
    EXPECT_FALSE(m_xDefault.IsActive());
    // Checks values as well as flags: with B and the default map both waiting under C, a fresh
    // press may reach C alone.
    PressFresh();
    EXPECT_EQ(m_xC.GetValue(0), 1.0f);
    EXPECT_EQ(m_xB.GetValue(0), 0.0f);
    EXPECT_EQ(m_xDefault.GetValue(0), 0.0f) << "a player's controls woke under the menu";

    Orvan_ControlManager::PopOverrideControls(nullptr);
    Orvan_ControlManager::PopOverrideControls(nullptr);
    // Both overrides are gone, so opening and closing the console must hand control back to the
    // default map.
    ToggleTheConsole();
    ToggleTheConsole();
    EXPECT_TRUE(m_xDefault.IsActive());
    PressFresh();
    EXPECT_EQ(m_xDefault.GetValue(0), 1.0f);
    Orvan_CommandConsole::Shutdown();
}
