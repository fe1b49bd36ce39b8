// The first level's fight through the real game loop on the level the demo
// disc holds. Its enemies struck: each kind (the grunt, the guard, the slinger
// and the grunt the spawner brings in) struck from behind by each of those
// who can strike it (the player's character, the hero under the AI, Pimm
// under the AI), after what may come before in a play (nothing, the switch,
// the hero beaten down with Pimm following, control passed back, back to
// the checkpoint, a reload), asleep at its post or awake at whatever it was
// about. By the second blow it is awake, and a blow of its own lands on the
// one who struck it; the corner's other enemies are held still meanwhile,
// so that the blow is its own. Whom each enemy fights as who is in play, who
// strikes and from where change: the one who struck or shot it, never Pimm
// before he is met, who takes no blow. What the AI's character (Pimm, or
// the hero when the player plays Pimm) does when a grunt or the slinger
// attacks it or the player's character: it goes for the attacker, and beats
// the slinger however far the player stands. And the hero beaten down with
// Pimm following: how soon control passes and he is up again. And the
// player's character, Pimm or the hero, walking off each kind of beaten
// enemy's body.
#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_System.h"
#include "ai/game/Rulk_Project_BehaviourManager_Grunt.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/entity/Orvan_Network.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_Damage_System.h"
#include "tests/support/GameLoopHarness.h"
#include "tools/DemoDiscLevel1.h"
#include "tools/DemoDiscLevel1Arena.h"
#include "tools/DemoDiscLevel1Buddy.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
typedef Dosk_ServerEntity_Player P;
typedef Rulk_Project_Brain RPB;

constexpr u32 HERO = 2000, PIMM = DEMO_BUDDY_CHARACTER_GUID, PIMM_AI = DEMO_BUDDY_NPC, HERO_AI = DEMO_BUDDY_HERO_NPC;
constexpr u32 LOCAL_PLAYER = 1000;

enum class Before
{
    NOTHING,
    SWITCH,
    HERO_DOWN,
    CONTROL_BACK,
    CHECKPOINT,
    RELOAD,
};
enum class Striker
{
    PLAYER,
    HERO_AI,
    PIMM_AI,
};
// What the enemy is about as the first blow lands: asleep at its post;
// awake and idle far from it (out of the guard's zone), no one in sight;
// just after the other character it went for was beaten down (and got up
// again); taking the other character, seen, as its target; looking into
// the other character, seen.
enum class Doing
{
    ASLEEP_AT_ITS_POST,
    IDLE_AWAY_FROM_IT,
    AFTER_LOSING_ONE,
    TAKING_ONE,
    INVESTIGATING,
};
// Who is in play: the hero alone (Pimm waits, not yet met), Pimm met and
// following the player's hero, or the player playing Pimm with the hero
// under the AI.
enum class InPlay
{
    HERO_ALONE,
    PIMM_FOLLOWING,
    HERO_UNDER_THE_AI,
};

const char* Name(Before e)
{
    static const char* const s_apsz[] = {"Nothing", "Switch", "HeroDown", "ControlBack", "Checkpoint", "Reload"};
    return s_apsz[static_cast<int>(e)];
}
const char* Name(Striker e)
{
    static const char* const s_apsz[] = {"Player", "HeroAI", "PimmAI"};
    return s_apsz[static_cast<int>(e)];
}
const char* Name(Doing e)
{
    static const char* const s_apsz[] = {"AsleepAtItsPost", "IdleAwayFromIt", "AfterLosingOne", "TakingOne",
                                         "Investigating"};
    return s_apsz[static_cast<int>(e)];
}

// The enemy at its post, facing as it stands there; where the one who
// strikes stands (behind it) and where the other of the players' side
// stands meanwhile, out of its sight: it has only the blow to go by.
struct Enemy
{
    u32 uGUID;
    Orvan_Vector_3 xAt;
    float fHeading;
    Orvan_Vector_3 xStriker;
    Orvan_Vector_3 xBystander;
    // A point in its view, five metres or less in front of it when it
    // faces the point, on open ground, out of its way to the yard.
    Orvan_Vector_3 xInView;
};
Orvan_Vector_3 V(const float (&af)[3]) { return {af[0], af[1], af[2]}; }
// The guard, the slinger, the grunt, and the grunt the spawner brings in
// when the first one falls.
const Enemy ENEMIES[] = {
    {DEMO_ARENA_GUARD, V(DEMO_ARENA_GUARD_POINT_AT[0]), 3.1f, {12.5f, 0.0f, -8.0f}, {14.5f, 0.0f, -5.0f},
     {9.0f, 0.0f, -8.5f}},
    {DEMO_ARENA_SLINGER, V(DEMO_ARENA_SLINGER_AT), -1.9f, {15.4f, -0.6f, 0.5f}, {14.0f, 0.0f, 5.0f},
     {11.5f, 0.0f, -3.5f}},
    {DEMO_ARENA_GRUNT, V(DEMO_ARENA_GRUNT_AT), DEMO_ARENA_GRUNT_HEADING, {10.7f, 0.0f, -6.7f}, {14.5f, 0.0f, -5.0f},
     {5.5f, 0.0f, -4.0f}},
    {DEMO_ARENA_REINFORCEMENT, V(DEMO_ARENA_SPAWN_AT), -1.6f, {14.5f, -0.6f, 1.2f}, {14.0f, 0.0f, 5.0f},
     {10.0f, 0.0f, -1.5f}},
};
// Across the yard from each of them, by the start: eleven to fifteen
// metres off, within the guard's reach of its zone and the sling's range.
const Orvan_Vector_3 ACROSS_THE_YARD = {2.0f, 0.0f, 2.0f};

struct Case
{
    Before eBefore;
    Striker eStriker;
    Doing eDoing;
};

// The first level, its AI at work.
class DemoLevel1 : public GameLoopHarness
{
protected:
    void SetUp() override
    {
        // The AI joins the engine's start-up as the program has it join.
        Orvan_Core::s_xAISystems = {&Orvan_AI_Navigation_System::Initialise, &Orvan_AI_Navigation_System::Reset,
                                    &Orvan_AI_Navigation_System::Shutdown,   &Rulk_System::Initialise,
                                    &Rulk_System::Reset,                     &Rulk_System::Shutdown};
        GameLoopHarness::SetUp();
        m_xDisc.Write("envs/01_FAR.vela", DemoLevel1_Make());
        EnterLevel(DEMO_LEVEL1_FILE);
        Frames(30);
    }
    void TearDown() override
    {
        GameLoopHarness::TearDown();
        Orvan_Core::s_xAISystems = {};
    }

    static Dosk_ServerEntity_Actor* Actor(u32 uGUID)
    {
        Dosk_ServerEntity_Actor* pxActor = Dosk_ServerEntity_Actor::FindEntity(uGUID);
        return pxActor != nullptr && !pxActor->IsDestroyed() ? pxActor : nullptr;
    }
    // The move the actor's client half runs; 0 for none.
    static u32 MoveOf(u32 uGUID)
    {
        const Dosk_ClientEntity_Actor* pxClient = Dosk_ClientEntity_Actor::s_xList.FindLive(uGUID);
        const Dosk_Movement_System* pxSystem = pxClient != nullptr ? pxClient->GetMovementSystem() : nullptr;
        const Dosk_Move* pxMove = pxSystem != nullptr ? pxSystem->GetCurrentMove() : nullptr;
        return pxMove != nullptr ? pxMove->GetHash() : 0;
    }
    static u32 Controlled()
    {
        const P* pxPlayer = P::FindPlayerControlledBy(LOCAL_PLAYER);
        return pxPlayer != nullptr ? pxPlayer->GetGUID() : 999;
    }
    // Standing and fit to fight.
    static bool Up(u32 uGUID)
    {
        const Dosk_ServerEntity_Actor* pxActor = Actor(uGUID);
        return pxActor != nullptr && pxActor->IsActive() && !pxActor->IsDowned() && pxActor->GetHealth() > 50.0f;
    }
    // A message from and to a GUID, as the level's static messages send it.
    static void Tell(u32 uGUID, u16 uType, const std::vector<u8>& xPayload = {})
    {
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, static_cast<u32>(xPayload.size()), 0, nullptr);
        ASSERT_NE(pxMessage, nullptr);
        for (std::size_t i = 0; i < xPayload.size(); ++i)
            pxMessage->GetData()[i] = xPayload[i];
        pxMessage->uSender = pxMessage->uDestination = uGUID;
        Orvan_Network::Send(pxMessage, true, true);
    }
    static void SetMode(u32 uGUID, u32 uMode)
    {
        std::vector<u8> x(4);
        Orvan_BE_WriteU32(x.data(), uMode);
        Tell(uGUID, RPB::MSG_MODE, x);
    }
    // An AI half stands where it is put, its brain paused; still in play
    // (a brain held from moving is one waiting to be met).
    static void Hold(u32 uGUID) { Tell(uGUID, RPB::MSG_PAUSE, {0, 0, 0, 0, 1, 0, 0, 0}); }
    // A blow or a shot as it lands: the attacker's damage, from where it
    // stands, at no position (as every blow and shot of the game carries).
    static void Blow(u32 uAttacker, u32 uVictim, float fDamage, u32 uFlags = Dosk_Msg_Damage::HIT_EFFECT)
    {
        const Dosk_ServerEntity_Actor* pxFrom = Actor(uAttacker);
        const Dosk_ServerEntity_Actor* pxTo = Actor(uVictim);
        ASSERT_NE(pxTo, nullptr);
        const Orvan_Vector_3 xFrom = pxFrom != nullptr ? pxFrom->GetPosition() : pxTo->GetPosition();
        Orvan_Vector_3 xDirection = pxTo->GetPosition() - xFrom;
        xDirection.y = 0.0f;
        xDirection.Normalise();
        Dosk_Damage_System::DealDamage(uAttacker, uVictim, xDirection, fDamage, DOSK_DAMAGETYPE_ACTOR_ATTACK, 0, 0,
                                       Orvan_Vector_3(0.0f, 0.0f, 0.0f), uFlags);
    }
    // Put at a place, facing a point.
    static void Place(u32 uGUID, const Orvan_Vector_3& xAt, const Orvan_Vector_3& xFacing)
    {
        Dosk_ServerEntity_Actor* pxActor = Actor(uGUID);
        ASSERT_NE(pxActor, nullptr);
        Orvan_Matrix_3x3 M;
        Orvan_Euler_3(0.0f, std::atan2(xFacing.x - xAt.x, xFacing.z - xAt.z), 0.0f).ToMatrix(M);
        pxActor->TeleportTo(xAt, M, true);
    }
    // Beaten down where it stands, by no one the enemies know.
    void BeatDown(u32 uGUID)
    {
        Blow(999, uGUID, 1000.0f, Dosk_Msg_Damage::HEAVY | Dosk_Msg_Damage::HIT_EFFECT);
    }

    // The hero meets Pimm, who follows it from then on.
    void MeetPimm()
    {
        Place(HERO, {-10.0f, 0.0f, 6.5f}, {-11.0f, 0.0f, 6.5f});
        ASSERT_TRUE(
            FramesUntil(60, [] { return (Actor(PIMM_AI)->GetBrain()->GetModeFlags() & RPB::MODE_MAY_MOVE) != 0; }));
        Frames(30);
    }
    // The player plays Pimm, the hero under the AI.
    void SwitchToPimm()
    {
        ASSERT_TRUE(Script("0 0 press C\n3 0 release C\n"));
        ASSERT_TRUE(FramesUntil(120, [] { return Controlled() == PIMM; }));
        Frames(30);
    }
    void BringIn(InPlay e)
    {
        if (e != InPlay::HERO_ALONE)
            MeetPimm();
        if (e == InPlay::HERO_UNDER_THE_AI && !HasFatalFailure())
            SwitchToPimm();
    }
    // Control passed to Pimm, the hero's AI half standing again.
    void HeroDownWithPimmFollowing()
    {
        BeatDown(HERO);
        ASSERT_TRUE(FramesUntil(600, [] { return Controlled() == PIMM; })) << "control passes to Pimm";
        ASSERT_TRUE(FramesUntil(900, [] { return Up(HERO_AI); })) << "the hero recovers";
    }

    void Prepare(Before eBefore)
    {
        MeetPimm();
        switch (eBefore)
        {
        case Before::NOTHING:
            break;
        case Before::SWITCH:
            SwitchToPimm();
            break;
        case Before::HERO_DOWN:
            HeroDownWithPimmFollowing();
            break;
        case Before::CONTROL_BACK:
            HeroDownWithPimmFollowing();
            BeatDown(PIMM);
            ASSERT_TRUE(FramesUntil(600, [] { return Controlled() == HERO; })) << "control passes back to the hero";
            ASSERT_TRUE(FramesUntil(900, [] { return Up(PIMM_AI); })) << "Pimm recovers";
            break;
        case Before::CHECKPOINT:
            Dosk_Game_Core::RequestCheckpointSave();
            Frames(10);
            HeroDownWithPimmFollowing();
            Dosk_Game_Core::RequestCheckpointLoad();
            ASSERT_TRUE(FramesUntil(120, [] { return Controlled() == HERO && Up(PIMM_AI); }))
                << "back at the checkpoint";
            Frames(30);
            break;
        case Before::RELOAD:
        {
            Orvan_StaticSaveBlock xBlock(1u << 20);
            ASSERT_TRUE(Dosk_Game_Core::SaveToBlock(&xBlock));
            EnterLevel(DEMO_LEVEL1_FILE);
            Dosk_Game_Core::SetLoadingCheckpointData(true);
            const bool bLoaded = Dosk_Game_Core::LoadFromBlock(&xBlock);
            Dosk_Game_Core::SetLoadingCheckpointData(false);
            ASSERT_TRUE(bLoaded);
            ASSERT_TRUE(FramesUntil(120, [] { return Controlled() == HERO && Up(PIMM_AI); })) << "the game reloaded";
            Frames(30);
            break;
        }
        }
    }
};

class EnemyWake : public DemoLevel1, public ::testing::WithParamInterface<Case>
{
};

typedef Rulk_Project_BehaviourManager_Grunt Grunt;

// The enemy's manager's state (-1 without one).
i32 State(u32 uGUID)
{
    const Dosk_ServerEntity_Actor* pxActor = Dosk_ServerEntity_Actor::FindEntity(uGUID);
    const auto* pxGrunt = pxActor != nullptr && pxActor->GetBrain() != nullptr
                              ? dynamic_cast<const Grunt*>(pxActor->GetBrain()->GetTopBehaviour())
                              : nullptr;
    return pxGrunt != nullptr ? pxGrunt->GetState() : -1;
}

// Away from the posts, out in the yard: where an awake enemy stands,
// facing +x. The guard sees no one outside its zone: there it stands in
// the zone, off its points, to see the other.
const Orvan_Vector_3 AWAY = {-2.0f, 0.0f, 34.0f};
const Orvan_Vector_3 IN_THE_GUARDS_ZONE = {8.8f, 0.0f, -8.5f};
const Orvan_Vector_3 AHEAD = {1.0f, 0.0f, 0.0f};
// Where the players' side waits meanwhile, far from both.
const Orvan_Vector_3 PARKED[2] = {{0.0f, 0.0f, 8.0f}, {-3.0f, 0.0f, 8.0f}};
constexpr u32 AWAKE = RPB::MODE_MAY_MOVE | RPB::MODE_MAY_FIRE;
} // namespace

TEST_P(EnemyWake, EachEnemyStruckWakesAndStrikesBack)
{
    const Case c = GetParam();
    Prepare(c.eBefore);
    if (HasFatalFailure())
        return;
    // The other one of the players' side stands by: the one the player
    // has, or the AI's half of the other character.
    const u32 uControlled = Controlled();
    const u32 uStriker =
        c.eStriker == Striker::PLAYER ? uControlled : (c.eStriker == Striker::HERO_AI ? HERO_AI : PIMM_AI);
    const u32 uBystander = uStriker != uControlled ? uControlled : (uControlled == HERO ? PIMM_AI : HERO_AI);
    ASSERT_TRUE(Up(uStriker)) << uStriker;
    ASSERT_TRUE(Up(uBystander)) << uBystander;
    // The AI's halves stand where they are put.
    for (u32 u : {PIMM_AI, HERO_AI})
        if (Actor(u)->IsActive())
            Hold(u);

    for (const Enemy& e : ENEMIES)
    {
        SCOPED_TRACE("enemy " + std::to_string(e.uGUID));
        if (e.uGUID == DEMO_ARENA_REINFORCEMENT)
        {
            ASSERT_TRUE(FramesUntil(30, [] { return Actor(DEMO_ARENA_REINFORCEMENT)->IsActive(); }))
                << "the spawner brings it in when the first grunt falls";
        }
        ASSERT_NE(Actor(e.uGUID), nullptr);
        Actor(uStriker)->SetHealth(Actor(uStriker)->GetMaxHealth());
        // The others, woken when the player's character comes into the
        // corner, are held still: the blow struck back is this one's.
        const auto HoldTheOthers = [&] {
            Frames(2);
            for (const Enemy& o : ENEMIES)
                if (o.uGUID != e.uGUID && Actor(o.uGUID) != nullptr && Actor(o.uGUID)->IsActive())
                    SetMode(o.uGUID, 0);
        };
        const Orvan_Vector_3 xAt =
            e.uGUID == DEMO_ARENA_GUARD && c.eDoing != Doing::IDLE_AWAY_FROM_IT ? IN_THE_GUARDS_ZONE : AWAY;
        if (c.eDoing == Doing::ASLEEP_AT_ITS_POST)
        {
            Place(e.uGUID, e.xAt, e.xAt + Orvan_Vector_3(std::sin(e.fHeading), 0.0f, std::cos(e.fHeading)));
            Place(uStriker, e.xStriker, e.xAt);
            Place(uBystander, e.xBystander, e.xAt);
            Frames(18);
            HoldTheOthers();
        }
        else
        {
            // Awake, the two of the players' side far off, out of its sight
            // and hearing: idle, or on its way back to its zone (the guard).
            Place(e.uGUID, xAt, xAt + AHEAD);
            Place(uStriker, PARKED[0], xAt);
            Place(uBystander, PARKED[1], xAt);
            HoldTheOthers();
            // What it knew from before is forgotten.
            Actor(e.uGUID)->GetBrain()->GetKnowledgeSystem()->DestroyAllKnowledge();
            SetMode(e.uGUID, AWAKE);
            ASSERT_TRUE(FramesUntil(300, [&] {
                return (State(e.uGUID) == Grunt::STATE_IDLE || State(e.uGUID) == Grunt::STATE_GUARDING) &&
                       Actor(e.uGUID)->GetBrain()->GetTargetGUID() == 999;
            })) << "its state " << State(e.uGUID) << " target " << Actor(e.uGUID)->GetBrain()->GetTargetGUID() << " at "
                << Actor(Actor(e.uGUID)->GetBrain()->GetTargetGUID())->GetPosition().x << ","
                << Actor(Actor(e.uGUID)->GetBrain()->GetTargetGUID())->GetPosition().z << " me "
                << Actor(e.uGUID)->GetPosition().x << "," << Actor(e.uGUID)->GetPosition().z;
        }
        if (c.eDoing == Doing::TAKING_ONE || c.eDoing == Doing::INVESTIGATING || c.eDoing == Doing::AFTER_LOSING_ONE)
        {
            // The other comes into its view.
            Place(uBystander, xAt + AHEAD * 4.4f, xAt);
            HoldTheOthers();
            const auto Is = [&](i32 iOne, i32 iOther) {
                return [&, iOne, iOther] { return State(e.uGUID) == iOne || State(e.uGUID) == iOther; };
            };
            if (c.eDoing == Doing::TAKING_ONE)
            {
                ASSERT_TRUE(FramesUntil(300, Is(Grunt::STATE_TARGET_ACQUIRED, -2))) << State(e.uGUID);
            }
            else if (c.eDoing == Doing::INVESTIGATING)
            {
                ASSERT_TRUE(FramesUntil(300, Is(Grunt::STATE_INVESTIGATING, -2))) << State(e.uGUID);
            }
            else
            {
                // It goes for the other, who is beaten down and gets up again.
                ASSERT_TRUE(FramesUntil(600, Is(Grunt::STATE_MELEE, Grunt::STATE_RANGED))) << State(e.uGUID);
                BeatDown(uBystander);
                Frame();
                Actor(uBystander)->SetHealth(Actor(uBystander)->GetMaxHealth());
                ASSERT_TRUE(FramesUntil(300, [&] { return Actor(e.uGUID)->GetBrain()->GetTargetGUID() == 999; }))
                    << "its state " << State(e.uGUID);
                // An AI's half gets up under its brain.
                if (uBystander != uControlled)
                    Tell(uBystander, RPB::MSG_PAUSE, {0, 0, 0, 0, 0, 0, 0, 0});
                ASSERT_TRUE(FramesUntil(600, [&] { return Up(uBystander); }));
                if (uBystander != uControlled)
                    Hold(uBystander);
                Place(uBystander, PARKED[1], xAt);
            }
        }
        if (c.eDoing != Doing::ASLEEP_AT_ITS_POST)
            Place(uStriker, xAt - AHEAD * 1.2f, xAt);
        const float fBefore = Actor(uStriker)->GetHealth();
        Blow(uStriker, e.uGUID, 5.0f);
        Frames(30);
        EXPECT_NE(State(e.uGUID), Grunt::STATE_IDLE) << "awake by the second blow";
        Blow(uStriker, e.uGUID, 5.0f);
        EXPECT_TRUE(FramesUntil(600, [&] { return Actor(uStriker)->GetHealth() < fBefore; }))
            << "its blow lands on who struck it; its state " << State(e.uGUID) << ", target "
            << Actor(e.uGUID)->GetBrain()->GetTargetGUID();
        // Out of the way of the next.
        Blow(999, e.uGUID, 1000.0f, Dosk_Msg_Damage::KILL);
        Frames(30);
    }
}

namespace
{
std::vector<Case> Cases()
{
    std::vector<Case> x;
    for (Before e : {Before::NOTHING, Before::CONTROL_BACK, Before::CHECKPOINT, Before::RELOAD})
        for (Striker s : {Striker::PLAYER, Striker::PIMM_AI})
            x.push_back({e, s, Doing::ASLEEP_AT_ITS_POST});
    for (Before e : {Before::SWITCH, Before::HERO_DOWN})
        for (Striker s : {Striker::PLAYER, Striker::HERO_AI})
            x.push_back({e, s, Doing::ASLEEP_AT_ITS_POST});
    for (Doing d : {Doing::IDLE_AWAY_FROM_IT, Doing::AFTER_LOSING_ONE, Doing::TAKING_ONE, Doing::INVESTIGATING})
    {
        for (Striker s : {Striker::PLAYER, Striker::PIMM_AI})
            x.push_back({Before::NOTHING, s, d});
        for (Striker s : {Striker::PLAYER, Striker::HERO_AI})
            x.push_back({Before::SWITCH, s, d});
    }
    return x;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(AfterWhatCameBefore, EnemyWake, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& x) {
                             return std::string(Name(x.param.eBefore)) + "_" + Name(x.param.eStriker) + "_" +
                                    Name(x.param.eDoing);
                         });

namespace
{
enum class Where
{
    AT_HAND,
    ACROSS_THE_YARD,
    // At hand, behind it, while it fights the other (who never strikes it).
    AT_HAND_WHILE_IT_FIGHTS_THE_OTHER,
};
const char* Name(InPlay e)
{
    static const char* const s_apsz[] = {"HeroAlone", "PimmFollowing", "HeroUnderTheAI"};
    return s_apsz[static_cast<int>(e)];
}
const char* Name(Where e)
{
    static const char* const s_apsz[] = {"AtHand", "AcrossTheYard", "AtHandWhileItFightsTheOther"};
    return s_apsz[static_cast<int>(e)];
}

struct Fight
{
    InPlay eInPlay;
    Striker eStriker;
    Where eWhere;
};

class EnemyTarget : public DemoLevel1, public ::testing::WithParamInterface<Fight>
{
};
} // namespace

// Each enemy of the corner, the reinforcement included, struck from behind
// at hand or shot from across the yard while the other character stands in
// its view nearer, or struck at hand while it fights the other (the slinger
// shooting it): it fights the one who struck it, not the other any more,
// and strikes back. Pimm, before he is met, stands in its view at hand: no
// one's target, he takes no blow.
TEST_P(EnemyTarget, TheOneWhoStrikesIsFoughtAndNoOneOutOfPlay)
{
    const Fight c = GetParam();
    BringIn(c.eInPlay);
    if (HasFatalFailure())
        return;
    const u32 uControlled = Controlled();
    const u32 uStriker =
        c.eStriker == Striker::PLAYER ? uControlled : (c.eStriker == Striker::HERO_AI ? HERO_AI : PIMM_AI);
    // The other one: the player's character or the AI's half of the other;
    // with the hero alone, Pimm where he waits to be met.
    const u32 uOther = c.eInPlay == InPlay::HERO_ALONE
                           ? PIMM_AI
                           : (uStriker != uControlled ? uControlled : (uControlled == HERO ? PIMM_AI : HERO_AI));
    const bool bOtherInPlay = c.eInPlay != InPlay::HERO_ALONE;
    ASSERT_TRUE(Up(uStriker)) << uStriker;
    for (u32 u : {PIMM_AI, HERO_AI})
        if (Actor(u)->IsActive() && (bOtherInPlay || u != PIMM_AI))
            Hold(u);

    for (const Enemy& e : ENEMIES)
    {
        SCOPED_TRACE("enemy " + std::to_string(e.uGUID));
        if (e.uGUID == DEMO_ARENA_REINFORCEMENT)
        {
            ASSERT_TRUE(FramesUntil(30, [] { return Actor(DEMO_ARENA_REINFORCEMENT)->IsActive(); }))
                << "the spawner brings it in when the first grunt falls";
        }
        ASSERT_NE(Actor(e.uGUID), nullptr);
        Place(e.uGUID, e.xAt, e.xInView);
        const Orvan_Vector_3 xStriker = c.eWhere == Where::AT_HAND ? e.xStriker : ACROSS_THE_YARD;
        Actor(uStriker)->SetHealth(Actor(uStriker)->GetMaxHealth());
        Place(uStriker, xStriker, e.xAt);
        // Out of play, Pimm stands at hand in front of it; in play, the
        // other one stands in its view, nearer than one across the yard.
        Orvan_Vector_3 xOther = e.xInView;
        if (!bOtherInPlay)
        {
            xOther = e.xAt + (e.xInView - e.xAt) * 0.3f;
            xOther.y = e.xInView.y;
        }
        Place(uOther, xOther, e.xAt);
        const bool bWhileItFights = c.eWhere == Where::AT_HAND_WHILE_IT_FIGHTS_THE_OTHER;
        if (bWhileItFights)
            Place(uStriker, PARKED[0], e.xAt);
        Frames(20);
        for (const Enemy& o : ENEMIES)
            if (o.uGUID != e.uGUID && Actor(o.uGUID) != nullptr && Actor(o.uGUID)->IsActive())
                SetMode(o.uGUID, 0);
        if (bWhileItFights)
        {
            // Awake, it goes for the other and strikes or shoots it; the
            // one who strikes comes up behind it.
            const float fBefore = Actor(uOther)->GetHealth();
            SetMode(e.uGUID, AWAKE);
            ASSERT_TRUE(FramesUntil(900, [&] { return Actor(uOther)->GetHealth() < fBefore; }))
                << "it never fought the other; its state " << State(e.uGUID) << ", target "
                << Actor(e.uGUID)->GetBrain()->GetTargetGUID();
            const Orvan_Vector_3 xEnemy = Actor(e.uGUID)->GetPosition();
            Orvan_Vector_3 xAway = xEnemy - Actor(uOther)->GetPosition();
            xAway.y = 0.0f;
            xAway.Normalise();
            Place(uStriker, xEnemy + xAway * 1.2f, xEnemy);
            Frames(2);
            for (const Enemy& o : ENEMIES)
                if (o.uGUID != e.uGUID && Actor(o.uGUID) != nullptr && Actor(o.uGUID)->IsActive())
                    SetMode(o.uGUID, 0);
        }
        const float fStriker = Actor(uStriker)->GetHealth();
        const float fOther = Actor(uOther)->GetHealth();
        u32 uTarget = 999;
        bool bOtherTaken = false;
        const auto Watch = [&] {
            const u32 u = Actor(e.uGUID)->GetBrain()->GetTargetGUID();
            if (u != 999)
                uTarget = u;
            bOtherTaken = bOtherTaken || u == uOther;
            return Actor(uStriker)->GetHealth() < fStriker;
        };
        Blow(uStriker, e.uGUID, 5.0f);
        Frames(30);
        Blow(uStriker, e.uGUID, 5.0f);
        EXPECT_TRUE(FramesUntil(c.eWhere == Where::ACROSS_THE_YARD ? 1200 : 600, Watch))
            << "its blow lands on who struck it; its state " << State(e.uGUID) << ", target " << uTarget;
        EXPECT_EQ(uTarget, uStriker);
        EXPECT_FALSE(bOtherTaken) << uOther;
        if (!bOtherInPlay)
        {
            EXPECT_EQ(Actor(uOther)->GetHealth(), fOther) << "Pimm, not yet met, took a blow";
        }
        if (bWhileItFights)
        {
            // What it threw at the other before has landed by now; nothing
            // more comes at the other.
            const float fOtherNow = Actor(uOther)->GetHealth();
            Frames(180);
            EXPECT_EQ(Actor(uOther)->GetHealth(), fOtherNow) << "it went on fighting the other";
        }
        Blow(999, e.uGUID, 1000.0f, Dosk_Msg_Damage::KILL);
        Frames(30);
    }
}

namespace
{
std::vector<Fight> Fights()
{
    std::vector<Fight> x;
    for (Where w : {Where::AT_HAND, Where::ACROSS_THE_YARD})
    {
        x.push_back({InPlay::HERO_ALONE, Striker::PLAYER, w});
        for (Striker s : {Striker::PLAYER, Striker::PIMM_AI})
            x.push_back({InPlay::PIMM_FOLLOWING, s, w});
        for (Striker s : {Striker::PLAYER, Striker::HERO_AI})
            x.push_back({InPlay::HERO_UNDER_THE_AI, s, w});
    }
    for (Striker s : {Striker::PLAYER, Striker::PIMM_AI})
        x.push_back({InPlay::PIMM_FOLLOWING, s, Where::AT_HAND_WHILE_IT_FIGHTS_THE_OTHER});
    for (Striker s : {Striker::PLAYER, Striker::HERO_AI})
        x.push_back({InPlay::HERO_UNDER_THE_AI, s, Where::AT_HAND_WHILE_IT_FIGHTS_THE_OTHER});
    return x;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(WhoIsInPlay, EnemyTarget, ::testing::ValuesIn(Fights()),
                         [](const ::testing::TestParamInfo<Fight>& x) {
                             return std::string(Name(x.param.eInPlay)) + "_" + Name(x.param.eStriker) + "_" +
                                    Name(x.param.eWhere);
                         });

namespace
{
// The AI's character of the two, following the player's: Pimm, or the hero
// when the player plays Pimm. An enemy attacks it or the player's character:
// a grunt at hand behind the one it strikes, the slinger shooting from the
// ground out of the corner or from its platform.
enum class Attacker
{
    GRUNT_AT_HAND,
    SLINGER_ON_THE_GROUND,
    SLINGER_ON_ITS_PLATFORM,
};
const char* Name(Attacker e)
{
    static const char* const s_apsz[] = {"GruntAtHand", "SlingerOnTheGround", "SlingerOnItsPlatform"};
    return s_apsz[static_cast<int>(e)];
}
struct Attack
{
    InPlay eInPlay;
    Attacker eAttacker;
    bool bOnThePlayer;
};

class BuddyEngages : public DemoLevel1, public ::testing::WithParamInterface<Attack>
{
};
} // namespace

// The player's character stands out in the yard, or by the slinger's
// platform, away from the other enemies, the AI's character by it facing
// it; an enemy attacks one of the two, a blow every 80 frames until it is
// struck: a grunt from behind, the slinger from ten metres off or more (out
// in the yard, twelve from the AI's character, beyond it from the player). The
// AI's character goes for the attacker, closing in on a shooter (up onto
// the platform, though the blows knock it out of its jumps), and its blow
// lands.
TEST_P(BuddyEngages, TheAIsCharacterFightsWhatAttacksItOrThePlayer)
{
    const Attack c = GetParam();
    BringIn(c.eInPlay);
    if (HasFatalFailure())
        return;
    const u32 uPlayer = Controlled();
    const u32 uBuddy = uPlayer == HERO ? PIMM_AI : HERO_AI;
    const bool bByThePlatform = c.eAttacker == Attacker::SLINGER_ON_ITS_PLATFORM;
    const Orvan_Vector_3 xPlayer = bByThePlatform ? Orvan_Vector_3(11.0f, 0.0f, 8.0f) : Orvan_Vector_3(2.0f, 0.0f, 16.0f);
    const Orvan_Vector_3 xBuddy = xPlayer + Orvan_Vector_3(-1.5f, 0.0f, -1.0f);
    Place(uPlayer, xPlayer, xBuddy);
    Place(uBuddy, xBuddy, xPlayer);
    const u32 uVictim = c.bOnThePlayer ? uPlayer : uBuddy;
    const Orvan_Vector_3 xVictim = c.bOnThePlayer ? xPlayer : xBuddy;
    // Behind the victim as the AI's character sees it.
    Orvan_Vector_3 xAway = xPlayer - xBuddy;
    xAway.Normalise();
    const u32 uAttacker = c.eAttacker == Attacker::GRUNT_AT_HAND ? DEMO_ARENA_GRUNT : DEMO_ARENA_SLINGER;
    const Orvan_Vector_3 xAttacker = c.eAttacker == Attacker::GRUNT_AT_HAND
                                         ? xVictim + xAway * (c.bOnThePlayer ? 1.5f : -1.5f)
                                         : (bByThePlatform ? V(DEMO_ARENA_SLINGER_AT) : xBuddy - xAway * 12.0f);
    Place(uAttacker, xAttacker, xVictim);
    Frames(20);
    const float fAttacker = Actor(uAttacker)->GetHealth();
    u32 uFrame = 0;
    const bool bStruck = FramesUntil(1500, [&] {
        if (uFrame++ % 80 == 0 && Actor(uAttacker)->GetHealth() == fAttacker)
            Blow(uAttacker, uVictim, 2.0f);
        return Actor(uAttacker)->GetHealth() < fAttacker;
    });
    EXPECT_TRUE(bStruck) << "the AI's character never struck the attacker; its target "
                         << Actor(uBuddy)->GetBrain()->GetTargetGUID() << ", at "
                         << Actor(uBuddy)->GetPosition().x << ", " << Actor(uBuddy)->GetPosition().z;
}

namespace
{
std::vector<Attack> Attacks()
{
    std::vector<Attack> x;
    for (InPlay e : {InPlay::PIMM_FOLLOWING, InPlay::HERO_UNDER_THE_AI})
        for (Attacker a : {Attacker::GRUNT_AT_HAND, Attacker::SLINGER_ON_THE_GROUND, Attacker::SLINGER_ON_ITS_PLATFORM})
            for (bool b : {false, true})
                x.push_back({e, a, b});
    return x;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(WhoAndWhat, BuddyEngages, ::testing::ValuesIn(Attacks()),
                         [](const ::testing::TestParamInfo<Attack>& x) {
                             return std::string(Name(x.param.eInPlay)) + "_" + Name(x.param.eAttacker) + "_On" +
                                    (x.param.bOnThePlayer ? "ThePlayer" : "TheAIsCharacter");
                         });

namespace
{
struct Afar
{
    InPlay eInPlay;
    int iMetres;
};

class BuddyFightsOn : public DemoLevel1, public ::testing::WithParamInterface<Afar>
{
};
} // namespace

// The slinger, awake on open ground, shoots the AI's character ten metres
// off; the player's character stands 5, 20 or 40 metres behind it and does
// nothing. The AI's character closes in on the slinger, wherever it backs
// off to, and beats it, however far the player stands.
TEST_P(BuddyFightsOn, TheAIsCharacterBeatsTheSlingerHoweverFarThePlayerStands)
{
    const Afar c = GetParam();
    BringIn(c.eInPlay);
    if (HasFatalFailure())
        return;
    const u32 uPlayer = Controlled();
    const u32 uBuddy = uPlayer == HERO ? PIMM_AI : HERO_AI;
    // The corner's other two asleep, out of the way.
    for (u32 u : {DEMO_ARENA_GRUNT, DEMO_ARENA_GUARD})
    {
        SetMode(u, 0);
        Place(u, {u == DEMO_ARENA_GRUNT ? 12.0f : 14.0f, 0.0f, 46.0f}, {0.0f, 0.0f, 46.0f});
    }
    const Orvan_Vector_3 xBuddy = {-2.0f, 0.0f, 32.0f}, xSlinger = {-2.0f, 0.0f, 42.0f};
    const Orvan_Vector_3 xPlayer = xBuddy - Orvan_Vector_3(0.0f, 0.0f, static_cast<float>(c.iMetres));
    Place(uPlayer, xPlayer, xBuddy);
    Place(uBuddy, xBuddy, xSlinger);
    Place(DEMO_ARENA_SLINGER, xSlinger, xBuddy);
    // Its first shot lands on the AI's character, standing.
    SetMode(DEMO_ARENA_SLINGER, AWAKE);
    Frames(10);
    Blow(DEMO_ARENA_SLINGER, uBuddy, 2.0f);
    const bool bBeaten = FramesUntil(7200, [&] { return Actor(DEMO_ARENA_SLINGER)->GetHealth() <= 0.0f; });
    EXPECT_TRUE(bBeaten) << "the slinger's health " << Actor(DEMO_ARENA_SLINGER)->GetHealth() << ", the AI's character at "
                         << Actor(uBuddy)->GetPosition().x << ", " << Actor(uBuddy)->GetPosition().z;
}

INSTANTIATE_TEST_SUITE_P(HowFar, BuddyFightsOn,
                         ::testing::Values(Afar{InPlay::PIMM_FOLLOWING, 5}, Afar{InPlay::PIMM_FOLLOWING, 20},
                                           Afar{InPlay::PIMM_FOLLOWING, 40}, Afar{InPlay::HERO_UNDER_THE_AI, 5},
                                           Afar{InPlay::HERO_UNDER_THE_AI, 20}, Afar{InPlay::HERO_UNDER_THE_AI, 40}),
                         [](const ::testing::TestParamInfo<Afar>& x) {
                             return std::string(Name(x.param.eInPlay)) + "_PlayerAt" + std::to_string(x.param.iMetres) +
                                    "m";
                         });

// With Pimm following, a beaten-down hero hands control to Pimm some three
// seconds after the last blow; the AI's hero gets his health back over five
// seconds from then on, and gets up once a quarter of it is back. That is,
// once ten seconds have passed since the level began and since the AI's
// hero last took a blow: early in the level, or after a blow he took under
// the AI, he waits for them.
TEST_F(DemoLevel1, ABeatenDownHeroHandsControlToPimmAndRecoversUnderTheAI)
{
    MeetPimm();
    enum
    {
        EARLY,
        AFTER_A_BLOW_UNDER_THE_AI,
        LATER,
    };
    float fAIBlow = 0.0f;
    for (const int iCase : {EARLY, AFTER_A_BLOW_UNDER_THE_AI, LATER})
    {
        SCOPED_TRACE(iCase);
        if (iCase == AFTER_A_BLOW_UNDER_THE_AI)
        {
            // The AI's hero, up again, takes a blow; then the switch hands
            // him back to the player.
            Blow(999, HERO_AI, 5.0f);
            fAIBlow = Orvan_Timers::s_fLocalScaledTime;
            ASSERT_TRUE(Script("0 0 press C\n3 0 release C\n"));
            ASSERT_TRUE(FramesUntil(120, [] { return Controlled() == HERO; }));
        }
        if (iCase == LATER)
        {
            // Control back with the hero when Pimm is beaten down, long
            // after the blow under the AI.
            BeatDown(PIMM);
            ASSERT_TRUE(FramesUntil(600, [] { return Controlled() == HERO; }));
            ASSERT_TRUE(FramesUntil(900, [] { return Up(PIMM_AI); }));
            ASSERT_GT(Orvan_Timers::s_fLocalScaledTime, fAIBlow + 10.0f);
        }
        BeatDown(HERO);
        const float fBlow = Orvan_Timers::s_fLocalScaledTime;
        ASSERT_TRUE(FramesUntil(600, [] { return Controlled() == PIMM; }));
        const float fHanded = Orvan_Timers::s_fLocalScaledTime;
        EXPECT_NEAR(fHanded - fBlow, 3.2f, 0.3f) << "control passes some three seconds after the last blow";
        const float fDown = Actor(HERO_AI)->GetHealth();
        ASSERT_TRUE(FramesUntil(900, [fDown] { return Actor(HERO_AI)->GetHealth() > fDown; }));
        const float fRising = Orvan_Timers::s_fLocalScaledTime;
        const float fExpected = iCase == EARLY ? 10.0f : (iCase == LATER ? fHanded : fAIBlow + 10.0f);
        EXPECT_NEAR(fRising, fExpected, 0.2f) << "his health starts coming back";
        // He starts to get up once a quarter is back, and stands with some
        // two fifths.
        ASSERT_TRUE(FramesUntil(600, [] { return MoveOf(HERO_AI) == Dosk_Move_KnockdownGetUp::HASH; }));
        EXPECT_NEAR(Actor(HERO_AI)->GetHealth(), 0.25f * Actor(HERO_AI)->GetMaxHealth(), 2.0f) << "rising";
        ASSERT_TRUE(FramesUntil(600, [] { return !Actor(HERO_AI)->IsDowned(); }));
        EXPECT_NEAR(Actor(HERO_AI)->GetHealth(), 0.4f * Actor(HERO_AI)->GetMaxHealth(), 5.0f) << "up";
        ASSERT_TRUE(FramesUntil(600, [] { return Actor(HERO_AI)->GetHealth() >= Actor(HERO_AI)->GetMaxHealth(); }));
        EXPECT_NEAR(Orvan_Timers::s_fLocalScaledTime - fRising, 5.0f, 0.2f) << "all back over five seconds";
    }
}

// Both characters down, whichever went down first, is back at the last
// checkpoint: the player's character is beaten down while the other lies
// recovering under the AI (some of his health back, not yet up). Control
// never passes to the one lying down.
TEST_F(DemoLevel1, BothDownInEitherOrderIsBackAtTheCheckpoint)
{
    MeetPimm();
    // Some of the AI's half's health back, still down.
    const auto Recovering = [](u32 uGUID) {
        return Actor(uGUID)->IsDowned() && Actor(uGUID)->GetHealth() >= 15.0f;
    };
    for (const bool bHeroFirst : {true, false})
    {
        SCOPED_TRACE(bHeroFirst ? "the hero first, then Pimm with control" : "Pimm first, then the hero");
        Dosk_Game_Core::RequestCheckpointSave();
        Frames(10);
        u32 uLast = HERO;
        if (bHeroFirst)
        {
            BeatDown(HERO);
            ASSERT_TRUE(FramesUntil(600, [] { return Controlled() == PIMM; }));
            ASSERT_TRUE(FramesUntil(900, [&] { return Recovering(HERO_AI); }));
            uLast = PIMM;
        }
        else
        {
            BeatDown(PIMM_AI);
            ASSERT_TRUE(FramesUntil(900, [&] { return Recovering(PIMM_AI); }));
        }
        BeatDown(uLast);
        EXPECT_TRUE(FramesUntil(600, [&] { return Dosk_Game_Core::IsDeathFailRequested() || Controlled() != uLast; }));
        EXPECT_TRUE(Dosk_Game_Core::IsDeathFailRequested()) << "control passed to " << Controlled();
        // Back at the checkpoint, the hero with control, both up.
        Dosk_Game_Core::s_bRequestDeathFail = false;
        Dosk_Game_Core::RequestCheckpointLoad();
        ASSERT_TRUE(FramesUntil(300, [] { return Controlled() == HERO && Up(HERO) && Up(PIMM_AI); }));
        Frames(30);
    }
}

// The switch waits for Pimm to be met: before, C leaves the hero with the
// player and Pimm waiting where he stands; once met, C hands him over.
TEST_F(DemoLevel1, TheSwitchWaitsForPimmToBeMet)
{
    const Orvan_Vector_3 xWaiting = Actor(PIMM_AI)->GetPosition();
    ASSERT_TRUE(Script("0 0 press C\n3 0 release C\n"));
    EXPECT_FALSE(FramesUntil(120, [] { return Controlled() != HERO; })) << "C handed over Pimm before he was met";
    EXPECT_EQ(Actor(PIMM_AI)->GetBrain()->GetModeFlags() & RPB::MODE_MAY_MOVE, 0u) << "Pimm met without the hero";
    EXPECT_LT((Actor(PIMM_AI)->GetPosition() - xWaiting).Length(), 0.1f);
    MeetPimm();
    SwitchToPimm();
}

// A character the player has walks off a beaten enemy's body as off open
// ground: each kind of enemy beaten in the open yard, then the player's Pimm
// (after the switch) or the hero stood by it, in its shape, touching it or
// a step away, and the stick pushed four ways, each push from the same
// place. The AI's halves and the other enemies are held still meanwhile.
namespace
{
struct OffABody
{
    bool bPimm;
    u32 uBody;
};

class WalkOffABody : public DemoLevel1, public ::testing::WithParamInterface<OffABody>
{
protected:
    // Where the player's character stands: its body as its client half
    // moves it.
    static Orvan_Vector_3 At(u32 uGUID)
    {
        const Dosk_ClientEntity_Player* pxClient = Dosk_ClientEntity_Player::s_xList.FindLive(uGUID);
        return pxClient != nullptr && pxClient->GetPhysicsObject() != nullptr
                   ? pxClient->GetPhysicsObject()->GetPosition()
                   : Actor(uGUID)->GetPosition();
    }
};

// Open ground in the yard, clear of walls, ledges and trigger volumes for
// further than a push goes.
const Orvan_Vector_3 OPEN_GROUND = AWAY;
} // namespace

TEST_P(WalkOffABody, ThePlayersCharacterWalksOffItFourWays)
{
    const OffABody c = GetParam();
    MeetPimm();
    if (c.bPimm)
        SwitchToPimm();
    if (HasFatalFailure())
        return;
    const u32 uMe = c.bPimm ? PIMM : HERO;
    ASSERT_EQ(Controlled(), uMe);
    for (u32 u : {PIMM_AI, HERO_AI})
        if (Actor(u)->IsActive())
            Hold(u);
    if (c.uBody == DEMO_ARENA_REINFORCEMENT)
    {
        BeatDown(DEMO_ARENA_GRUNT);
        ASSERT_TRUE(FramesUntil(60, [] { return Actor(DEMO_ARENA_REINFORCEMENT)->IsActive(); }))
            << "the spawner brings it in when the first grunt falls";
    }
    const auto HoldTheEnemies = [] {
        for (const Enemy& e : ENEMIES)
            if (Actor(e.uGUID) != nullptr && Actor(e.uGUID)->IsActive())
                SetMode(e.uGUID, 0);
    };
    Place(c.uBody, OPEN_GROUND, OPEN_GROUND + AHEAD);
    Frames(2);
    HoldTheEnemies();
    BeatDown(c.uBody);
    ASSERT_TRUE(FramesUntil(120, [&] { return Actor(c.uBody)->GetHealth() <= 0.0f; }));
    // It has fallen and lies still.
    Frames(120);
    HoldTheEnemies();
    const Orvan_Vector_3 xBody = Actor(c.uBody)->GetPosition();
    ASSERT_LT(Orvan_Vector_3(xBody.x - OPEN_GROUND.x, 0.0f, xBody.z - OPEN_GROUND.z).Length(), 1.0f);

    struct Spot
    {
        float fApart;
        float fAngle;
    };
    // In its shape, touching it, a step off; around it.
    const Spot SPOTS[] = {{0.1f, 0.0f}, {0.6f, 1.9f}, {1.4f, 4.0f}};
    const char* const STICKS[] = {"0 1", "1 0", "0 -1", "-1 0"};
    for (const Spot& s : SPOTS)
        for (const char* pszStick : STICKS)
        {
            SCOPED_TRACE(std::string("stick ") + pszStick + " from " + std::to_string(s.fApart) + " m");
            const Orvan_Vector_3 xSpot =
                xBody + Orvan_Vector_3(std::sin(s.fAngle) * s.fApart, 0.0f, std::cos(s.fAngle) * s.fApart);
            Place(uMe, xSpot, xBody);
            Frames(10);
            const Orvan_Vector_3 xFrom = At(uMe);
            ASSERT_TRUE(Script(std::string("0 0 stick ") + pszStick + "\n30 0 stick 0 0\n"));
            Frames(40);
            const Orvan_Vector_3 xTo = At(uMe);
            EXPECT_GT(Orvan_Vector_3(xTo.x - xFrom.x, 0.0f, xTo.z - xFrom.z).Length(), 1.0f)
                << "from (" << xFrom.x << ", " << xFrom.z << ") to (" << xTo.x << ", " << xTo.z << ")";
        }
}

namespace
{
std::vector<OffABody> Bodies()
{
    std::vector<OffABody> x;
    for (bool bPimm : {true, false})
        for (const Enemy& e : ENEMIES)
            x.push_back({bPimm, e.uGUID});
    return x;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(EachKind, WalkOffABody, ::testing::ValuesIn(Bodies()),
                         [](const ::testing::TestParamInfo<OffABody>& i) {
                             return std::string(i.param.bPimm ? "Pimm" : "Hero") + "Off" +
                                    std::to_string(i.param.uBody);
                         });
