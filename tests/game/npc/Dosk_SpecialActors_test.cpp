// The small special actors: the bunny and its reward, the parachute NPC,
// the robot guest's class, the barrel-throwing ape and Quillon.
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_System.h"
#include "ai/game/Rulk_Project_Behaviour_Bevvy.h"
#include "ai/game/Rulk_Project_Behaviour_StubbornApe.h"
#include "game/npc/Dosk_NPC_Moves.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_Actor_Message.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/npc/Dosk_ClientActor_Bevvy.h"
#include "game/npc/Dosk_ClientActor_Bunny.h"
#include "game/npc/Dosk_ClientActor_Clunk.h"
#include "game/npc/Dosk_ClientActor_Gorgan.h"
#include "game/npc/Dosk_ClientActor_Quillon.h"
#include "game/npc/Dosk_ServerActor_Bevvy.h"
#include "game/npc/Dosk_ServerActor_Bunny.h"
#include "game/npc/Dosk_ServerActor_Gorgan.h"
#include "game/npc/Dosk_ServerActor_Parachute.h"
#include "game/npc/Dosk_ServerActor_Quillon.h"
#include "game/npc/Dosk_ServerActor_StubbornApe.h"
#include "game/npc/Dosk_ServerEntity_NPCSpawner.h"
#include "game/objects/Dosk_ServerEntity_GorganFlap.h"
#include "game/objects/Dosk_ServerEntity_Interactive.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"
#include "tests/game/actors/ForcedMoveSupport.h"
#include "tests/game/npc/SpecialActorTestSupport.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/NPCChunkWriter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using namespace SpecialActorTest;
typedef Dosk_ServerActor_Bunny Bunny;
typedef Dosk_ClientActor_Bunny ClientBunny;
typedef Dosk_ServerActor_StubbornApe Ape;
// The Logged wrapper writes what the bunny does to GameObjectTest::g_asLog as short strings:
// "dead" for the death and "block N" when a level event sends block N. The tests compare the log
// as a whole, so they clear it between steps.
typedef GameObjectTest::Logged<Bunny> LoggedBunny;
// Just a GUID. What stands behind it differs by test: an NPC when an actor has to be the killer or
// the target, a plain object when the killer must not be an actor, and nothing at all in the
// statue test, where it serves as a foreign sender or as the user of the switch.
constexpr u32 ATTACKER = 4000;
const Orvan_Matrix_3x3 I(1, 0, 0, 0, 1, 0, 0, 0, 1);

// Shared ground for the tests below. The helpers build a bunny with its level events, look up its
// reward, and make client halves under a chosen GUID. A client half made under the GUID of a
// server actor is its partner, and several tests depend on that pairing.
class SpecialActors : public GameObjectTest::Fixture
{
protected:
    void SetUp() override
    {
        GameObjectTest::Fixture::SetUp();
        Orvan_Animation_System::Initialise();
        // A frame lasts a quarter of a second, a value a float holds exactly. The frame counts
        // below rest on it: 8 frames are 2 s, 60 are 15 s and 80 are 20 s. Change it and those
        // loops no longer hit their limits.
        Orvan_Timers::s_fGameTime = 0.25f;
    }
    void TearDown() override
    {
        // Not the reverse of SetUp: the fixture goes down first, while the animation system is
        // still running, so whatever the fixture clears away can still reach it.
        GameObjectTest::Fixture::TearDown();
        Orvan_Animation_System::Shutdown();
    }

    // An active bunny at the place, with health, whose level events 10012
    // and 10135 send blocks 0 and 1.
    LoggedBunny* NewBunny(u32 uGUID, const Orvan_Vector_3& xAt = {1, 2, 3})
    {
        // Two blocks, because the events set below name blocks 0 and 1. The blocks come first, so
        // both exist before an event can send one.
        LoadBlocks(2);
        LoggedBunny* pxBunny = new LoggedBunny(uGUID);
        pxBunny->SetEvents({{Bunny::EVENT_SWITCHED_OFF, 0}, {Bunny::EVENT_BODY_BACK, 1}});
        pxBunny->SetActive(true, false);
        // The tests kill the bunny with a hit of 10.0, which is exactly this health.
        pxBunny->SetHealth(10.0f);
        pxBunny->TeleportTo(xAt, I, false);
        return pxBunny;
    }
    // Looks the reward up again by GUID at each call rather than keeping a pointer. After a
    // respawn has replaced the pickup this finds the new one, and it gives null once the pickup is
    // gone.
    static Dosk_ServerEntity_PickupObject* PickupOf(const Bunny& rxBunny)
    {
        return Dosk_ServerEntity_PickupObject::s_xList.FindLive(rxBunny.GetPickupGUID());
    }
    // Tells a body that moves itself from one that has been let go: the bunny's death by an actor
    // clears this brain flag and MSG_REVIVE_BODY sets it again.
    static bool Drives(const Dosk_ServerActor_NPC& rxNPC)
    {
        return (rxNPC.GetBrain()->GetCapabilityFlags() & Rulk_Project_Brain::CAP_DRIVES_PHYSICS) != 0;
    }
    // The actor part of a first update, with the character type.
    static Orvan_Message* FirstUpdate(u32 uCharacterType, u32 uSize = Dosk_Message_Actor_ClientUpdate::SIZE,
                                      float fStun = 0.0f)
    {
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(0x5B, uSize, 0, nullptr);
        // The message is written here at full size and then copied as far as uSize goes. A small
        // uSize, such as 120, gives a truncated message without writing past its end. The 64 spare
        // zero bytes allow a somewhat longer message, so uSize may be at most SIZE + 64.
        std::vector<u8> x(Dosk_Message_Actor_ClientUpdate::SIZE + 64, 0);
        Dosk_Message_Actor_ClientUpdate xUpdate;
        xUpdate.uCharacterType = uCharacterType;
        xUpdate.fDamageAccumulator = fStun;
        xUpdate.Write(x.data());
        for (u32 i = 0; i < uSize; ++i)
            pxMessage->GetData()[i] = x[i];
        return pxMessage;
    }
    // Makes a client entity through its own factory function. It takes over pxUpdate and destroys
    // it, so the caller must not use the message afterwards. The result belongs to the caller and
    // has the type the factory declares, which is why two tests cast the result of
    // Dosk_ClientActor_NPC::Create down to the NPC.
    template <class T> static T* MakeClient(u32 uGUID, Orvan_Message* pxUpdate, T* (*pfnCreate)(const Orvan_Message*))
    {
        // The GUID travels through a static, not through an argument. It is put back to NO_GUID
        // right after the call, so that a client entity made later by other means does not get the
        // same one.
        Orvan_Entity_System::NextClientGuid = uGUID;
        T* pxMade = pfnCreate(pxUpdate);
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        Orvan_Network::DestroyMessage(pxUpdate);
        return pxMade;
    }
};
} // namespace

// ---------------------------------------------------------------------------
// The bunny

TEST_F(SpecialActors, ABunnyKilledByAnActorKeepsItsPickupAtTheBodyUntilItIsTaken)
{
    // The killer has to be a live actor: with one, the body stays in play and offers its reward.
    // The next test shows what happens without one.
    new GameObjectTest::NPC(ATTACKER);
    LoggedBunny* pxBunny = NewBunny(5000);
    Dosk_ServerEntity_PickupObject* pxPickup = PickupOf(*pxBunny);
    ASSERT_NE(pxPickup, nullptr);
    EXPECT_FALSE(pxPickup->IsActive()) << "the reward waits inside";
    EXPECT_EQ(pxPickup->GetTail().fUseRadius, 2.0f);
    EXPECT_EQ(pxPickup->GetTail().uUseSound, Bunny::PICKUP_SOUND);
    // The mask and the comparison use the same value, so both bits must be set. A plain test for
    // non-zero would pass with one of them.
    EXPECT_EQ(pxPickup->GetPhysicalObjectFlags() & 0x44u, 0x44u);

    const Dosk_Msg_Damage xKill = Damage(10.0f, 0, 0, {0, 0, 0}, ATTACKER);
    pxBunny->MakeDeadByMessage(&xKill);
    // EVENT_SWITCHED_OFF would have added "block 0" here. It is held back because the bunny stays
    // active until its reward is taken.
    EXPECT_EQ(GameObjectTest::g_asLog, std::vector<std::string>{"dead"}) << "no level event yet";
    GameObjectTest::g_asLog.clear();
    EXPECT_TRUE(pxBunny->IsDead());
    EXPECT_TRUE(pxBunny->IsActive());
    EXPECT_FALSE(Drives(*pxBunny));
    ASSERT_NE(pxBunny->GetPhysicsObject(), nullptr);
    // Dead but still active: the physics object is there and is marked to be ignored.
    EXPECT_TRUE(pxBunny->GetPhysicsObject()->IsIgnore());
    EXPECT_TRUE(pxPickup->IsActive());
    EXPECT_EQ(pxPickup->GetPosition(), Orvan_Vector_3(1, 2, 3));
    // Start and end of the arc are both the body's place, so the reward does not fly off anywhere;
    // it stays with the body.
    EXPECT_EQ(pxPickup->GetTail().xArcStart, Orvan_Vector_3(1, 2, 3));
    EXPECT_EQ(pxPickup->GetTail().xArcEnd, Orvan_Vector_3(1, 2, 3));

    // The body moves (it is carried off): the pickup follows every frame.
    pxBunny->Orvan_ServerEntity_PhysicalObject::TeleportTo({4, 2, 3}, I, false);
    // The call above names the base class, so an override of TeleportTo in the bunny is not run
    // and the body alone is moved. It is this Update that brings the pickup along, from (1, 2, 3)
    // to (4, 2, 3).
    pxBunny->Update();
    EXPECT_EQ(pxPickup->GetPosition(), Orvan_Vector_3(4, 2, 3));
    EXPECT_TRUE(pxBunny->IsActive());
    EXPECT_TRUE(GameObjectTest::g_asLog.empty()) << GameObjectTest::g_asLog.front();

    // Taken: the bunny switches itself off.
    SendTo(*pxPickup, Bunny::MSG_DEACTIVATE);
    // The bunny is not told that its pickup was taken. Its own Update finds the pickup inactive
    // and switches the bunny off, and that is when EVENT_SWITCHED_OFF sends block 0.
    pxBunny->Update();
    EXPECT_FALSE(pxBunny->IsActive());
    EXPECT_EQ(GameObjectTest::g_asLog, std::vector<std::string>{"block 0"});
}

TEST_F(SpecialActors, ABunnyKilledByNoActorGoesAtOnceWithoutItsReward)
{
    // A fall or a volume (no attacker), or an attacker that is no actor.
    new GameObjectTest::Object(ATTACKER);
    // Three ways of having no actor as the killer: 999 is the GUID for nobody, ATTACKER belongs to
    // the plain object made above, and 4321 belongs to nothing.
    for (u32 uAttacker : {999u, ATTACKER, 4321u})
    {
        SCOPED_TRACE(uAttacker);
        GameObjectTest::g_asLog.clear();
        // Gives each round its own GUID: 999 makes 5099, 4000 makes 5000 and 4321 makes 5021. The
        // bunnies of earlier rounds are not deleted here, so the GUIDs must not clash.
        LoggedBunny* pxBunny = NewBunny(5000 + uAttacker % 100);
        const Dosk_Msg_Damage xKill = Damage(10.0f, 0, 0, {0, 0, 0}, uAttacker);
        pxBunny->MakeDeadByMessage(&xKill);
        EXPECT_FALSE(pxBunny->IsActive());
        // Unlike a kill by an actor, this path leaves the dead bit clear and the bunny inactive.
        // IsDead alone therefore does not tell whether a bunny has been killed.
        EXPECT_FALSE(pxBunny->IsDead());
        EXPECT_FALSE(PickupOf(*pxBunny)->IsActive());
        // The order counts as well: the death is logged first, then the event of the switching
        // off, both within the one call.
        EXPECT_EQ(GameObjectTest::g_asLog, (std::vector<std::string>{"dead", "block 0"}));
    }
}

TEST_F(SpecialActors, TheBodyComesBackIntoPlayAndARespawnReplacesAGonePickup)
{
    new GameObjectTest::NPC(ATTACKER);
    LoggedBunny* pxBunny = NewBunny(5000);
    const Dosk_Msg_Damage xKill = Damage(10.0f, 0, 0, {0, 0, 0}, ATTACKER);
    pxBunny->MakeDeadByMessage(&xKill);
    // Undoes the physical side of the death: the reward is put away, the body counts in physics
    // again and the brain drives it. The death itself is undone only by the Respawn below.
    EXPECT_TRUE(SendTo(*pxBunny, Bunny::MSG_REVIVE_BODY));
    EXPECT_FALSE(PickupOf(*pxBunny)->IsActive());
    EXPECT_FALSE(pxBunny->GetPhysicsObject()->IsIgnore());
    EXPECT_TRUE(Drives(*pxBunny));
    EXPECT_TRUE(pxBunny->IsDead()) << "the dead bit stays";
    // Only the last entry is looked at, since the log still holds "dead" from the kill.
    EXPECT_EQ(GameObjectTest::g_asLog.back(), "block 1");

    // Kept to tell the two respawns apart: the first must leave this GUID in place, the second
    // must replace it.
    const u32 uFirst = pxBunny->GetPickupGUID();
    pxBunny->Respawn({0, 0, 0}, I);
    EXPECT_EQ(pxBunny->GetPickupGUID(), uFirst) << "a live pickup is kept";
    EXPECT_FALSE(pxBunny->IsDead());
    // With the pickup deleted, its GUID no longer finds a live entity. That is the condition under
    // which Respawn makes a new pickup, set up with its arc height like the first.
    delete PickupOf(*pxBunny);
    pxBunny->Respawn({0, 0, 0}, I);
    EXPECT_NE(pxBunny->GetPickupGUID(), uFirst);
    ASSERT_NE(PickupOf(*pxBunny), nullptr);
    EXPECT_EQ(PickupOf(*pxBunny)->GetTail().fArcHeight, Bunny::PICKUP_ARC_HEIGHT);
}

TEST_F(SpecialActors, ASpawnerCopiesABunnyTemplateAsBunnies)
{
    // The spawner refers to its template by GUID, so the bunny must exist under the GUID written
    // into the spawner's record, here 5000.
    Bunny* pxTemplate = NewBunny(5000);
    NPCChunkWriter::Spawner xSpawner;
    xSpawner.uTemplate = 5000;
    const std::vector<u8> xRecord = NPCChunkWriter::SpawnerBuffer(xSpawner);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + xRecord.size());
    Dosk_ServerEntity_NPCSpawner* pxSpawner = Dosk_ServerEntity_NPCSpawner::CreateFromChunkBuffer(6000, xReader);
    ASSERT_NE(pxSpawner, nullptr);
    // The payload is the number of copies to make.
    EXPECT_TRUE(Deliver(*pxSpawner, Dosk_ServerEntity_NPCSpawner::MSG_MAKE_NPCS, ObjectTest::Payload().U32(2)));
    int iBunnies = 0;
    // The class list holds the template too, so 1 + 2 = 3 bunnies are met. Walking the list of
    // bunnies, not that of NPCs, also shows that the copies have the template's class and were not
    // made as plain NPCs.
    Bunny::s_xList.ForEach([&](Bunny* p) {
        ++iBunnies;
        EXPECT_EQ(p->GetSkinHash(), pxTemplate->GetSkinHash());
        EXPECT_EQ(p->GetClassification(), Bunny::CLASSIFICATION);
    });
    EXPECT_EQ(iBunnies, 3) << "the template and its two copies";
}

TEST_F(SpecialActors, TheClientBunnyDiesOnItsOwnModelAndLoopsDeadOnce)
{
    // The length matters: at 0.25 s a frame, a death of 0.5 s needs at least two frames, which is
    // what the lower bound on iFrames checks.
    AddAnimation(ClientBunny::ANIM_DEATH, 0.5f);
    AddAnimation(ClientBunny::ANIM_DEAD_LOOP, 1.0f);
    for (u32 uSkin : ClientBunny::SKIN)
        AddSkinWithMarkers(NameWithHash(uSkin).c_str(), {});
    struct Case
    {
        u32 uCharacterType, uSkin, uAttack;
    };
    const Case axCases[] = {
        {0, 0x5CDC335B, 0x1EC78486},
        {5, 0x7AAEB084, 0x598C3E3D},
    };
    u32 uGUID = 5100;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uCharacterType);
        // The GUID is raised before use, so the two cases run as 5101 and 5102.
        std::unique_ptr<ClientBunny> pxBunny(MakeClient(++uGUID, FirstUpdate(c.uCharacterType), &ClientBunny::Create));
        ASSERT_NE(pxBunny, nullptr);
        ASSERT_NE(pxBunny->GetOwnModel(), nullptr);
        EXPECT_EQ(pxBunny->GetClassification(), ClientBunny::CLASSIFICATION);
        Dosk_Move* pxAttack = pxBunny->GetMovementSystem()->GetMove(Dosk_NPC_Move_BunnyAttack::HASH);
        ASSERT_NE(pxAttack, nullptr);
        EXPECT_EQ(pxBunny->GetMovementSystem()->GetNumInitialMoves(), 1u);

        // The attack starts only on a punch request, which it takes.
        EXPECT_FALSE(pxAttack->ShouldStart(nullptr));
        pxBunny->RequestPunch(true);
        // Asking has a side effect: a ShouldStart that answers true also clears the punch request,
        // as the next check shows. Code that merely wants to know whether a punch is pending
        // should use IsPunchRequested.
        EXPECT_TRUE(pxAttack->ShouldStart(nullptr));
        EXPECT_FALSE(pxBunny->IsPunchRequested());

        EXPECT_TRUE(Deliver(*pxBunny, ClientBunny::MSG_DIED));
        EXPECT_EQ(pxBunny->GetBunnyFlags(), ClientBunny::BUNNY_DYING);
        ASSERT_NE(pxBunny->GetBunnyController(), nullptr);
        EXPECT_EQ(pxBunny->GetBunnyController()->GetID(), ClientBunny::ANIM_DEATH);
        int iFrames = 0;
        // Each frame advances the model's timers once.
        const auto Frame = [&] {
            ++Orvan_Timers::s_uFrameNumber;
            pxBunny->Render();
        };
        // The limit of 20 frames keeps a death that does not end from hanging the test; the check
        // after the loop then reports it.
        while (!(pxBunny->GetBunnyFlags() & ClientBunny::BUNNY_DEAD) && iFrames < 20)
        {
            Frame();
            ++iFrames;
        }
        EXPECT_GE(iFrames, 2) << "the death plays first";
        EXPECT_LT(iFrames, 20);
        // The whole flag word is compared: BUNNY_DEAD takes the place of BUNNY_DYING and is not
        // added to it.
        EXPECT_EQ(pxBunny->GetBunnyFlags(), ClientBunny::BUNNY_DEAD);
        ASSERT_NE(pxBunny->GetBunnyController(), nullptr);
        // The address is kept, not just the animation's ID. A loop started again each frame would
        // have the same ID but could show up as another controller.
        const Orvan_AnimationController_Animation* pxLoop = pxBunny->GetBunnyController();
        EXPECT_EQ(pxLoop->GetID(), ClientBunny::ANIM_DEAD_LOOP);
        EXPECT_EQ(pxBunny->GetDeadTime(), 0.0f);
        for (int i = 0; i < 8; ++i)
            Frame();
        EXPECT_EQ(pxBunny->GetBunnyController(), pxLoop) << "the loop starts once";
        // The dead time begins at 0 in the frame that starts the loop, then grows by a frame's
        // length: 8 x 0.25 = 2.0. All these values are exact in a float, so plain equality will
        // do.
        EXPECT_EQ(pxBunny->GetDeadTime(), 2.0f);

        EXPECT_TRUE(Deliver(*pxBunny, ClientBunny::MSG_DEACTIVATE));
        // Deactivation clears the dead flag as well, so nothing of the death is left in the flag
        // word.
        EXPECT_EQ(pxBunny->GetBunnyFlags(), 0u);
    }
}

// ---------------------------------------------------------------------------
// The parachute NPC and the robot guest

TEST_F(SpecialActors, TheParachuteAnswersTheFirstActivePlayerWithinItsBox)
{
    LoadBlocks(1);
    typedef GameObjectTest::Logged<Dosk_ServerActor_Parachute> Parachute;
    Parachute* pxParachute = new Parachute(5000);
    // The event sends block 0, so each answer of the parachute adds one entry to the log.
    pxParachute->SetEvents({{Dosk_ServerActor_Parachute::EVENT_PLAYER_NEAR, 0}});
    pxParachute->TeleportTo({10, 10, 10}, I, false);
    // This player stands at the very centre of the box throughout but has no owner GUID. If such a
    // player counted, the cases that expect silence would log an event.
    std::unique_ptr<ActorTest::TestPlayer> pxIdle(ActorTest::TestPlayer::Make(1100));
    pxIdle->SetPlace({10, 10, 10});
    std::unique_ptr<ActorTest::TestPlayer> pxPlayer(ActorTest::TestPlayer::Make(1101));
    // The owner GUID is what sets this player apart from the idle one and makes it count as
    // active.
    pxPlayer->SetOwnerGuid(1000);
    struct Case
    {
        Orvan_Vector_3 xOffset;
        bool bFires;
    };
    // The limit is 3 on each axis by itself, with 3 included. The second case shows that it is a
    // box and not a sphere: (-3, 2.9, -3) lies about 5.1 from the centre and still fires, while
    // 3.01 along one axis does not.
    const Case axCases[] = {
        {{3, 0, 0}, true},     {{-3, 2.9f, -3}, true}, {{0, 3, 0}, true},
        {{3.01f, 0, 0}, false}, {{0, 0, -3.01f}, false}, {{0, -4, 0}, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.xOffset.x << " " << c.xOffset.y << " " << c.xOffset.z);
        GameObjectTest::g_asLog.clear();
        pxPlayer->SetPlace(Orvan_Vector_3(10, 10, 10) + c.xOffset);
        pxParachute->Update();
        EXPECT_EQ(GameObjectTest::g_asLog.size(), c.bFires ? 1u : 0u);
    }
    // Every frame within the box, again.
    pxPlayer->SetPlace({11, 10, 10});
    GameObjectTest::g_asLog.clear();
    // The parachute does not remember that it has answered: with the player standing still inside
    // the box, two updates send the event twice.
    pxParachute->Update();
    pxParachute->Update();
    EXPECT_EQ(GameObjectTest::g_asLog.size(), 2u);

    // The record: a version word the reader does not look at, then the NPC's.
    NPCChunkWriter::NPC x;
    x.xPosition = {1, 2, 3};
    std::vector<u8> xRecord = NPCChunkWriter::ParachuteBuffer(x);
    // Puts an arbitrary value over the version word to show that reading does not depend on it.
    // Writing the entity out gives 0 there, so the written bytes are compared by size and by that
    // word, not in full.
    Orvan_BE_WriteU32(xRecord.data(), 77);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + xRecord.size());
    std::unique_ptr<Dosk_ServerActor_Parachute> pxRead(Dosk_ServerActor_Parachute::CreateFromChunkBuffer(5001, xReader));
    ASSERT_NE(pxRead, nullptr);
    // The reader must stand exactly at the end: bytes left over or read too far would mean that
    // the reading and the record's layout disagree.
    EXPECT_EQ(xReader.GetPosition(), xRecord.size());
    EXPECT_EQ(pxRead->GetPosition(), Orvan_Vector_3(1, 2, 3));
    EXPECT_EQ(pxRead->GetClassification(), Dosk_ServerActor_Parachute::CLASSIFICATION);
    const std::vector<u8> xWritten = Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { pxRead->DescribeRecord(c); });
    ASSERT_EQ(xWritten.size(), xRecord.size());
    EXPECT_EQ(Orvan_BE_ReadU32(xWritten.data()), 0u) << "written as 0";
    // Cut to nothing, in the middle of the four-byte version word, and one byte before the end.
    // Each must give null instead of a half-filled entity.
    for (u32 uCut : {0u, 3u, static_cast<u32>(xRecord.size()) - 1})
    {
        Orvan_RecordCodec xShort = Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + uCut);
        EXPECT_EQ(Dosk_ServerActor_Parachute::CreateFromChunkBuffer(5002, xShort), nullptr) << uCut;
    }
}

TEST_F(SpecialActors, TheNPCFactoryMakesTheRobotGuestForItsCharacterType)
{
    struct Case
    {
        u32 uCharacterType, uSize;
        bool bRobot;
    };
    const Case axCases[] = {
        {7, Dosk_Message_Actor_ClientUpdate::SIZE, true},
        {0, Dosk_Message_Actor_ClientUpdate::SIZE, false},
        {6, Dosk_Message_Actor_ClientUpdate::SIZE, false},
        // Too short to carry a character type: the plain NPC.
        {7, 120, false},
    };
    u32 uGUID = 5200;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uCharacterType);
        // The factory gives back the base class, since the message decides which class is made.
        // The cast below is how the test learns which one it was.
        std::unique_ptr<Dosk_ClientEntity_Actor> pxNPC(
            MakeClient(++uGUID, FirstUpdate(c.uCharacterType, c.uSize), &Dosk_ClientActor_NPC::Create));
        ASSERT_NE(pxNPC, nullptr);
        const Dosk_ClientActor_Clunk* pxRobot = dynamic_cast<const Dosk_ClientActor_Clunk*>(pxNPC.get());
        EXPECT_EQ(pxRobot != nullptr, c.bRobot);
        if (pxRobot != nullptr)
        {
            // Without its animation there is nothing to hear.
            pxNPC->Update();
            // -1 is the handle of no sound. The robot got no animation here, so its Update has to
            // manage without one.
            EXPECT_EQ(pxRobot->GetLoopSoundHandle(), -1);
        }
    }
}

// ---------------------------------------------------------------------------
// The barrel-throwing ape

TEST_F(SpecialActors, TheApeThrowsFromItsHandLiftingNearThrowsMore)
{
    // Shooter keeps the actor's projectile requests in m_axShots, so a throw can be checked field
    // by field. Clear the list before each throw that is to be counted.
    typedef Shooter<Ape> ShootingApe;
    ShootingApe* pxApe = new ShootingApe(5000);
    pxApe->TeleportTo({0, 0, 0}, I, false);
    pxApe->m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fDamage = 12.0f;
    EXPECT_EQ(pxApe->GetClassification(), Ape::CLASSIFICATION);
    EXPECT_TRUE(pxApe->GetNPCFlags() & Dosk_ServerActor_NPC::NPC_HOLD_WEAPON);
    // The ape cannot be pushed back and picks no flinch move, 0 being none. Both questions are
    // asked here without any damage message, so neither answer may depend on one.
    EXPECT_FALSE(pxApe->CanKnockBack(nullptr));
    EXPECT_EQ(pxApe->ChooseDamageFlinchMove(nullptr), 0u);

    struct Case
    {
        Orvan_Vector_3 xTarget;
        float fLift;
    };
    // Y grows downwards, so a negative y is above the ape. Beyond 25 the lift is 2.0. Up to and
    // including 25 it is 0.5 for a target level or below and 1.0 for the two above. The distance
    // counts from the ape's position: from the hand, 2.0 higher, (25, 0, 0) would be about 25.08
    // away and fall under the first rule.
    const Case axCases[] = {
        {{30, 0, 0}, 2.0f},     // beyond 25
        {{0, -25, 0}, 1.0f},    // exactly 25, above
        {{25, 0, 0}, 0.5f},     // exactly 25, level
        {{10, 5, 0}, 0.5f},     // below
        {{3, -4, 0}, 1.0f},     // near and above: the steepest
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.xTarget.x << " " << c.xTarget.y);
        pxApe->m_axShots.clear();
        pxApe->LaunchBarrel(c.xTarget);
        ASSERT_EQ(pxApe->m_axShots.size(), 1u);
        const Dosk_Msg_ProjectileRequest& x = pxApe->m_axShots[0];
        // The direction starts from the ape's own position, here the origin, although the barrel
        // starts at the hand. Lifting means taking from y before normalising: (3, -4, 0) with a
        // lift of 1.0 becomes (3, -5, 0), of length about 5.83, and so about (0.51, -0.86, 0).
        Orvan_Vector_3 d = c.xTarget;
        d.y -= c.fLift;
        d = d * (1.0f / d.Length());
        EXPECT_EQ(x.uType, Ape::BARREL_KIND);
        // 999 is nobody: the barrel goes where its direction points and is not given a target.
        EXPECT_EQ(x.uTarget, 999u);
        EXPECT_EQ(x.xStart, Orvan_Vector_3(0, -2, 0)) << "the hand is 2.0 above";
        EXPECT_NEAR(x.xDirection.x, d.x, 1e-6f);
        EXPECT_NEAR(x.xDirection.y, d.y, 1e-6f);
        EXPECT_EQ(x.fSpeed, 30.0f);
        EXPECT_EQ(x.fDamage, 12.0f);
    }
    // The grab: a barrel made in the hand, whose GUID the ape keeps.
    pxApe->m_axShots.clear();
    pxApe->GrabBarrel();
    ASSERT_EQ(pxApe->m_axShots.size(), 1u);
    // Grabbing uses the same request as throwing, with a speed of 0 so that the barrel stays in
    // the hand. Its direction is straight up, since up is negative y.
    EXPECT_EQ(pxApe->m_axShots[0].fSpeed, 0.0f);
    EXPECT_EQ(pxApe->m_axShots[0].xDirection, Orvan_Vector_3(0, -1, 0));
    EXPECT_NE(pxApe->GetHeldBarrelGuid(), 999u);
    // The pointers are compared, not the values: both calls must give the same address, so the
    // GUID lies in storage that outlasts the call. For a GUID without an ape the answer is null,
    // so check before reading through it.
    EXPECT_EQ(Ape::FindHeldBarrelGuid(5000), Ape::FindHeldBarrelGuid(5000));
    EXPECT_EQ(*Ape::FindHeldBarrelGuid(5000), pxApe->GetHeldBarrelGuid());
    EXPECT_EQ(Ape::FindHeldBarrelGuid(5001), nullptr);
}

TEST_F(SpecialActors, AHurtApeDropsItsBarrelAndStartsItsBehaviourAgain)
{
    // The behaviour comes from the AI system's pool; the ape goes before it.
    Rulk_System::Initialise();
    std::unique_ptr<Ape> pxOwned(new Ape(5000));
    Ape* pxApe = pxOwned.get();
    // Set before any hit, as the health checks below need damage that really counts.
    pxApe->SetTakesDamage(true);
    pxApe->SetActive(true, false);
    pxApe->SetHealth(100.0f);
    ASSERT_TRUE(pxApe->GetBrain()->PushNewBehaviour(Ape::BEHAVIOUR_TYPE, nullptr));
    // The behaviour was pushed by its type number. The cast makes sure that the number led to the
    // ape's own behaviour class, whose state the test reads.
    auto* pxBehaviour = dynamic_cast<Rulk_Project_Behaviour_StubbornApe*>(pxApe->GetBrain()->GetTopBehaviour());
    ASSERT_NE(pxBehaviour, nullptr);
    const auto Hit = [&](u32 uType, float fDamage) {
        const Dosk_Msg_Damage x = Damage(fDamage, uType, 0, {0, 0, 0}, 999);
        pxApe->TakeDamageByMessage(&x);
    };
    // One update takes the behaviour out of STATE_SETUP. Without that step a later STATE_SETUP
    // would prove nothing, as the behaviour might simply not have left it. A failed ASSERT in here
    // leaves only the lambda, and the test goes on.
    const auto Advance = [&] {
        pxBehaviour->Update(0.1f);
        ASSERT_NE(pxBehaviour->GetState(), Rulk_Project_Behaviour_StubbornApe::STATE_SETUP);
    };

    // Type 9 hurts nothing and so keeps the barrel.
    pxApe->GrabBarrel();
    // Remembered because the ape forgets the GUID when it drops the barrel, and the barrel still
    // has to be looked up afterwards.
    const u32 uBarrel = pxApe->GetHeldBarrelGuid();
    ASSERT_NE(uBarrel, 999u);
    Advance();
    Hit(9, 30.0f);
    EXPECT_EQ(pxApe->GetHealth(), 100.0f);
    EXPECT_EQ(pxApe->GetHeldBarrelGuid(), uBarrel);
    EXPECT_NE(pxBehaviour->GetState(), Rulk_Project_Behaviour_StubbornApe::STATE_SETUP);

    // Hurt while holding: the barrel goes with its client halves, the
    // behaviour starts again.
    Hit(0, 10.0f);
    EXPECT_EQ(pxApe->GetHealth(), 90.0f);
    EXPECT_EQ(pxApe->GetHeldBarrelGuid(), 999u);
    // Either outcome will do: the barrel may have left the list already, or still be there marked
    // as destroyed.
    const Dosk_ServerEntity_Projectile* pxBarrel = Dosk_ServerEntity_Projectile::s_xList.FindLive(uBarrel);
    EXPECT_TRUE(pxBarrel == nullptr || pxBarrel->IsDestroyed());
    EXPECT_EQ(pxBehaviour->GetState(), Rulk_Project_Behaviour_StubbornApe::STATE_SETUP);

    // Hurt holding nothing: the behaviour goes on.
    Advance();
    // This hit does damage too, so damage alone does not restart the behaviour; a barrel in the
    // hand is needed as well.
    Hit(0, 10.0f);
    EXPECT_NE(pxBehaviour->GetState(), Rulk_Project_Behaviour_StubbornApe::STATE_SETUP);
    pxOwned.reset();
    Rulk_System::Shutdown();
}

TEST_F(SpecialActors, TheApesForcedTargetLastsItsTimeAndATimeOfZeroStays)
{
    Ape* pxApe = new Ape(5000);
    EXPECT_EQ(pxApe->GetForcedTarget(), 999u);
    // The payload is the target's GUID, then the time in seconds. From 0.6, two frames leave 0.35
    // and 0.1. The third would pass zero, so the target goes back to 999 and the time is set to
    // 0.0 rather than left at -0.15.
    EXPECT_TRUE(Deliver(*pxApe, Ape::MSG_FORCE_TARGET, ObjectTest::Payload().U32(2011).F32(0.6f)));
    EXPECT_EQ(pxApe->GetForcedTarget(), 2011u);
    pxApe->Update();
    pxApe->Update();
    EXPECT_EQ(pxApe->GetForcedTarget(), 2011u);
    pxApe->Update();
    EXPECT_EQ(pxApe->GetForcedTarget(), 999u);
    EXPECT_EQ(pxApe->GetForcedTargetTime(), 0.0f);

    // A time of 0 means that there is no countdown, not that it has run out at once: after 10
    // frames, or 2.5 s, the target still stands.
    EXPECT_TRUE(Deliver(*pxApe, Ape::MSG_FORCE_TARGET, ObjectTest::Payload().U32(2012).F32(0.0f)));
    for (int i = 0; i < 10; ++i)
        pxApe->Update();
    EXPECT_EQ(pxApe->GetForcedTarget(), 2012u);
    // A message without its payload is taken and changes nothing.
    EXPECT_TRUE(Deliver(*pxApe, Ape::MSG_FORCE_TARGET, ObjectTest::Payload().U32(2011)));
    EXPECT_EQ(pxApe->GetForcedTarget(), 2012u);
}

// ---------------------------------------------------------------------------
// Quillon

TEST_F(SpecialActors, QuillonShootsFromItsMarkerWithNoSpreadAndFallsAndLands)
{
    constexpr u32 MARKER = 0x48EA81D6;
    AddSkinWithMarkers("quillon", {{MARKER, {0, -3, 0}}});
    typedef Shooter<Dosk_ServerActor_Quillon> Quillon;
    Quillon* pxQuillon = new Quillon(5000);
    pxQuillon->m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fDamage = 7.0f;
    // The muzzle's place comes from the skeleton of the client half. Until one exists under this
    // GUID there is nowhere to shoot from, and the call does nothing.
    pxQuillon->Fire({0, 0, 10}, MARKER);
    EXPECT_TRUE(pxQuillon->m_axShots.empty()) << "no client half";

    // The same GUID as the server actor, 5000: this is what makes it the half that Fire looks up.
    std::unique_ptr<Dosk_ClientActor_Quillon> pxClient(MakeClient(5000, FirstUpdate(0), &Dosk_ClientActor_Quillon::Create));
    ASSERT_NE(pxClient, nullptr);
    pxClient->SetSkin(Orvan_GetHashID("quillon"));
    ASSERT_NE(pxClient->GetAnimation(), nullptr);
    Orvan_Vector_3 xMuzzle;
    ASSERT_TRUE(pxClient->GetAnimation()->GetMarkerLocationFromHash(MARKER, &xMuzzle, nullptr, true, -1));
    pxQuillon->Fire({0, 0, 10}, 0x1234);
    EXPECT_TRUE(pxQuillon->m_axShots.empty()) << "no such marker";
    // Two shots at one target, both checked against the same direction below. Any spread would
    // make at least one of them miss it.
    for (int i = 0; i < 2; ++i)
        pxQuillon->Fire({0, 0, 10}, MARKER);
    ASSERT_EQ(pxQuillon->m_axShots.size(), 2u);
    // The expected aim runs from the muzzle to the target and is raised by 0.3 before normalising;
    // up is negative y.
    Orvan_Vector_3 d = Orvan_Vector_3(0, 0, 10) - xMuzzle;
    d.y -= 0.3f;
    d = d * (1.0f / d.Length());
    for (const Dosk_Msg_ProjectileRequest& x : pxQuillon->m_axShots)
    {
        EXPECT_EQ(x.uType, Dosk_ServerActor_Quillon::PROJECTILE_KIND);
        EXPECT_EQ(x.xStart, xMuzzle);
        EXPECT_NEAR(x.xDirection.y, d.y, 1e-6f);
        EXPECT_NEAR(x.xDirection.z, d.z, 1e-6f);
        EXPECT_EQ(x.fSpeed, 15.0f);
        EXPECT_EQ(x.fDamage, 7.0f);
    }

    // The fall: tried before the NPC's own initial moves, landing or falling on.
    Dosk_Movement_System* pxMoves = pxClient->GetMovementSystem();
    Dosk_Move* pxSmallFall = pxMoves->GetMove(Dosk_Move_SmallFall::HASH);
    ASSERT_NE(pxSmallFall, nullptr);
    // The order of the list is part of the check: landing stands before falling on. From Falling
    // there is then just the landing left.
    EXPECT_EQ(pxSmallFall->GetNextMoves(),
              (std::vector<Dosk_Move*>{pxMoves->GetMove(Dosk_Move_Land::HASH), pxMoves->GetMove(Dosk_Move_Falling::HASH)}));
    EXPECT_EQ(pxMoves->GetMove(Dosk_Move_Falling::HASH)->GetNextMoves(),
              std::vector<Dosk_Move*>{pxMoves->GetMove(Dosk_Move_Land::HASH)});
}

TEST_F(SpecialActors, ABossKnowsTheAnimationItAskedForAndWhenItHasEnded)
{
    constexpr u32 AIM = 0x58622877;
    AddAnimation(AIM, 0.5f);
    Dosk_ServerActor_Quillon* pxQuillon = new Dosk_ServerActor_Quillon(5000);
    EXPECT_EQ(pxQuillon->GetAnimationID(), Dosk_ServerActor_Boss::NO_ANIMATION_ID);
    pxQuillon->SetAnimToPlay(AIM);
    EXPECT_EQ(pxQuillon->GetAnimationID(), AIM);
    EXPECT_EQ(pxQuillon->m_uPlayAnimHash, AIM);
    // Starts as true so that the later check for false proves that FindRequestedAnimation wrote to
    // it.
    bool bFinished = true;
    EXPECT_FALSE(pxQuillon->FindRequestedAnimation(bFinished)) << "no client half";

    AddSkinWithMarkers("quillon", {});
    std::unique_ptr<Dosk_ClientActor_Quillon> pxClient(MakeClient(5000, FirstUpdate(0), &Dosk_ClientActor_Quillon::Create));
    pxClient->SetSkin(Orvan_GetHashID("quillon"));
    // Having a client half is not enough: the answer stays false until that half has really
    // started the requested animation.
    EXPECT_FALSE(pxQuillon->FindRequestedAnimation(bFinished)) << "not played yet";
    ASSERT_NE(pxClient->PlayAnim(AIM, 0, 0.0f, true, 16, false, true, 0.0f, false, -1.0f, -1.0f, -1.0f, false), nullptr);
    ASSERT_TRUE(pxQuillon->FindRequestedAnimation(bFinished));
    EXPECT_FALSE(bFinished);
    // 4 x 0.25 = 1.0 s, twice the length of the animation, so it has ended for certain. It can
    // still be found after its end, and that is how a boss tells finished from not yet played.
    for (int i = 0; i < 4; ++i)
        pxClient->GetAnimation()->UpdateTimers(0.25f, true);
    ASSERT_TRUE(pxQuillon->FindRequestedAnimation(bFinished));
    EXPECT_TRUE(bFinished);
    // The request goes with the update; the id stays.
    pxQuillon->MakeClientUpdateMessage();
    EXPECT_EQ(pxQuillon->m_uPlayAnimHash, 0u);
    EXPECT_EQ(pxQuillon->GetAnimationID(), AIM);
}

// ---------------------------------------------------------------------------
// The flying boss

TEST_F(SpecialActors, TheFlyingBossFlinchesAsAFlyingBodyAndBurnsAtItsOwnRate)
{
    constexpr u32 MUZZLE = 0x37284A12;
    Rulk_System::Initialise();
    {
        typedef Shooter<Dosk_ServerActor_Bevvy> Bevvy;
        std::unique_ptr<Bevvy> pxBevvy(new Bevvy(5000));
        EXPECT_FALSE(pxBevvy->GetPhysicsObject()->FeelsGravity());
        EXPECT_TRUE(pxBevvy->GetNPCFlags() & Dosk_ServerActor_NPC::NPC_HOLD_WEAPON);
        Rulk_Project_Brain* pxBrain = pxBevvy->GetBrain();
        // Pushed before the flinches are asked for, since the expected moves are those of a boss
        // hovering over its attack cycle.
        ASSERT_TRUE(pxBrain->PushNewBehaviour(Rulk_Project_Behaviour_Bevvy::TYPE, nullptr));
        struct Case
        {
            u32 uType, uMove;
        };
        // Hovering over its attack cycle.
        const Case axCases[] = {
            {11, Dosk_ServerActor_Bevvy::MOVE_HOVER_MEDIUM}, {1, Dosk_ServerActor_Bevvy::MOVE_HOVER_HEAVY},
            {0, 0}, {2, 0}, {9, 0}, {10, 0},
        };
        for (const Case& c : axCases)
        {
            const Dosk_Msg_Damage x = Damage(5.0f, c.uType, 0);
            EXPECT_EQ(pxBevvy->ChooseDamageFlinchMove(&x), c.uMove) << c.uType;
        }

        // Its target: a live actor, none, or gone.
        auto* pxCycle = dynamic_cast<Rulk_Project_Behaviour_Bevvy*>(pxBrain->GetTopBehaviour());
        ASSERT_NE(pxCycle, nullptr);
        EXPECT_FALSE(pxBevvy->IsTargettingAnActor());
        GameObjectTest::NPC* pxVictim = new GameObjectTest::NPC(ATTACKER);
        Orvan_Message* pxOrder = Orvan_Network::CreateMessage(Rulk_Project_Brain::MSG_PUSH_BEHAVIOUR, 16, 0, nullptr);
        ObjectTest::Payload xWords;
        // Four words, matching the 16 bytes of the message above: 0, the type of the behaviour,
        // the target's GUID and a float. The order goes straight to the running behaviour, which
        // takes the new target without being pushed anew.
        const std::vector<u8> xOrder = xWords.U32(0).U32(Rulk_Project_Behaviour_Bevvy::TYPE).U32(ATTACKER).F32(1.0f);
        for (size_t i = 0; i < xOrder.size(); ++i)
            pxOrder->GetData()[i] = xOrder[i];
        EXPECT_TRUE(pxCycle->HandleMessage(pxOrder));
        Orvan_Network::DestroyMessage(pxOrder);
        EXPECT_TRUE(pxBevvy->IsTargettingAnActor());
        // The behaviour holds a GUID, not a pointer. Once the victim is deleted that GUID finds no
        // live actor, so the answer turns false without anybody clearing the target.
        delete pxVictim;
        EXPECT_FALSE(pxBevvy->IsTargettingAnActor());

        // Its fire: 20.0 without a ranged weapon, else the ranged row's.
        AddSkinWithMarkers("bevvy", {{MUZZLE, {0, -1, 0}}});
        std::unique_ptr<Dosk_ClientActor_Bevvy> pxClient(MakeClient(5000, FirstUpdate(0), &Dosk_ClientActor_Bevvy::Create));
        pxClient->SetSkin(Orvan_GetHashID("bevvy"));
        // 9.0 is the damage of a shot and 4.0 the rate of the fire. Both are filled in now, yet
        // they count only once CAP_RANGED is set below; until then both answers are 20.0.
        pxBevvy->m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_RANGED] = {9.0f, 4.0f};
        EXPECT_EQ(pxBevvy->GetFireDamageRate(), 20.0f);
        pxBevvy->Fire({0, 0, 0}, MUZZLE);
        // Adds the one flag to those already there, so the brain's other capabilities stay as they
        // were.
        pxBrain->SetCapabilityFlags(pxBrain->GetCapabilityFlags() | Rulk_Project_Brain::CAP_RANGED);
        EXPECT_EQ(pxBevvy->GetFireDamageRate(), 4.0f);
        pxBevvy->Fire({0, 0, 0}, MUZZLE);
        ASSERT_EQ(pxBevvy->m_axShots.size(), 2u);
        EXPECT_EQ(pxBevvy->m_axShots[0].fDamage, 20.0f);
        EXPECT_EQ(pxBevvy->m_axShots[1].fDamage, 9.0f);
        for (const Dosk_Msg_ProjectileRequest& x : pxBevvy->m_axShots)
        {
            EXPECT_EQ(x.uType, Dosk_ServerActor_Bevvy::PROJECTILE_KIND);
            EXPECT_EQ(x.fSpeed, 15.0f);
        }
        // Straight down from the muzzle it still leans 0.3 up.
        Orvan_Vector_3 xMuzzle;
        ASSERT_TRUE(pxClient->GetAnimation()->GetMarkerLocationFromHash(MUZZLE, &xMuzzle, nullptr, true, -1));
        // The offset (0, 1, 0) less the lift of 0.3 is (0, 0.7, 0), which normalises to y = 1.0.
        // The level shot after it becomes (1, -0.3, 0), so its y is about -0.29: negative, and so
        // upwards.
        pxBevvy->Fire(xMuzzle + Orvan_Vector_3(0, 1, 0), MUZZLE);
        EXPECT_NEAR(pxBevvy->m_axShots[2].xDirection.y, 1.0f, 1e-6f);
        pxBevvy->Fire(xMuzzle + Orvan_Vector_3(1, 0, 0), MUZZLE);
        EXPECT_LT(pxBevvy->m_axShots[3].xDirection.y, 0.0f);

        // The client half: the heavy hover hit recovers.
        Dosk_Movement_System* pxMoves = pxClient->GetMovementSystem();
        for (u32 uMove : {Dosk_ServerActor_Bevvy::MOVE_FLY_MEDIUM, Dosk_ServerActor_Bevvy::MOVE_HOVER_MEDIUM,
                          Dosk_ServerActor_Bevvy::MOVE_HOVER_HEAVY})
            EXPECT_NE(pxMoves->GetMove(uMove), nullptr) << uMove;
        EXPECT_EQ(pxMoves->GetMove(Dosk_ServerActor_Bevvy::MOVE_HOVER_HEAVY)->GetNextMoves(),
                  std::vector<Dosk_Move*>{pxMoves->GetMove(Dosk_NPC_Move_HoverDamageRecover::HASH)});
    }
    // The inner block has ended by now, so the boss with its behaviour and its client half are
    // gone before the AI system is shut down. Keep the shutdown outside the block.
    Rulk_System::Shutdown();
}

TEST_F(SpecialActors, AnNPCIsStunnedWhileItsCountdownRuns)
{
    // The 1.5 goes into the update as the damage accumulator. On the client that value is the stun
    // countdown: above 0 the stunned move wants to start, at 0 it does not and counts as finished.
    std::unique_ptr<Dosk_ClientEntity_Actor> pxNPC(
        MakeClient(5300, FirstUpdate(0, Dosk_Message_Actor_ClientUpdate::SIZE, 1.5f), &Dosk_ClientActor_NPC::Create));
    Dosk_Move* pxStunned = pxNPC->GetMovementSystem()->GetMove(Dosk_NPC_Move_Stunned::HASH);
    ASSERT_NE(pxStunned, nullptr);
    EXPECT_TRUE(pxStunned->ShouldStart(nullptr));
    std::unique_ptr<Dosk_ClientEntity_Actor> pxAwake(
        MakeClient(5301, FirstUpdate(0, Dosk_Message_Actor_ClientUpdate::SIZE, 0.0f), &Dosk_ClientActor_NPC::Create));
    Dosk_Move* pxAwakeStunned = pxAwake->GetMovementSystem()->GetMove(Dosk_NPC_Move_Stunned::HASH);
    EXPECT_FALSE(pxAwakeStunned->ShouldStart(nullptr));
    EXPECT_TRUE(pxAwakeStunned->HasFinished());

    // The server's countdown: accumulated damage (type 3) raises it, time runs it down.
    GameObjectTest::NPC* pxServer = new GameObjectTest::NPC(5302);
    pxServer->SetTakesDamage(true);
    const Rulk_Project_Actor& rxAI = *pxServer;
    EXPECT_EQ(rxAI.GetStunTime(), 0.0f);
    const Dosk_Msg_Damage xDaze = Damage(2.0f, 3, 0);
    // Damage of type 3 goes into the countdown with its full amount, so 2.0 means 2 s. One frame
    // then leaves 2.0 - 0.25 = 1.75.
    pxServer->TakeDamageByMessage(&xDaze);
    EXPECT_EQ(rxAI.GetStunTime(), 2.0f);
    pxServer->Update();
    EXPECT_EQ(rxAI.GetStunTime(), 1.75f);
}

// ---------------------------------------------------------------------------
// The giant statue boss

namespace
{
typedef Dosk_ServerActor_Gorgan Statue;

// A level record of the version: the word, the NPC's record, then from 1000
// the flaps, the switch and the attached object (and 8 bytes from 1001).
std::vector<u8> StatueRecord(u32 uVersion, const std::vector<u32>& auGUIDs)
{
    NPCChunkWriter::NPC x;
    x.xPosition = {1, 2, 3};
    const std::vector<u8> xNPC = NPCChunkWriter::NPCBuffer(x);
    std::vector<u8> xBytes;
    // Records this old have no version word in front and no tail: the NPC's bytes are the whole
    // record. The number passed in is not written anywhere, so 1 merely stands for "old".
    if (uVersion < 1000)
        return xNPC;
    ObjectTest::Payload xHead;
    xBytes = xHead.U32(uVersion);
    xBytes.insert(xBytes.end(), xNPC.begin(), xNPC.end());
    ObjectTest::Payload xTail;
    for (u32 u : auGUIDs)
        xTail.U32(u);
    // Two filler words that the reader has to step over; the check of its final position fails if
    // it leaves them.
    if (uVersion >= 1001)
        xTail.U32(0xAAAAAAAA).U32(0xBBBBBBBB);
    const std::vector<u8> xTailBytes = xTail;
    xBytes.insert(xBytes.end(), xTailBytes.begin(), xTailBytes.end());
    return xBytes;
}
} // namespace

TEST_F(SpecialActors, TheStatueBossReadsEveryRecordVersionAndWritesOneThatReadsBack)
{
    struct Case
    {
        u32 uVersion;
        u32 uFlap0, uSwitch;
    };
    // The old record names no flaps and no switch, so those GUIDs read as 999. In the others the
    // list given below is three flaps, then the switch as the fourth (7004), then the attached
    // object.
    const Case axCases[] = {{1, 999, 999}, {1000, 7001, 7004}, {1001, 7001, 7004}};
    u32 uGUID = 5400;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        const std::vector<u8> xRecord = StatueRecord(c.uVersion, {7001, 7002, 7003, 7004, 7005});
        Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + xRecord.size());
        std::unique_ptr<Statue> pxStatue(Statue::CreateFromChunkBuffer(++uGUID, xReader));
        ASSERT_NE(pxStatue, nullptr);
        EXPECT_EQ(xReader.GetPosition(), xRecord.size());
        EXPECT_EQ(pxStatue->GetPosition(), Orvan_Vector_3(1, 2, 3));
        EXPECT_EQ(pxStatue->GetLevelFlapGUID(0), c.uFlap0);
        EXPECT_EQ(pxStatue->GetSwitchGUID(), c.uSwitch);
        // Cut anywhere, the record is refused.
        for (u32 uCut : {2u, static_cast<u32>(xRecord.size()) - 1})
        {
            Orvan_RecordCodec xShort = Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + uCut);
            EXPECT_EQ(Statue::CreateFromChunkBuffer(5499, xShort), nullptr) << uCut;
        }
    }
    // Written, the record carries the newest version and reads back whole.
    Statue xStatue(5500);
    const std::vector<u8> xWritten = Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { xStatue.DescribeRecord(c); });
    EXPECT_EQ(Orvan_BE_ReadU32(xWritten.data()), 1002u);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xWritten.data(), xWritten.data() + xWritten.size());
    std::unique_ptr<Statue> pxRead(Statue::CreateFromChunkBuffer(5501, xReader));
    ASSERT_NE(pxRead, nullptr);
    EXPECT_EQ(xReader.GetPosition(), xWritten.size());
}

TEST_F(SpecialActors, OnlyTheFirstClosedFlapOpensAndAUsedSwitchDestroysIt)
{
    Statue* pxStatue = new Statue(5000);
    pxStatue->SetActive(true, false);
    // Creates the flaps, the switch, the head and body objects and the attached object, as this
    // statue was built without a record to name any. All the lookups below depend on this call.
    pxStatue->PostLoadInitialise();
    // A fresh set of flaps, the first targetable; a switch parked far below.
    for (u32 i = 0; i < Statue::NUM_FLAPS; ++i)
    {
        ASSERT_NE(Dosk_ServerEntity_GorganFlap::FindEntity(pxStatue->GetFlap(i).uGUID), nullptr) << i;
        ASSERT_NE(pxStatue->GetFlap(i).pxObject, nullptr);
        // A flap that is not the current target is ignored in physics, so shots cannot hit it. At
        // the start only flap 0 can be hit.
        EXPECT_EQ(pxStatue->GetFlap(i).pxObject->IsIgnore(), i != 0);
    }
    EXPECT_TRUE(Dosk_ServerEntity_GorganFlap::FindEntity(pxStatue->GetFlap(0).uGUID)->IsActive());
    Dosk_ServerEntity_Interactive* pxSwitch = Dosk_ServerEntity_Interactive::FindEntity(pxStatue->GetSwitchGUID());
    ASSERT_NE(pxSwitch, nullptr);
    EXPECT_EQ(pxSwitch->GetPosition(), Statue::xOutOfTheWay);
    ASSERT_NE(pxStatue->GetHeadObject(), nullptr);
    ASSERT_NE(pxStatue->GetBodyObject(), nullptr);
    EXPECT_NE(Dosk_ServerEntity_PhysicsObject::s_xList.FindLive(pxStatue->GetAttachedObjectGUID()), nullptr);

    // Hits the statue the way a flap does: the sender of the message tells which flap was struck,
    // while the attacker inside the damage is nobody. The answer is whether the statue took the
    // message, not whether a flap opened.
    const auto FlapHit = [&](u32 uSender, u32 uType) {
        const Dosk_Msg_Damage x = Damage(5.0f, uType, 0, {0, 0, 0}, 999);
        std::vector<u8> xPayload(Dosk_Msg_Damage::SIZE, 0);
        x.Write(xPayload.data());
        Orvan_Message* pxMessage = Make(Dosk_Msg_Damage::TYPE, pxStatue->GetGUID(), uSender, Dosk_Msg_Damage::SIZE);
        for (u32 i = 0; i < Dosk_Msg_Damage::SIZE; ++i)
            pxMessage->GetData()[i] = xPayload[i];
        const bool bTaken = pxStatue->HandleMessage(pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
        return bTaken;
    };
    // Type 9 from the second flap, or from anyone else, is swallowed.
    EXPECT_TRUE(FlapHit(pxStatue->GetFlap(1).uGUID, 9));
    EXPECT_TRUE(FlapHit(ATTACKER, 9));
    EXPECT_EQ(pxStatue->GetFlap(0).iState, Statue::FLAP_CLOSED);
    EXPECT_EQ(pxStatue->GetFlap(1).iState, Statue::FLAP_CLOSED);
    // The hit only marks the flap as just opened. The next Update makes it open and brings the
    // switch into play, so one frame has to pass before the switch can be used.
    EXPECT_TRUE(FlapHit(pxStatue->GetFlap(0).uGUID, 9));
    EXPECT_EQ(pxStatue->GetFlap(0).iState, Statue::FLAP_JUST_OPENED);

    pxStatue->Update();
    EXPECT_EQ(pxStatue->GetFlapOpenState(), 1);
    EXPECT_EQ(pxStatue->GetFlap(0).iState, Statue::FLAP_OPEN);
    EXPECT_TRUE(pxSwitch->IsActive());
    // A user keeps the flap open however long it takes.
    pxSwitch->GetInteractivePart().uUser = ATTACKER;
    // 200 frames are 50 s, far beyond the 20 s after which an unused flap closes.
    for (int i = 0; i < 200; ++i)
        pxStatue->Update();
    EXPECT_EQ(pxStatue->GetFlap(0).iState, Statue::FLAP_OPEN);
    EXPECT_EQ(pxStatue->GetSwitchUseState(), Statue::SWITCH_IN_USE);
    EXPECT_EQ(pxStatue->GetKilledFlapCount(), 0);
    // Let go: destroyed that very frame.
    pxSwitch->GetInteractivePart().uUser = 999;
    pxStatue->Update();
    // After this second update the retarget timer reads 0.0, as checked below. The frame counts
    // that follow start from there, so another update here would shift them by one.
    pxStatue->Update();
    EXPECT_EQ(pxStatue->GetFlap(0).iState, Statue::FLAP_DESTROYED);
    EXPECT_EQ(pxStatue->GetKilledFlapCount(), 1);
    {
        // The HUD's boss bar loses a third.
        std::unique_ptr<Dosk_ClientActor_Gorgan> pxClient(
            MakeClient(5000, FirstUpdate(0), &Dosk_ClientActor_Gorgan::Create));
        ASSERT_NE(pxClient, nullptr);
        u32 uBoss = 0;
        f32 fPercent = 0.0f;
        EXPECT_TRUE(Dosk_Player_HUD::GetBossBar(*pxClient, uBoss, fPercent));
        EXPECT_EQ(uBoss, 1u);
        // One flap of three is gone: 100 - 33.333 leaves 66.666. The tolerance covers the rounding
        // of the third.
        EXPECT_NEAR(fPercent, 66.666f, 1e-3f);
    }
    EXPECT_EQ(pxStatue->GetFlapOpenState(), 2);
    EXPECT_FALSE(pxSwitch->IsActive());
    EXPECT_EQ(pxSwitch->GetPosition(), Statue::xOutOfTheWay);
    EXPECT_FALSE(Dosk_ServerEntity_GorganFlap::FindEntity(pxStatue->GetFlap(0).uGUID)->IsActive());
    // The next flap becomes hittable after 15 s, and the timer stops.
    EXPECT_EQ(pxStatue->GetRetargetTimer(), 0.0f);
    // 59 x 0.25 = 14.75 s, one frame short of the 15 s. The single Update after it reaches the
    // limit, so both sides of it are checked.
    for (int i = 0; i < 59; ++i)
        pxStatue->Update();
    EXPECT_TRUE(pxStatue->GetFlap(1).pxObject->IsIgnore());
    pxStatue->Update();
    EXPECT_FALSE(pxStatue->GetFlap(1).pxObject->IsIgnore());
    EXPECT_EQ(pxStatue->GetRetargetTimer(), -1.0f);

    // The second flap, left alone, closes after 20 s and opens again after 2.
    EXPECT_TRUE(FlapHit(pxStatue->GetFlap(1).uGUID, 9));
    // Takes the flap from just opened to open; the 80 frames of waiting are counted after this
    // one.
    pxStatue->Update();
    for (int i = 0; i < 80; ++i)
        pxStatue->Update();
    EXPECT_EQ(pxStatue->GetFlap(1).iState, Statue::FLAP_CLOSING);
    EXPECT_TRUE(pxStatue->GetFlap(1).pxObject->IsIgnore());
    // 8 x 0.25 = 2 s of closing, during which the flap cannot be hit. Afterwards it is closed and
    // a target again, without another 15 s of waiting.
    for (int i = 0; i < 8; ++i)
        pxStatue->Update();
    EXPECT_EQ(pxStatue->GetFlap(1).iState, Statue::FLAP_CLOSED);
    EXPECT_EQ(pxStatue->GetFlapOpenState(), 0);
    EXPECT_FALSE(pxStatue->GetFlap(1).pxObject->IsIgnore());
    // A flap that closes by itself does not count as killed, so the count still stands at one.
    EXPECT_EQ(pxStatue->GetKilledFlapCount(), 1);
}

TEST_F(SpecialActors, TheStatuesLaserAlternatesEyesAndSpreadsItsShots)
{
    AddSkinWithMarkers("statue", {{Statue::EYE_MARKERS[0], {-1, -5, 1}}, {Statue::EYE_MARKERS[1], {1, -5, 1}}});
    typedef Shooter<Statue> Laser;
    Laser* pxStatue = new Laser(5000);
    pxStatue->m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fDamage = 6.0f;
    std::unique_ptr<Dosk_ClientActor_Gorgan> pxClient(MakeClient(5000, FirstUpdate(0), &Dosk_ClientActor_Gorgan::Create));
    pxClient->SetSkin(Orvan_GetHashID("statue"));
    Orvan_Vector_3 axEyes[2];
    for (u32 i = 0; i < 2; ++i)
        ASSERT_TRUE(pxClient->GetAnimation()->GetMarkerLocationFromHash(Statue::EYE_MARKERS[i], &axEyes[i], nullptr, true, -1));
    // The eye is a static, shared by all statues and left over from earlier shots. Setting it
    // gives a known start. It changes before it is used, so from 0 the four shots come from eyes
    // 1, 0, 1 and 0.
    Statue::s_uEye = 0;
    const Orvan_Vector_3 xTarget(0, 0, 20);
    for (int i = 0; i < 4; ++i)
        pxStatue->FireLaser(xTarget);
    ASSERT_EQ(pxStatue->m_axShots.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        const Dosk_Msg_ProjectileRequest& x = pxStatue->m_axShots[i];
        EXPECT_EQ(x.xStart, axEyes[i % 2 == 0 ? 1 : 0]) << "the first from the second eye";
        EXPECT_EQ(x.uType, Statue::LASER_KIND);
        EXPECT_EQ(x.fSpeed, 30.0f);
        EXPECT_EQ(x.fDamage, 6.0f);
        // The aim is a random point within 2 of the target across and in
        // depth: somewhere within 2 of the target's depth the shot passes
        // within 2 of it across, give or take the rounding of the direction.
        const auto Across = [&](float z) {
            return x.xStart.x + x.xDirection.x * (z - x.xStart.z) / x.xDirection.z - xTarget.x;
        };
        const float fNear = Across(xTarget.z - 2.0f), fFar = Across(xTarget.z + 2.0f);
        // The shot is a straight line, so between the two depths its offset changes evenly. With
        // different signs at the ends it crosses the target's x, and the closest distance is 0;
        // otherwise the closest point is one of the ends.
        const float fClosest = (fNear > 0.0f) != (fFar > 0.0f) ? 0.0f : std::min(std::fabs(fNear), std::fabs(fFar));
        EXPECT_LE(fClosest, 2.01f) << fNear << " " << fFar;
    }
    // The head turns with the server's head-aim request.
    Orvan_Euler_3 xHead(0, 0, 0);
    // No head-aim request has been made here, so the client reports that it has no head turn to
    // apply.
    EXPECT_FALSE(pxClient->GetHeadEuler(xHead));
}

TEST_F(SpecialActors, AStunnedOrHypnotisedNPCIsDizzyOverItsHead)
{
    // The bone depends on the hash of the skin: two skins have their own, and an unknown one falls
    // back to 19.
    EXPECT_EQ(Dosk_ClientActor_NPC::GetDizzyBone(0xC97F0CBA), 13u);
    EXPECT_EQ(Dosk_ClientActor_NPC::GetDizzyBone(0x250AE4ED), 9u);
    EXPECT_EQ(Dosk_ClientActor_NPC::GetDizzyBone(0x12345678), 19u);
    // Bone 19 is the head of a skin with 20 bones; a skin of 19 has none.
    for (u32 uBones : {20u, 19u})
    {
        SCOPED_TRACE(uBones);
        const std::string sSkin = "dizzy" + std::to_string(uBones);
        AddSkinWithMarkers(sSkin.c_str(), {});
        Orvan_Hierarchy_Skin* pxSkin = Orvan_Animation_System::s_xHandler.GetSkin(sSkin.c_str());
        ASSERT_NE(pxSkin, nullptr);
        // Changed in the skin itself, before the client takes it, so that the bone count is right
        // when the effect looks for its bone. Bones count from 0: with 20 the last one is 19, with
        // 19 it is 18 and the head bone does not exist.
        pxSkin->m_uNumBones = uBones;
        const u32 uGUID = 5400 + uBones;
        std::unique_ptr<Dosk_ServerActor_NPC> pxServer(new Dosk_ServerActor_NPC(uGUID));
        std::unique_ptr<Dosk_ClientActor_NPC> pxClient(static_cast<Dosk_ClientActor_NPC*>(
            MakeClient(uGUID, FirstUpdate(0), &Dosk_ClientActor_NPC::Create)));
        pxClient->SetSkin(Orvan_GetHashID(sSkin.c_str()));
        ASSERT_NE(pxClient->GetAnimation(), nullptr);
        const auto Effect = [&] { return pxClient->GetAnimation()->GetAttachmentByID(Dosk_ClientActor_NPC::ATTACH_DIZZY); };
        const auto Dizzy = [&] { return (pxClient->GetNPCFlags() & Dosk_ClientActor_NPC::NPC_DIZZY) != 0; };
        pxClient->Update();
        EXPECT_FALSE(Dizzy());
        EXPECT_EQ(Effect(), nullptr);
        // Stunned, then hypnotised as the stun ends: one effect throughout.
        pxServer->m_fDamageAccumulator = 1.0f;
        pxClient->Update();
        EXPECT_TRUE(Dizzy());
        // The flag and the effect are separate: with 19 bones the NPC is dizzy all the same, but
        // nothing is attached.
        ASSERT_EQ(Effect() != nullptr, uBones == 20);
        if (Effect() != nullptr)
        {
            EXPECT_EQ(Effect()->GetBoneID(), 19);
        }
        pxServer->m_fDamageAccumulator = 0.0f;
        // Set before the client's next Update, so the client does not see a frame with neither
        // cause. The effect therefore stays on through the change.
        pxServer->SetNPCFlag(Dosk_ServerActor_NPC::NPC_HYPNOTISED, true);
        pxClient->Update();
        EXPECT_TRUE(Dizzy());
        EXPECT_EQ(Effect() != nullptr, uBones == 20);
        pxServer->SetNPCFlag(Dosk_ServerActor_NPC::NPC_HYPNOTISED, false);
        pxClient->Update();
        EXPECT_FALSE(Dizzy());
        EXPECT_EQ(Effect(), nullptr);
    }
}

TEST_F(SpecialActors, AThrownWeaponLeavesTheHandAsItsShotGoesAndOneWeaponFlashes)
{
    GameObjectTest::NPC* pxVictim = new GameObjectTest::NPC(ATTACKER);
    pxVictim->SetActive(true, false);
    pxVictim->TeleportTo({0, 0, 10}, I, false);
    constexpr u32 SPEAR = 0x17862B6D, FLASHING = 0xC0D8483D;
    AddSkinWithMarkers("thrower", {{0x48EA81D6, {0.3f, -1.0f, 0}}, {0x0001A7D2, {0, -1.5f, 0}}});
    for (u32 uSkin : {SPEAR, FLASHING})
    {
        SCOPED_TRACE(uSkin);
        const u32 uGUID = uSkin == SPEAR ? 5600 : 5601;
        std::unique_ptr<Shooter<Dosk_ServerActor_NPC>> pxNPC(new Shooter<Dosk_ServerActor_NPC>(uGUID));
        pxNPC->SetActive(true, false);
        pxNPC->SetNPCFlag(Dosk_ServerActor_NPC::NPC_RANGED_ATTACK, true);
        // The weapon's skin is given to both halves by hand, here and on the client below, as no
        // update passes between them in this test.
        pxNPC->m_uRangedSkin = uSkin;
        pxNPC->GetBrain()->SetTargetGUID(ATTACKER);
        std::unique_ptr<Dosk_ClientActor_NPC> pxClient(static_cast<Dosk_ClientActor_NPC*>(
            MakeClient(uGUID, FirstUpdate(0), &Dosk_ClientActor_NPC::Create)));
        pxClient->SetSkin(Orvan_GetHashID("thrower"));
        pxClient->m_uRangedSkin = uSkin;
        pxClient->m_uNPCFlags |= Dosk_ClientActor_NPC::NPC_RANGED;
        // Comes after the skin, the weapon's skin and the ranged flag have been set, as these
        // decide which weapon goes into the hand.
        pxClient->AttachWeapon();
        ASSERT_NE(pxClient->m_pxWeaponModel, nullptr);
        const Orvan_Animation* pxBody = pxClient->GetAnimation();
        ASSERT_NE(pxBody, nullptr);
        // The body may carry attachments already, and then finding one after the shot would not
        // prove a flash. The last check allows for that.
        const bool bHadAttachments = pxBody->GetFirstAttachment() != nullptr;

        std::vector<u8> xHit(4);
        Orvan_BE_WriteU32(xHit.data(), 0x20);
        // The event comes from the NPC itself: sender and receiver are the same GUID. Its payload
        // is a single big-endian word.
        Orvan_Message* pxEvent = Make(Dosk_ServerActor_NPC::MSG_ATTACK_EVENT, uGUID, uGUID, 4);
        for (u32 i = 0; i < 4; ++i)
            pxEvent->GetData()[i] = xHit[i];
        EXPECT_TRUE(pxNPC->HandleMessage(pxEvent));
        Orvan_Network::DestroyMessage(pxEvent);
        ASSERT_EQ(pxNPC->m_axShots.size(), 1u);
        EXPECT_EQ(pxNPC->m_axShots[0].uTarget, ATTACKER);
        // The spear (type 3) is thrown: out of the hand; the other keeps its weapon and flashes.
        EXPECT_EQ(pxClient->m_pxWeaponModel == nullptr, uSkin == SPEAR);
        EXPECT_EQ(pxBody->GetFirstAttachment() != nullptr, bHadAttachments || uSkin == FLASHING);
    }
    delete pxVictim;
}
