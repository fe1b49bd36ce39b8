// The hand power's server half with its hand body, snap-to points and port,
// and Yela's server half that channels it: records, the start and its
// second of waiting, steering, the pick-up and drop rules, snapping, and
// the two halves' messages.
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Player.h"
#include "game/characters/Dosk_ClientEntity_HandOfOshan.h"
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "game/characters/Dosk_HandOfOshan_Message.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshanPort.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan_Hand.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan_SnapToPoint.h"
#include "game/characters/Dosk_ServerEntity_Yela.h"
#include "game/characters/Dosk_Yela_Message.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/game/npc/SpecialActorTestSupport.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/LevelLogicWriter.h"
#include "tools/ObjectChunkWriter.h"

#include <cmath>
#include <optional>

namespace
{
typedef Dosk_ServerEntity_HandOfOshan Hand;
typedef Dosk_ServerEntity_HandOfOshan_SnapToPoint Snap;
typedef Dosk_ServerEntity_PhysicsObject PhysicsObject;
constexpr float PI = 3.14159265f;
// 999 is used throughout these tests as the GUID that stands for no entity, so it must not be
// given to a real one.
constexpr u32 HAND_GUID = 500;

// A Yela that counts as active from construction, because an inactive one keeps the hand power
// idle. The constructor names Orvan_Entity_Server and Orvan_ServerEntity_PhysicalObject itself
// since they are virtual bases, which C++ lets the most derived class initialise. Any class
// derived from this one has to do the same.
class Yela : public Dosk_ServerEntity_Yela
{
public:
    explicit Yela(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Dosk_ServerEntity_Yela(uGUID)
    {
        m_uStateFlags |= STATE_ACTIVE;
    }
    void SetActiveFlag(bool bOn) { SetStateFlag(STATE_ACTIVE, bOn); }
    // Sets the position and the stored mark together, so that the drop rule has a respawn point to
    // find. The mark is a separate member that this helper sets by hand.
    void StoreRespawn(const Orvan_Vector_3& xAt)
    {
        SetRespawnPosition(xAt);
        m_bRespawnLocationStored = 1;
    }
};

// A character's client half that reads nothing itself.
class ClientCharacter : public Dosk_ClientEntity_Player
{
public:
    // The empty override keeps the character from gathering input of its own, so a test's stick
    // and button values reach the hand through the local player's control data alone.
    void UpdateCommandData() override {}
};

// Shared ground for the tests: a physics world with a floor at y = 0, a clock the tests set by
// hand, and helpers that drive the hand power through level records and messages. Up is negative
// y, so a body at y = -3 is three units above the floor.
class HandPower : public GameObjectTest::Fixture
{
protected:
    // The statics outlive a single test and have to be put back here. A port user left over from
    // an earlier test would replace the user named in the next start message, and changed upgrade
    // flags would alter Yela's level.
    void SetUp() override
    {
        GameObjectTest::Fixture::SetUp();
        m_xWorld.emplace(PhysicsEnvironmentWriter::DemoWorld());
        Orvan_Timers::s_fLocalScaledTime = 0.0f;
        Orvan_Timers::s_fGameTime = 0.02f;
        Hand::s_uPlayerLastUsedAPortGuid = 0;
        Hand::s_bAnyHoOActive = false;
        Dosk_PlayerUpgrades::SetAllFlags(Dosk_PlayerUpgrades::DEFAULT_FLAGS);
    }
    // Undoes SetUp in reverse: the physics world goes before the base fixture is torn down, just
    // as it was made after the base was set up.
    void TearDown() override
    {
        m_xWorld.reset();
        Orvan_Timers::s_fLocalScaledTime = 0.0f;
        Orvan_Timers::s_fGameTime = 0.0f;
        GameObjectTest::Fixture::TearDown();
    }
    // Sends a level record through the same ProcessEntity call a level load uses and looks the
    // result up by GUID. A refused record therefore shows as null, which the tests for bad records
    // rely on; other callers have to check for it.
    static Hand* LoadHand(u32 uGUID, i32 iVersion, bool bActive, Orvan_Vector_3 xAt, float fHover, u32 uOptions,
                          float fSpeed)
    {
        LevelTest::ProcessEntity(0, uGUID, Hand::CLASS_ID,
                                 LevelLogicWriter::HandOfOshanBuffer(iVersion, bActive, xAt, fHover, uOptions, fSpeed));
        return Hand::FindEntity(uGUID);
    }
    // A pickable crate with a unit box resting on the floor.
    PhysicsObject* Crate(u32 uGUID, Orvan_Vector_3 xAt)
    {
        ObjectChunkWriter::GamePhysicsObject x;
        x.xObject.xPosition = xAt;
        x.xObject.iBBIndex = 8;
        // Without this bit the hand would not offer the crate. Tests later take the ability away
        // with SetCanBePickedUpByHandOfOshan(false) to hide a crate from the search.
        x.uObjectFlags = Dosk_ServerEntity_PhysicalObject::FLAG_CAN_BE_PICKED_UP;
        LevelTest::ProcessEntity(0, uGUID, 7, ObjectChunkWriter::GamePhysicsObjectBuffer(x));
        PhysicsObject* p = PhysicsObject::s_xList.FindLive(uGUID);
        // The crates are all given the address of the one fixture box, so changing that box would
        // change the shape of each of them.
        if (p && p->GetPhysicsObject())
            p->GetPhysicsObject()->SetCollisionObject(&m_xUnitBox);
        return p;
    }
    // The start message to the hand power.
    static bool Start(Hand& rxHand, u32 uUser, u32 uCameraVolume = 999)
    {
        Orvan_Message* m = Make(Hand::MSG_START, rxHand.GetGUID(), uUser, 8);
        Orvan_BE_WriteU32(m->GetData(), uUser);
        Orvan_BE_WriteU32(m->GetData() + 4, uCameraVolume);
        const bool b = rxHand.HandleMessage(m);
        Orvan_Network::DestroyMessage(m);
        return b;
    }
    // A running hand power whose hand body stands over the floor.
    Hand* Running(u32 uOptions = 0, u32 uGUID = HAND_GUID)
    {
        Hand* pxHand = LoadHand(uGUID, 4, true, {0, -3, 0}, 2.0f, uOptions, 10.0f);
        EXPECT_NE(pxHand, nullptr);
        Start(*pxHand, 999);
        Orvan_Timers::s_fLocalScaledTime = 1.5f;
        pxHand->Update();
        EXPECT_NE(pxHand->GetHand(), nullptr);
        return pxHand;
    }
    // Plays the client's part with one steering message. A message without FLAG_RUNNING ends the
    // power, so callers put that bit beside a pick-up, drop or exit bit unless stopping is what
    // they want.
    static void Update(Hand& rxHand, u32 uFlags, Orvan_Vector_3 xVelocity = {0, 0, 0}, float fYaw = 0.0f)
    {
        Dosk_HandOfOshan_ClientToServer_Message x;
        x.uFlags = uFlags;
        x.xVelocity = xVelocity;
        x.fYaw = fYaw;
        Orvan_Message* m = Make(Hand::MSG_HAND_UPDATE, rxHand.GetGUID(), rxHand.GetGUID(), x.SIZE);
        x.Write(m->GetData());
        rxHand.HandleMessage(m);
        Orvan_Network::DestroyMessage(m);
    }
    // Places the hand body directly, without steering. It needs the body to exist, so the power
    // must be past its first second. A carried object does not come along until the hand power's
    // next Update.
    static void MoveHandTo(Hand& rxHand, Orvan_Vector_3 xAt)
    {
        rxHand.GetHand()->TeleportTo(xAt, rxHand.GetHand()->GetOrientation(), false);
    }

    // Optional, so that the world can be built after the base fixture's SetUp and destroyed before
    // its TearDown, which a plain member's lifetime would not allow.
    std::optional<LoadedWorld> m_xWorld;
    // One unit on each side, given as a minimum and maximum for each axis. With its centre at y =
    // -0.5 the box's underside is at y = 0, on the floor, and its top at y = -1.
    Orvan_Collision_Box m_xUnitBox{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
};
} // namespace

// Checks what each record version holds by writing the same height 3 and speed 7 every time. Where
// a row expects 10 instead, that version does not carry the field and the default stays: the
// height comes with version 1, the speed with version 4.
TEST_F(HandPower, RecordsOfEveryVersionAndTheSavedForm)
{
    struct Case
    {
        i32 iVersion;
        u32 uOptionsWritten;
        float fHover, fSpeed;
        u32 uOptions;
    };
    // Version 2 knows one option, so 0x80000000 becomes OPTION_NO_ROTATION while 0x40000000 comes
    // to nothing. Version 3 keeps the whole word, as 0x60000000 shows, and version 0 ignores even
    // 0xE0000000.
    const Case axCases[] = {
        {0, 0xE0000000u, 10.0f, 10.0f, 0}, // the defaults
        {1, 0xE0000000u, 3.0f, 10.0f, 0},
        {2, 0x80000000u, 3.0f, 10.0f, Hand::OPTION_NO_ROTATION}, // the byte of version 2
        {2, 0x40000000u, 3.0f, 10.0f, 0},
        {3, 0x60000000u, 3.0f, 10.0f, 0x60000000u},
        {4, 0x20000000u, 3.0f, 7.0f, 0x20000000u},
    };
    u32 uGUID = 600;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iVersion);
        // The GUID is raised before use, so the six cases get 601 to 606 and FindEntity cannot
        // return the hand of an earlier case.
        Hand* p = LoadHand(++uGUID, c.iVersion, true, {1, 2, 3}, 3.0f, c.uOptionsWritten, 7.0f);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetHoverHeight(), c.fHover);
        EXPECT_EQ(p->GetHandSpeed(), c.fSpeed);
        EXPECT_EQ(p->GetOptions(), c.uOptions);
        EXPECT_EQ(p->m_xPosition, Orvan_Vector_3(1, 2, 3));
        EXPECT_EQ(p->GetState(), Hand::INITIAL_STATE);
        EXPECT_EQ(p->GetClassification(), Hand::CLASS_ID);
    }
    // Unknown versions and a cut record make nothing; a height that is no number keeps its default.
    EXPECT_EQ(LoadHand(700, 5, true, {}, 3.0f, 0, 7.0f), nullptr);
    EXPECT_EQ(LoadHand(701, -1, true, {}, 3.0f, 0, 7.0f), nullptr);
    std::vector<u8> xCut = LevelLogicWriter::HandOfOshanBuffer(4, true, {}, 3.0f, 0, 7.0f);
    // Two bytes short, the record ends before its last value is complete. It has to be refused as
    // a whole, not loaded with a default in place of the missing part.
    xCut.resize(xCut.size() - 2);
    LevelTest::ProcessEntity(0, 702, Hand::CLASS_ID, xCut);
    EXPECT_EQ(Hand::FindEntity(702), nullptr);
    // A height that is not a number costs only that one value; the record is still accepted. The
    // exact comparison below also shows that no NaN was stored, since NaN equals nothing, not even
    // itself.
    Hand* pxNaN = LoadHand(703, 4, true, {}, std::nanf(""), 0x20000000u, 7.0f);
    ASSERT_NE(pxNaN, nullptr);
    EXPECT_EQ(pxNaN->GetHoverHeight(), Hand::DEFAULT_HOVER_HEIGHT);
    // The saved form is the level's record of version 4, read back the same.
    Hand* pxSaved = LoadHand(704, 2, true, {1, 2, 3}, 3.0f, 0x80000000u, 7.0f);
    // The source was read from a version 2 record, where the option sat in a byte. Finding
    // OPTION_NO_ROTATION in the copy shows that it passed correctly into the options word of the
    // saved form.
    Hand xCopy(705);
    EXPECT_EQ(Restored(*pxSaved, xCopy), Saved(*pxSaved));
    EXPECT_EQ(xCopy.GetOptions(), Hand::OPTION_NO_ROTATION);
    EXPECT_EQ(xCopy.GetHoverHeight(), 3.0f);
}

// Follows one power from refused starts to its end. The start is stamped at time 0; at 1.0 there
// is still no hand body and at 1.02 there is, so a wait of exactly one second is not yet enough.
TEST_F(HandPower, StartsASecondAfterItsStartMessageAndLeavesWhenTheClientStops)
{
    // The power finds its user by GUID, so Yela has to exist under 2002 before the start messages
    // name her.
    Yela* pxYela = new Yela(2002);
    Hand* pxInactive = LoadHand(501, 4, false, {0, -3, 0}, 2.0f, 0, 10.0f);
    ASSERT_NE(pxInactive, nullptr);
    EXPECT_TRUE(Start(*pxInactive, 2002));
    EXPECT_FALSE(pxInactive->IsRunning()) << "an inactive power ignores its start";
    // An inactive Yela, or a player switch under way, keeps the power idle.
    Hand* pxHand = LoadHand(HAND_GUID, 4, true, {0, -3, 0}, 2.0f, 0, 10.0f);
    pxYela->SetActiveFlag(false);
    Start(*pxHand, 2002);
    EXPECT_FALSE(pxHand->IsRunning());
    pxYela->SetActiveFlag(true);
    // A static shared by all players. It goes back to 0 before the next start, which would
    // otherwise be ignored for the same reason as this one.
    Dosk_ServerEntity_Player::s_ePlayerSwitchState = 1;
    Start(*pxHand, 2002);
    EXPECT_FALSE(pxHand->IsRunning());
    Dosk_ServerEntity_Player::s_ePlayerSwitchState = 0;
    // The port's user takes the place of the message's, once.
    Hand::s_uPlayerLastUsedAPortGuid = 2002;
    // The message names 1234, but the GUID left by the port wins and 2002 becomes the user. The
    // start also sets the static back to 0, so one use of a port serves one start.
    Start(*pxHand, 1234);
    EXPECT_EQ(Hand::s_uPlayerLastUsedAPortGuid, 0u);
    EXPECT_EQ(pxHand->GetUser(), 2002u);
    EXPECT_TRUE(pxHand->IsRunning());
    EXPECT_TRUE(Hand::s_bAnyHoOActive);
    EXPECT_EQ(pxHand->GetState() & Hand::STATE_START_PENDING, Hand::STATE_START_PENDING);
    EXPECT_EQ(pxHand->GetRequestedAnimation(), Hand::ANIM_OPEN);
    EXPECT_TRUE(pxYela->IsUsingHandOfOshan());
    EXPECT_TRUE(pxYela->GetActorFlags() & Dosk_ServerEntity_Actor::ACTOR_DOWNED) << "out of action while channelling";
    EXPECT_NE(Dosk_ClientEntity_HandOfOshan::s_xList.FindLive(HAND_GUID), nullptr) << "the start's update made the client half";
    // A second start changes nothing.
    Start(*pxHand, 1234);
    // The port's GUID was used up by the first start, so if this second start had been accepted
    // the user would now read 1234.
    EXPECT_EQ(pxHand->GetUser(), 2002u);
    // For the first second nothing moves and the client's place is ignored.
    Orvan_Timers::s_fLocalScaledTime = 1.0f;
    pxHand->Update();
    EXPECT_EQ(pxHand->GetHand(), nullptr);
    // The power has no hand body yet at this point, and its own position must stay at the level's
    // (0, -3, 0).
    pxHand->SetPosition({5, 5, 5});
    EXPECT_EQ(pxHand->m_xPosition, Orvan_Vector_3(0, -3, 0));
    // Then the hand body floats the hover height above the floor.
    Orvan_Timers::s_fLocalScaledTime = 1.02f;
    pxHand->Update();
    Dosk_ServerEntity_HandOfOshan_Hand* pxBody = pxHand->GetHand();
    ASSERT_NE(pxBody, nullptr);
    // The height comes from the floor and not from the power's own place: floor 0 less the hover
    // height 2 gives y = -2, although the power stands at y = -3.
    EXPECT_NEAR(pxBody->GetPosition().y, -2.0f, 1e-3f);
    EXPECT_EQ(pxBody->GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    // With gravity off nothing pulls the body down, so the vertical speed set by ground following
    // is what holds its height.
    EXPECT_EQ(pxBody->GetPhysicsObject()->GetGravityScale(), 0.0f);
    EXPECT_TRUE(pxBody->GetPhysicalObjectFlags() & Orvan_ServerEntity_PhysicalObject::FLAG_LOS_PASSES);
    Orvan_Message* pxDamage = Make(Dosk_Msg_Damage::TYPE, pxBody->GetGUID(), 1, Dosk_Msg_Damage::SIZE);
    EXPECT_TRUE(pxBody->HandleMessage(pxDamage)) << "damage to the hand body is swallowed";
    Orvan_Network::DestroyMessage(pxDamage);
    // Steering: x and z from the client, the body turned by the yaw plus pi.
    Update(*pxHand, Dosk_HandOfOshan_ClientToServer_Message::FLAG_RUNNING, {3, 9, -4}, 0.5f);
    EXPECT_EQ(pxHand->GetHandVelocity().x, 3.0f);
    EXPECT_EQ(pxHand->GetHandVelocity().z, -4.0f);
    // The third element of a yaw matrix is the sine of the yaw. Here sin(0.5 + pi) is about
    // -0.479, so leaving out the half turn would flip the sign.
    EXPECT_NEAR(pxBody->GetOrientation()[2], std::sin(0.5f + PI), 1e-5f);
    // Ground following pulls the body towards its hover height.
    MoveHandTo(*pxHand, {0, -5, 0});
    pxHand->Update();
    // The speed equals the gap still to close: the target is y = -2 and the body is at y = -5, so
    // -2 - (-5) = 3. It is positive because down is positive y.
    EXPECT_NEAR(pxHand->GetHandVelocity().y, 3.0f, 1e-3f);
    // The client stopping ends the power without the exiting bit.
    Update(*pxHand, 0);
    EXPECT_FALSE(pxHand->IsRunning());
    EXPECT_FALSE(Hand::s_bAnyHoOActive);
    // STATE_EXITING tells the two endings apart. ExitHandOfOshan on the server sets it, while a
    // stop that came from the client leaves it clear, since the client already knows.
    EXPECT_FALSE(pxHand->GetState() & Hand::STATE_EXITING);
    // The body can still be asked here because it is only marked as destroyed. The power itself
    // has already let go of its pointer.
    EXPECT_TRUE(pxBody->IsDestroyed());
    EXPECT_EQ(pxHand->GetHand(), nullptr);
    pxYela->Update();
    EXPECT_FALSE(pxYela->IsUsingHandOfOshan()) << "Yela lets go of a power that stopped";
    EXPECT_FALSE(pxYela->GetActorFlags() & Dosk_ServerEntity_Actor::ACTOR_DOWNED);
}

// The same placement that gives a vertical speed of 3 with ground following on. With the option
// set the body stays at y = -5, where it was put.
TEST_F(HandPower, NoGroundFollowingKeepsTheHandsHeight)
{
    Hand* pxHand = Running(Hand::OPTION_NO_GROUND_FOLLOWING);
    MoveHandTo(*pxHand, {0, -5, 0});
    pxHand->Update();
    EXPECT_EQ(pxHand->GetHandVelocity().y, 0.0f);
}

// Runs the search on its own for a series of layouts, each with its own crates, and checks both
// the GUID offered and the animation that goes with it.
TEST_F(HandPower, OffersTheNearestObjectWithinReachThatNothingHoldsDown)
{
    struct Case
    {
        const char* pszName;
        std::vector<Orvan_Vector_3> axCrates;
        // A body above the first crate: 0 none, 1 a crate, 2 an active actor on it, 3 an actor wider than it.
        int iAbove;
        u32 uOffered; // index into the crates, or 999
    };
    // The reach fits the sideways distance: 1.5 squared is 2.25, under 5, and 3.0 squared is 9,
    // over it. The 2.5 between the centres of hand and crate cannot count in full, as 2.25 + 6.25
    // = 8.5 would rule out the first case too. At equal distances the crate made first is kept.
    const Case axCases[] = {
        {"within reach", {{1.5f, -0.5f, 0}}, 0, 0},
        {"beyond the reach of root 5", {{3.0f, -0.5f, 0}}, 0, 999},
        {"the nearer of two", {{2.0f, -0.5f, 0}, {-1.5f, -0.5f, 0}}, 0, 1},
        {"the first of two at one distance", {{1.5f, -0.5f, 0}, {-1.5f, -0.5f, 0}}, 0, 0},
        {"something lies on it", {{1.5f, -0.5f, 0}}, 1, 999},
        {"an actor stands on it", {{1.5f, -0.5f, 0}}, 2, 999},
        {"a wider actor does not count", {{1.5f, -0.5f, 0}}, 3, 0},
    };
    u32 uGUID = 5000;
    // Each case gets its own strip along z, 2.5 further on than the last. That is more than the
    // reach of about 2.24, so what an earlier case left behind cannot be offered in a later one.
    float fZ = -6.0f;
    // Both boxes have their underside at the actor's own position. The wide one is 4 units across
    // against the crate's 1, the narrow one 0.6.
    Orvan_Collision_Box xWide{-2.0f, 2.0f, -1.0f, 0.0f, -0.2f, 0.2f};
    Orvan_Collision_Box xNarrow{-0.3f, 0.3f, -1.0f, 0.0f, -0.3f, 0.3f};
    Hand* pxHand = Running();
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<u32> auCrates;
        for (const Orvan_Vector_3& p : c.axCrates)
        {
            auCrates.push_back(++uGUID);
            ASSERT_NE(Crate(uGUID, {p.x, p.y, fZ}), nullptr);
        }
        const Orvan_Vector_3& xFirst = c.axCrates[0];
        GameObjectTest::Actor* pxActor = nullptr;
        if (c.iAbove == 1)
        {
            // The upper crate's underside is at -1.1 and the lower crate's top at -1.0, so a gap
            // of 0.1 still counts as lying on it. The upper crate is made unpickable, as it would
            // otherwise be a candidate itself.
            PhysicsObject* pxOnTop = Crate(++uGUID, {xFirst.x, -1.6f, fZ});
            ASSERT_NE(pxOnTop, nullptr);
            pxOnTop->SetCanBePickedUpByHandOfOshan(false);
        }
        else if (c.iAbove >= 2)
        {
            pxActor = new GameObjectTest::Actor(++uGUID);
            pxActor->GiveBody(c.iAbove == 2 ? xNarrow : xWide, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
            // The actor's underside is 0.05 above the crate's top at -1.0. Shifted by 0.2, the
            // narrow box covers -0.1 to 0.5 from the crate's centre and so stays within its edge,
            // while the wide one reaches past both sides.
            pxActor->GetPhysicsObject()->TeleportTo({xFirst.x + 0.2f, -1.05f, fZ});
        }
        MoveHandTo(*pxHand, {0, -3, fZ});
        // Called directly, so that the result depends on the search alone and no steering or hand
        // movement comes between placing the hand and looking.
        pxHand->SetObjectPickupGuid();
        EXPECT_EQ(pxHand->GetObjectPickupGuid(), c.uOffered == 999 ? 999u : auCrates[c.uOffered]);
        EXPECT_EQ(pxHand->GetRequestedAnimation(), c.uOffered == 999 ? Hand::ANIM_OPEN : Hand::ANIM_HOVER);
        // Keep the cases apart: nothing of one is near the next.
        for (u32 u : auCrates)
            PhysicsObject::s_xList.FindLive(u)->SetCanBePickedUpByHandOfOshan(false);
        // An active actor can block a pick-up, so it is switched off before the next layout is
        // built.
        if (pxActor)
            pxActor->SetActive(false, false);
        fZ += 2.5f;
    }
}

// Takes one crate through the full cycle of lift, carry, drop, snap and lift again, first with the
// default options and then with the crate's orientation kept. The second round uses other GUIDs
// and lies 4 units away in z, out of reach of what the first one left.
TEST_F(HandPower, LiftsUprightCarriesAndDropsOntoASnapPoint)
{
    for (bool bKeepOrientation : {false, true})
    {
        SCOPED_TRACE(bKeepOrientation);
        // The first round ends with the clock at 11.5. Without this the second start would be
        // stamped 11.5, and when Running then sets 1.5 its second would not have passed, so there
        // would be no hand body.
        Orvan_Timers::s_fLocalScaledTime = 0.0f;
        Hand* pxHand = Running(bKeepOrientation ? Hand::OPTION_KEEP_OBJECT_ORIENTATION : 0, bKeepOrientation ? 510 : 500);
        const float z = bKeepOrientation ? 4.0f : 0.0f;
        PhysicsObject* pxCrate = Crate(bKeepOrientation ? 5101 : 5001, {1.0f, -0.5f, z});
        MoveHandTo(*pxHand, {0, -2.0f, z});
        ASSERT_NE(pxCrate, nullptr);
        const float a = 0.3f;
        // A tilt of 0.3 about x on top of a yaw of 0.7. Both parts are needed to tell a lift that
        // only takes out the tilt from one that resets the orientation altogether.
        const Orvan_Matrix_3x3 xTilted = Orvan_Matrix_3x3(1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)) *
                                         Dosk_HandOfOshan_YawMatrix(0.7f);
        pxCrate->SetOrientation(xTilted);
        // The hand has not been updated since the crate was made, so the pick-up has to find the
        // crate while the message is handled and cannot depend on an earlier offer.
        Update(*pxHand, Dosk_HandOfOshan_ClientToServer_Message::FLAG_RUNNING |
                            Dosk_HandOfOshan_ClientToServer_Message::FLAG_PICK_UP);
        ASSERT_TRUE(pxHand->IsHolding());
        EXPECT_EQ(pxHand->GetHeldGuid(), pxCrate->GetGUID());
        // The holder is the hand power's GUID, not that of the hand body or of the user.
        EXPECT_EQ(pxCrate->GetHolderGuid(), pxHand->GetGUID());
        // While held, the crate is placed by the hand instead of being simulated, so gravity and
        // contacts do not work against the carrying.
        EXPECT_EQ(pxCrate->GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        EXPECT_EQ(pxHand->GetRequestedAnimation(), Hand::ANIM_GRAB);
        // Without the option the crate is set upright but keeps the heading it had, which is the
        // yaw taken from the tilted matrix. With the option the tilt stays as well.
        const Orvan_Matrix_3x3 xExpected =
            bKeepOrientation ? xTilted : Dosk_HandOfOshan_YawMatrix(Dosk_HandOfOshan_Yaw(xTilted));
        EXPECT_TRUE(pxCrate->GetOrientation().ApproximatelyEquals(xExpected, 1e-5f));
        // The pick-up reaches the client once.
        Dosk_HandOfOshan_ServerToClient_Message xNews;
        // Filling in the message uses up the pick-up notice on the hand. Building a second message
        // is therefore not free of side effects, and a message that is built but not sent would
        // lose the notice.
        xNews.FillIn_Oshan(pxHand);
        EXPECT_TRUE(xNews.uFlags & xNews.FLAG_PICKED_UP);
        xNews.FillIn_Oshan(pxHand);
        EXPECT_FALSE(xNews.uFlags & xNews.FLAG_PICKED_UP);
        // Carried: the crate's place follows the hand; exit requests are ignored.
        MoveHandTo(*pxHand, {2.0f, -2.5f, z + 1.0f});
        // This Update does the carrying: MoveHandTo moved only the body, and the crate takes over
        // the hand's x and z here.
        pxHand->Update();
        EXPECT_NEAR(pxCrate->GetPosition().x, 2.0f, 1e-4f);
        EXPECT_NEAR(pxCrate->GetPosition().z, z + 1.0f, 1e-4f);
        Update(*pxHand, Dosk_HandOfOshan_ClientToServer_Message::FLAG_RUNNING | Dosk_HandOfOshan_ClientToServer_Message::FLAG_EXIT);
        EXPECT_TRUE(pxHand->IsRunning());
        // Dropped over a snap point, the crate glides onto it.
        Snap* pxSnap = new Snap(bKeepOrientation ? 5150 : 5050);
        // The point is built without a record and given no list of accepted objects, so it takes
        // any crate. It lies directly below the hand at the same x and z.
        pxSnap->m_xPosition = {2.0f, -2.0f, z + 1.0f};
        Update(*pxHand, Dosk_HandOfOshan_ClientToServer_Message::FLAG_RUNNING | Dosk_HandOfOshan_ClientToServer_Message::FLAG_DROP);
        EXPECT_FALSE(pxHand->IsHolding());
        EXPECT_EQ(pxHand->GetHeldGuid(), 999u);
        EXPECT_EQ(pxHand->GetRequestedAnimation(), Hand::ANIM_RELEASE);
        EXPECT_EQ(pxCrate->GetHolderGuid(), 999u);
        // The hand moves on; the crate looks for its snap point.
        MoveHandTo(*pxHand, {-3.0f, -2.5f, z});
        // The drop only lets go. The search for a snap point belongs to the crate's own Update,
        // which is why there is no target to check before this call.
        pxCrate->Update();
        EXPECT_EQ(pxCrate->GetSnapTargetGuid(), pxSnap->GetGUID());
        // Ten seconds is well past the end of the glide. The crate then stands exactly on the
        // point, so its position can be compared without a tolerance.
        Orvan_Timers::s_fLocalScaledTime += 10.0f;
        pxCrate->Update();
        EXPECT_EQ(pxCrate->GetPosition(), Orvan_Vector_3(2.0f, -2.0f, z + 1.0f));
        EXPECT_EQ(pxSnap->GetSnappedObject(), pxCrate->GetGUID());
        EXPECT_FALSE(pxSnap->GetFlags() & Snap::FLAG_FREE);
        // Lifting it again frees the point (event 10015).
        MoveHandTo(*pxHand, {2.0f, -4.0f, z + 1.0f});
        Update(*pxHand, Dosk_HandOfOshan_ClientToServer_Message::FLAG_RUNNING |
                            Dosk_HandOfOshan_ClientToServer_Message::FLAG_PICK_UP);
        EXPECT_TRUE(pxHand->IsHolding());
        // A point has to be released when its object is lifted. Otherwise it would stay taken, and
        // the search would go on skipping it although nothing stands there.
        EXPECT_EQ(pxSnap->GetSnappedObject(), 999u);
        EXPECT_TRUE(pxSnap->GetFlags() & Snap::FLAG_FREE);
        // Leaving drops what the hand holds.
        pxHand->ExitHandOfOshan();
        EXPECT_EQ(pxCrate->GetHolderGuid(), 999u);
        EXPECT_TRUE(pxHand->GetState() & Hand::STATE_EXITING);
        Frame();
    }
}

// Each case lifts an object, carries it to a spot and asks for a drop by message. A refused drop
// leaves the object in the hand.
TEST_F(HandPower, DropsAreRefusedOverARespawnPointOrOntoSomethingButNotForDestructibles)
{
    Yela* pxPlayer = new Yela(2002);
    // The hand used here was started for 999, so this Yela is not its user. Her respawn point
    // blocks the drop all the same.
    pxPlayer->StoreRespawn({10.0f, -0.5f, 1.0f});
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xDropAt;
        bool bSomethingBelow;
        bool bDestructible;
        bool bDropped;
    };
    // The respawn point is at x = 10, z = 1. The drop at (9, 1.9) is 1 by 0.9 away from it and
    // refused; the one at (9, 2.5) is 1 by 1.5 away and allowed. The height of the hand above the
    // point does not save the refused drop.
    const Case axCases[] = {
        {"clear", {-4, -3, 0}, false, false, true},
        {"above a player's respawn point", {9, -3, 1.9f}, false, false, false},
        {"just beyond it", {9, -3, 2.5f}, false, false, true},
        {"onto another object", {-4, -3, 4}, true, false, false},
        {"a destructible onto another object", {-4, -3, -4}, true, true, true},
    };
    Hand* pxHand = Running();
    u32 uGUID = 5200;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        MoveHandTo(*pxHand, {c.xDropAt.x, -2.0f, c.xDropAt.z});
        PhysicsObject* pxObject = nullptr;
        if (c.bDestructible)
        {
            ObjectChunkWriter::Destructible x;
            x.xPhysics.xObject.xPosition = {c.xDropAt.x, -0.5f, c.xDropAt.z};
            x.xPhysics.uObjectFlags = Dosk_ServerEntity_PhysicalObject::FLAG_CAN_BE_PICKED_UP;
            LevelTest::ProcessEntity(0, ++uGUID, 0x8006, ObjectChunkWriter::DestructibleBuffer(x));
            // A destructible is found in the list of physics objects too, so the loop can treat
            // both kinds alike until the settings are read.
            pxObject = PhysicsObject::s_xList.FindLive(uGUID);
            ASSERT_NE(pxObject, nullptr);
            pxObject->GetPhysicsObject()->SetCollisionObject(&m_xUnitBox);
        }
        else
            pxObject = Crate(++uGUID, {c.xDropAt.x, -0.5f, c.xDropAt.z});
        ASSERT_NE(pxObject, nullptr);
        Update(*pxHand, Dosk_HandOfOshan_ClientToServer_Message::FLAG_RUNNING |
                            Dosk_HandOfOshan_ClientToServer_Message::FLAG_PICK_UP);
        ASSERT_TRUE(pxHand->IsHolding());
        // The obstacle takes the place the lifted object has just left, so it can only be made
        // after the pick-up. It is unpickable so that the hand does not offer it.
        if (c.bSomethingBelow)
            Crate(++uGUID, {c.xDropAt.x, -0.5f, c.xDropAt.z})->SetCanBePickedUpByHandOfOshan(false);
        pxHand->GetHand()->TeleportTo(c.xDropAt, pxHand->GetHand()->GetOrientation(), false);
        pxHand->Update(); // carries the object there
        Update(*pxHand, Dosk_HandOfOshan_ClientToServer_Message::FLAG_RUNNING | Dosk_HandOfOshan_ClientToServer_Message::FLAG_DROP);
        // The carrying Update above has to come before the drop, as the space below is judged
        // where the object is and not where it was lifted.
        EXPECT_EQ(!pxHand->IsHolding(), c.bDropped);
        // A destructible may land on something because it then goes off. The setting is on after
        // the lift and drop although the record here did not ask for it.
        if (c.bDestructible)
        {
            EXPECT_TRUE(static_cast<Dosk_ServerEntity_DestructibleObject*>(pxObject)->GetSettings() &
                        Dosk_ServerEntity_DestructibleObject::SETTING_EXPLODE_ON_IMPACT);
        }
        if (!c.bDropped)
        {
            EXPECT_FALSE(pxHand->GetState() & Hand::STATE_DROP_NOTICE) << "a refused drop tells the client nothing";
            // Letting go directly, without the message, empties the hand after a refusal so that
            // the next case can lift its own object.
            pxHand->DropObject();
        }
        // Whatever was dropped stays where it is, so it is taken out of the search before the next
        // case.
        pxObject->SetCanBePickedUpByHandOfOshan(false);
    }
}

// The crate is at x = 1, the neighbour 1.5 away and the far one 3 away. Only the second lift of
// the same crate turns the neighbour dynamic, and the far one is out of range both times.
TEST_F(HandPower, LiftingAgainWakesTheNeighboursAFirstLiftLeavesAlone)
{
    Hand* pxHand = Running();
    PhysicsObject* pxCrate = Crate(5301, {1.0f, -0.5f, 0});
    PhysicsObject* pxNeighbour = Crate(5302, {2.5f, -0.5f, 0});
    PhysicsObject* pxFar = Crate(5303, {4.0f, -0.5f, 0});
    // Both start as externally controlled so that being woken shows as a change of type to
    // dynamic.
    for (PhysicsObject* p : {pxNeighbour, pxFar})
        p->GetPhysicsObject()->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    for (int iLift = 0; iLift < 2; ++iLift)
    {
        SCOPED_TRACE(iLift);
        MoveHandTo(*pxHand, {1.0f, -2.0f, 0});
        Update(*pxHand, Dosk_HandOfOshan_ClientToServer_Message::FLAG_RUNNING |
                            Dosk_HandOfOshan_ClientToServer_Message::FLAG_PICK_UP);
        // The neighbour is within the hand's reach as well. The hand is directly above the crate
        // at x = 1, which makes 5301 the nearer one, and the test means nothing if another object
        // was lifted.
        ASSERT_EQ(pxHand->GetHeldGuid(), 5301u);
        EXPECT_EQ(pxNeighbour->GetPhysicsObject()->GetType(),
                  iLift == 0 ? ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED : ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
        EXPECT_EQ(pxFar->GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        pxHand->DropObject();
        // Puts the crate back on the same spot and upright. The two lifts then differ in one thing
        // only, that the crate has been lifted before.
        pxCrate->GetPhysicsObject()->TeleportTo({1.0f, -0.5f, 0});
        pxCrate->GetPhysicsObject()->SetOrientation(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    }
}

// Covers the record versions of a snap point, records that must be refused, the saved form and the
// two messages it takes.
TEST_F(HandPower, SnapPointRecordsSearchAndEvents)
{
    typedef LevelLogicWriter::SnapToPoint W;
    // Returns null when the record was refused, as no entity is then entered in the list.
    auto Load = [](u32 uGUID, const W& w) {
        LevelTest::ProcessEntity(0, uGUID, Snap::CLASS_ID, LevelLogicWriter::SnapToPointBuffer(w));
        return Snap::s_xList.FindLive(uGUID);
    };
    // Versions: what each holds, and the active bit versions 4 and 5 always get.
    W w;
    w.xPosition = {1, 2, 3};
    w.xAccepted = {77, 78};
    w.fRadius = 2.5f;
    w.uFlags = 0x40000000u;
    w.xVolumes = {{{-1, 1, -1, 1, -1, 1}, {0, 0, 0, 1}}};
    w.uSnappedObject = 77;
    struct Case
    {
        i32 iVersion;
        u32 uAccepted;
        float fRadius;
        u32 uFlags;
        u32 uVolumes;
        u32 uSnapped;
    };
    // The same values are written each time, and a row shows which of them its version reads.
    // Version 1 adds the accepted list, 2 the radius, 4 the flags, 5 the volumes and 7 the snapped
    // object. Versions 4 and 5 turn 0x40000000 into 0x50000000 by adding the active bit; from 6 on
    // the flags are kept as written.
    const Case axCases[] = {
        {0, 0, 1.0f, Snap::INITIAL_FLAGS, 0, 999},
        {1, 2, 1.0f, Snap::INITIAL_FLAGS, 0, 999},
        {2, 2, 2.5f, Snap::INITIAL_FLAGS, 0, 999},
        {4, 2, 2.5f, 0x50000000u, 0, 999},
        {5, 2, 2.5f, 0x50000000u, 1, 999},
        {6, 2, 2.5f, 0x40000000u, 1, 999},
        {7, 2, 2.5f, 0x40000000u, 1, 77},
    };
    u32 uGUID = 800;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iVersion);
        w.iVersion = c.iVersion;
        Snap* p = Load(++uGUID, w);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetPosition(), Orvan_Vector_3(1, 2, 3));
        EXPECT_EQ(p->GetAcceptedObjects().Size(), c.uAccepted);
        EXPECT_EQ(p->GetRadius(), c.fRadius);
        EXPECT_EQ(p->GetFlags(), c.uFlags);
        EXPECT_EQ(p->GetVolumes().Size(), c.uVolumes);
        EXPECT_EQ(p->GetSnappedObject(), c.uSnapped);
    }
    // Counts that are negative or run past the record, and unknown versions, make nothing.
    struct Bad
    {
        const char* pszName;
        i32 iVersion, iAccepted, iVolumes;
    };
    u32 uBad = 900;
    // A count of -1 leaves the true count to the writer, which is why the negative case uses -2.
    // The huge count is chosen for its size in bytes: 0x40000000 entries of 4 bytes make
    // 0x100000000, which wraps to 0 in 32 bits, so a check on the multiplied size could be passed
    // by mistake.
    for (const Bad& b : {Bad{"negative accepted count", 7, -2, -1}, Bad{"more volumes than follow", 7, -1, 5},
                         Bad{"a huge accepted count", 7, 0x40000000, -1}, Bad{"version 8", 8, -1, -1}})
    {
        SCOPED_TRACE(b.pszName);
        W x;
        x.iVersion = b.iVersion;
        x.iAcceptedCount = b.iAccepted;
        x.iVolumeCount = b.iVolumes;
        x.xVolumes = {{}};
        EXPECT_EQ(Load(++uBad, x), nullptr);
    }
    // A taken point reads back taken; without the volume bit no volumes are written.
    w.iVersion = 7;
    // The writer still holds one volume from above, but FLAG_USE_VOLUMES is not among these flags,
    // so the saved form leaves it out.
    w.uFlags = Snap::FLAG_ACTIVE | Snap::FLAG_PERMANENT;
    Snap* pxTaken = Load(950, w);
    ASSERT_NE(pxTaken, nullptr);
    Snap xCopy(951);
    EXPECT_EQ(Restored(*pxTaken, xCopy), Saved(*pxTaken));
    EXPECT_EQ(xCopy.GetSnappedObject(), 77u);
    EXPECT_EQ(xCopy.GetVolumes().Size(), 0u);
    EXPECT_FALSE(xCopy.GetFlags() & Snap::FLAG_FREE);
    // Messages: activate and deactivate only.
    EXPECT_TRUE(SendTo(xCopy, 4));
    EXPECT_FALSE(xCopy.GetFlags() & Snap::FLAG_ACTIVE);
    EXPECT_TRUE(SendTo(xCopy, 3));
    EXPECT_TRUE(xCopy.GetFlags() & Snap::FLAG_ACTIVE);
    // False means that the point does not take the message. Even 2, the message that destroys a
    // port in another test here, is left alone.
    EXPECT_FALSE(SendTo(xCopy, 5));
    EXPECT_FALSE(SendTo(xCopy, 2));
}

// Three points stand close together and differ in what they accept and how they measure nearness,
// so each case rules out the other points for a reason of its own.
TEST_F(HandPower, TheNearestSnapPointThatAcceptsTheObject)
{
    typedef LevelLogicWriter::SnapToPoint W;
    // Three blocks, one for each snap event set up below. The log entry with a block's number then
    // tells which event was fired.
    LoadBlocks(3);
    auto Point = [](u32 uGUID, Orvan_Vector_3 xAt, std::vector<u32> xAccepted, std::vector<LevelLogicWriter::Volume> xVolumes) {
        W w;
        w.xPosition = xAt;
        w.xAccepted = std::move(xAccepted);
        w.fRadius = 2.0f;
        w.xVolumes = std::move(xVolumes);
        // Looks at w.xVolumes and not at the parameter, which has just been moved from. The flag
        // is set only for a point that has volumes, since with the flag the object must be inside
        // one and the radius no longer decides.
        w.uFlags = Snap::INITIAL_FLAGS | (w.xVolumes.empty() ? 0 : Snap::FLAG_USE_VOLUMES);
        w.xEvents = {{Snap::EVENT_PERMANENT_SNAP, 0}, {Snap::EVENT_TEMPORARY_SNAP, 1}, {Snap::EVENT_UNSNAP, 2}};
        LevelTest::ProcessEntity(0, uGUID, Snap::CLASS_ID, LevelLogicWriter::SnapToPointBuffer(w));
        return Snap::s_xList.FindLive(uGUID);
    };
    Snap* pxOnlyFor7 = Point(1, {0, 0, 0}, {7}, {});
    Snap* pxNear = Point(2, {1, 0, 0}, {}, {});
    Snap* pxVolume = Point(3, {0.2f, 0, 0.1f}, {}, {{{5, 6, -1, 1, -1, 1}, {0, 0, 0, 1}}});
    ASSERT_TRUE(pxOnlyFor7 && pxNear && pxVolume);
    struct Case
    {
        Orvan_Vector_3 xAt;
        u32 uObject;
        Snap* pxExpected;
        float fDistanceSquared;
    };
    // In the second row the object is 0.9 from the point at x = 1, and 0.9 squared is 0.81. In the
    // fourth it is 5.3 and 0.1 from the volume's point, and 28.09 + 0.01 = 28.1, far beyond the
    // radius of 2. In the last, the point at x = 1 is 2.5 away.
    const Case axCases[] = {
        {{0.2f, 0, 0}, 7, pxOnlyFor7, 0.04f}, // the point with the volume is nearer, but needs it inside
        {{0.1f, 0, 0}, 8, pxNear, 0.81f},     // the accepted list keeps 8 off the first point
        {{0.1f, 0, 0}, 7, pxOnlyFor7, 0.01f}, // and lets 7 on
        {{5.5f, 0, 0}, 8, pxVolume, 28.1f},   // inside the volume, measured to the point
        {{3.5f, 0, 0}, 8, nullptr, -1.0f},    // beyond every radius and volume
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.xAt.x);
        // Starts at 0 so that the -1 expected when nothing is found must have been written by the
        // search.
        float d = 0.0f;
        EXPECT_EQ(Snap::GetDistanceSquaredAndNearestSnapToPosition(c.xAt, d, c.uObject), c.pxExpected);
        EXPECT_NEAR(d, c.fDistanceSquared, 1e-4f);
    }
    // Taken points are skipped; unsnapping frees the holder and fires 10015 once.
    pxNear->OnTemporarySnap(8);
    EXPECT_EQ(GameObjectTest::g_asLog, std::vector<std::string>{"block 1"});
    float d = 0.0f;
    // Only the taken point could have served here: the first accepts nothing but 7, and the third
    // needs the object inside its volume.
    EXPECT_EQ(Snap::GetDistanceSquaredAndNearestSnapToPosition({0.9f, 0, 0}, d, 8), nullptr);
    // OnUnsnap is given the object and finds the point that holds it. Nothing holds 9, so the
    // result is false and no event is fired.
    EXPECT_FALSE(Snap::OnUnsnap(9));
    EXPECT_TRUE(Snap::OnUnsnap(8));
    EXPECT_FALSE(Snap::OnUnsnap(8));
    // A single "block 2" in the log, although OnUnsnap was called three times: the event comes
    // only with the call that really freed the point.
    EXPECT_EQ(GameObjectTest::g_asLog, (std::vector<std::string>{"block 1", "block 2"}));
    EXPECT_EQ(Snap::GetDistanceSquaredAndNearestSnapToPosition({0.9f, 0, 0}, d, 8), pxNear);
}

// A port leaves its user in a static for the next start and keeps a Yela's GUID for itself. The
// second is what lets its destruction end the power she is using.
TEST_F(HandPower, APortRecordsItsUserAndItsDestructionEndsYelasHandPower)
{
    ObjectChunkWriter::Interactive x;
    LevelTest::ProcessEntity(0, 4000, Dosk_ServerEntity_HandOfOshanPort::CLASS_ID, ObjectChunkWriter::InteractiveBuffer(x));
    Dosk_ServerEntity_HandOfOshanPort* pxPort = Dosk_ServerEntity_HandOfOshanPort::s_xList.FindLive(4000);
    ASSERT_NE(pxPort, nullptr);
    GameObjectTest::Player* pxDorb = new GameObjectTest::Player(2001);
    pxPort->Use(pxDorb);
    EXPECT_EQ(Hand::s_uPlayerLastUsedAPortGuid, 2001u) << "any character's use";
    EXPECT_EQ(pxPort->GetYelaUser(), 999u) << "only a Yela is kept";
    Yela* pxYela = new Yela(2002);
    pxPort->Use(pxYela);
    EXPECT_EQ(pxPort->GetYelaUser(), 2002u);
    Hand* pxHand = LoadHand(HAND_GUID, 4, true, {0, -3, 0}, 2.0f, 0, 10.0f);
    // The message names user 1, but the port's last user, 2002, takes that place. This is how Yela
    // becomes the user without being named in the message.
    Start(*pxHand, 1);
    ASSERT_TRUE(pxYela->IsUsingHandOfOshan());
    // Message 2 destroys the port. The end comes from the server this time, so unlike a stop from
    // the client it sets STATE_EXITING.
    EXPECT_TRUE(SendTo(*pxPort, 2));
    EXPECT_FALSE(pxYela->IsUsingHandOfOshan());
    EXPECT_FALSE(pxHand->IsRunning());
    EXPECT_TRUE(pxHand->GetState() & Hand::STATE_EXITING);
    EXPECT_TRUE(pxPort->IsDestroyed());
}

// First the level and its place in Yela's update message, then the three things that matter while
// she channels: the lost immunity, the kinds of damage that break it, and death.
TEST_F(HandPower, YelaLeavesTheHandOnBreakingDamageAndDeathAndSendsItsLevel)
{
    struct Case
    {
        u32 uUpgrades;
        i16 iLevel;
    };
    // The level counts upgrade bits from 0x00800000 downwards and stops at the first gap:
    // 0x00C00000 gives 2 and 0x00E00000 gives 3, but 0x00600000 gives 0 because the top bit is
    // missing.
    for (const Case& c : {Case{0x00000000u, 0}, Case{0x00800000u, 1}, Case{0x00C00000u, 2}, Case{0x00E00000u, 3},
                          Case{0x00600000u, 0}})
    {
        SCOPED_TRACE(c.uUpgrades);
        Dosk_PlayerUpgrades::SetAllFlags(c.uUpgrades);
        Yela xYela(2100);
        EXPECT_EQ(xYela.GetHandOfOshanLevel(), 0) << "no hand in use";
        Hand xHand(2101);
        xYela.StartUsingHandOfOshan(&xHand);
        EXPECT_EQ(xYela.GetHandOfOshanLevel(), c.iLevel);
        Dosk_Message_Yela_ClientUpdate xUpdate;
        xUpdate.FillIn_Yela(&xYela);
        u8 a[Dosk_Message_Yela_ClientUpdate::SIZE] = {};
        xUpdate.Write(a);
        EXPECT_EQ(Orvan_BE_ReadI16(a + 144), c.iLevel);
        // Byte 146 is 1 in all five cases, including those with level 0, so it does not follow the
        // level in the two bytes before it.
        EXPECT_EQ(a[146], 1);
    }
    // The flags are global, so the values of the last case would otherwise carry over into the
    // rest of this test.
    Dosk_PlayerUpgrades::SetAllFlags(Dosk_PlayerUpgrades::DEFAULT_FLAGS);
    Yela* pxYela = new Yela(2002);
    pxYela->TriggerPowerUp();
    // Without immunity at this point, the check for 0 after the start would prove nothing.
    ASSERT_GT(pxYela->GetImmunityTime(), 0.0f);
    Hand* pxHand = LoadHand(HAND_GUID, 4, true, {0, -3, 0}, 2.0f, 0, 10.0f);
    Start(*pxHand, 2002);
    EXPECT_EQ(pxYela->GetImmunityTime(), 0.0f) << "taking up the hand ends a power-up's immunity";
    // While channelling Yela carries ACTOR_DOWNED. Plain damage therefore passes her by, and a hit
    // has to carry HITS_DOWNED to reach her and break the hand.
    const Dosk_Msg_Damage xPlain = Damage(1.0f, 1, 0), xBreaking = Damage(1.0f, 1, Dosk_Msg_Damage::HITS_DOWNED);
    pxYela->TakeDamageByMessage(&xPlain);
    EXPECT_TRUE(pxYela->IsUsingHandOfOshan()) << "plain damage leaves the hand running";
    pxYela->TakeDamageByMessage(&xBreaking);
    EXPECT_FALSE(pxYela->IsUsingHandOfOshan());
    EXPECT_FALSE(pxHand->IsRunning());
    Frame();
    // An exit is not final: the same power can be started again, which is needed here to try death
    // as a second way of ending it.
    Start(*pxHand, 2002);
    ASSERT_TRUE(pxYela->IsUsingHandOfOshan());
    pxYela->MakeDeadByMessage(nullptr);
    EXPECT_FALSE(pxYela->IsUsingHandOfOshan());
    EXPECT_FALSE(pxHand->IsRunning());
}

// Pins the layout of both messages. The first is compared with bytes written out by hand, because
// writing and reading back alone would not notice a mistake made the same way on both sides.
TEST_F(HandPower, TheTwoPayloadsByteForByte)
{
    Dosk_HandOfOshan_ServerToClient_Message xDown;
    xDown.uHandGuid = 0x11223344u;
    xDown.uAnimation = Hand::ANIM_GRAB;
    xDown.uCandidateGuid = 5;
    xDown.fSpeed = 2.5f;
    xDown.uFlags = 0xF0000000u;
    u8 a[Dosk_HandOfOshan_ServerToClient_Message::SIZE] = {};
    xDown.Write(a);
    // Five big-endian values of four bytes, in the order GUID, animation, candidate, speed and
    // flags. The speed 2.5 is 0x40200000 as a float, which gives 0x40, 0x20, 0, 0.
    const u8 aucDown[] = {0x11, 0x22, 0x33, 0x44, 0x96, 0x32, 0x9B, 0x8F, 0, 0, 0, 5, 0x40, 0x20, 0, 0, 0xF0, 0, 0, 0};
    EXPECT_EQ(std::vector<u8>(a, a + sizeof a), std::vector<u8>(aucDown, aucDown + sizeof aucDown));
    Dosk_HandOfOshan_ClientToServer_Message xUp;
    xUp.uAnimation = 1;
    xUp.xVelocity = {1, 2, 3};
    xUp.xPosition = {4, 5, 6};
    xUp.fYaw = 0.5f;
    xUp.uFlags = 0x90000000u;
    u8 b[Dosk_HandOfOshan_ClientToServer_Message::SIZE] = {};
    xUp.Write(b);
    Dosk_HandOfOshan_ClientToServer_Message xBack;
    xBack.Read(b);
    // Sixteen bytes come before the position, taken up by the animation (4) and the velocity (12).
    // The position's 12 bytes put the yaw at 28, and the yaw's 4 put the flags at 32.
    EXPECT_EQ(Orvan_BE_ReadF32(b + 16), 4.0f);
    EXPECT_EQ(Orvan_BE_ReadF32(b + 28), 0.5f);
    EXPECT_EQ(Orvan_BE_ReadU32(b + 32), 0x90000000u);
    EXPECT_EQ(xBack.xVelocity, Orvan_Vector_3(1, 2, 3));
    // The yaw of a matrix in its three cases.
    EXPECT_NEAR(Dosk_HandOfOshan_Yaw(Dosk_HandOfOshan_YawMatrix(0.7f)), 0.7f, 1e-6f);
    // In this matrix and the next the third and ninth numbers, the sine and cosine in a plain yaw
    // matrix, are both 0 and give no heading. The yaw has to come from other elements, and the
    // sign of the sixth number separates the two cases.
    EXPECT_NEAR(Dosk_HandOfOshan_Yaw(Orvan_Matrix_3x3(0, 0, 0, 0, 0, -1, 0, 1, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(Dosk_HandOfOshan_Yaw(Orvan_Matrix_3x3(0, 0, 0, 0, 0, 1, -1, 0, 0)), 3.14159265f / 2, 1e-6f);
}

// Runs both halves together. The client half becomes active after half a second, the server's hand
// body appears after a full one, and from then on each Frame carries steering one way and state
// the other.
TEST_F(HandPower, TheClientHalfActivatesSteersAndLeavesOnTheExitButton)
{
    typedef Dosk_ClientEntity_HandOfOshan Client;
    Dosk_Player* pxLocal = new Dosk_Player(1000);
    // A client entity takes its GUID from NextClientGuid when it is constructed. Setting 2002
    // makes this character the client half of the start's user, and 999 afterwards keeps later
    // entities from taking the same GUID.
    Orvan_Entity_System::NextClientGuid = 2002;
    ClientCharacter* pxCharacter = new ClientCharacter();
    Orvan_Entity_System::NextClientGuid = 999;
    // The client half gets from the user to the character and from its owner GUID to the local
    // player. The link must be in place before the start, which already creates the client half.
    pxCharacter->SetOwnerGuid(1000);
    Hand* pxHand = LoadHand(HAND_GUID, 4, true, {0, -3, 0}, 2.0f, 0, 10.0f);
    Start(*pxHand, 2002);
    Client* pxClient = Client::s_xList.FindLive(HAND_GUID);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_TRUE(pxClient->GetFlags() & Client::FLAG_ACTIVATION_PENDING);
    EXPECT_EQ(pxClient->GetControllingPlayer(), pxLocal);
    // Active half a second after the request.
    Orvan_Timers::s_fLocalScaledTime = 0.4f;
    pxClient->Update();
    EXPECT_FALSE(pxClient->GetFlags() & Client::FLAG_ACTIVE);
    Orvan_Timers::s_fLocalScaledTime = 0.6f;
    pxClient->Update();
    EXPECT_TRUE(pxClient->GetFlags() & Client::FLAG_ACTIVE);
    // The hand body comes a second after the start; its client half carries the hand.
    Orvan_Timers::s_fLocalScaledTime = 1.1f;
    Frame();
    ASSERT_NE(pxHand->GetHand(), nullptr);
    EXPECT_EQ(pxClient->GetDisplayHandGuid(), pxHand->GetHand()->GetGUID());
    ASSERT_NE(Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(pxHand->GetDisplayHandGuid()), nullptr);
    EXPECT_EQ(pxClient->GetMovementSpeed(), 10.0f);
    // The stick steers the hand through the server half.
    pxLocal->GetControlData()->m_fStickX = 1.0f;
    Frame();
    // Full stick times the speed of 10 from the record, with the sign turned: stick to positive x
    // moves the hand towards negative x.
    EXPECT_NEAR(pxClient->GetHandDirection().x, -10.0f, 1e-5f);
    EXPECT_NEAR(pxHand->GetHandVelocity().x, -10.0f, 1e-5f);
    EXPECT_TRUE(pxHand->IsRunning());
    // The exit button, with nothing held, ends the power on both halves.
    pxLocal->GetControlData()->m_fStickX = 0.0f;
    pxLocal->GetControlData()->m_uButtons = Client::BUTTON_EXIT;
    Frame();
    // The exit works because the hand is empty; while it holds something the server ignores exit
    // requests.
    EXPECT_FALSE(pxHand->IsRunning());
    EXPECT_FALSE(pxClient->GetFlags() & Client::FLAG_ACTIVE);
    EXPECT_FALSE(Hand::s_bAnyHoOActive);
    delete pxCharacter;
    delete pxLocal;
}

// Drives the client half alone with hand-made updates to fix the order in which the bits of one
// message are taken.
TEST_F(HandPower, TheClientTakesDropThenPickUpAndAnExitWhateverElseComes)
{
    typedef Dosk_ClientEntity_HandOfOshan Client;
    Orvan_Entity_System::NextClientGuid = 700;
    Client* pxClient = Client::Create(nullptr);
    Orvan_Entity_System::NextClientGuid = 999;
    ASSERT_NE(pxClient, nullptr);
    Orvan_Entity_System::NextClientGuid = 701;
    Dosk_ClientEntity_PhysicsObject* pxFirst = new Dosk_ClientEntity_PhysicsObject();
    Orvan_Entity_System::NextClientGuid = 702;
    Dosk_ClientEntity_PhysicsObject* pxSecond = new Dosk_ClientEntity_PhysicsObject();
    Orvan_Entity_System::NextClientGuid = 999;
    // Sends one update to client 700 and checks that it was taken. The speed of 3 goes with each
    // message, so it can show later that an update was read.
    auto Send = [&](u32 uFlags, u32 uCandidate) {
        Dosk_HandOfOshan_ServerToClient_Message x;
        x.uHandGuid = 5;
        x.uCandidateGuid = uCandidate;
        x.fSpeed = 3.0f;
        x.uFlags = uFlags;
        Orvan_Message* m = Make(Client::MSG_CLIENT_UPDATE, 700, 700, x.SIZE);
        x.Write(m->GetData());
        EXPECT_TRUE(pxClient->HandleMessage(m));
        Orvan_Network::DestroyMessage(m);
    };
    typedef Dosk_HandOfOshan_ServerToClient_Message M;
    Send(M::FLAG_PICKED_UP, 701);
    EXPECT_EQ(pxClient->GetHeldGuid(), 701u);
    EXPECT_TRUE(pxFirst->GetRenderFlags() & Orvan_Entity_Renderable::FLAG_ALWAYS_MOVING);
    EXPECT_TRUE(pxClient->GetFlags() & Client::FLAG_BUSY);
    // Dropped and picked up in one update: the drop first, then the new object.
    Send(M::FLAG_DROPPED | M::FLAG_PICKED_UP, 702);
    // The order decides the result. Had the pick-up been taken first, the drop would have let go
    // of 702 at once and the hand would be empty.
    EXPECT_EQ(pxClient->GetHeldGuid(), 702u);
    // The bit is set on an object while it is held and has to be cleared on the one let go, not on
    // the one just picked up.
    EXPECT_FALSE(pxFirst->GetRenderFlags() & Orvan_Entity_Renderable::FLAG_ALWAYS_MOVING);
    EXPECT_EQ(pxClient->GetPickupGuid(), 702u);
    // The exit bit ends the power and nothing else is taken.
    Send(M::FLAG_EXITING | M::FLAG_DROPPED, 999);
    EXPECT_EQ(pxClient->GetHeldGuid(), 999u);
    EXPECT_TRUE(pxSecond->GetRenderFlags() & Orvan_Entity_Renderable::FLAG_ALWAYS_MOVING) << "no drop with the exit";
    // The exit skips the pick-up and drop bits, yet the speed is not 0, so it is known from these
    // updates even after the power has ended.
    EXPECT_EQ(pxClient->GetMovementSpeed(), 3.0f);
    // Short payloads are taken and change nothing.
    Orvan_Message* pxShort = Make(Client::MSG_CLIENT_UPDATE, 700, 700, 8);
    // Eight bytes are fewer than the twenty of a full update. The message still counts as handled,
    // but reading its fields would run past the payload.
    EXPECT_TRUE(pxClient->HandleMessage(pxShort));
    Orvan_Network::DestroyMessage(pxShort);
    delete pxFirst;
    delete pxSecond;
    delete pxClient;
}

// Checks the animation handling of the client half on its own, with a display hand put together by
// the test and the wanted idle set directly instead of coming from the server.
TEST_F(HandPower, ANewIdleStopsTheLoopOfTheOneBefore)
{
    typedef Dosk_ClientEntity_HandOfOshan Client;
    for (u32 uHash : {Client::ANIM_IDLE_OPEN, Client::ANIM_IDLE_HOLD, Client::ANIM_IDLE_HOVER, Client::ANIM_TILT})
        SpecialActorTest::AddAnimation(uHash, 1.0f);
    SpecialActorTest::AddSkinWithMarkers("displayhand", {});
    Dosk_Player* pxLocal = new Dosk_Player(1000);
    Orvan_Entity_System::NextClientGuid = 2002;
    ClientCharacter* pxCharacter = new ClientCharacter();
    pxCharacter->SetOwnerGuid(1000);
    Orvan_Entity_System::NextClientGuid = 700;
    Client* pxClient = Client::Create(nullptr);
    Orvan_Entity_System::NextClientGuid = 701;
    Dosk_ClientEntity_PhysicsObject* pxDisplay = new Dosk_ClientEntity_PhysicsObject();
    Orvan_Entity_System::NextClientGuid = 999;
    ASSERT_NE(pxClient, nullptr);
    const u32 uSkin = Orvan_GetHashID("displayhand");
    Orvan_Animation* pxModel = new Orvan_Animation(uSkin);
    // The model is handed to the shape instance and not deleted by this test. pxModel is kept just
    // to look into its controller.
    pxDisplay->GetShapeInstance().SetAnimation(pxModel, uSkin);
    Orvan_Message* m = Make(Client::MSG_ACTIVATE, 700, 700, 8);
    // The same layout as the server's start message: the user's GUID, then the camera volume's,
    // with 999 for none.
    Orvan_BE_WriteU32(m->GetData(), 2002);
    Orvan_BE_WriteU32(m->GetData() + 4, 999);
    EXPECT_TRUE(pxClient->HandleMessage(m));
    Orvan_Network::DestroyMessage(m);
    // Normally the display hand's GUID comes with the server's side of the power; here it is set
    // by hand. Without it the client half has no model to play animations on.
    pxClient->SetDisplayHandGuid(701);
    Orvan_Timers::s_fLocalScaledTime = 1.0f;
    pxClient->Update();
    ASSERT_TRUE(pxClient->GetFlags() & Client::FLAG_ACTIVE);
    // Each idle the server asks for loops; the one it replaces stops looping
    // and plays out under the tween.
    const u32 auIdles[] = {Client::ANIM_IDLE_OPEN, Client::ANIM_IDLE_HOLD, Client::ANIM_IDLE_HOVER};
    // Starts at 1 because each step compares an idle with the one before it. The open idle at
    // index 0 is already playing since the Update that made the hand active.
    for (u32 i = 1; i < 3; ++i)
    {
        pxClient->SetRequestedAnimation(auIdles[i]);
        pxClient->Update();
        EXPECT_EQ(pxClient->GetCurrentAnimation(), auIdles[i]);
        const Orvan_AnimationController_Animation* pxNew = pxModel->GetControllerAnimationFromHash(auIdles[i]);
        const Orvan_AnimationController_Animation* pxOld = pxModel->GetControllerAnimationFromHash(auIdles[i - 1]);
        ASSERT_NE(pxNew, nullptr) << i;
        // The replaced idle must still be in the controller while the tween runs. If its loop flag
        // stayed on it would not play out, and old idles would pile up with each change.
        ASSERT_NE(pxOld, nullptr) << i;
        EXPECT_TRUE(pxNew->GetFlags() & Orvan_AnimationController::FLAG_LOOP) << i;
        EXPECT_FALSE(pxOld->GetFlags() & Orvan_AnimationController::FLAG_LOOP) << i;
    }
    delete pxDisplay;
    delete pxClient;
    delete pxCharacter;
    delete pxLocal;
}
