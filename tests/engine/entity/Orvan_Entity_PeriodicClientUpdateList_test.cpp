#include "engine/core/Orvan_Timers.h"
#include "tests/engine/entity/EntityTestSupport.h"

using namespace EntityTest;

namespace
{
class ClientUpdates : public Fixture
{
};
} // namespace

TEST_F(ClientUpdates, NewServerHalfUpdatesEveryFrameUntilToldOtherwise)
{
    Server* pxA = new Server(5000, 4);
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 1);
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 2);
    pxA->SetAlwaysUpdateClient(false);
    EXPECT_EQ(pxA->GetClientUpdateMode(), 1);
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 3);
    EXPECT_EQ(pxA->GetClientUpdateMode(), -1);
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 3);
}

TEST_F(ClientUpdates, RequestClientUpdate)
{
    Server* pxA = new Server(5000, 4);
    pxA->RequestClientUpdate();
    EXPECT_EQ(pxA->GetClientUpdateMode(), 0);
    pxA->SetNeverUpdateClient();
    EXPECT_EQ(pxA->GetClientUpdateMode(), -1);
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 0);
    pxA->RequestClientUpdate();
    pxA->RequestClientUpdate();
    Frame();
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 1);
    EXPECT_EQ(pxA->GetClientUpdateMode(), -1);
}

TEST_F(ClientUpdates, BudgetSpreadsAPassOverATenthOfASecond)
{
    std::vector<Server*> apxAll;
    for (u32 i = 0; i < 60; ++i)
        apxAll.push_back(new Server(5000 + i, 4));
    Orvan_Timers::s_fFrameRate = 60.0f;
    auto Total = [&apxAll] {
        int iTotal = 0;
        for (Server* p : apxAll)
            iTotal += p->m_iClientUpdates;
        return iTotal;
    };
    for (int iCall = 1; iCall <= 6; ++iCall)
    {
        Orvan_Entity_System::GetClientUpdates(false);
        EXPECT_EQ(Total(), 10 * iCall);
    }
    // The pass is over: nothing until it is finished and a new one starts.
    Orvan_Entity_System::GetClientUpdates(false);
    EXPECT_EQ(Total(), 60);
    Orvan_Entity_System::GetClientUpdates(true);
    Orvan_Entity_System::GetClientUpdates(true);
    EXPECT_EQ(Total(), 120);
    for (Server* p : apxAll)
        EXPECT_EQ(p->m_iClientUpdates, 2);
}

TEST_F(ClientUpdates, RemovingTheResumeEntryContinuesAtItsSuccessor)
{
    // Same bucket (GUIDs 32 apart): the newest is visited first.
    Server* pxC = new Server(5000 + 64, 4);
    Server* pxB = new Server(5000 + 32, 4);
    Server* pxA = new Server(5000, 4);
    (void)pxC;
    pxA->m_fnOnClientUpdate = [pxB] { pxB->SetNeverUpdateClient(); };
    Orvan_Entity_System::GetClientUpdates(true);
    EXPECT_EQ(pxA->m_iClientUpdates, 1);
    EXPECT_EQ(pxB->m_iClientUpdates, 0);
    EXPECT_EQ(pxC->m_iClientUpdates, 1);
}

TEST_F(ClientUpdates, DestroyedEntityIsSkippedButCounted)
{
    Server* pxA = new Server(5000, 4);
    Server* pxB = new Server(5001, 4);
    Orvan_Timers::s_fFrameRate = 10.0f;
    // Two entries at one frame per pass: both in one call.
    pxA->SetAsDestroyed();
    Orvan_Entity_System::GetClientUpdates(false);
    EXPECT_EQ(pxA->m_iClientUpdates, 0);
    EXPECT_EQ(pxB->m_iClientUpdates, 1);
    EXPECT_EQ(pxA->GetClientUpdateMode(), 0);
}

TEST_F(ClientUpdates, HalvesSharingAGuidEachLeaveByTheirOwnEntry)
{
    Server* pxOld = new Server(5000, 4);
    Server* pxNew = new Server(5000, 4);
    pxOld->SetNeverUpdateClient();
    Frame();
    EXPECT_EQ(pxOld->m_iClientUpdates, 0);
    EXPECT_EQ(pxNew->m_iClientUpdates, 1);
    // With no entry of its own, a half takes the first one filed under its GUID.
    pxOld->SetNeverUpdateClient();
    Frame();
    EXPECT_EQ(pxNew->m_iClientUpdates, 1);
    EXPECT_EQ(pxNew->GetClientUpdateMode(), -1);
}
