// How damage is dealt: explosions over a radius and fan attacks, with
// their falls, shields, allegiances, blocks and hit records, and none of
// them on a character out of play.
#include "ai/core/Rulk_Project_Behaviour.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"
#include "tests/game/objects/GameObjectTestSupport.h"

#include <cmath>
#include <numbers>
#include <string>

namespace
{
using namespace GameObjectTest;
typedef Dosk_Msg_Damage DM;
typedef Dosk_Damage_System DS;
typedef Orvan_ServerEntity_PhysicalObject PO;

// The half extents are 0.5, so a target's near face lies half a unit before its position: one
// placed at x 2.5 begins at 2.0. The distances in the tests below are counted to that face.
const Orvan_Collision_Box UNIT_BOX(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
// Thin in x and 10 long in y and z, so the slab cuts across paths that run along x. Wall bodies
// are given its address, which holds because the constant has static storage.
const Orvan_Collision_Box WALL_BOX(-0.1f, 0.1f, -5.0f, 5.0f, -5.0f, 5.0f);
const Orvan_Vector_3 ORIGIN(0, 0, 0);
const float DEG = std::numbers::pi_v<float> / 180.0f;

// Targets are placed by GUID, an attack is made through the damage system's static calls, and the
// outcome is read back from the recorded messages: DamageTo gives those of one target, g_axDamaged
// those of the whole scene. Tests that attack more than once clear g_axDamaged in between, or the
// counts would add up.
class DamageSystem : public Fixture
{
protected:
    template <class T> T* Place(u32 uGUID, const Orvan_Vector_3& xPosition)
    {
        T* pxTarget = new T(uGUID);
        pxTarget->GiveBody(UNIT_BOX, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        pxTarget->SetPosition(xPosition);
        // Far above the largest damage dealt in these tests, 100, so a target outlives repeated
        // hits unless a test lowers its health.
        pxTarget->SetHealth(1000);
        pxTarget->SetTakesDamage(true);
        return pxTarget;
    }
    // A static object across the x axis at x.
    static void Wall(u32 uGUID, float x)
    {
        auto* pxWall = new Dosk_ServerEntity_PhysicsObject(uGUID);
        pxWall->SetPhysicsObject(Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC));
        pxWall->GetPhysicsObject()->SetCollisionObject(&WALL_BOX);
        pxWall->SetPhysicalObjectFlags(PO::FLAG_STATIC);
        pxWall->SetPosition({x, 0, 0});
    }
};
} // namespace

TEST_F(DamageSystem, ExplosionsFallOffToTheRadiusAndStopAtWalls)
{
    Place<Object>(5001, {0.2f, 0, 0});   // the centre lies inside
    Place<Object>(5002, {2.5f, 0, 0});   // its box at half the radius
    Place<Object>(5003, {4.5f, 0, 0});   // its box at the radius
    Place<Object>(5004, {0, 0, -3.5f});  // behind the wall? no: the wall is across x
    Place<Object>(5005, {-3.5f, 0, 0});  // behind the wall
    Wall(5100, -2.0f);
    // Damage falls with the square of the distance d to the box: 100 * (1 - (d / 4)^2). For 5002 d
    // is 2, giving 75. For 5004 the near face is at z -3, giving 43.75. For 5003 d is 4, which
    // leaves 0, and no message is sent. 5001 encloses the centre and takes the full 100.
    DS::Explode(999, ORIGIN, 4.0f, 100.0f, DOSK_DAMAGETYPE_BALL_BLAST, false, false, 0, DM::KNOCK_BACK);
    ASSERT_EQ(DamageTo(5001).size(), 1u);
    EXPECT_EQ(DamageTo(5001)[0].fDamage, 100.0f);
    EXPECT_EQ(DamageTo(5001)[0].xDirection, ORIGIN) << "no horizontal knock-back from inside";
    ASSERT_EQ(DamageTo(5002).size(), 1u);
    EXPECT_FLOAT_EQ(DamageTo(5002)[0].fDamage, 75.0f);
    // The direction runs from the centre to the target and has unit length, here straight along
    // +x.
    EXPECT_EQ(DamageTo(5002)[0].xDirection, Orvan_Vector_3(1, 0, 0));
    EXPECT_EQ(DamageTo(5002)[0].uType, static_cast<u32>(DOSK_DAMAGETYPE_BALL_BLAST));
    EXPECT_EQ(DamageTo(5002)[0].uFlags, DM::KNOCK_BACK);
    EXPECT_EQ(DamageTo(5002)[0].uAttacker, 999u);
    EXPECT_TRUE(DamageTo(5003).empty()) << "at the radius";
    EXPECT_FLOAT_EQ(DamageTo(5004)[0].fDamage, 100.0f - 100.0f * 9.0f / 16.0f);
    EXPECT_TRUE(DamageTo(5005).empty()) << "shielded";
    // A radius of 0 hits nothing, not even what encloses the centre.
    g_axDamaged.clear();
    // 5001 still encloses the centre, so a radius of 0 has to win over the full damage that an
    // enclosing box otherwise gets.
    DS::Explode(999, ORIGIN, 0.0f, 100.0f, DOSK_DAMAGETYPE_BALL_BLAST, false, false, 0, 0);
    EXPECT_TRUE(g_axDamaged.empty());
}

TEST_F(DamageSystem, ExplosionsSpareWhomTheyAreAskedTo)
{
    // The bomber stands within its own blast, its box spanning z 0.1 to 1.1. The heavy mark sits
    // on weapon entry 3, the index the first call passes. Reactions are looked up by the target's
    // allegiance: 2 is a friend, 3 an enemy.
    NPC* pxBomber = Place<NPC>(6000, {0, 0, 0.6f});
    pxBomber->m_xNPC.axWeapons[3].uFlags = Dosk_ServerActor_NPC::ATTACK_HEAVY;
    pxBomber->m_aeReactions[2] = Dosk_ServerEntity_Actor::RELATION_NONE;
    pxBomber->m_aeReactions[3] = Dosk_ServerEntity_Actor::RELATION_HOSTILE;
    Actor* pxFriend = Place<Actor>(6001, {1, 0, 0});
    pxFriend->m_eAllegiance = 2;
    Actor* pxFoe = Place<Actor>(6002, {-1, 0, 0});
    pxFoe->m_eAllegiance = 3;
    Place<Player>(6003, {0, 0, -1});
    Actor* pxDowned = Place<Actor>(6004, {0, 0, 2});
    pxDowned->m_eAllegiance = 3;
    pxDowned->SetDowned(true);
    Actor* pxInactive = Place<Actor>(6005, {0, 0, -2});
    // Clearing the state flags makes the actor inactive. Its near face is 1.5 from the centre, so
    // distance is not what spares it.
    pxInactive->m_uStateFlags = 0;

    // Friendly fire is on here, so the bomber and its friend are hit too. The player is not
    // skipped: it gets a message whose type is swapped for knock-back only. HEAVY is not passed
    // in; it is added because of weapon entry 3.
    DS::Explode(6000, ORIGIN, 4.0f, 10.0f, DOSK_DAMAGETYPE_BERSERK, false, true, 3, 0);
    EXPECT_EQ(DamageTo(6000).size(), 1u) << "the attacker too";
    ASSERT_EQ(DamageTo(6001).size(), 1u);
    EXPECT_EQ(DamageTo(6001)[0].uFlags, DM::HEAVY) << "attack 3 of the bomber is heavy";
    EXPECT_EQ(DamageTo(6001)[0].uType, static_cast<u32>(DOSK_DAMAGETYPE_BERSERK));
    EXPECT_EQ(DamageTo(6003)[0].uType, static_cast<u32>(DOSK_DAMAGETYPE_KNOCK_BACK_ONLY)) << "a player is spared";
    EXPECT_EQ(pxFoe->m_iLastDialogueAction, DS::DIALOGUE_ATTACKED_PROJECTILE);
    EXPECT_TRUE(DamageTo(6004).empty()) << "downed";
    EXPECT_TRUE(DamageTo(6005).empty()) << "inactive";

    g_axDamaged.clear();
    // Index 7 matches no weapon entry, so the flags arrive just as they were passed. HITS_DOWNED
    // lets the blast reach 6004, which the first call passed over in the same place and state.
    DS::Explode(6000, ORIGIN, 4.0f, 10.0f, DOSK_DAMAGETYPE_BERSERK, true, false, 7, DM::HITS_DOWNED);
    EXPECT_TRUE(DamageTo(6000).empty()) << "no friendly fire spares the attacker";
    EXPECT_TRUE(DamageTo(6001).empty()) << "and its friends";
    ASSERT_EQ(DamageTo(6002).size(), 1u);
    EXPECT_EQ(DamageTo(6002)[0].uFlags, DM::HITS_DOWNED) << "attack 7 does not exist: not heavy";
    EXPECT_EQ(DamageTo(6004).size(), 1u) << "downed actors are hit when the attack says so";
}

TEST_F(DamageSystem, FansRecordTheirHitsAcrossCalls)
{
    // The fan's heading of 0 looks along +z. 5001 stands in its middle and 5002 about 9.5 degrees
    // off it, well inside the half angle of 30.
    Place<Object>(5001, {0, 0, 2});
    Place<Object>(5002, {0.5f, 0, 3});
    Place<Object>(5003, {0, 0, -3}); // behind
    struct Case
    {
        int iMaxHits;
        std::vector<int> aiHitsPerCall;
    };
    // With room for 4 GUIDs both targets are recorded by the first call and passed over later: 2,
    // 0, 0. With room for 1, one of them stays unrecorded and is hit again by each later call: 2,
    // 1, 1.
    for (const Case& c : {Case{4, {2, 0, 0}}, Case{1, {2, 1, 1}}})
    {
        SCOPED_TRACE(c.iMaxHits);
        // Count and list are the fan's memory of whom it has hit. They live across the three calls
        // and start afresh for each case; resetting them between calls would make each call hit
        // both targets again.
        int iCount = 0;
        unsigned int auGuids[4] = {};
        for (int iExpected : c.aiHitsPerCall)
        {
            g_axDamaged.clear();
            DS::Fan(999, ORIGIN, 5.0f, 2.0f, 0.0f, 30 * DEG, 3.0f, DOSK_DAMAGETYPE_NPC, 0, false, &iCount, auGuids,
                    c.iMaxHits, false, 0.0f);
            EXPECT_EQ(static_cast<int>(g_axDamaged.size()), iExpected);
        }
        // The count runs past the room in the list: with room for 1 it ends at 2 + 1 + 1 = 4. It
        // is therefore no bound for reading the list.
        const int iTotal = c.aiHitsPerCall[0] + c.aiHitsPerCall[1] + c.aiHitsPerCall[2];
        EXPECT_EQ(iCount, iTotal) << "every hit is counted";
        EXPECT_TRUE(DamageTo(5003).empty());
    }
}

TEST_F(DamageSystem, FanTargetTests)
{
    // The attacker holds three relations, looked up by the target's allegiance: none for 2,
    // relation 1 for 3 and hostile for 4. Several targets share the spot at z 2, which does not
    // matter because FanSingleTarget tests just the GUID it is given.
    Actor* pxAttacker = Place<Actor>(6000, {0, 0, 0});
    pxAttacker->m_aeReactions[2] = Dosk_ServerEntity_Actor::RELATION_NONE;
    pxAttacker->m_aeReactions[3] = 1;
    pxAttacker->m_aeReactions[4] = Dosk_ServerEntity_Actor::RELATION_HOSTILE;
    Actor* pxFriend = Place<Actor>(6001, {0, 0, 2});
    pxFriend->m_eAllegiance = 2;
    Actor* pxNeutral = Place<Actor>(6002, {0, 0, 2});
    pxNeutral->m_eAllegiance = 3;
    Actor* pxFoe = Place<Actor>(6003, {0, 0, 3});
    pxFoe->m_eAllegiance = 4;
    Actor* pxBlocker = Place<Actor>(6004, {0, 0, 2});
    pxBlocker->m_eAllegiance = 4;
    pxBlocker->SetIsBlocking(true);
    pxBlocker->SetOrientation({-1, 0, 0, 0, 1, 0, 0, 0, -1}); // facing -z, toward the attacker
    Object* pxEnclosing = Place<Object>(6005, {0, 0, 0.2f});
    Place<Object>(6006, {0, 0, 4}); // behind the wall
    // The slab stands at x 0 and is 10 long in z, so the line from the attacker to 6006 at z 4
    // runs inside it. Cases with bLOS false ignore it, which is why it can stand here throughout.
    Wall(6100, 0);
    // Gives the answer and the number of messages apart, since they can differ: a blocked attack
    // counts as a hit yet delivers no damage.
    auto Hit = [&](u32 uTarget, float fRange, float fHalfAngle, u32 uFlags, bool bLOS, float fMinDistance) {
        g_axDamaged.clear();
        const bool bHit = DS::FanSingleTarget(uTarget, 6000, {0, 0, 0}, fRange, 2.0f, 0.0f, fHalfAngle, 5.0f,
                                              DOSK_DAMAGETYPE_ACTOR_ATTACK, uFlags, true, bLOS, fMinDistance);
        return std::make_pair(bHit, DamageTo(uTarget).size());
    };
    struct Case
    {
        const char* pszName;
        u32 uTarget;
        float fRange;
        float fHalfAngle;
        u32 uFlags;
        bool bLOS;
        float fMinDistance;
        bool bHit;
        size_t uDamaged;
    };
    (void)pxEnclosing;
    // The foe at z 3 has its near edge at 2.5: a range of 2.6 reaches it, while 2.5 just touches
    // and misses. The blocker at 2 lies under a minimum distance of 2.5. The box around the
    // attacker's position is missed at 80 degrees and hit at 90, although its centre lies straight
    // ahead. A half angle of 180 degrees leaves the attacker's own identity as the reason it is
    // passed over. HITS_FRIENDS does not cover relation 1, which has a flag of its own.
    const std::vector<Case> axCases = {
        {"a friend is passed over", 6001, 5, 30 * DEG, 0, false, 0, false, 0},
        {"unless friends are hit", 6001, 5, 30 * DEG, DM::HITS_FRIENDS, false, 0, true, 1},
        {"relation 1 is passed over", 6002, 5, 30 * DEG, DM::HITS_FRIENDS, false, 0, false, 0},
        {"unless it is hit", 6002, 5, 30 * DEG, DM::HITS_RELATION_1, false, 0, true, 1},
        {"a foe within range as a cylinder", 6003, 2.6f, 30 * DEG, 0, false, 0, true, 1},
        {"its cylinder out of range", 6003, 2.5f, 30 * DEG, 0, false, 0, false, 0},
        {"the attacker itself", 6000, 5, 180 * DEG, 0, false, 0, false, 0},
        {"a blocker facing the attack is not damaged", 6004, 5, 30 * DEG, 0, false, 0, true, 0},
        {"unless the attack is unblockable", 6004, 5, 30 * DEG, DM::UNBLOCKABLE, false, 0, true, 1},
        {"too near", 6004, 5, 30 * DEG, DM::UNBLOCKABLE, false, 2.5f, false, 0},
        {"an enclosing object at 80 degrees", 6005, 5, 80 * DEG, 0, false, 0, false, 0},
        {"an enclosing object at 90 degrees", 6005, 5, 90 * DEG, 0, false, 0, true, 1},
        {"behind a wall without sight", 6006, 5, 30 * DEG, 0, false, 0, true, 1},
        {"behind a wall with sight", 6006, 5, 30 * DEG, 0, true, 0, false, 0},
        {"no such target", 999, 5, 30 * DEG, 0, false, 0, false, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        const auto xResult = Hit(c.uTarget, c.fRange, c.fHalfAngle, c.uFlags, c.bLOS, c.fMinDistance);
        EXPECT_EQ(xResult.first, c.bHit);
        EXPECT_EQ(xResult.second, c.uDamaged);
    }
}

TEST_F(DamageSystem, DealDamageReachesTheTargetAtOnce)
{
    Object* pxTarget = Place<Object>(5001, {0, 0, 0});
    pxTarget->SetHealth(10);
    // The damage is applied inside the call, with no update in between: 10 - 4 leaves the 6
    // checked below.
    DS::DealDamage(42, 5001, {1, 0, 0}, 4.0f, DOSK_DAMAGETYPE_NPC, 7, 8, {1, 2, 3}, DM::HEAVY);
    ASSERT_EQ(DamageTo(5001).size(), 1u);
    const DM x = DamageTo(5001)[0];
    EXPECT_EQ(x.uAttacker, 42u);
    EXPECT_EQ(x.iExtra, 7);
    EXPECT_EQ(x.uExtra, 8u);
    EXPECT_EQ(x.xPosition, Orvan_Vector_3(1, 2, 3));
    EXPECT_EQ(pxTarget->GetHealth(), 6.0f);
    // The payload's bytes round trip.
    u8 a[DM::SIZE];
    // A round trip alone would pass with whatever layout Write and Read agree on, so the last two
    // checks also read raw big-endian values at bytes 16 and 20.
    x.Write(a);
    DM y;
    y.Read(a);
    EXPECT_EQ(y.xDirection, x.xDirection);
    EXPECT_EQ(y.uFlags, x.uFlags);
    EXPECT_EQ(Orvan_BE_ReadF32(a + 16), 4.0f);
    EXPECT_EQ(Orvan_BE_ReadU32(a + 20), 2u);
}

// A playable character the AI runs, held still where it waits to be met, is
// out of play: an enemy's blow, fan or blast passes it by, while the same
// character let go to follow takes them. What no one deals (a fall) still
// reaches it.
TEST_F(DamageSystem, ACharacterOutOfPlayTakesNoBlow)
{
    // The enemy is hostile to allegiance 0, the buddy's, so no rule about friends can be what
    // spares the buddy.
    Actor* pxEnemy = Place<Actor>(6000, {0, 0, 0});
    pxEnemy->m_eAllegiance = 3;
    pxEnemy->m_aeReactions[0] = Dosk_ServerEntity_Actor::RELATION_HOSTILE;
    NPC* pxBuddy = Place<NPC>(6001, {0, 0, 1.5f});
    pxBuddy->m_eAllegiance = 0;
    pxBuddy->m_eCharacterType = 2;
    pxBuddy->m_uBehaviourManagerHash = Rulk_Project_Behaviour::TYPE_BUDDY;
    // Whether the buddy is in play is steered through its brain's mode flags, so without a brain
    // the runs below could not be made.
    ASSERT_NE(pxBuddy->GetBrain(), nullptr);
    // The strikes are plain function pointers, so the lambdas capture nothing and name GUIDs 6000
    // and 6001 outright. bSomeonesBlow is false for the fall, whose attacker 999 is no entity.
    struct Way
    {
        const char* pszName;
        void (*pfnStrike)();
        bool bSomeonesBlow;
    };
    const Way axWays[] = {
        {"a blow", [] { DS::DealDamage(6000, 6001, {0, 0, 1}, 5.0f, DOSK_DAMAGETYPE_ACTOR_ATTACK, 0, 0, ORIGIN, 0); },
         true},
        {"a fan",
         [] {
             // Null count and list with room 0: a fan also works without a hit record.
             DS::Fan(6000, ORIGIN, 3.0f, 2.0f, 0.0f, 30 * DEG, 5.0f, DOSK_DAMAGETYPE_ACTOR_ATTACK, 0, true, nullptr, nullptr,
                     0, false, 0.0f);
         },
         true},
        {"a blast", [] { DS::Explode(6000, ORIGIN, 4.0f, 5.0f, DOSK_DAMAGETYPE_BALL_BLAST, true, false, 0, 0); }, true},
        {"a fall", [] { DS::DealDamage(999, 6001, {0, 0, 0}, 5.0f, DOSK_DAMAGETYPE_ACTOR_ATTACK, 0, 0, ORIGIN, 0); },
         false},
    };
    for (const Way& w : axWays)
        for (const u32 uMode : {Rulk_Project_Brain::MODE_FOLLOW_OPTION,
                                Rulk_Project_Brain::MODE_MAY_MOVE | Rulk_Project_Brain::MODE_FOLLOW_OPTION})
        {
            // The follow option is set in both modes, so being in play turns on MODE_MAY_MOVE
            // alone.
            const bool bInPlay = (uMode & Rulk_Project_Brain::MODE_MAY_MOVE) != 0;
            SCOPED_TRACE(std::string(w.pszName) + (bInPlay ? ", in play" : ", waiting to be met"));
            pxBuddy->GetBrain()->SetModeFlags(uMode);
            EXPECT_EQ(pxBuddy->IsInPlay(), bInPlay);
            g_axDamaged.clear();
            w.pfnStrike();
            // Of the eight runs five deliver one message: the four in play, and the fall while
            // waiting. The other three deliver none.
            EXPECT_EQ(DamageTo(6001).size(), bInPlay || !w.bSomeonesBlow ? 1u : 0u);
        }
}
