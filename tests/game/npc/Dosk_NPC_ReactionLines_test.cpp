// The NPCs' lines at a playable character near: Dorb rolling as a ball and
// Pimm in his hero form, once on each approach.
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "tests/game/characters/PimmTestSupport.h"

#include <memory>

using namespace PimmTestSupport;

namespace
{
constexpr int LINE_VIGILO = 51, LINE_BALL = 74;

// Reads an NPC's remarks through its dialogue request counter, so the tests need no sound or
// dialogue playback.
class ReactionLines : public PimmTest
{
protected:
    std::unique_ptr<Dosk_ServerActor_NPC> NewNPC(u32 uGUID, const Orvan_Vector_3& xAt)
    {
        std::unique_ptr<Dosk_ServerActor_NPC> px(new Dosk_ServerActor_NPC(uGUID));
        px->SetActive(true, false);
        // Keeps ambient chatter out, which could otherwise raise the same request counter.
        px->m_xNPC.uFlags |= Dosk_ServerActor_NPC::NPC_NO_AMBIENT;
        px->TeleportTo(xAt, FACING_Z, false);
        return px;
    }
    // The lines the NPC asked for in one update.
    static std::vector<int> Lines(Dosk_ServerActor_NPC& rxNPC)
    {
        // The last action keeps its value when nothing is said, so it counts only if the counter
        // moved during this update.
        const u32 uBefore = rxNPC.m_uDialogueRequests;
        rxNPC.Update();
        if (rxNPC.m_uDialogueRequests == uBefore)
            return {};
        return {rxNPC.m_iLastDialogueAction};
    }
};
} // namespace

TEST_F(ReactionLines, PimmsHeroFormNearIsRemarkedOnceOnEachApproach)
{
    m_pxServer->TeleportTo({0, 0, 0}, FACING_Z, false);
    std::unique_ptr<Dosk_ServerActor_NPC> pxNPC = NewNPC(5000, {0, 0, 4.9f});
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{}) << "without the hero form";
    m_pxClient->RequestVigilo();
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{LINE_VIGILO});
    // The remark is latched: it stays silent until an update finds the condition gone.
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{}) << "once while he stays";
    pxNPC->TeleportTo({0, 0, 5.0f}, FACING_Z, false);
    // This call matters beyond its check. The update at 5.0 is what re-arms the line, and without
    // it the return to 1.0 would be silent.
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{}) << "5.0 away is not near";
    pxNPC->TeleportTo({0, 0, 1.0f}, FACING_Z, false);
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{LINE_VIGILO}) << "again after he left";
    m_pxClient->DismissVigilo();
    // Dropping the hero form re-arms the line too, with the NPC still 1.0 away.
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{});
    m_pxClient->RequestVigilo();
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{LINE_VIGILO});
}

TEST_F(ReactionLines, ARollingBallNearIsRemarkedUnlessTheNPCIsDazed)
{
    std::unique_ptr<Dosk_ServerEntity_Dorb> pxDorb(new Dosk_ServerEntity_Dorb(2500));
    // Dorb and his NPC are placed 100 along x, far from Pimm, so that his line cannot mix in.
    pxDorb->TeleportTo({100, 0, 0}, FACING_Z, false);
    std::unique_ptr<Dosk_ServerActor_NPC> pxNPC = NewNPC(5000, {100, 0, 2});
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{}) << "Dorb on his feet";
    pxDorb->ChangeBallState(DOSK_DORB_BALL, false);
    ASSERT_EQ(pxDorb->GetBallState(), DOSK_DORB_BALL);
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{LINE_BALL});
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{});
    // Dazed, the NPC says nothing and the line re-arms.
    pxNPC->m_uActorFlags |= Dosk_ServerEntity_Actor::ACTOR_DOWNED;
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{});
    pxNPC->m_uActorFlags &= ~Dosk_ServerEntity_Actor::ACTOR_DOWNED;
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{LINE_BALL});
    // The balloon does not roll.
    pxDorb->ChangeBallState(DOSK_DORB_HELIUM, false);
    ASSERT_EQ(pxDorb->GetBallState(), DOSK_DORB_HELIUM);
    EXPECT_EQ(Lines(*pxNPC), std::vector<int>{});
    // This flag is the latch of the ball line. It is clear again because the balloon does not
    // count as a ball.
    EXPECT_FALSE(pxNPC->GetNPCFlags() & Dosk_ServerActor_NPC::NPC_BALL_LINE);
}
