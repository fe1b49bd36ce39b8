// Usable objects: switched on and off by messages, triggered by use, with
// their records, update rule and 84-byte client update.
#include "engine/files/Orvan_Chunk_Stream.h"
#include "game/objects/Dosk_ClientEntity_UsableObject.h"
#include "game/objects/Dosk_ServerEntity_UsableObject.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_UsableObject U;
typedef Orvan_ServerEntity_Activatable A;
typedef Orvan_ServerEntity_PhysicalObject PO;

class UsableObject : public Fixture
{
protected:
    // Goes through the level's entity loading under the class ID 0x8004. Null when no usable
    // object came of the record.
    static U* Load(u32 uGUID, const ObjectChunkWriter::UsableObject& x)
    {
        LevelTest::ProcessEntity(0, uGUID, 0x8004, ObjectChunkWriter::UsableObjectBuffer(x));
        return dynamic_cast<U*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    // Priority 7 and type 3 differ from the 1 and 0 that an object keeps when its record lacks
    // them. The one event, 2, runs script block 0 when the object is triggered.
    static ObjectChunkWriter::UsableObject Lever(u32 uFlags)
    {
        ObjectChunkWriter::UsableObject x;
        x.uUsableFlags = uFlags;
        x.uPriority = 7;
        x.iType = 3;
        x.xPhysics.xObject.xEvents = {{2, 0}};
        x.xPhysics.xObject.iBBIndex = 8;
        return x;
    }
    // Membership of the server's update list is how the tests see whether an object gets its
    // updates.
    static bool IsUpdated(const U& rxObject)
    {
        return Orvan_Entity_Server::s_xUpdateableList.FindByGuid(rxObject.GetGUID()) != nullptr;
    }
};
} // namespace

TEST_F(UsableObject, RecordsOfEveryVersion)
{
    struct Case
    {
        i32 iVersion;
        u32 uFlags;
        u32 uPriority;
        i32 iType;
    };
    // Version 2 supplies none of the three values, so the object starts inactive with priority 1.
    // Versions 3 and 4 add flags and priority, and 5 adds the type.
    const std::vector<Case> axCases = {{2, 0, 1, 0}, {3, U::FLAG_ACTIVE, 7, 0}, {4, U::FLAG_ACTIVE, 7, 0},
                                       {5, U::FLAG_ACTIVE, 7, 3}};
    u32 uGUID = 8000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iVersion);
        ObjectChunkWriter::UsableObject x = Lever(U::FLAG_ACTIVE);
        x.iVersion = c.iVersion;
        U* pxObject = Load(uGUID++, x);
        ASSERT_NE(pxObject, nullptr);
        EXPECT_EQ(pxObject->GetUsableFlags(), c.uFlags);
        EXPECT_EQ(pxObject->GetPriority(), c.uPriority);
        EXPECT_EQ(pxObject->GetUsableObjectType(), c.iType);
        EXPECT_EQ(pxObject->GetClassification(), U::CLASSIFICATION);
        EXPECT_TRUE(pxObject->GetPhysicsObject()->IsIgnore()) << "a usable object never collides";
        // An object loaded inactive starts hidden and off the update list, just as after a
        // deactivation message.
        EXPECT_EQ((pxObject->GetPhysicalObjectFlags() & PO::FLAG_INVISIBLE) != 0, c.uFlags == 0);
        EXPECT_EQ(IsUpdated(*pxObject), c.uFlags != 0);
        // Without a user the answer is no, even for an active object.
        EXPECT_FALSE(pxObject->CanUse(nullptr, nullptr));
    }
    // The newest round-trips byte for byte.
    U* pxObject = Load(8100, Lever(U::FLAG_ACTIVE | U::FLAG_AUTO_USE));
    ASSERT_NE(pxObject, nullptr);
    U* pxCopy = new U(8101);
    // The copy starts out empty under another GUID, so equal bytes mean that saving and restoring
    // lost nothing.
    EXPECT_EQ(Restored(*pxObject, *pxCopy), Saved(*pxObject));
    EXPECT_TRUE(pxCopy->GetAutoUse());
    // Cut short: nothing is made.
    std::vector<u8> xShort = ObjectChunkWriter::UsableObjectBuffer(Lever(0));
    // A single missing byte is enough to refuse the whole record.
    xShort.resize(xShort.size() - 1);
    LevelTest::ProcessEntity(0, 8200, 0x8004, xShort);
    EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(8200), nullptr);
}

TEST_F(UsableObject, MessagesAreTakenWhateverTheState)
{
    LoadBlocks(1);
    U* pxObject = Load(8000, Lever(0));
    ASSERT_NE(pxObject, nullptr);
    EXPECT_TRUE(SendTo(*pxObject, A::MSG_TRIGGER)) << "inactive: taken and ignored";
    // The trigger was accepted but ran no block, which the empty log shows.
    EXPECT_TRUE(g_asLog.empty());
    EXPECT_TRUE(SendTo(*pxObject, A::MSG_DEACTIVATE));
    EXPECT_TRUE(SendTo(*pxObject, A::MSG_ACTIVATE));
    EXPECT_TRUE(pxObject->IsActive());
    EXPECT_FALSE(pxObject->GetPhysicalObjectFlags() & PO::FLAG_INVISIBLE);
    EXPECT_TRUE(IsUpdated(*pxObject));
    EXPECT_TRUE(SendTo(*pxObject, A::MSG_ACTIVATE)) << "a second activation does nothing";
    EXPECT_TRUE(SendTo(*pxObject, A::MSG_UNTRIGGER));
    // Use triggers it: event 2, then it deactivates and hides.
    pxObject->Use(nullptr);
    // One entry in all: only the use ran the block, not the earlier trigger or untrigger.
    EXPECT_EQ(g_asLog, std::vector<std::string>{"block 0"});
    // Use works once for each activation; it has to be activated again before it can trigger
    // again.
    EXPECT_FALSE(pxObject->IsActive());
    EXPECT_TRUE(pxObject->GetPhysicalObjectFlags() & PO::FLAG_INVISIBLE);
    EXPECT_FALSE(IsUpdated(*pxObject));
    // Other messages go to the physical object's handler.
    EXPECT_TRUE(Deliver(*pxObject, Dosk_ServerEntity_PhysicalObject::MSG_HEALTH_RESET));
}

TEST_F(UsableObject, SetActiveSetsTheBitAndTheUpdateRuleOnly)
{
    U* pxObject = Load(8000, Lever(U::FLAG_ACTIVE));
    ASSERT_NE(pxObject, nullptr);
    // Unlike the deactivation message, this call does not hide the object.
    pxObject->SetActive(false);
    EXPECT_FALSE(pxObject->GetPhysicalObjectFlags() & PO::FLAG_INVISIBLE) << "still shown";
    EXPECT_FALSE(IsUpdated(*pxObject));
    // Takes effect at once: the inactive object returns to the update list without waiting for
    // another change of state.
    pxObject->SetUpdateWhileInactive(true);
    EXPECT_TRUE(IsUpdated(*pxObject));
    // Kept updating while inactive, deactivation does not stop its updates.
    pxObject->SetActive(true);
    EXPECT_TRUE(SendTo(*pxObject, A::MSG_DEACTIVATE));
    EXPECT_TRUE(IsUpdated(*pxObject));
}

TEST_F(UsableObject, TheClientHalfTakesTheAutoUseBit)
{
    U* pxObject = Load(8000, Lever(U::FLAG_ACTIVE | U::FLAG_AUTO_USE));
    ASSERT_NE(pxObject, nullptr);
    // Filled with 0xEE so that the 1 at byte 80 can only have been written by the object.
    std::vector<u8> xUpdate(U::UPDATE_SIZE, 0xEE);
    pxObject->FillUsableUpdate(xUpdate.data());
    EXPECT_EQ(xUpdate[80], 1);
    // The client half is found under the same GUID only after this frame has run.
    Frame();
    auto* pxClient = dynamic_cast<Dosk_ClientEntity_UsableObject*>(Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(8000));
    ASSERT_NE(pxClient, nullptr);
    EXPECT_TRUE(pxClient->GetAutoUse());
    EXPECT_EQ(pxClient->GetUseAnimID(nullptr), 124);
    EXPECT_FALSE(pxClient->IsEdible());
    xUpdate[80] = 0;
    EXPECT_TRUE(Deliver(*pxClient, PO::MSG_CLIENT_UPDATE, xUpdate, 5.0f));
    EXPECT_FALSE(pxClient->GetAutoUse());
    xUpdate[80] = 1;
    // Byte 80 is still inside the 83 bytes left and now says 1, so an update that was wrongly
    // applied would turn auto-use back on.
    xUpdate.resize(U::UPDATE_SIZE - 1);
    EXPECT_TRUE(Deliver(*pxClient, PO::MSG_CLIENT_UPDATE, xUpdate, 6.0f)) << "short: taken and ignored";
    EXPECT_FALSE(pxClient->GetAutoUse());
}
