// The demo disc's level of wired entities, loaded as the game loads levels
// and run frame by frame.
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tests/support/TestDisc.h"
#include "tools/DemoDisc.h"

using namespace LevelTest;

namespace
{
class LevelEntities : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Orvan_FileAccess::Initialise();
        Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        Orvan_Timers::s_fGameTime = 0.0f;
        Orvan_FileAccess::Shutdown();
        Fixture::TearDown();
    }
    static Orvan_ServerEntity_TimeTrigger* Timer(u32 uGUID)
    {
        return dynamic_cast<Orvan_ServerEntity_TimeTrigger*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    // Runs frames up to the given one (counted from 1).
    void RunTo(int iFrame)
    {
        for (; m_iFrame < iFrame; ++m_iFrame)
            Frame();
    }

    TestDisc m_xDisc;
    int m_iFrame = 0;
};
} // namespace

TEST_F(LevelEntities, ATriggerChainFiresEndToEnd)
{
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(m_xDisc.Root()));
    ASSERT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile(DEMO_DISC_ENTITY_LEVEL));
    Orvan_Entity_System::PostLoadInitialise();
    new Recorder(DEMO_DISC_LISTENER);

    ASSERT_NE(Timer(DEMO_DISC_FIRST_TIMER), nullptr);
    ASSERT_NE(Timer(DEMO_DISC_SECOND_TIMER), nullptr);
    EXPECT_TRUE(Timer(DEMO_DISC_FIRST_TIMER)->IsActive());
    EXPECT_FALSE(Timer(DEMO_DISC_SECOND_TIMER)->IsActive());
    // Server halves only.
    EXPECT_EQ(Orvan_Entity_Client::s_xList.Find(DEMO_DISC_FIRST_TIMER), nullptr);

    // 0.5 s: the first timer fires and wakes the second.
    RunTo(28);
    EXPECT_FALSE(Timer(DEMO_DISC_SECOND_TIMER)->IsActive());
    RunTo(32);
    EXPECT_FALSE(Timer(DEMO_DISC_FIRST_TIMER)->IsActive());
    EXPECT_TRUE(Timer(DEMO_DISC_SECOND_TIMER)->IsActive());
    EXPECT_TRUE(g_axReceived.empty());

    // 0.75 s: the second fires set 1's block: the listener hears at once.
    RunTo(44);
    EXPECT_TRUE(g_axReceived.empty());
    RunTo(48);
    ASSERT_EQ(g_axReceived.size(), 1u);
    EXPECT_EQ(g_axReceived[0].uType, 0x8001);
    EXPECT_EQ(g_axReceived[0].uSender, static_cast<u32>(DEMO_DISC_SECOND_TIMER));
    EXPECT_EQ(g_axReceived[0].xPayload, (std::vector<u8>{0, 0, 0, 101}));
    EXPECT_FALSE(Timer(DEMO_DISC_SECOND_TIMER)->IsActive());

    // 1.25 s: the delayed destroy reaches the first timer.
    RunTo(74);
    EXPECT_NE(Timer(DEMO_DISC_FIRST_TIMER), nullptr);
    RunTo(80);
    EXPECT_EQ(Timer(DEMO_DISC_FIRST_TIMER), nullptr);
    EXPECT_NE(Timer(DEMO_DISC_SECOND_TIMER), nullptr);
    EXPECT_EQ(g_axReceived.size(), 1u);
}
