#include "engine/input/Orvan_ControlManager.h"

#include <gtest/gtest.h>

#include "engine/core/Orvan_Timers.h"
#include "engine/input/Orvan_Controller.h"
#include "engine/input/Orvan_Input.h"

namespace
{
class FakeController : public Orvan_Controller
{
public:
    FakeController() : Orvan_Controller(0, 4, AllocateKeyValues(4), AllocateKeyValues(4)) { Orvan_Input::RegisterController(0, this); }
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
    Orvan_ControlManager::PushOverrideControls(&m_xB);
    Orvan_ControlManager::AddDefaultControls(&m_xDefault);
    EXPECT_TRUE(m_xDefault.IsActive());
    EXPECT_EQ(Orvan_ControlManager::s_xDefaultStackTree.GetCount(), 1u);
}

TEST_F(ControlManager, RemovingUnknownMapChangesNothing)
{
    Orvan_ControlManager::AddDefaultControls(&m_xDefault);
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
    Orvan_ControlManager::Update();
    EXPECT_EQ(m_xDefault.GetValue(0), 0.0f);
    PressFresh();
    EXPECT_EQ(m_xDefault.GetValue(0), 1.0f);
}
