// Interactive objects and interaction triggers: who may use an object and
// from where, the use protocol with its events and sounds, and triggers
// marked by the interactions the game raises.
#include "engine/files/Orvan_Chunk_Stream.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/objects/Dosk_ClientEntity_Interactive.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"
#include "game/objects/Dosk_ServerEntity_Interactive.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

#include <cmath>

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_Interactive I;
typedef Orvan_ServerEntity_Activatable A;
const float PI = 3.14159265f;

// A playable character of a class that notes the move starts sent to it.
class Character : public Dosk_ServerEntity_Player
{
public:
    // The entity and physical object classes are virtual bases, so this most derived class has to
    // construct them itself; the initialisers further down the hierarchy are ignored for them.
    Character(u32 uGUID, u16 uClass)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0),
          Dosk_ServerEntity_Player(uGUID, uClass)
    {
        m_uStateFlags = STATE_ACTIVE;
        // A body, so that the character has a place.
        SetPhysicsObject(Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED));
    }
    // The base handler is not called and true is returned for everything, so no real player move
    // runs. The payload bytes are copied, which lets a test read them after the message is gone.
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        if (pxMessage && pxMessage->uType == I::MSG_MOVE_START)
            m_axStarts.push_back(std::vector<u8>(pxMessage->GetData(), pxMessage->GetData() + pxMessage->uDataSize));
        return true;
    }
    // Placed facing the heading (atan2 of elements 2 and 8).
    void Place(const Orvan_Vector_3& xPosition, float fHeading)
    {
        SetPosition(xPosition);
        // Elements 2 and 8 become sin and cos of the heading, so atan2 gives the heading back.
        // Heading 0 faces +z; heading PI gives cos -1 and faces -z.
        const float c = std::cos(fHeading), s = std::sin(fHeading);
        SetOrientation(Orvan_Matrix_3x3(c, 0, s, 0, 1, 0, -s, 0, c));
    }
    std::vector<std::vector<u8>> m_axStarts;
};

class Interactive : public Fixture
{
protected:
    // Goes through the level's own entity loading as class 0x8013, then looks the object up by
    // GUID. The result is null when no live object has that GUID or it is of another class, so
    // callers assert on it before use.
    static I* Load(u32 uGUID, const ObjectChunkWriter::Interactive& x)
    {
        LevelTest::ProcessEntity(0, uGUID, 0x8013, ObjectChunkWriter::InteractiveBuffer(x));
        return dynamic_cast<I*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    // A lever at (0, 0, 10) facing +z, used from 2 units in front of it.
    static ObjectChunkWriter::Interactive Lever()
    {
        ObjectChunkWriter::Interactive x;
        x.xUsable.uUsableFlags = Dosk_ServerEntity_UsableObject::FLAG_ACTIVE;
        x.xUsable.xPhysics.xObject.xPosition = {0, 0, 10};
        // The second number of each pair is a trigger block. A complete use logs blocks 0, 1 and 2
        // in that order, while block 3, paired with 10002, stays silent.
        x.xUsable.xPhysics.xObject.xEvents = {{10004, 0}, {12, 1}, {10005, 2}, {10002, 3}};
        // The offset is added to the position: 10 - 2 puts the use point at z = 8.
        x.xPart.xUseOffset = {0, 0, -2};
        x.xPart.fHeadingOffset = 0;
        x.xPart.uTriggerSound = 0x7777;
        x.xPart.uFinishSound = 0x8888;
        // Slot 1 is the one that class 0x800A looks up, in this table and in the trigger
        // animations, so tests with Dorb see 0xD0B and 0xA11.
        x.xPart.auInteractionAnims[1] = 0xD0B;
        x.xPart.auTriggerAnims[1] = 0xA11;
        return x;
    }
};
} // namespace

TEST_F(Interactive, RecordsOfEveryVersion)
{
    struct Case
    {
        i32 iVersion;
        u32 uAllowed;
        u32 uInteraction;
        u32 uTriggerAnim;
    };
    // The same lever is written in three versions. Version 0 yields neither animation, version 1
    // only the trigger animation and version 3 both, while the allowed mask reads 31 each time.
    const std::vector<Case> axCases = {{0, 31, 0, 0}, {1, 31, 0, 0xA11}, {3, 31, 0xD0B, 0xA11}};
    u32 uGUID = 8000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iVersion);
        ObjectChunkWriter::Interactive x = Lever();
        x.iVersion = c.iVersion;
        I* pxObject = Load(uGUID++, x);
        ASSERT_NE(pxObject, nullptr);
        EXPECT_EQ(pxObject->GetInteractivePart().uAllowed, c.uAllowed);
        EXPECT_EQ(pxObject->GetInteractivePart().auInteractionAnims[1], c.uInteraction) << "version 1 skips it";
        EXPECT_EQ(pxObject->GetInteractivePart().auTriggerAnims[1], c.uTriggerAnim);
        EXPECT_EQ(pxObject->GetInteractivePart().uTriggerSound, 0x7777u);
        EXPECT_TRUE(pxObject->GetPhysicsObject()->IsIgnore()) << "no second shape";
    }
    // The loop gave out 8000, 8001 and 8002, so this is the version 3 object, the one with both
    // animations set. Its copy must save to the same bytes.
    I* pxObject = Dosk_ServerEntity_Interactive::FindEntity(8002);
    I* pxCopy = new I(8100);
    EXPECT_EQ(Restored(*pxObject, *pxCopy), Saved(*pxObject));
}

TEST_F(Interactive, WhoMayUseItAndFromWhere)
{
    Character* pxPimm = new Character(2000, 0x8009);
    Character* pxDorb = new Character(2001, 0x800A);
    struct Case
    {
        const char* pszName;
        u32 uAllowed;
        float fHeadingOffset;
        Character* pxWho;
        Orvan_Vector_3 xAt;
        float fFacing;
        bool bCan;
        u32 uHint;
    };
    // With offset -2 the use point is z = 8, so a character at z = 1 is 7 units away. Facing 0.7
    // radians off, about 40 degrees, is still accepted. With heading offset PI the use point moves
    // to z = 12 and the character must face -z, so z = 8 is refused even when facing PI.
    const std::vector<Case> axCases = {
        {"Dorb allowed", 2, 0, pxDorb, {0, 0, 8}, 0, true, 77},
        {"Pimm refused, hinted at Dorb", 2, 0, pxPimm, {0, 0, 8}, 0, false, 2},
        {"nobody allowed: no hint", 0, 0, pxDorb, {0, 0, 8}, 0, false, 77},
        {"too far", 31, 0, pxDorb, {0, 0, 1}, 0, false, 77},
        {"facing away", 31, 0, pxDorb, {0, 0, 8}, PI, false, 77},
        {"within the tolerance", 31, 0, pxDorb, {0, 0, 8}, 0.7f, true, 77},
        {"the object behind the character", 31, 0, pxDorb, {0, 0, 12}, 0, false, 77},
        {"heading offset pi: facing back", 31, PI, pxDorb, {0, 0, 8}, PI, false, 77},
        {"heading offset pi from the far side", 31, PI, pxDorb, {0, 0, 12}, PI, true, 77},
    };
    u32 uGUID = 8000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        ObjectChunkWriter::Interactive x = Lever();
        x.xPart.uAllowed = c.uAllowed;
        x.xPart.fHeadingOffset = c.fHeadingOffset;
        // The offset is turned round together with the heading: 10 + 2 puts the use point at z =
        // 12, on the far side of the lever.
        if (c.fHeadingOffset != 0)
            x.xPart.xUseOffset = {0, 0, 2};
        I* pxObject = Load(uGUID++, x);
        ASSERT_NE(pxObject, nullptr);
        c.pxWho->Place(c.xAt, c.fFacing);
        // 77 is a marker that no case expects as a real hint. Finding it unchanged shows that
        // CanUse left the hint alone, which it does both on success and on refusals that have no
        // one else to suggest.
        unsigned int uHint = 77;
        EXPECT_EQ(pxObject->CanUse(c.pxWho, &uHint), c.bCan);
        EXPECT_EQ(uHint, c.uHint);
        // The cases place their levers at the same position, so each lever is marked destroyed
        // before the next one is loaded.
        pxObject->SetAsDestroyed();
    }
    // On the use point with the object's centre there: no direction test.
    ObjectChunkWriter::Interactive x = Lever();
    x.xPart.xUseOffset = {0, 0, 0};
    I* pxObject = Load(8100, x);
    pxDorb->Place({0, 0, 10}, 0);
    EXPECT_TRUE(pxObject->IsInUseArea(pxDorb));
    // Objects of usable type 1 need the upgrade.
    x.xUsable.iType = 1;
    // The record still has the zero use offset, so Dorb, standing at (0, 0, 10), is in place and
    // only the upgrade decides.
    I* pxUpgrade = Load(8101, x);
    const u32 uFlags = Dosk_PlayerUpgrades::GetAllFlags();
    // Only this one bit changes between the two checks, first cleared and then set. CanUse is also
    // given a null hint pointer here, which it has to accept.
    Dosk_PlayerUpgrades::SetAllFlags(uFlags & ~I::UPGRADE_TYPE_1);
    EXPECT_FALSE(pxUpgrade->CanUse(pxDorb, nullptr));
    Dosk_PlayerUpgrades::SetAllFlags(uFlags | I::UPGRADE_TYPE_1);
    EXPECT_TRUE(pxUpgrade->CanUse(pxDorb, nullptr));
    // The upgrade flags are static and outlive this test, so the value read at the start is put
    // back.
    Dosk_PlayerUpgrades::SetAllFlags(uFlags);
    // Inactive: nobody.
    EXPECT_TRUE(SendTo(*pxObject, A::MSG_DEACTIVATE));
    EXPECT_FALSE(pxObject->CanUse(pxDorb, nullptr));
}

TEST_F(Interactive, TheUseProtocol)
{
    LoadBlocks(4);
    Character* pxDorb = new Character(2001, 0x800A);
    ObjectChunkWriter::Interactive x = Lever();
    x.xPart.uFlags = I::FLAG_ABORT_FINISHES;
    I* pxObject = Load(8000, x);
    ASSERT_NE(pxObject, nullptr);
    pxObject->Use(pxDorb);
    // The entry is indexed next, so a missing move start has to end the test here.
    ASSERT_EQ(pxDorb->m_axStarts.size(), 1u);
    const std::vector<u8>& xStart = pxDorb->m_axStarts[0];
    ASSERT_EQ(xStart.size(), I::MOVE_START_BYTES);
    // The payload is read as big-endian words at fixed offsets. The word at 36 is the object's own
    // GUID, which tells the character what it is using.
    EXPECT_EQ(Orvan_BE_ReadU32(xStart.data()), 0u);
    EXPECT_EQ(Orvan_BE_ReadU32(xStart.data() + 4), I::MOVE_USE);
    EXPECT_EQ(Orvan_BE_ReadU32(xStart.data() + 8), 0x80000000u);
    EXPECT_EQ(Orvan_BE_ReadU32(xStart.data() + 36), 8000u);
    EXPECT_EQ(Orvan_BE_ReadU32(xStart.data() + 40), 1u);
    EXPECT_EQ(pxObject->GetUser(), 2001u);
    EXPECT_FALSE(pxObject->IsActive()) << "nobody else uses it meanwhile";
    // The move triggers it although it is inactive, then finishes the use.
    EXPECT_TRUE(SendTo(*pxObject, A::MSG_TRIGGER));
    EXPECT_TRUE(pxObject->GetInteractiveFlags() & I::FLAG_TRIGGERED);
    EXPECT_EQ(pxObject->GetAnimHash(), 0xA11u) << "Dorb's trigger animation";
    EXPECT_TRUE(SendTo(*pxObject, I::MSG_USE_FINISHED));
    // The log has not been cleared since the object was loaded, so it covers the use, the trigger
    // and the finish together, in order.
    EXPECT_EQ(g_asLog, (std::vector<std::string>{"block 0", "block 1", "block 2"}));
    // Finishing releases the user, and 999 is what GetUser gives when there is none. The object
    // does not become active again by itself.
    EXPECT_EQ(pxObject->GetUser(), 999u);
    EXPECT_FALSE(pxObject->IsActive());
    // Each sound is reported by one update only; the client takes the use point.
    Frame();
    EXPECT_FALSE(pxObject->GetInteractiveFlags() & (I::FLAG_TRIGGERED | I::FLAG_FINISHED));
    auto* pxClient = dynamic_cast<Dosk_ClientEntity_Interactive*>(Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(8000));
    ASSERT_NE(pxClient, nullptr);
    // The server object's position and offset combined: 10 - 2 = 8.
    EXPECT_EQ(pxClient->GetUsePoint(), Orvan_Vector_3(0, 0, 8));
    EXPECT_EQ(pxClient->GetInteractAnimHashForClass(0x800A), 0xD0Bu);
    // A class without an animation in the record gets 0, and so does a null user below.
    EXPECT_EQ(pxClient->GetInteractAnimHashForClass(0x800E), 0u);
    EXPECT_EQ(pxClient->GetUseAnimID(nullptr), 0);
}

TEST_F(Interactive, InteractionTriggersFireOnTheirNextUpdateWhenActive)
{
    LoadBlocks(1);
    typedef Dosk_ServerEntity_InteractionTrigger T;
    // Both triggers wait for interaction 5 and fire block 0; they differ only in the first
    // argument, which makes 8000 active and 8001 inactive.
    LevelTest::ProcessEntity(0, 8000, 0x801A, ObjectChunkWriter::InteractionTriggerBuffer(true, 0, 5));
    LevelTest::ProcessEntity(0, 8001, 0x801A, ObjectChunkWriter::InteractionTriggerBuffer(false, 0, 5));
    T* pxActive = T::s_xList.FindLive(8000);
    T* pxInactive = T::s_xList.FindLive(8001);
    ASSERT_NE(pxActive, nullptr);
    ASSERT_NE(pxInactive, nullptr);
    EXPECT_EQ(pxActive->GetInteraction(), 5u);
    // Interaction 4 matches neither trigger. Interaction 5 marks only the active one, and the
    // block waits for that trigger's Update.
    T::Trigger(4);
    T::Trigger(5);
    EXPECT_TRUE(g_asLog.empty()) << "not before the update";
    // Activated after the interaction was raised but before its update. It must still not fire,
    // because activity counts at the moment of raising.
    EXPECT_TRUE(SendTo(*pxInactive, A::MSG_ACTIVATE));
    pxActive->Update();
    pxInactive->Update();
    // The first update used up the mark, so this second one must add nothing to the log.
    pxActive->Update();
    EXPECT_EQ(g_asLog, std::vector<std::string>{"block 0"}) << "once, and not the one inactive when raised";
    // A client's interaction goes to the server.
    EntityTest::g_axServerHandled.clear();
    T::ClientTrigger(9);
    ASSERT_EQ(EntityTest::g_axServerHandled.size(), 1u);
    EXPECT_EQ(EntityTest::g_axServerHandled[0].uType, T::MSG_INTERACTION);
    EXPECT_EQ(EntityTest::g_axServerHandled[0].uSender, 999u);
}
