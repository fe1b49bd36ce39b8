// The giant statue boss's behaviour: what it sees and hears at 40 m, the
// stomp's height band, the chase's laser rhythm, the flap cycle with its
// zone swap and death, and the billboard request.
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/game/Rulk_Project_Behaviour_Gorgan.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "tests/ai/game/GameBehaviourTestSupport.h"

namespace
{
using Gorgan = Rulk_Project_Behaviour_Gorgan;

// A boss that records what its behaviour asks of it.
class Statue : public AITest::Actor, public Rulk_Project_GorganActor
{
public:
    // Orvan_Entity_Server is a virtual base, so the most derived class must initialise it; the
    // GUID that AITest::Actor would pass on to it is ignored here.
    explicit Statue(u32 uGUID) : Orvan_Entity_Server(uGUID), AITest::Actor(uGUID) {}
    // The test plays the flap by setting the field: 1 opens it, then 0 closes it, 2 destroys it
    // and 3 stands for the last one destroyed.
    int GetFlapOpenState() const override { return m_iFlapOpenState; }
    u32 GetBillboardGUID() const override { return m_uBillboard; }
    // The behaviour drops a request by writing 999 here, which is how the tests see that it was
    // taken up or refused.
    void SetBillboardGUID(u32 uGUID) override { m_uBillboard = uGUID; }
    void SwitchOnShovers() override { m_bShovers = true; }
    void SwitchOffShovers() override { m_bShovers = false; }
    void StartEyeGlow() override {}
    void StopEyeGlow() override {}
    // Targets are kept in firing order, and the tests time the shots by watching the list grow
    // from frame to frame.
    void FireLaser(const Orvan_Vector_3& xTarget) override { m_axLasers.push_back(xTarget); }
    void SetNextFlapAsTargetable() override { ++m_iRetargets; }
    void Die() override { ++m_iDeaths; }
    void SetUseHeadAimEuler(bool bOn) override { m_bHeadAim = bOn; }
    void PlayAnnouncedDialogueEvent(u32 uAction) const override { m_auLines.push_back(uAction); }
    // Any animation counts as over the moment it is asked about, so the frame counts in the tests
    // come from the behaviour's own timers.
    bool HasAnimationFinished(u32) const override { return true; }
    bool HasUseAnimMoveFinished() const override { return true; }
    void SetAnimToPlay(u32 uHash) override { m_auAnims.push_back(uHash); }

    int m_iFlapOpenState = 0;
    u32 m_uBillboard = 999;
    bool m_bShovers = false;
    bool m_bHeadAim = false;
    int m_iRetargets = 0;
    int m_iDeaths = 0;
    std::vector<Orvan_Vector_3> m_axLasers;
    mutable std::vector<u32> m_auLines;
    std::vector<u32> m_auAnims;
};

class StatueFight : public GameAITest::Fixture
{
protected:
    // The boss at the origin facing +z with a melee reach of 7, its behaviour
    // past its first frame (guarding, with a zone of that GUID).
    Gorgan& MakeStatue(u32 uZone = Gorgan::ZONE_A)
    {
        Grid(5, 5, 4.0f);
        m_pxStatue = std::make_unique<Statue>(4000);
        m_xWorld.Add(*m_pxStatue);
        m_pxStatue->Place({0.0f, 0.0f, 0.0f}, 0.0f);
        // The melee row gives both the reach that decides between stomp and chase and the 25
        // damage the stomp test expects. It is filled in before the behaviour is made.
        m_pxStatue->m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_MELEE].fMaxRange = 7.0f;
        m_pxStatue->m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_MELEE].fDamage = 25.0f;
        m_pxBrain = &m_pxStatue->MakeBrain();
        m_pxBrain->SetGuardZoneGUID(uZone);
        Gorgan* pxGorgan = Make<Gorgan>(Gorgan::TYPE);
        EXPECT_TRUE(pxGorgan->DoActivate());
        Frame(*pxGorgan);
        EXPECT_EQ(pxGorgan->GetState(), Gorgan::STATE_GUARDING);
        return *pxGorgan;
    }
    // A playable character of the meta GUID's type at the place.
    AITest::Actor& Character(u32 uGUID, u32 uMeta, const Orvan_Vector_3& xAt)
    {
        AITest::Actor& rxActor = MakeActor(uGUID, xAt);
        // Maps the meta GUID to the character type. The brain's target is then the meta GUID,
        // while damage is recorded against the actor's own uGUID.
        rxActor.m_uCharacterType = uMeta - 2009;
        m_xWorld.m_apxPlayers.push_back(&rxActor);
        return rxActor;
    }
    // Steps through DoPerFrameUpdate at 60 frames a second unless told otherwise, so 30 frames are
    // half a second.
    static void Frame(Gorgan& rxGorgan, float fDt = 1.0f / 60.0f) { rxGorgan.DoPerFrameUpdate(fDt); }
    // Looked up afresh on each call, because Clear drops the brain and the next MakeStatue brings
    // another.
    Rulk_Project_Sense_Vision& Vision() { return *m_pxBrain->GetKnowledgeSystem()->GetGameVision(); }
    Rulk_Project_Sense_Hearing& Hearing() { return *m_pxBrain->GetKnowledgeSystem()->GetGameHearing(); }
    // The boss, its behaviour and every actor go.
    void Clear()
    {
        // The order matters: behaviours go before the boss they act on, and the world forgets its
        // actors before they are freed. The brain pointer is cleared once the statue is gone.
        DestroyMade();
        m_xWorld.Forget();
        m_pxStatue.reset();
        m_pxBrain = nullptr;
        m_axActors.clear();
    }
    void TearDown() override
    {
        // Also runs after a test that has already cleared, so Clear has to cope with having
        // nothing left to remove.
        Clear();
        GameAITest::Fixture::TearDown();
    }

    std::unique_ptr<Statue> m_pxStatue;
};
} // namespace

TEST_F(StatueFight, ASightAtFortyAttacksButANoiseAtFortyIsNotHeard)
{
    struct Case
    {
        float fDistance;
        bool bSeen;
        u32 uState;
    };
    // Sight includes the limit of 40 m itself while hearing stops short of it, and a noise only
    // alerts where a sight attacks. 39.5 and 40.5 show that both limits are there.
    const Case axCases[] = {
        {40.0f, true, Gorgan::STATE_ATTACKING},
        {40.0f, false, Gorgan::STATE_GUARDING},
        {39.5f, false, Gorgan::STATE_ALERTED},
        {40.5f, true, Gorgan::STATE_GUARDING},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.fDistance << (c.bSeen ? " seen" : " heard"));
        Gorgan& rxGorgan = MakeStatue();
        AITest::Actor& rxPimm = Character(100, Gorgan::META_SLINGSHOT, {0.0f, 0.0f, c.fDistance});
        // The knowledge is put straight into the sense, so what is tested is the behaviour's own
        // distance limit and not how the sense finds actors.
        if (c.bSeen)
            Vision().AddKnowledge(&rxPimm);
        else
            Hearing().AddKnowledge(&rxPimm);
        Frame(rxGorgan);
        EXPECT_EQ(rxGorgan.GetState(), c.uState);
        if (c.uState == Gorgan::STATE_ATTACKING)
        {
            EXPECT_EQ(m_pxBrain->GetTargetGUID(), Gorgan::META_SLINGSHOT);
            EXPECT_EQ(m_pxStatue->m_auLines.back(), Gorgan::LINE_ATTACKING);
        }
        if (c.uState == Gorgan::STATE_ALERTED)
        {
            EXPECT_EQ(m_pxStatue->m_auLines.back(), Gorgan::LINE_ALERTED);
        }
        Clear();
    }
}

TEST_F(StatueFight, TheStompHurtsOnlyWithinItsHeightBand)
{
    Gorgan& rxGorgan = MakeStatue();
    // Both in reach; Dorb stands 0.5 higher, out of the band.
    AITest::Actor& rxPimm = Character(100, Gorgan::META_SLINGSHOT, {0.0f, 0.2f, 5.0f});
    // Only 3 m away, nearer than the other one at 5 and well within the reach of 7, so distance
    // cannot be what spares it. It is never put into the vision, so the stomp must find it among
    // the players.
    Character(101, Gorgan::META_BALL, {3.0f, -0.5f, 0.0f});
    Vision().AddKnowledge(&rxPimm);
    Frame(rxGorgan);
    ASSERT_EQ(rxGorgan.GetState(), Gorgan::STATE_ATTACKING);
    // One step a frame: the first attacks, this one picks sub-state 1 because 5 is under 7, and
    // the next starts the animation and the line.
    Frame(rxGorgan);
    EXPECT_EQ(rxGorgan.GetSubState(), 1u) << "within reach";
    Frame(rxGorgan);
    EXPECT_EQ(m_pxStatue->m_auAnims.back(), Gorgan::ANIM_STOMP);
    EXPECT_EQ(m_pxStatue->m_auLines.back(), Gorgan::LINE_STOMP);
    int iFrames = 0;
    // 0.9 s is 54 frames at 60 a second, and the one that passes the limit makes 55. The cap of
    // 100 keeps a stomp that does not end from hanging the test.
    while (rxGorgan.GetSubState() == 2 && iFrames < 100)
        Frame(rxGorgan), ++iFrames;
    EXPECT_NEAR(iFrames, 55, 1) << "0.9 s";
    ASSERT_EQ(m_xWorld.m_axDamage.size(), 1u);
    EXPECT_EQ(m_xWorld.m_axDamage[0].uTarget, 100u);
    EXPECT_EQ(m_xWorld.m_axDamage[0].fDamage, 25.0f);
    EXPECT_EQ(m_xWorld.m_axDamage[0].uType, Gorgan::STOMP_DAMAGE_TYPE);
    EXPECT_EQ(m_xWorld.m_axDamage[0].uFlags, 1u);
    // The effect and the rumble for each character found, hit or not.
    EXPECT_EQ(m_xWorld.m_auEffects, (std::vector<u32>{Gorgan::STOMP_EFFECT, Gorgan::STOMP_EFFECT}));
    EXPECT_EQ(m_xWorld.m_auRumbles.size(), 2u);
}

TEST_F(StatueFight, TheChaseFiresAfterHalfASecondThenEveryPointFourAndGivesUp)
{
    Gorgan& rxGorgan = MakeStatue();
    AITest::Actor& rxPimm = Character(100, Gorgan::META_SLINGSHOT, {0.0f, 0.0f, 12.0f});
    Vision().AddKnowledge(&rxPimm);
    Frame(rxGorgan);
    Frame(rxGorgan);
    ASSERT_EQ(rxGorgan.GetSubState(), 4u) << "ahead and out of reach: no turn";
    Frame(rxGorgan);
    EXPECT_EQ(rxGorgan.GetSubState(), 5u);
    EXPECT_EQ(m_pxStatue->m_auLines.back(), Gorgan::LINE_LASER);
    std::vector<int> aiShots;
    // Counting from 1 makes each entry the number of frames since the chase began. The cap of 160
    // lies beyond the 138 frames of 2.3 s, so the chase should end by itself.
    for (int i = 1; i <= 160 && rxGorgan.GetSubState() == 5; ++i)
    {
        const size_t uBefore = m_pxStatue->m_axLasers.size();
        Frame(rxGorgan);
        if (m_pxStatue->m_axLasers.size() > uBefore)
            aiShots.push_back(i);
    }
    EXPECT_TRUE(m_pxStatue->m_bHeadAim);
    // Shots are due near frames 30, 54, 78, 102 and 126; the next, at 150, would come after the
    // chase has given up.
    ASSERT_GE(aiShots.size(), 5u);
    EXPECT_NEAR(aiShots[0], 30, 1);
    // 0.4 s is 24 frames.
    for (size_t i = 1; i < aiShots.size(); ++i)
        EXPECT_NEAR(aiShots[i] - aiShots[i - 1], 24, 1);
    // Not closed in after 2.3 s: it chooses again (or pauses with the alarm).
    EXPECT_TRUE(rxGorgan.GetSubState() == 0 || rxGorgan.GetSubState() == 8) << rxGorgan.GetSubState();
    EXPECT_EQ(rxGorgan.GetState(), Gorgan::STATE_ATTACKING);

    // A target that can no longer be found sends the chase back to choosing.
    for (int i = 0; i < 200 && (rxGorgan.GetSubState() != 5 || i == 0); ++i)
        Frame(rxGorgan);
    // The loop above always runs at least one frame, through its i == 0, and allows for a pause
    // and a new choice before the chase starts again.
    ASSERT_EQ(rxGorgan.GetSubState(), 5u);
    // The character stays in the player list and only turns inactive. It takes two frames to show:
    // the first leaves the chase for choosing, the second finds nobody to choose and falls back to
    // alerted.
    rxPimm.m_bActive = false;
    Frame(rxGorgan);
    EXPECT_EQ(rxGorgan.GetSubState(), 0u);
    Frame(rxGorgan);
    EXPECT_EQ(rxGorgan.GetState(), Gorgan::STATE_ALERTED);
    EXPECT_FALSE(m_pxStatue->m_bHeadAim) << "leaving the attack turns the head aim off";
}

TEST_F(StatueFight, AnOpenFlapStopsTheBossThenItSwapsZonesOrDiesAfterTheLast)
{
    struct Case
    {
        u32 uZone;
        int iOutcome;
        u32 uAnim;
        u32 uZoneAfter;
    };
    // Zone A leads to B and any other zone to A, even the unknown 12345. The last row never swaps,
    // so its animation and zone are not checked.
    const Case axCases[] = {
        {Gorgan::ZONE_A, 0, Gorgan::ANIM_FLAP_CLOSED, Gorgan::ZONE_B},
        {Gorgan::ZONE_B, 2, Gorgan::ANIM_FLAP_DESTROYED, Gorgan::ZONE_A},
        {12345, 2, Gorgan::ANIM_FLAP_DESTROYED, Gorgan::ZONE_A},
        {Gorgan::ZONE_A, 3, 0, Gorgan::ZONE_A},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.uZone << " " << c.iOutcome);
        Gorgan& rxGorgan = MakeStatue(c.uZone);
        m_pxStatue->m_iFlapOpenState = 1;
        Frame(rxGorgan);
        EXPECT_EQ(rxGorgan.GetState(), Gorgan::STATE_FLAP_OPEN);
        EXPECT_EQ(m_pxStatue->m_auAnims.back(), Gorgan::ANIM_FLAP_OPEN);
        // The opening animation already counts as finished, so the second frame goes on to the
        // held pose.
        Frame(rxGorgan);
        EXPECT_EQ(m_pxStatue->m_auAnims.back(), Gorgan::ANIM_FLAP_HELD);
        // A billboard asked for now is dropped.
        m_pxStatue->m_uBillboard = 555;
        Frame(rxGorgan);
        EXPECT_EQ(m_pxStatue->m_uBillboard, 999u);
        m_pxStatue->m_iFlapOpenState = c.iOutcome;
        // 45 frames are 0.75 s, enough to pass the half second before the swap. With outcome 3 the
        // state stays and all 45 run, so the single death below also shows that Die is not called
        // again each frame.
        for (int i = 0; i < 45 && rxGorgan.GetState() == Gorgan::STATE_FLAP_OPEN; ++i)
            Frame(rxGorgan);
        if (c.iOutcome == 3)
        {
            EXPECT_EQ(rxGorgan.GetState(), Gorgan::STATE_FLAP_OPEN);
            EXPECT_EQ(m_pxStatue->m_iDeaths, 1);
        }
        else
        {
            EXPECT_EQ(m_pxStatue->m_auAnims.back(), c.uAnim);
            EXPECT_EQ(rxGorgan.GetState(), Gorgan::STATE_SWAP_ZONES) << "after more than 0.5 s";
            // The new zone is already set when the swap begins, not on arrival.
            EXPECT_EQ(m_pxBrain->GetGuardZoneGUID(), c.uZoneAfter);
            EXPECT_EQ(m_pxStatue->m_iDeaths, 0);
            // A billboard request during the swap is dropped too; leaving it
            // makes the next flap targetable.
            m_pxStatue->m_uBillboard = 556;
            Frame(rxGorgan);
            EXPECT_EQ(m_pxStatue->m_uBillboard, 999u);
            EXPECT_EQ(m_pxStatue->m_iRetargets, 0);
            // Switched by hand, so the step on leaving is tested without walking to the other
            // zone.
            rxGorgan.SwitchToState(Gorgan::STATE_INITIAL);
            EXPECT_EQ(m_pxStatue->m_iRetargets, 1);
        }
        Clear();
    }
}

TEST_F(StatueFight, ABillboardThatIsNoObjectSendsTheBossToItsOtherZone)
{
    Gorgan& rxGorgan = MakeStatue(Gorgan::ZONE_B);
    m_pxStatue->m_uBillboard = 4321;
    // One frame does it all: no object has the GUID 4321, so the request is dropped, the zone
    // changes from B to A and the swap starts.
    Frame(rxGorgan);
    EXPECT_EQ(rxGorgan.GetState(), Gorgan::STATE_SWAP_ZONES);
    EXPECT_EQ(m_pxStatue->m_uBillboard, 999u);
    EXPECT_EQ(m_pxBrain->GetGuardZoneGUID(), Gorgan::ZONE_A);
    Clear();

    // A billboard that is an object ahead: fired at for 2.3 s, then back.
    Gorgan& rxAgain = MakeStatue();
    // An actor that is not in the player list, so the boss has nobody to attack and only the
    // request can make it fire.
    MakeActor(200, {0.0f, 0.0f, 20.0f});
    m_pxStatue->m_uBillboard = 200;
    Frame(rxAgain);
    EXPECT_EQ(rxAgain.GetState(), Gorgan::STATE_BILLBOARD);
    int iFrames = 0;
    while (rxAgain.GetState() == Gorgan::STATE_BILLBOARD && iFrames < 400)
        Frame(rxAgain), ++iFrames;
    // One frame to begin, then 2.3 s: 138 frames and the one that passes the limit.
    EXPECT_NEAR(iFrames, 1 + 139, 2);
    // Shots at 0.5, 0.9, 1.3, 1.7 and 2.1 s fit into the 2.3 s, the same rhythm as in the chase.
    EXPECT_EQ(m_pxStatue->m_axLasers.size(), 5u);
    EXPECT_EQ(m_pxStatue->m_uBillboard, 999u);
    EXPECT_EQ(m_pxStatue->m_auLines.back(), Gorgan::LINE_BILLBOARD);
}

TEST_F(StatueFight, ItsMovementChildIsMadePausedOnTheBossesOwnLinks)
{
    // Built by hand because MakeStatue fills in the melee row and expects the boss to be guarding
    // after one frame, and neither may happen here.
    Grid(3, 1, 1.0f);
    m_pxStatue = std::make_unique<Statue>(4000);
    m_xWorld.Add(*m_pxStatue);
    m_pxBrain = &m_pxStatue->MakeBrain();
    Gorgan* pxGorgan = Make<Gorgan>(Gorgan::TYPE);
    ASSERT_TRUE(pxGorgan->DoActivate());
    EXPECT_EQ(pxGorgan->GetAttackRange(), 0.0f) << "an owner without a melee row";
    // The brain may not move: it stands, with its child made and paused.
    m_pxBrain->SetModeFlags(0);
    // With the mode flags cleared this frame leaves the state at initial, where MakeStatue's boss
    // would move on to guarding.
    Frame(*pxGorgan);
    EXPECT_EQ(pxGorgan->GetState(), Gorgan::STATE_INITIAL);
    ASSERT_NE(pxGorgan->GetGetToChild(), nullptr);
    EXPECT_TRUE(pxGorgan->GetGetToChild()->IsPaused());
    EXPECT_TRUE(pxGorgan->GetGetToChild()->GetRouteFlags() & Rulk_Project_Behaviour_Shared_GetToPosition::ROUTE_GORGAN);
}
