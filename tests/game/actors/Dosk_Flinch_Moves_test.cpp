// The hit reactions and the knockdown chain: which hit interrupts which, the
// animations chosen by the blow, the heavy flinch's flight and landing, the
// dazed stage's rules for a character down without health, and the
// messages the chain owes its server half.
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Random.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/core/Dosk_Settings.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/render/Dosk_SpecialFX.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/game/actors/ForcedMoveSupport.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ActorTest;

namespace
{
typedef Dosk_ClientEntity_Actor A;
constexpr float DT = 0.1f;

// A server-side NPC that enters the buddy list as it is made, with a chosen character type and
// health. The level-fail check goes through that list to find someone who can take over.
class Buddy : public Dosk_ServerActor_NPC
{
public:
    Buddy(u32 uGUID, u32 eType, float fHealth)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
    {
        m_eCharacterType = eType;
        SetHealth(fHealth);
        SetActive(true, false);
        s_xBuddies.Insert(this);
    }
};

// The third matrix column is the direction an orientation faces; the identity gives (0, 0, 1).
Orvan_Vector_3 Facing(const Orvan_Quat& q)
{
    Orvan_Matrix_3x3 m;
    q.ToMatrix(m);
    return Orvan_Vector_3(m[2], m[5], m[8]);
}

// Fixture around one actor with the whole reaction chain registered. Hit plays the server half by
// sending start messages, and m_pxServer records what the actor sends back. The actor has no
// physics body until a test calls GiveBody, and that changes how a heavy flinch ends.
class Reactions : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        Orvan_Animation_System::Initialise();
        // The heavy flinch picks one of two animations at random, so the generator must be ready
        // before the first hit.
        Orvan_Random::Initialise();
        Orvan_Timers::s_fGameTime = DT;
        // Every reaction's animation lasts a second; only page 1 holds the
        // second heavy flinch.
        std::vector<std::pair<u32, float>> xColumns;
        for (u32 uColumn = 36; uColumn <= 47; ++uColumn)
            xColumns.emplace_back(uColumn, 1.0f);
        m_pxTable = AddColumnAnims(xColumns, 2);
        ASSERT_NE(m_pxTable, nullptr);
        // Clears the second thrown animation on page 0 and leaves it on page 1, so switching pages
        // compares a table without it to one with it.
        m_pxTable->m_appuStates[0][0][Dosk_Move_HeavyFlinch::ANIM_THROWN_OTHER] = 0;
        m_pxActor = NewActor(3000);
        m_pxActor->SetSkin(Orvan_GetHashID("actor"));
        m_pxActor->SetAnimTable(COLUMN_ANIM_TABLE);
        m_pxActor->SetHealth(50.0f);
        ASSERT_NE(m_pxActor->GetAnimation(), nullptr);
        m_pxSystem = m_pxActor->GetMovementSystem();
        m_pxServer = std::make_unique<LogServer>(3000);
        BuildGraph(*m_pxSystem);
    }
    void TearDown() override
    {
        // The body belongs to this fixture. It is detached before it is destroyed so that the
        // actor, which is torn down later, is not left with a pointer to freed memory.
        if (m_pxBody != nullptr)
        {
            m_pxActor->SetPhysics(nullptr);
            Orvan_Physics_Object::Destroy(m_pxBody);
        }
        m_apxBuddies.clear();
        m_pxServer.reset();
        Dosk_Settings::s_uNumberOfLocalPlayers = 1;
        ActorTest::Fixture::TearDown();
        Orvan_Animation_System::Shutdown();
    }

    // Links heavy flinch, landing, dazed stage and get-up, each starting the next when it
    // finishes. Light and medium flinches get no follower, so nothing runs after them. Static, so
    // that a player's movement system can be given the same chain.
    static void BuildGraph(Dosk_Movement_System& S)
    {
        new Dosk_Move_LightFlinch(&S);
        new Dosk_Move_MediumFlinch(&S);
        Dosk_Move* pxHeavy = new Dosk_Move_HeavyFlinch(&S);
        Dosk_Move* pxLand = new Dosk_Move_KnockdownLand(&S);
        Dosk_Move* pxDazed = new Dosk_Move_KnockdownDazed(&S);
        Dosk_Move* pxGetUp = new Dosk_Move_KnockdownGetUp(&S);
        pxHeavy->SetNextMoves({pxLand});
        pxLand->SetNextMoves({pxDazed});
        pxDazed->SetNextMoves({pxGetUp});
    }

    // Without this call the actor has no floor contact to test and a heavy flinch ends with its
    // animation.
    void GiveBody()
    {
        m_pxBody = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
        ASSERT_NE(m_pxBody, nullptr);
        m_pxActor->SetPhysics(m_pxBody);
    }
    // Needs GiveBody first, since it writes straight into the rigid body. No simulation step runs
    // here, so the contact stays as set until the next call.
    void SetOnFloor(bool bFloor) { m_pxBody->GetBody()->m_bInContactWithFloor = bFloor ? 1 : 0; }

    // A forced start, as the server half sends a hit, with the blow's direction.
    static void Hit(Dosk_Movement_System& rxSystem, u32 uHash, const Orvan_Vector_3& xDirection = {0, 0, 1},
                    bool bForce = true)
    {
        std::vector<u8> x(Dosk_Msg_Move_Start::SIZE, 0);
        Dosk_Msg_Move_Start::Write(x.data(), uHash, false, bForce, &xDirection);
        Send(rxSystem, Dosk_Msg_Move_Start::TYPE_START, x);
    }
    // Moves first, animation clock second: a change due at time t shows one frame after the clock
    // reaches t, which is why several tests run an extra frame.
    void Frame()
    {
        m_pxSystem->Update();
        m_pxActor->GetAnimation()->UpdateTimers(-1.0f, true);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Frames until the move runs; how many, or -1 when it never did.
    int RunUntil(u32 uHash, int iMax)
    {
        for (int i = 1; i <= iMax; ++i)
        {
            Frame();
            if (Running() == uHash)
                return i;
        }
        return -1;
    }
    u32 Running() const
    {
        return m_pxSystem->GetCurrentMove() != nullptr ? m_pxSystem->GetCurrentMove()->GetHash() : 0;
    }
    bool Flinching() const { return (m_pxActor->GetActorFlags() & A::FLAG_HIT_REACTION) != 0; }
    // Returns the registered move whether or not it is running. The cast trusts T::HASH, so T must
    // be a type that BuildGraph created.
    template <class T> T* Move() const { return static_cast<T*>(m_pxSystem->GetMove(T::HASH)); }

    // Pointers without ownership, except m_pxBody, which TearDown destroys; it stays null in tests
    // that never call GiveBody.
    Orvan_AnimTable* m_pxTable = nullptr;
    TestActor* m_pxActor = nullptr;
    Dosk_Movement_System* m_pxSystem = nullptr;
    Orvan_Physics_Object* m_pxBody = nullptr;
    std::unique_ptr<LogServer> m_pxServer;
    std::vector<std::unique_ptr<Buddy>> m_apxBuddies;
};
} // namespace

TEST_F(Reactions, AStrongerHitInterruptsAWeakerOneAndALightOneOnlyAnOldLightOne)
{
    const u32 L = Dosk_Move_LightFlinch::HASH, M = Dosk_Move_MediumFlinch::HASH, H = Dosk_Move_HeavyFlinch::HASH;
    Hit(*m_pxSystem, L);
    ASSERT_EQ(Running(), L);
    EXPECT_TRUE(Flinching());
    Frames(3);
    Hit(*m_pxSystem, L);
    // A refused hit leaves the running flinch alone, so its time still reads 0.3. A restart would
    // show 0, which is how the checks tell the two apart, as the move's hash is the same either
    // way.
    EXPECT_NEAR(m_pxSystem->GetCurrentMove()->GetTime(), 0.3f, 1e-4f) << "0.3 s in: refused";
    Frames(2);
    Hit(*m_pxSystem, L);
    EXPECT_EQ(m_pxSystem->GetCurrentMove()->GetTime(), 0.0f) << "0.5 s in: restarted";
    EXPECT_TRUE(Flinching());

    // The light flinch has only just restarted at 0 s, so the half-second wait that holds back
    // another light hit does not apply to a stronger one.
    Hit(*m_pxSystem, M);
    ASSERT_EQ(Running(), M) << "a medium hit interrupts a light flinch at once";
    // At 0.6 s a medium flinch is old enough for a medium hit to restart it. The light hit is
    // tried first at the same age, to show that age does not help it.
    Frames(6);
    Hit(*m_pxSystem, L);
    EXPECT_EQ(Running(), M) << "a light hit never interrupts a medium flinch";
    Hit(*m_pxSystem, M);
    EXPECT_EQ(m_pxSystem->GetCurrentMove()->GetTime(), 0.0f) << "a medium flinch restarts after 0.5 s";
    Frames(2);
    Hit(*m_pxSystem, M);
    EXPECT_NEAR(m_pxSystem->GetCurrentMove()->GetTime(), 0.2f, 1e-4f);

    Hit(*m_pxSystem, H);
    ASSERT_EQ(Running(), H);
    for (u32 uHash : {L, M, H})
    {
        Hit(*m_pxSystem, uHash);
        EXPECT_EQ(m_pxSystem->GetCurrentMove()->GetTime(), 0.0f) << std::hex << uHash;
        EXPECT_EQ(Running(), H);
    }
    m_pxSystem->AbortCurrentMove(true);
    EXPECT_FALSE(Flinching()) << "an abort clears the flinch flag";

    // A light flinch that plays out clears the flag too.
    Hit(*m_pxSystem, L);
    // Twelve frames are 1.2 s, enough for the one-second animation to end by itself.
    Frames(12);
    EXPECT_EQ(Running(), 0u);
    EXPECT_FALSE(Flinching());
}

TEST_F(Reactions, TheBlowChoosesTheAnimationAndTheMediumFlinchFacesAlongIt)
{
    // The actor faces +z. The light flinch uses 37 when the blow's part along the facing is above
    // 0.5 and 36 otherwise: 0.6 gives 37, while 0.5, 0 and -1 give 36. The medium one uses 38 for
    // the blow straight against the facing and 39 for the rest.
    const struct
    {
        Orvan_Vector_3 xBlow;
        u32 uLight, uMedium;
        Orvan_Vector_3 xFacing;
    } axCases[] = {
        {{0, 0, 0.5f}, 36, 39, {0, 0, 1}},  // exactly 0.5 along the facing: the light one from the front
        {{0, 0, 0.6f}, 37, 39, {0, 0, 1}},  // too short to turn
        {{1, 0, 0}, 36, 39, {1, 0, 0}},     // from the side: turns to face along it
        {{0, 0, -1}, 36, 38, {0, 0, 1}},    // pushed back: faces against it
        {{0.6f, 1, 0}, 36, 39, {0, 0, 1}},  // mostly downwards: keeps its facing
        {{0.9f, 1, 0}, 36, 39, {1, 0, 0}},  // horizontal component 0.9: turns
    };
    for (const auto& c : axCases)
    {
        Hit(*m_pxSystem, Dosk_Move_LightFlinch::HASH, c.xBlow);
        EXPECT_EQ(Move<Dosk_Move_LightFlinch>()->GetAnim(), c.uLight) << c.xBlow.x << " " << c.xBlow.z;
        // Each hit should start from rest. The abort at the end of the loop matters most: a medium
        // flinch still running would refuse the next case's light hit.
        m_pxSystem->AbortCurrentMove(true);
        Hit(*m_pxSystem, Dosk_Move_MediumFlinch::HASH, c.xBlow);
        EXPECT_EQ(Move<Dosk_Move_MediumFlinch>()->GetAnim(), c.uMedium);
        // Reads the orientation the move is heading for, not the actor's own. No frame runs in
        // this loop, so the actor still faces +z in the next case even after a blow that turns it.
        const Orvan_Vector_3 f = Facing(Move<Dosk_Move_MediumFlinch>()->GetTargetOri());
        // The expected facing has unit length although the blow may not: (0.9, 1, 0) loses its
        // vertical part and is scaled up to (1, 0, 0).
        EXPECT_NEAR(f.x, c.xFacing.x, 1e-5f) << c.xBlow.x << " " << c.xBlow.y << " " << c.xBlow.z;
        EXPECT_NEAR(f.z, c.xFacing.z, 1e-5f);
        m_pxSystem->AbortCurrentMove(true);
    }
}

TEST_F(Reactions, AHeavyFlinchPlaysItsOtherAnimationOnlyWhereTheTableHasIt)
{
    std::vector<u32> axSeen[2];
    for (u32 uPage : {0u, 1u})
    {
        m_pxActor->SetPage(uPage);
        for (int i = 0; i < 12; ++i)
        {
            Hit(*m_pxSystem, Dosk_Move_HeavyFlinch::HASH);
            axSeen[uPage].push_back(Move<Dosk_Move_HeavyFlinch>()->GetAnim());
            m_pxSystem->AbortCurrentMove(true);
        }
    }
    for (u32 u : axSeen[0])
        EXPECT_EQ(u, 41u);
    int iOther = 0;
    for (u32 u : axSeen[1])
        iOther += u == 42 ? 1 : 0;
    // Both animations must turn up among the twelve hits on page 1: at least one 42, and not 42
    // every time.
    EXPECT_GT(iOther, 0);
    EXPECT_LT(iOther, 12);
}

TEST_F(Reactions, AHeavyFlinchFlies_FallsWithGravityAndEndsOnlyOnTheFloor)
{
    GiveBody();
    // Must be set before the hit, because floor contact is what ends this flinch.
    SetOnFloor(false);
    Hit(*m_pxSystem, Dosk_Move_HeavyFlinch::HASH, {0, 0, -1});
    ASSERT_EQ(Running(), Dosk_Move_HeavyFlinch::HASH);
    ASSERT_EQ(m_pxServer->m_axLog.size(), 1u);
    EXPECT_EQ(m_pxServer->m_axLog[0].uType, A::MSG_DAZED);
    EXPECT_EQ(m_pxServer->m_axLog[0].Word(0), 0xC0000000u) << "downed, accumulator reset";
    // While the throw animation plays it moves the character itself, so gravity is off; it returns
    // once the falling animation, 43, takes over.
    Frame();
    EXPECT_FALSE(m_pxBody->FeelsGravity()) << "thrown by its animation";
    for (int i = 0; i < 15 && Move<Dosk_Move_HeavyFlinch>()->GetAnim() != 43; ++i)
        Frame();
    EXPECT_EQ(Move<Dosk_Move_HeavyFlinch>()->GetAnim(), 43u) << "the first animation ended in the air";
    EXPECT_TRUE(m_pxBody->FeelsGravity());
    // Two more seconds, twice the length of the falling animation, show that its end does not
    // finish the move while the body is in the air.
    Frames(20);
    EXPECT_EQ(Running(), Dosk_Move_HeavyFlinch::HASH) << "never ends in the air";
    EXPECT_TRUE(Flinching());

    SetOnFloor(true);
    Frame();
    EXPECT_EQ(Running(), Dosk_Move_KnockdownLand::HASH);
    EXPECT_FALSE(Flinching());
    // The landing should take about ten frames for its one second. The lower bound also fails on
    // -1, when the dazed stage was never reached.
    const int iLand = RunUntil(Dosk_Move_KnockdownDazed::HASH, 15);
    EXPECT_GE(iLand, 9) << "the landing plays its animation";
    ASSERT_EQ(Running(), Dosk_Move_KnockdownDazed::HASH);
    // While lying dazed the body stops colliding with this group; the get-up puts it back, as
    // checked further down.
    EXPECT_EQ(m_pxBody->GetCollisionGroupsToCollideWith() & Dosk_Move_KnockdownDazed::GROUND_GROUP, 0u);
    // With health the stage lasts the normal dazed time, then the character gets up.
    const int iDazed = RunUntil(Dosk_Move_KnockdownGetUp::HASH, 20);
    // The tolerance is one and a half frames, since the stage can change only at a frame and the
    // clock is seen one update late.
    EXPECT_NEAR(iDazed * DT, Rulk_Project_Tactical_System::s_fKnockdownDazedTimerNormal, 0.15f);
    ASSERT_EQ(Running(), Dosk_Move_KnockdownGetUp::HASH);
    EXPECT_NE(m_pxBody->GetCollisionGroupsToCollideWith() & Dosk_Move_KnockdownDazed::GROUND_GROUP, 0u);
    EXPECT_GT(RunUntil(0, 15), 8);
    EXPECT_EQ(m_pxServer->m_axLog.back().uType, A::MSG_DAZED);
    EXPECT_EQ(m_pxServer->m_axLog.back().Word(0), 0x40000000u) << "up again";
    // With 50 health there is nothing to give back; the request is for a character that gets up
    // with almost none.
    EXPECT_EQ(m_pxServer->Count(Dosk_Move_KnockdownGetUp::MSG_HEALTH_RESET), 0);
}

TEST_F(Reactions, AHeavyFlinchOfACharacterWithoutABodyEndsByItsAnimation)
{
    Hit(*m_pxSystem, Dosk_Move_HeavyFlinch::HASH, {0, 0, -1});
    // Longer than the one-second animation. With no floor contact to wait for, the flinch must not
    // stay in its falling stage forever.
    Frames(12);
    EXPECT_NE(Running(), Dosk_Move_HeavyFlinch::HASH);
}

TEST_F(Reactions, AGetUpWithAlmostNoHealthAsksForTheHealthBack)
{
    // The three values sit on both sides of two limits: 0 is refused outright, 0.005 gets up and
    // asks for health, and 0.02 gets up without asking.
    for (float fHealth : {0.005f, 0.02f, 0.0f})
    {
        // Emptied for each value, so that the single request made at 0.005 is not counted again
        // for the others.
        m_pxServer->m_axLog.clear();
        m_pxActor->SetHealth(fHealth);
        Hit(*m_pxSystem, Dosk_Move_KnockdownGetUp::HASH);
        EXPECT_EQ(Running(), fHealth > 0.0f ? Dosk_Move_KnockdownGetUp::HASH : 0u) << fHealth;
        EXPECT_EQ(m_pxServer->Count(Dosk_Move_KnockdownGetUp::MSG_HEALTH_RESET), fHealth == 0.005f ? 1 : 0) << fHealth;
        m_pxSystem->AbortCurrentMove(true);
    }
}

TEST_F(Reactions, ADazedStageStartedByMessageHoldsForTheDazedTime)
{
    // Started by message with health: held until the dazed time, then up.
    Hit(*m_pxSystem, Dosk_Move_KnockdownDazed::HASH);
    ASSERT_EQ(Running(), Dosk_Move_KnockdownDazed::HASH);
    EXPECT_TRUE(Move<Dosk_Move_KnockdownDazed>()->IsHeldAfterMessageStart());
    // The timer rounded to whole frames, plus one because an update sees only the time of the
    // frames before it.
    Frames(static_cast<int>(std::lround(Rulk_Project_Tactical_System::s_fKnockdownDazedTimerNormal / DT)) + 1);
    EXPECT_EQ(Running(), Dosk_Move_KnockdownGetUp::HASH);

    // Losing the health while held: now down without health, for ten seconds.
    m_pxSystem->AbortCurrentMove(true);
    Hit(*m_pxSystem, Dosk_Move_KnockdownDazed::HASH);
    Frame();
    // Not zero, yet low enough to count as down. The stage drops its message hold and changes from
    // the normal dazed time to the long wait.
    m_pxActor->SetHealth(0.005f);
    Frame();
    EXPECT_FALSE(Move<Dosk_Move_KnockdownDazed>()->IsHeldAfterMessageStart());
    EXPECT_TRUE(Move<Dosk_Move_KnockdownDazed>()->IsDownWithoutHealth());
    // Two frames have run already, so this makes 97, just under the hundred that ten seconds take.
    // The five after it pass that mark, and the character gets up even with 0.005 health.
    Frames(95);
    EXPECT_EQ(Running(), Dosk_Move_KnockdownDazed::HASH);
    Frames(5);
    EXPECT_EQ(Running(), Dosk_Move_KnockdownGetUp::HASH);
}

TEST_F(Reactions, ADeadCharacterWithTheFadeFlagFadesOutAndIsSwitchedOff)
{
    m_pxActor->SetHealth(0.0f);
    // The fade depends on the second flag: with CAN_DIE alone, at the end of this test, the body
    // stays where it is.
    m_pxActor->SetActorFlags(A::FLAG_CAN_DIE | A::FLAG_FADE_AFTER_DEATH, true);
    Hit(*m_pxSystem, Dosk_Move_KnockdownDazed::HASH);
    ASSERT_EQ(Running(), Dosk_Move_KnockdownDazed::HASH);
    // The first frame starts the animation's clock.
    Frame();
    // Partway through the fade, so the alpha must lie strictly between 0 and 1. Four more frames
    // bring the clock to 0.7 s of the one-second animation, where it reaches 0.
    Frames(3);
    const float fAt03 = m_pxActor->GetAlpha();
    EXPECT_GT(fAt03, 0.0f);
    EXPECT_LT(fAt03, 1.0f);
    // Its model is drawn as a fading one, translucent before the lines.
    ASSERT_NE(m_pxActor->GetAnimation(), nullptr);
    EXPECT_TRUE(Dosk_SpecialFX::GetAnimationProjectFlag(m_pxActor->GetAnimation(), Dosk_SpecialFX::FLAG_FADING));
    Frames(4);
    EXPECT_NEAR(m_pxActor->GetAlpha(), 0.0f, 1e-4f) << "gone at 70 % of the animation";
    // Past the end of the animation. The move ends without starting the get-up and asks the server
    // half to switch the actor off; alpha and the fading flag are reset, so the actor is not
    // invisible if it is used again.
    Frames(5);
    EXPECT_EQ(Running(), 0u) << "no get-up without health";
    EXPECT_EQ(m_pxServer->Count(A::MSG_DEACTIVATE), 1);
    EXPECT_EQ(m_pxActor->GetAlpha(), 1.0f);
    EXPECT_FALSE(Dosk_SpecialFX::GetAnimationProjectFlag(m_pxActor->GetAnimation(), Dosk_SpecialFX::FLAG_FADING));

    // Without the fade flag a dead character lies there.
    m_pxActor->SetActorFlags(A::FLAG_FADE_AFTER_DEATH, false);
    Hit(*m_pxSystem, Dosk_Move_KnockdownDazed::HASH);
    // Fifteen seconds, well past the ten after which a character with a little health left gets
    // up; one with none stays down.
    Frames(150);
    EXPECT_EQ(Running(), Dosk_Move_KnockdownDazed::HASH);
    EXPECT_EQ(m_pxActor->GetAlpha(), 1.0f);
}

TEST_F(Reactions, ADownedPlayerHandsOverFailsWithTheOthersAndGetsUpWhenRevived)
{
    std::unique_ptr<TestPlayer> pxPlayer(TestPlayer::Make(2000));
    pxPlayer->SetType(1);
    pxPlayer->SetHealth(0.0f);
    Dosk_Movement_System& S = *pxPlayer->GetMovementSystem();
    BuildGraph(S);
    LogServer xServer(2000);
    // Only the movement system is stepped. This player was given no skin or animation table, so
    // there is no animation clock to advance and the move's own time decides.
    const auto Run = [&](int n) {
        for (int i = 0; i < n; ++i)
            S.Update();
    };

    Hit(S, Dosk_Move_KnockdownDazed::HASH);
    ASSERT_NE(S.GetCurrentMove(), nullptr);
    // Each update looks at the time the frames before it have run.
    Run(20);
    EXPECT_FALSE(pxPlayer->GetActorFlags() & A::FLAG_SWITCH_REQUESTED) << "1.9 s";
    Run(1);
    EXPECT_TRUE(pxPlayer->GetActorFlags() & A::FLAG_SWITCH_REQUESTED) << "2.0 s: another character takes over";
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestDeathFail) << "no other character to take over: the level fails";

    // One player: another character standing takes over; a buddy of the
    // same character down changes nothing; the other one down fails the level.
    Dosk_Game_Core::s_bRequestDeathFail = false;
    // Another character type than the player's 1 and enough health to stand, so it could take
    // over. It is switched off first, to show that standing is not enough without being active.
    m_apxBuddies.emplace_back(new Buddy(5001, 3, 0.5f));
    m_apxBuddies.front()->SetActive(false, false);
    Run(1);
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestDeathFail) << "a buddy not yet woken cannot come";
    Dosk_Game_Core::s_bRequestDeathFail = false;
    m_apxBuddies.front()->SetActive(true, false);
    Run(1);
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestDeathFail) << "still standing";
    // Has the player's own character type and no health. The level does not fail for it while the
    // buddy of type 3 is still up.
    m_apxBuddies.emplace_back(new Buddy(5000, 1, 0.0f));
    Run(1);
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestDeathFail);
    // The front entry is still the buddy of type 3. With 0.005 health it counts as down, and
    // nobody is left to take over.
    m_apxBuddies.front()->SetHealth(0.005f);
    Run(1);
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestDeathFail);

    // Two players: only the other player down fails it.
    Dosk_Game_Core::s_bRequestDeathFail = false;
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    std::unique_ptr<TestPlayer> pxOther(TestPlayer::Make(2001));
    // Both buddies are down by now, so only this second player can keep the level from failing.
    pxOther->SetHealth(0.5f);
    Run(1);
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestDeathFail) << "the buddies no longer count";
    pxOther->SetHealth(0.005f);
    Run(1);
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestDeathFail);

    // Revived to exactly a quarter of its full health it stays down; above, it gets up.
    pxPlayer->SetHealth(25.0f);
    Run(1);
    EXPECT_EQ(S.GetCurrentMove()->GetHash(), Dosk_Move_KnockdownDazed::HASH);
    pxPlayer->SetHealth(25.5f);
    Run(1);
    ASSERT_NE(S.GetCurrentMove(), nullptr);
    EXPECT_EQ(S.GetCurrentMove()->GetHash(), Dosk_Move_KnockdownGetUp::HASH);
}
