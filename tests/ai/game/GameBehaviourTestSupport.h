#pragma once
// Support of the game behaviour tests: an NPC with a game brain on a grid
// of waypoints, behaviours made by the brain's own factory, and a walker
// that moves the NPC toward the point its brain steers for.
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "ai/game/Rulk_Project_Behaviour_Shared.h"
#include "tests/ai/core/AITestSupport.h"
#include "tools/NavigationWriter.h"

namespace GameAITest
{
using RPB = Rulk_Project_Brain;

class Fixture : public AITest::Fixture
{
protected:
    void TearDown() override
    {
        DestroyMade();
        AITest::Fixture::TearDown();
    }
    // The behaviours made by Make, given back to their brain.
    void DestroyMade()
    {
        for (Rulk_Behaviour*& rpx : m_apxMade)
            if (rpx && m_pxBrain)
            {
                if (rpx->IsActive())
                    rpx->DoDeactivate();
                m_pxBrain->DestroyBehaviour(rpx);
            }
        m_apxMade.clear();
    }
    // The level's waypoints: columns × rows, spacing apart, radius 0.75 × spacing.
    static void Grid(u32 uColumns, u32 uRows, float fSpacing, bool bDiagonals = false)
    {
        Orvan_AI_Navigation_System::Reset();
        ASSERT_EQ(NavigationWriter::Load(NavigationWriter::Grid(uColumns, uRows, fSpacing, bDiagonals)), 1);
    }
    // An NPC with a brain, facing +z.
    AITest::Actor& NPC(u32 uGUID, const Orvan_Vector_3& xPosition, float fHeading = 0.0f)
    {
        AITest::Actor& rxNPC = MakeActor(uGUID, xPosition);
        rxNPC.Place(xPosition, fHeading);
        m_pxBrain = &rxNPC.MakeBrain();
        return rxNPC;
    }
    // A behaviour of the brain's factory with the request, kept for the
    // tear-down; null when none was made.
    template <class T> T* Make(u32 uType, const Orvan_Message* pxConfig = nullptr)
    {
        Rulk_Behaviour* pxMade = m_pxBrain->CreateBehaviour(uType, pxConfig);
        m_apxMade.push_back(pxMade);
        return dynamic_cast<T*>(pxMade);
    }
    template <class T> T* Make(u32 uType, const Rulk_GetToRequest& xRequest)
    {
        Orvan_Message* pxMessage = xRequest.Make();
        T* pxMade = Make<T>(uType, pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
        return pxMade;
    }
    static Rulk_GetToRequest Request(const Orvan_Vector_3& xTarget, u32 uFlags = 0, u32 uGUID = 999)
    {
        Rulk_GetToRequest x;
        x.xPosition = xTarget;
        x.uFlags = uFlags;
        x.uGUID = uGUID;
        return x;
    }
    // Moves the NPC up to fStep toward the brain's steering point, keeping
    // its facing.
    void Walk(AITest::Actor& rxNPC, float fStep = 0.1f) const
    {
        const Orvan_Vector_3 P = Pos(rxNPC);
        Orvan_Vector_3 d = m_pxBrain->GetDestinationPoint() - P;
        d.y = 0.0f;
        const float fLength = d.Length();
        if (fLength > fStep)
            d = d * (fStep / fLength);
        rxNPC.GetPhysicsObject()->SetPosition(P + d);
    }
    static Orvan_Vector_3 Pos(const AITest::Actor& rxActor)
    {
        return static_cast<const Rulk_Project_Actor&>(rxActor).GetPosition();
    }
    // Runs the behaviour's frames, walking the NPC, until it ends; the frames
    // taken (-1 when it never did); every code animation flag seen is kept.
    int WalkToEnd(Rulk_Behaviour& rxWalk, AITest::Actor& rxNPC, u32& ruSeen)
    {
        for (int i = 0; i < 2000; ++i)
        {
            m_pxBrain->SetCodeAnimFlags(0);
            rxWalk.DoPerFrameUpdate(1.0f / 60.0f);
            ruSeen |= m_pxBrain->GetCodeAnimFlags();
            if (rxWalk.IsFinishedOrFailed())
                return i;
            Walk(rxNPC);
        }
        return -1;
    }
    static u8 Weight(u16 uWaypoint) { return Orvan_AI_Navigation_System::s_xHandler.m_pucWeights[uWaypoint]; }

    RPB* m_pxBrain = nullptr;
    std::vector<Rulk_Behaviour*> m_apxMade;
};

inline void ExpectNear(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float fTolerance = 1.0e-3f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}
} // namespace GameAITest

namespace GameAITest
{
inline float FlatDistanceSqForTest(const Orvan_Vector_3& a, const Orvan_Vector_3& b)
{
    return Rulk_Project_Shared::FlatDistanceSq(a, b);
}
} // namespace GameAITest
