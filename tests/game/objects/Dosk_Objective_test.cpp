// Objectives: both halves read one record; the server passes the level's
// messages on, the client keeps the display state and the ordered list.
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Network.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/objects/Dosk_ClientEntity_Objective.h"
#include "game/objects/Dosk_ServerEntity_Objective.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_Objective SO;
typedef Dosk_ClientEntity_Objective CO;

class Objective : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Dosk_Player_HUD::s_bObjectiveNotificationVisible = false;
        Dosk_Player_HUD::s_bObjectiveCompleteVisible = false;
    }
    // Both halves from one record.
    static CO* Load(u32 uGUID, const ObjectChunkWriter::Objective& x)
    {
        LevelTest::ProcessEntity(0, uGUID, SO::CLASS_ID, ObjectChunkWriter::ObjectiveBuffer(x));
        return dynamic_cast<CO*>(Orvan_Entity_Client::s_xList.FindLive(uGUID));
    }
    static ObjectChunkWriter::Objective Line(i32 iOrder, u32 uText = 0x1234)
    {
        ObjectChunkWriter::Objective x;
        x.iOrder = iOrder;
        x.uText = uText;
        return x;
    }
    static SO* Server(u32 uGUID) { return SO::s_xList.FindLive(uGUID); }
};
} // namespace

TEST_F(Objective, RecordsOfEveryVersionAndTheSavedCompletion)
{
    struct Case
    {
        i32 iVersion;
        u32 uText;
        bool bCompleted;
    };
    u32 uGUID = 7000;
    for (const Case& c : std::vector<Case>{{0, 0, false}, {1, 0x1234, false}, {2, 0x1234, true}})
    {
        SCOPED_TRACE(c.iVersion);
        ObjectChunkWriter::Objective x = Line(4);
        x.iVersion = c.iVersion;
        x.uFlags = SO::FLAG_COMPLETED;
        CO* pxClient = Load(uGUID, x);
        SO* pxServer = Server(uGUID++);
        ASSERT_NE(pxClient, nullptr);
        ASSERT_NE(pxServer, nullptr);
        EXPECT_EQ(pxServer->GetOrder(), 4);
        EXPECT_EQ(pxClient->GetOrder(), 4);
        EXPECT_EQ(pxServer->GetText(), c.uText);
        EXPECT_EQ(pxClient->GetText(), c.uText);
        EXPECT_EQ(pxServer->IsCompleted(), c.bCompleted);
        // A saved completion is taken at the first update, silently.
        EXPECT_EQ(pxClient->GetState(), CO::STATE_OPEN);
        pxClient->Update();
        EXPECT_EQ(pxClient->GetState(), c.bCompleted ? CO::STATE_COMPLETED : CO::STATE_OPEN);
    }
    EXPECT_FALSE(Dosk_Player_HUD::s_bObjectiveCompleteVisible);
    // The newest round-trips byte for byte; completion comes back with it.
    SO* pxServer = Server(7001);
    Deliver(*pxServer, SO::MSG_COMPLETE);
    SO* pxCopy = new SO(7100);
    EXPECT_EQ(Restored(*pxServer, *pxCopy), Saved(*pxServer));
    EXPECT_TRUE(pxCopy->IsCompleted());
    // Cut short: neither half is made.
    std::vector<u8> xShort = ObjectChunkWriter::ObjectiveBuffer(Line(1));
    xShort.resize(xShort.size() - 1);
    LevelTest::ProcessEntity(0, 7200, SO::CLASS_ID, xShort);
    EXPECT_EQ(Server(7200), nullptr);
    EXPECT_EQ(Orvan_Entity_Client::s_xList.FindLive(7200), nullptr);
}

TEST_F(Objective, MessagesReachTheClientAndChangeItsStateOnce)
{
    CO* pxClient = Load(7000, Line(1));
    SO* pxServer = Server(7000);
    ASSERT_NE(pxClient, nullptr);
    ASSERT_NE(pxServer, nullptr);
    EXPECT_FALSE(pxServer->IsActive());
    // Completion while inactive: the server keeps it, the client ignores it.
    EXPECT_TRUE(Deliver(*pxServer, SO::MSG_COMPLETE));
    EXPECT_TRUE(pxServer->IsCompleted());
    EXPECT_EQ(pxClient->GetState(), CO::STATE_OPEN);
    EXPECT_FALSE(Dosk_Player_HUD::s_bObjectiveCompleteVisible);
    // Activation: once noticed however often it comes.
    EXPECT_TRUE(Deliver(*pxServer, 3));
    EXPECT_TRUE(Dosk_Player_HUD::s_bObjectiveNotificationVisible);
    Dosk_Player_HUD::s_bObjectiveNotificationVisible = false;
    EXPECT_TRUE(Deliver(*pxServer, 3));
    EXPECT_TRUE(pxServer->IsActive());
    EXPECT_TRUE(pxClient->IsActive());
    EXPECT_FALSE(Dosk_Player_HUD::s_bObjectiveNotificationVisible) << "noticed once";
    // Completion now, once; a later end leaves it completed.
    EXPECT_TRUE(Deliver(*pxServer, SO::MSG_COMPLETE));
    EXPECT_TRUE(Dosk_Player_HUD::s_bObjectiveCompleteVisible);
    Dosk_Player_HUD::s_bObjectiveCompleteVisible = false;
    EXPECT_TRUE(Deliver(*pxServer, SO::MSG_COMPLETE));
    EXPECT_TRUE(Deliver(*pxServer, SO::MSG_END));
    EXPECT_EQ(pxClient->GetState(), CO::STATE_COMPLETED);
    EXPECT_FALSE(Dosk_Player_HUD::s_bObjectiveCompleteVisible) << "completed once";
    // Deactivation hides it in any state.
    EXPECT_TRUE(Deliver(*pxServer, 4));
    EXPECT_FALSE(pxClient->IsActive());
    EXPECT_EQ(pxClient->GetState(), CO::STATE_COMPLETED);
    // An open active objective that ends is ended.
    CO* pxOther = Load(7001, Line(2));
    ASSERT_NE(pxOther, nullptr);
    Deliver(*Server(7001), 3);
    Deliver(*Server(7001), SO::MSG_END);
    Deliver(*Server(7001), SO::MSG_COMPLETE);
    EXPECT_EQ(pxOther->GetState(), CO::STATE_ENDED);
    EXPECT_FALSE(pxOther->HandleMessage(nullptr));
}

TEST_F(Objective, TheScreenListsOrderedThenUnorderedNewestFirst)
{
    // Orders 3, 1, 2, then two unordered; one more never activated.
    const i32 aiOrders[] = {3, 1, 2, -1, -1, 5};
    for (u32 i = 0; i < 6; ++i)
    {
        ASSERT_NE(Load(7000 + i, Line(aiOrders[i], 100 + i)), nullptr);
        if (i < 5)
            Deliver(*Server(7000 + i), 3);
    }
    // The list descends, the newest first among equals.
    std::vector<u32> xListed;
    for (const CO* p = CO::GetFirstInOrder(); p; p = p->GetNextInOrder())
        xListed.push_back(p->GetGUID());
    EXPECT_EQ(xListed, (std::vector<u32>{7005, 7000, 7002, 7001, 7004, 7003}));
    const CO* apxLines[CO::SCREEN_LINES] = {};
    const u32 uCount = CO::CollectForScreen(apxLines);
    std::vector<u32> xShown;
    for (u32 i = 0; i < uCount; ++i)
        xShown.push_back(apxLines[i]->GetGUID());
    EXPECT_EQ(xShown, (std::vector<u32>{7001, 7002, 7000, 7004, 7003}));
    // A destroyed objective leaves the list.
    delete Orvan_Entity_Client::s_xList.FindLive(7002);
    xListed.clear();
    for (const CO* p = CO::GetFirstInOrder(); p; p = p->GetNextInOrder())
        xListed.push_back(p->GetGUID());
    EXPECT_EQ(xListed, (std::vector<u32>{7005, 7000, 7001, 7004, 7003}));
    // At most ten lines.
    for (u32 i = 0; i < 8; ++i)
    {
        Load(7100 + i, Line(-1));
        Deliver(*Server(7100 + i), 3);
    }
    EXPECT_EQ(CO::CollectForScreen(apxLines), CO::SCREEN_LINES);
    EXPECT_EQ(CO::GetObjectiveLocalisedPageID(), 0x05DF63C0u);
}
