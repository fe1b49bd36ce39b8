// The game's volume trigger: who counts as inside its boxes, and the
// records the levels hold.
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_AdvancedVolumeTrigger AVT;

const Orvan_Collision_Box UNIT_BOX(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);

// A player whose class can be chosen, so one type serves for both Dorb and Pimm in the cases
// below.
class Character : public Player
{
public:
    // The two entity bases are virtual, so this most derived class has to initialise them itself;
    // the calls to them in Player's own constructor are skipped.
    Character(u32 uGUID, u16 uClass) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Player(uGUID)
    {
        SetClassification(uClass);
    }
};

// Builds trigger records, loads them the way a level does, and places the characters that the
// triggers are then asked about.
class AdvancedVolumeTrigger : public Fixture
{
protected:
    // A box from (0, 0, 0) to (2, 2, 2) unless told otherwise.
    static ObjectChunkWriter::AdvancedVolumeTrigger Trigger(u32 uKinds, u32 uMode)
    {
        ObjectChunkWriter::AdvancedVolumeTrigger x;
        // Entering and leaving run different blocks, so the log of a test tells which of the two
        // happened.
        x.xBlocks.uTrigger = 0;
        x.xBlocks.uUnTrigger = 1;
        x.uKinds = uKinds;
        x.uMode = uMode;
        // Lower and upper bound for each axis, then the rotation as a quaternion with w last, here
        // none.
        x.xVolumes = {{{0, 2, 0, 2, 0, 2}, {0, 0, 0, 1}}};
        return x;
    }
    // Looks the entity up by GUID after the load, so a refused record shows as null. The
    // truncation checks rely on that.
    static AVT* Load(u32 uGUID, const std::vector<u8>& xBody)
    {
        LevelTest::ProcessEntity(0, uGUID, AVT::CLASS_ID, xBody);
        return dynamic_cast<AVT*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    // The default target 999 is a GUID no test here gives to an entity, so a mask that includes
    // the target kind (bit 2) finds nothing by it.
    static AVT* Load(u32 uGUID, u32 uKinds, u32 uMode, u32 uTarget = 999)
    {
        ObjectChunkWriter::AdvancedVolumeTrigger x = Trigger(uKinds, uMode);
        x.uTarget = uTarget;
        return Load(uGUID, ObjectChunkWriter::AdvancedVolumeTriggerBuffer(x));
    }
    // With a body, so that it has a place.
    template <class T> static T* Put(T* pxCharacter, const Orvan_Vector_3& xPosition)
    {
        pxCharacter->GiveBody(UNIT_BOX, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        pxCharacter->SetPosition(xPosition);
        return pxCharacter;
    }
    // An NPC moved from the list of non-buddies to that of buddies. It must leave the first one,
    // since a buddy may not count as "other NPC" as well.
    static NPC* Buddy(u32 uGUID, int iType, const Orvan_Vector_3& xPosition)
    {
        NPC* pxBuddy = Put(new NPC(uGUID), xPosition);
        pxBuddy->m_eCharacterType = static_cast<u32>(iType);
        Dosk_ServerActor_NPC::s_xNotBuddies.Remove(pxBuddy);
        Dosk_ServerActor_NPC::s_xBuddies.Insert(pxBuddy);
        return pxBuddy;
    }
    static constexpr u32 BOTH = AVT::MODE_PLAYERS | AVT::MODE_BUDDIES;
};
} // namespace

TEST_F(AdvancedVolumeTrigger, RecordsOfBothGameVersions)
{
    ObjectChunkWriter::AdvancedVolumeTrigger x = Trigger(0x1F, AVT::MODE_PLAYERS | AVT::MODE_ON_GROUND);
    x.uTarget = 77;
    // A second box with a different place and rotation, so the volume count and the rebuilt bytes
    // cover more than one entry.
    x.xVolumes.push_back({{5, 6, 5, 6, 5, 6}, {0, 0.5f, 0, 0.5f}});
    for (i32 iVersion : {0, 1})
    {
        SCOPED_TRACE(iVersion);
        x.iGameVersion = iVersion;
        const std::vector<u8> xBody = ObjectChunkWriter::AdvancedVolumeTriggerBuffer(x);
        AVT* pxTrigger = Load(5000 + static_cast<u32>(iVersion), xBody);
        ASSERT_NE(pxTrigger, nullptr);
        EXPECT_EQ(pxTrigger->GetClassification(), AVT::CLASS_ID);
        // A version 0 record comes out with players and buddies whatever x.uMode holds; only
        // version 1 brings its own mode, here players on the ground.
        EXPECT_EQ(pxTrigger->GetMode(), iVersion == 0 ? BOTH : x.uMode);
        EXPECT_EQ(pxTrigger->GetVolume().m_uOccupantMask, 0x1Fu);
        EXPECT_EQ(pxTrigger->GetVolume().m_uTargetGUID, 77u);
        EXPECT_EQ(pxTrigger->GetVolume().GetVolumeCount(), 2);
        // Only the version 1 body is expected back byte for byte from DescribeRecord.
        if (iVersion == 1)
        {
            const std::vector<u8> xBack = Orvan_EntityRecord::Build(
                [&](Orvan_RecordCodec& rxCodec) { pxTrigger->DescribeRecord(rxCodec); });
            EXPECT_EQ(xBack, xBody);
        }
        // Each proper prefix tried must be refused. Steps of five make the cuts (0, 5, 10, 15,
        // 20...) fall at every offset within a four-byte field. GUID 6000 can be reused because no
        // load under it succeeds.
        for (size_t n = 0; n < xBody.size(); n += 5)
            EXPECT_EQ(Load(6000, std::vector<u8>(xBody.begin(), xBody.begin() + n)), nullptr) << n;
    }
}

TEST_F(AdvancedVolumeTrigger, WhoCountsAsInside)
{
    const Orvan_Vector_3 IN(1, 1, 1), OUT(5, 1, 1);
    struct Case
    {
        const char* pszName;
        // uKinds is a mask of who is looked for, one bit per kind; uMode says whether players,
        // buddies or both are counted, and whether they must stand on the ground.
        u32 uKinds, uMode;
        std::vector<std::pair<u16, Orvan_Vector_3>> xPlayers;    // class, place
        std::vector<std::pair<int, Orvan_Vector_3>> xBuddies;    // character type, place
        std::vector<Orvan_Vector_3> xOthers;                     // NPCs that are not buddies
        bool bOccupied;
    };
    const u16 DORB = Dosk_ServerEntity_Player::CLASS_DORB, PIMM = Dosk_ServerEntity_Player::CLASS_PIMM;
    // One matching kind is enough: with bits 1 and 5 set, no other NPC is inside but Pimm is, so
    // the answer is true. Bit 3 wants exactly two, with all buddies together adding one: two
    // players and a buddy make three (false), a player and a buddy two (true), two buddies one
    // (false). For the face cases, 2.1 - 0.1 = 2.0 still lies in the box, while 2.11 - 0.1 = 2.01
    // does not.
    const Case axCases[] = {
        {"player inside", 1, BOTH, {{DORB, IN}}, {}, {}, true},
        {"player outside", 1, BOTH, {{DORB, OUT}}, {}, {}, false},
        {"players not counted", 1, AVT::MODE_BUDDIES, {{DORB, IN}}, {}, {}, false},
        {"buddy inside", 1, BOTH, {}, {{2, IN}}, {}, true},
        {"buddies not counted", 1, AVT::MODE_PLAYERS, {}, {{2, IN}}, {}, false},
        {"other NPC is no character", 1, BOTH, {}, {}, {IN}, false},
        {"other NPC", 2 << 0, BOTH, {}, {{1, IN}}, {IN}, true},
        {"buddy is no other NPC", 2 << 0, BOTH, {}, {{1, IN}}, {}, false},
        // The tested point is 0.1 above the place (y down): standing on the
        // box's lower face counts.
        {"standing on the face", 1, BOTH, {{DORB, {1, 2.1f, 1}}}, {}, {}, true},
        {"just below the face", 1, BOTH, {{DORB, {1, 2.11f, 1}}}, {}, {}, false},
        {"two players and a buddy", 1 << 3, BOTH, {{DORB, IN}, {PIMM, IN}}, {{3, IN}}, {}, false},
        {"one player and a buddy", 1 << 3, BOTH, {{DORB, IN}}, {{3, IN}}, {}, true},
        {"two buddies count once", 1 << 3, BOTH, {}, {{3, IN}, {4, IN}}, {}, false},
        {"two players", 1 << 3, AVT::MODE_PLAYERS, {{DORB, IN}, {PIMM, IN}}, {{3, IN}}, {}, true},
        {"Dorb the player", 1 << 4, BOTH, {{DORB, IN}}, {}, {}, true},
        {"Dorb the buddy", 1 << 4, BOTH, {}, {{1, IN}}, {}, true},
        {"Dorb not counted as player", 1 << 4, AVT::MODE_BUDDIES, {{DORB, IN}}, {}, {}, false},
        {"Pimm is not Dorb", 1 << 4, BOTH, {{PIMM, IN}}, {{2, IN}}, {}, false},
        {"Pimm", 1 << 5, BOTH, {{PIMM, IN}}, {}, {}, true},
        {"Trune the buddy", 1 << 6, BOTH, {}, {{4, IN}}, {}, true},
        {"Yela the buddy", 1 << 7, BOTH, {}, {{3, IN}}, {}, true},
        {"Yela is not Trune", 1 << 6, BOTH, {}, {{3, IN}}, {}, false},
        {"later kinds after an empty one", (1 << 1) | (1 << 5), BOTH, {{PIMM, IN}}, {}, {}, true},
        // Nobody is on the ground: players have no client half, NPCs' bodies touch no floor.
        {"on the ground only", 0xFF, BOTH | AVT::MODE_ON_GROUND, {{DORB, IN}}, {{1, IN}}, {IN}, false},
    };
    // Runs on through all cases, so trigger and characters never share a GUID: the first case uses
    // 5000 and 5001, the second starts at 5002.
    u32 uGUID = 5000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        AVT* pxTrigger = Load(uGUID++, c.uKinds, c.uMode);
        ASSERT_NE(pxTrigger, nullptr);
        // Kept for deletion at the end of the case. The Dorb left over from "player inside" would
        // otherwise stand in the box of "player outside" too.
        std::vector<Orvan_Entity_Server*> xMade;
        for (const auto& p : c.xPlayers)
            xMade.push_back(Put(new Character(uGUID++, p.first), p.second));
        for (const auto& b : c.xBuddies)
            xMade.push_back(Buddy(uGUID++, b.first, b.second));
        for (const Orvan_Vector_3& o : c.xOthers)
        {
            xMade.push_back(Put(new NPC(uGUID++), o));
        }
        EXPECT_EQ(pxTrigger->IsVolumeOccupied(), c.bOccupied);
        for (Orvan_Entity_Server* pxEntity : xMade)
            delete pxEntity;
        delete pxTrigger;
    }
}

TEST_F(AdvancedVolumeTrigger, InactiveCharactersAndTheGroundRule)
{
    // Bits 0 and 1 ask for characters and for other NPCs, so the buddy must be turned down by both
    // kinds when it is in the air or inactive.
    AVT* pxTrigger = Load(5000, 0x3, BOTH | AVT::MODE_ON_GROUND);
    ASSERT_NE(pxTrigger, nullptr);
    NPC* pxBuddy = Buddy(5001, 1, {1, 1, 1});
    EXPECT_FALSE(pxTrigger->IsVolumeOccupied()) << "in the air";
    // Set by hand, as no physics step runs here to find a floor.
    pxBuddy->GetPhysicsObject()->GetBody()->m_bInContactWithFloor = 1;
    EXPECT_TRUE(pxTrigger->IsVolumeOccupied());
    // Comes after the ground check has passed, so that inactivity is what empties the volume.
    pxBuddy->SetActive(false, false);
    EXPECT_FALSE(pxTrigger->IsVolumeOccupied()) << "inactive";
    EXPECT_FALSE(pxTrigger->ContainsBuddy());
}

TEST_F(AdvancedVolumeTrigger, ANamedTargetAnswersAtOnce)
{
    Object* pxThing = Put(new Object(5100), {5, 1, 1});
    Put(new Character(5101, Dosk_ServerEntity_Player::CLASS_DORB), {1, 1, 1});
    // Bit 2 is the named target, bit 4 is Dorb.
    const u32 uKinds = (1 << 2) | (1 << 4);
    AVT* pxTrigger = Load(5000, uKinds, BOTH, 5100);
    ASSERT_NE(pxTrigger, nullptr);
    pxThing->SetPosition({5, 1, 1});
    // The target exists but is outside, and that settles the answer: the Dorb kind is not reached
    // although he stands in the box.
    EXPECT_FALSE(pxTrigger->IsVolumeOccupied()) << "Dorb inside is not asked";
    pxThing->SetPosition({1, 1, 1});
    EXPECT_TRUE(pxTrigger->IsVolumeOccupied());
    // A GUID that names nothing goes on to Dorb.
    AVT* pxNobody = Load(5001, uKinds, BOTH, 4242);
    ASSERT_NE(pxNobody, nullptr);
    EXPECT_TRUE(pxNobody->IsVolumeOccupied());
}

TEST_F(AdvancedVolumeTrigger, InvertedTriggersWhileEmpty)
{
    LoadBlocks(2);
    ObjectChunkWriter::AdvancedVolumeTrigger x = Trigger(1, BOTH);
    // Swaps the two events: an empty volume runs the trigger block 0, and someone entering runs
    // the untrigger block 1.
    x.uSettings = Orvan_VolumeTriggerData::SETTING_TRIGGER_WHEN_EMPTY;
    AVT* pxTrigger = Load(5000, ObjectChunkWriter::AdvancedVolumeTriggerBuffer(x));
    ASSERT_NE(pxTrigger, nullptr);
    pxTrigger->Update();
    EXPECT_EQ(g_asLog, std::vector<std::string>{"block 0"});
    Put(new Character(5001, Dosk_ServerEntity_Player::CLASS_DORB), {1, 1, 1});
    pxTrigger->Update();
    // The log adds up over both updates, so block 0 must not have run a second time.
    EXPECT_EQ(g_asLog, (std::vector<std::string>{"block 0", "block 1"}));
}
