// The game's physical object: its damage rules with the level events they
// fire, knock-back, its messages, hiding, its client update and client half.
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

#include <cmath>

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_PhysicalObject SPO;
typedef Dosk_Msg_Damage DM;

// A cube with edges of 1 centred on the origin, so the body extends half a unit from the object's
// position along each axis.
const Orvan_Collision_Box UNIT_BOX(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);

class GamePhysicalObject : public Fixture
{
protected:
    // Gives the object its body first, since the knock-back tests read and change that body
    // through GetPhysicsObject. Health and maximum are set apart so that a test can start below
    // the maximum, as Messages does with 10 of 30. Damage is switched on here; a case that wants
    // it off must say so after this call.
    Object* MakeObject(u32 uGUID, float fHealth, float fMaxHealth)
    {
        Object* pxObject = new Object(uGUID);
        pxObject->GiveBody(UNIT_BOX, ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
        pxObject->SetHealth(fHealth);
        pxObject->SetMaxHealth(fMaxHealth);
        pxObject->SetTakesDamage(true);
        return pxObject;
    }
};

// A client half with empty Render and Update, so nothing happens to it between the messages and
// direct calls a test makes. What a test reads back from it is therefore the work of the shared
// base class alone.
class FakeClient : public Dosk_ClientEntity_PhysicalObject
{
public:
    FakeClient() { SetClassification(100); }
    void Render() override {}
    void Update() override {}
};
} // namespace

// Gives a fresh object one hit per case and compares health and the log. The maximum is 10
// throughout, so health 5 is exactly 50 % and health 6 is 60 %. Block 0 appears in every row, even
// where the health doesn't move: that event reports the hit, not the harm.
TEST_F(GamePhysicalObject, DamageRulesFireTheirEventsInOrder)
{
    // Blocks: 0 any damage, 1 health fell, 2 at 0 %, 3 at 50 %, 4 hit by a player character.
    LoadBlocks(5);
    // Two attackers that differ only in character type. Type 1 counts as a player character and
    // fires block 4, type 20 does not; the type 9 rows name them by GUID 2000 and 2001.
    Actor* pxDorb = new Actor(2000);
    pxDorb->m_eCharacterType = 1;
    Actor* pxGrunt = new Actor(2001);
    pxGrunt->m_eCharacterType = 20;
    struct Case
    {
        const char* pszName;
        float fHealth;
        // Bit n makes the object immune to damage type n: 1u << 2 stops type 2.
        u32 uMask;
        bool bTakesDamage;
        DM xDamage;
        float fHealthAfter;
        // The expected log in order. A missing, an additional or a misplaced entry fails the case.
        std::vector<std::string> asLog;
    };
    const Orvan_Vector_3 X(1, 0, 0);
    // The rows pin which rule wins. The kill flag beats the immunity mask, so damage of 1 takes 10
    // to 0, but type 13 beats the kill flag and leaves 10. The 50 % mark is inclusive: 10 - 5 = 5
    // fires block 3, 10 - 4 = 6 does not. A kill passes both marks, so blocks 2 and 3 fire
    // together. Type 40 has no bit in a 32-bit mask, so even a full mask lets it through. An
    // object already at 0 does not die a second time.
    const std::vector<Case> axCases = {
        {"exact kill", 10, 0, true, Fixture::Damage(10, 2, 0), 0, {"dead", "block 0", "block 1", "block 2", "block 3"}},
        {"half way", 10, 0, true, Fixture::Damage(5, 2, 0), 5, {"block 0", "block 1", "block 3"}},
        {"above half", 10, 0, true, Fixture::Damage(4, 2, 0), 6, {"block 0", "block 1"}},
        {"kill flag on an immune object", 10, 1u << 2, true, Fixture::Damage(1, 2, DM::KILL), 0,
         {"dead", "block 0", "block 1", "block 2", "block 3"}},
        {"kill flag with type 13", 10, 0, true, Fixture::Damage(1, 13, DM::KILL), 10, {"block 0"}},
        {"immune", 10, 1u << 2, true, Fixture::Damage(5, 2, 0), 10, {"block 0"}},
        {"takes no damage", 10, 0, false, Fixture::Damage(5, 2, 0), 10, {"block 0"}},
        {"already dead", 0, 0, true, Fixture::Damage(5, 2, 0), 0, {"block 0"}},
        {"type 13 knocks back only", 10, 0, true, Fixture::Damage(5, 13, DM::KNOCK_BACK, X), 10,
         {"impulse", "block 0"}},
        {"knock-back comes before death", 10, 0, true, Fixture::Damage(20, 2, DM::KNOCK_BACK, X), 0,
         {"impulse", "dead", "block 0", "block 1", "block 2", "block 3"}},
        {"type 40 under a full mask is not immune", 10, 0xFFFFFFFFu, true, Fixture::Damage(4, 40, 0), 6,
         {"block 0", "block 1"}},
        {"type 9 from a player character", 10, 0, true, Fixture::Damage(1, 9, 0, {0, 0, 0}, 2000), 9,
         {"block 0", "block 1", "block 4"}},
        {"type 9 from another actor", 10, 0, true, Fixture::Damage(1, 9, 0, {0, 0, 0}, 2001), 9,
         {"block 0", "block 1"}},
        {"type 2 from a player character", 10, 0, true, Fixture::Damage(1, 2, 0, {0, 0, 0}, 2000), 9,
         {"block 0", "block 1"}},
    };
    u32 uGUID = 5000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // Each case takes a new GUID, because the objects of earlier cases are not deleted inside
        // the loop.
        Object* pxObject = MakeObject(uGUID++, c.fHealth, 10);
        pxObject->SetDamageImmunityMask(c.uMask);
        // Comes after MakeObject, which switches damage on, so that the case's own value stands.
        pxObject->SetTakesDamage(c.bTakesDamage);
        // Pairs of event number and block to run. The entry with 0xFFFF names no loaded block, and
        // no expected log has a line for it.
        pxObject->SetEvents({{10000, 0}, {10001, 1}, {10020, 2}, {10070, 3}, {10145, 4}, {10050, 0xFFFF}});
        // Drops whatever was logged while the object was being set up, so that only this hit is
        // compared.
        g_asLog.clear();
        // Calls the damage rules directly; the path through a delivered MSG_DAMAGE is covered by
        // the Messages test.
        pxObject->TakeDamageByMessage(&c.xDamage);
        EXPECT_EQ(pxObject->GetHealth(), c.fHealthAfter);
        EXPECT_EQ(g_asLog, c.asLog);
    }
}

// The event fires on the hit that takes health to half or below and then stays quiet. Of 10, 7, 4
// and 1, only the step to 4 fires; 1 is also below half but adds nothing.
TEST_F(GamePhysicalObject, TheHalfHealthEventFiresAgainOnlyAfterAHealthReset)
{
    LoadBlocks(1);
    Object* pxObject = MakeObject(5000, 10, 10);
    pxObject->SetEvents({{10070, 0}});
    const DM xHit = Damage(3, 2, 0);
    for (int i = 0; i < 3; ++i)
        pxObject->TakeDamageByMessage(&xHit);
    EXPECT_EQ(g_asLog, std::vector<std::string>{"block 0"}) << "10 -> 7 -> 4 -> 1";
    // The reset does two things the test depends on: it puts health back to the maximum, and it
    // lets the half-health event fire again.
    ObjectTest::Fixture::Deliver(*pxObject, SPO::MSG_HEALTH_RESET);
    EXPECT_EQ(pxObject->GetHealth(), 10.0f);
    // Two hits are needed: the first only reaches 7, which is above half, and the second reaches
    // 4. The log was not cleared, so the second "block 0" joins the first.
    pxObject->TakeDamageByMessage(&xHit);
    pxObject->TakeDamageByMessage(&xHit);
    EXPECT_EQ(g_asLog, (std::vector<std::string>{"block 0", "block 0"}));
}

// Checks the impulse worked out from a hit's direction. The direction is brought to length 1,
// multiplied by 10 if the damage is above 10, and its y is then replaced by -4, an upward kick
// since +y points down. For example {3, 0, 4} becomes {0.6, 0, 0.8}, damage 20 makes it {6, 0, 8},
// and the result is {6, -4, 8}.
TEST_F(GamePhysicalObject, KnockBackVectors)
{
    struct Case
    {
        const char* pszName;
        bool bActor;
        Orvan_Vector_3 xDirection;
        float fDamage;
        u32 uType;
        Orvan_Vector_3 xImpulse;
        // Bit 31 clears the old velocity first, bit 30 scales by the body's inverse mass, and bit
        // 29 limits the resulting speed. An ordinary object gets all three, 0xE0000000; type 6
        // loses bit 29, an actor loses bit 30.
        u32 uFlags;
    };
    // The zero row matters because a vector without length cannot be normalised: it must give just
    // the upward kick and no invalid numbers. In the second row y is replaced, not added to: {0,
    // 7, 0} ends at -4 and not at 1 - 4 = -3. The row with damage 10 shows that the scaling starts
    // strictly above 10.
    const std::vector<Case> axCases = {
        {"zero direction", false, {0, 0, 0}, 5, 2, {0, -4, 0}, 0xE0000000u},
        {"normalised", false, {0, 7, 0}, 5, 2, {0, -4, 0}, 0xE0000000u},
        {"damage above 10 scales by 10", false, {3, 0, 4}, 20, 2, {6, -4, 8}, 0xE0000000u},
        {"damage of 10 does not", false, {3, 0, 4}, 10, 2, {0.6f, -4, 0.8f}, 0xE0000000u},
        {"the hand's flick is not limited", false, {1, 0, 0}, 5, 6, {1, -4, 0}, 0xC0000000u},
        {"actors are not scaled by their mass", true, {1, 0, 0}, 5, 2, {1, -4, 0}, 0xA0000000u},
    };
    u32 uGUID = 5000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Orvan_Vector_3 xImpulse;
        u32 uFlags = 0;
        const DM xDamage = Damage(c.fDamage, c.uType, DM::KNOCK_BACK, c.xDirection);
        // Actor and Object each record the last impulse given to them, but as separate classes, so
        // the values are copied out for one set of checks below.
        if (c.bActor)
        {
            Actor* pxActor = new Actor(uGUID++);
            pxActor->TakeDamageByMessage(&xDamage);
            xImpulse = pxActor->m_xImpulse;
            uFlags = pxActor->m_uImpulseFlags;
        }
        else
        {
            Object* pxObject = MakeObject(uGUID++, 100, 100);
            pxObject->TakeDamageByMessage(&xDamage);
            xImpulse = pxObject->m_xImpulse;
            uFlags = pxObject->m_uImpulseFlags;
        }
        EXPECT_NEAR(xImpulse.x, c.xImpulse.x, 1e-5f);
        EXPECT_NEAR(xImpulse.y, c.xImpulse.y, 1e-5f);
        EXPECT_NEAR(xImpulse.z, c.xImpulse.z, 1e-5f);
        EXPECT_EQ(uFlags, c.uFlags);
    }
}

// The same hit on a very light body, once limited and once not. Without a direction the impulse is
// just the kick of length 4; an inverse mass of 50 turns it into a speed of 4 * 50 = 200. Type 2
// is cut to 100, type 6 keeps the 200.
TEST_F(GamePhysicalObject, ALightObjectIsThrownAtMost100UnlessFlicked)
{
    for (const u32 uType : {2u, 6u})
    {
        SCOPED_TRACE(uType);
        Object* pxObject = MakeObject(uType == 2 ? 5000 : 5001, 100, 100);
        pxObject->GetPhysicsObject()->SetInvMass(50.0f);
        const DM xDamage = Damage(5, uType, DM::KNOCK_BACK);
        pxObject->TakeDamageByMessage(&xDamage);
        Orvan_Vector_3 xLinear, xAngular;
        pxObject->GetPhysicsObject()->GetVelocities(xLinear, xAngular);
        EXPECT_NEAR(xLinear.Length(), uType == 2 ? 100.0f : 200.0f, 0.05f);
    }
    // Immune objects are not knocked back; nor objects that say they cannot be.
    Object* pxImmune = MakeObject(5002, 100, 100);
    pxImmune->SetDamageImmunityMask(1u << 2);
    const DM xDamage = Damage(5, 2, DM::KNOCK_BACK, {1, 0, 0});
    // The loop above has left its own entries in the log; without this the emptiness check below
    // would fail whatever the immune object did.
    g_asLog.clear();
    pxImmune->TakeDamageByMessage(&xDamage);
    // No events are set on this object, so the log could only hold the impulse; empty means that
    // immunity stops the push as well as the harm.
    EXPECT_TRUE(g_asLog.empty());
}

// Hiding sets the no-collision flag on both objects, so the flag alone can't tell afterwards what
// to restore. The object has to remember its earlier state: the solid one collides again when
// shown, and the one that ignored collisions goes on ignoring them.
TEST_F(GamePhysicalObject, HidingRemembersWhetherTheBodyCollided)
{
    typedef Orvan_ServerEntity_PhysicalObject PO;
    Object* pxSolid = MakeObject(5000, 1, 1);
    Object* pxIgnored = MakeObject(5001, 1, 1);
    pxIgnored->SetPhysicalObjectFlags(PO::FLAG_NO_COLLISIONS);
    // The flag must reach the physics body at once, without an update in between.
    ASSERT_TRUE(pxIgnored->GetPhysicsObject()->IsIgnore());
    for (Object* pxObject : {pxSolid, pxIgnored})
    {
        EXPECT_TRUE(ObjectTest::Fixture::Deliver(*pxObject, PO::MSG_HIDE));
        EXPECT_TRUE(pxObject->GetPhysicalObjectFlags() & PO::FLAG_NO_COLLISIONS);
        EXPECT_TRUE(pxObject->GetPhysicalObjectFlags() & PO::FLAG_INVISIBLE);
        EXPECT_TRUE(ObjectTest::Fixture::Deliver(*pxObject, PO::MSG_SHOW));
    }
    EXPECT_FALSE(pxSolid->GetPhysicalObjectFlags() & PO::FLAG_NO_COLLISIONS);
    EXPECT_FALSE(pxSolid->GetPhysicsObject()->IsIgnore());
    EXPECT_TRUE(pxIgnored->GetPhysicalObjectFlags() & PO::FLAG_NO_COLLISIONS) << "it did not collide before";
}

TEST_F(GamePhysicalObject, Messages)
{
    Object* pxObject = MakeObject(5000, 10, 30);
    // Gives the position values of its own, so that the check of the damage message's xPosition
    // below can't pass by accident.
    pxObject->SetPosition({1, 2, 3});
    // A damage request becomes a damage message from its sender, straight up, at the object.
    Orvan_Message* pxRequest = Make(SPO::MSG_DAMAGE_REQUEST, 5000, 77, SPO::DAMAGE_REQUEST_BYTES);
    // The request holds the amount, the damage type and a flag word, 12 bytes in all. The attacker
    // isn't part of it: it is taken from the message's sender, here 77.
    const std::vector<u8> xRequest = ObjectTest::Payload().F32(4).U32(7).U32(0x80000000u);
    std::copy(xRequest.begin(), xRequest.end(), pxRequest->GetData());
    EXPECT_TRUE(pxObject->HandleMessage(pxRequest));
    // The test made this message and handed it straight to the handler, so the test must also
    // destroy it.
    Orvan_Network::DestroyMessage(pxRequest);
    ASSERT_EQ(DamageTo(5000).size(), 1u);
    const DM x = DamageTo(5000)[0];
    // +y points down, so this direction is straight up.
    EXPECT_EQ(x.xDirection, Orvan_Vector_3(0, -1, 0));
    EXPECT_EQ(x.uFlags, DM::KILL);
    EXPECT_EQ(x.fDamage, 4.0f);
    EXPECT_EQ(x.uType, 7u);
    EXPECT_EQ(x.uAttacker, 77u);
    EXPECT_EQ(x.xPosition, Orvan_Vector_3(1, 2, 3));
    // The kill flag came across: damage of 4 alone would have left 6 of the 10.
    EXPECT_EQ(pxObject->GetHealth(), 0.0f);
    // Health reset to the maximum; damage through its message; short payloads are taken and ignored.
    EXPECT_TRUE(Deliver(*pxObject, SPO::MSG_HEALTH_RESET));
    // The reset goes to the maximum of 30, not to the 10 the object began with; the hit below then
    // gives 30 - 5 = 25.
    EXPECT_EQ(pxObject->GetHealth(), 30.0f);
    u8 aDamage[DM::SIZE];
    Damage(5, 2, 0).Write(aDamage);
    EXPECT_TRUE(Deliver(*pxObject, SPO::MSG_DAMAGE, std::vector<u8>(aDamage, aDamage + DM::SIZE)));
    EXPECT_EQ(pxObject->GetHealth(), 25.0f);
    // One byte short, and in the next line only 8 of the 12 bytes. Both are reported as handled,
    // yet the health must still be 25 afterwards.
    EXPECT_TRUE(Deliver(*pxObject, SPO::MSG_DAMAGE, std::vector<u8>(aDamage, aDamage + DM::SIZE - 1)));
    EXPECT_TRUE(Deliver(*pxObject, SPO::MSG_DAMAGE_REQUEST, ObjectTest::Payload().F32(4).U32(7)));
    EXPECT_EQ(pxObject->GetHealth(), 25.0f);
    // A link to attachment 0 is taken and changes nothing.
    Object* pxParent = MakeObject(5001, 1, 1);
    EXPECT_TRUE(Deliver(*pxObject, SPO::MSG_LINK_TO_PARENT, ObjectTest::Payload().U32(5001).U32(0)));
    // 999 stands for "no entity" wherever a GUID is kept.
    EXPECT_EQ(pxObject->GetParentGUID(), 999u);
    (void)pxParent;
    // Effect and dialogue requests go on to the client halves unchanged.
    EntityTest::g_axClientHandled.clear();
    const std::vector<u8> xDialogue = ObjectTest::Payload().U32(0x1234).U32(0).U32(1);
    EXPECT_TRUE(Deliver(*pxObject, SPO::MSG_DIALOGUE, xDialogue));
    // Unlike the short damage messages above, an impulse without its payload is reported as not
    // handled.
    EXPECT_TRUE(Deliver(*pxObject, SPO::MSG_IMPULSE) == false) << "an impulse needs its payload";
}

// Each later version adds one field: the maximum health counts from version 17, the impact sound
// from 18 and the parent from 19. Before that the defaults hold: the health read (20) as the
// maximum, sound 0 and parent 999.
TEST_F(GamePhysicalObject, RecordsOfEveryVersionReadBackTheirDefaults)
{
    struct Case
    {
        i32 iVersion;
        float fMaxHealth;
        u32 uImpactSound;
        u32 uPendingParent;
    };
    // The health read is 20; the record holds 25, sound 0xABC, parent 4242.
    const std::vector<Case> axCases = {
        {16, 20, 0, 999}, {17, 25, 0, 999}, {18, 25, 0xABC, 999}, {19, 25, 0xABC, 4242}};
    u32 uGUID = 5000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iVersion);
        ObjectChunkWriter::GamePhysicsObject x;
        x.iObjectVersion = c.iVersion;
        x.xObject.fHealth = 20;
        x.fMaxHealth = 25;
        x.uImpactSoundEvent = 0xABC;
        x.uParentGUID = 4242;
        x.uParentAttachID = 7;
        x.uObjectFlags = 0x10000000u;
        LevelTest::ProcessEntity(0, uGUID, 7, ObjectChunkWriter::GamePhysicsObjectBuffer(x));
        // The GUID advances only here, after the load has used it, so that load and lookup agree.
        // A record of another class would give null and stop at the assertion below.
        auto* pxObject = dynamic_cast<Dosk_ServerEntity_PhysicsObject*>(Orvan_Entity_Server::s_xList.FindLive(uGUID++));
        ASSERT_NE(pxObject, nullptr);
        EXPECT_EQ(pxObject->GetMaxHealth(), c.fMaxHealth);
        EXPECT_EQ(pxObject->GetImpactSoundEvent(), c.uImpactSound);
        // The record gives the parent only as a GUID, and nothing with GUID 4242 is made here, so
        // the object must hold it as pending.
        EXPECT_EQ(pxObject->GetPendingParentGUID(), c.uPendingParent);
        EXPECT_EQ(pxObject->GetPhysicsObject()->GetFlagsOfPolysToIgnore() & 0x8000, 0x8000);
        EXPECT_FALSE(pxObject->GetPhysicalObjectFlags() & Orvan_ServerEntity_PhysicalObject::FLAG_ATTACHED_WITH_PHYSICS);
    }
}

// Record to object to stream to second object to stream: both streams must hold the same bytes.
// This catches a field that is written but not read back, or read in another order.
TEST_F(GamePhysicalObject, AVersion19RecordRoundTripsByteForByte)
{
    ObjectChunkWriter::GamePhysicsObject x;
    x.xObject.fHealth = 20;
    x.xObject.xPosition = {1, 2, 3};
    x.fMaxHealth = 25;
    x.uDamageImmunityMask = 0x24;
    x.uImpactSoundEvent = 0xABC;
    x.uObjectFlags = 0x00000F00u;
    LevelTest::ProcessEntity(0, 5000, 7, ObjectChunkWriter::GamePhysicsObjectBuffer(x));
    auto* pxObject = dynamic_cast<Dosk_ServerEntity_PhysicsObject*>(Orvan_Entity_Server::s_xList.FindLive(5000));
    ASSERT_NE(pxObject, nullptr);
    Orvan_Chunk_Memory_Stream xFirst;
    pxObject->WriteToChunkStream(xFirst);
    auto* pxCopy = new Dosk_ServerEntity_PhysicsObject(5001);
    // Only the bytes up to the write position belong to the record, so the reader is given that
    // length and not the buffer's capacity.
    Orvan_Chunk_Memory_Stream xReader(static_cast<const void*>(xFirst.GetBuffer()), xFirst.GetPosition());
    pxCopy->ReadFromChunkStream(xReader);
    Orvan_Chunk_Memory_Stream xSecond;
    pxCopy->WriteToChunkStream(xSecond);
    ASSERT_EQ(xSecond.GetPosition(), xFirst.GetPosition());
    const u8* a = static_cast<const u8*>(xFirst.GetBuffer());
    const u8* b = static_cast<const u8*>(xSecond.GetBuffer());
    EXPECT_EQ(std::vector<u8>(a, a + xFirst.GetPosition()), std::vector<u8>(b, b + xSecond.GetPosition()));
    // Equal bytes would not reveal a field that both writes leave out, so two fields are also read
    // from the copy itself.
    EXPECT_EQ(pxCopy->GetDamageImmunityMask(), 0x24u);
    EXPECT_EQ(pxCopy->GetImpactSoundEvent(), 0xABCu);
}

// Follows orientation, health and immunity mask from the server object into the message's bytes,
// back out of them, and into a client half.
TEST_F(GamePhysicalObject, TheClientUpdateCarriesTheOrientationAndTheImmunityMask)
{
    // One orientation for each branch of the matrix-to-quaternion conversion.
    struct Case
    {
        const char* pszName;
        Orvan_Matrix_3x3 xOrientation;
        Orvan_Quat xExpected;
    };
    const float H = std::sqrt(0.5f);
    // The quarter turn about y has trace 0 + 1 + 0 = 1 and gives y = w = sin 45° = H. The half
    // turns have trace -1 and w = 0, so the conversion cannot divide by w and must start from the
    // largest diagonal element, a different one in each row.
    const std::vector<Case> axCases = {
        {"positive trace", {0, 0, 1, 0, 1, 0, -1, 0, 0}, {0, H, 0, H}},
        {"half turn about x", {1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, 0, 0, 0}},
        {"half turn about y", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 1, 0, 0}},
        {"half turn about z", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 1, 0}},
    };
    Object* pxObject = MakeObject(5000, 12, 12);
    // Bits 0, 3 and 31: the top bit shows that the whole 32-bit word travels.
    pxObject->SetDamageImmunityMask(0x80000009u);
    FakeClient* pxClient = new FakeClient();
    const u32 uClient = pxClient->GetGUID();
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        pxObject->SetOrientation(c.xOrientation);
        Dosk_Message_PhysicalObject_ClientUpdate xUpdate;
        xUpdate.FillIn_PhysicalObject(pxObject);
        u8 a[Dosk_Message_PhysicalObject_ClientUpdate::SIZE];
        xUpdate.Write(a);
        // Reads the raw bytes at fixed offsets, big-endian. Moving a field would still survive a
        // matching Write and Read, but not this check.
        EXPECT_EQ(Orvan_BE_ReadU32(a + 68), 0x80000009u);
        EXPECT_EQ(Orvan_BE_ReadF32(a + 28), 12.0f);
        Dosk_Message_PhysicalObject_ClientUpdate xRead;
        xRead.Read(a);
        // A quaternion and its negative are the same rotation, but the comparison is made part by
        // part, so the conversion must also keep to the sign given in the table.
        EXPECT_NEAR(xRead.xRotation.x, c.xExpected.x, 1e-6f);
        EXPECT_NEAR(xRead.xRotation.y, c.xExpected.y, 1e-6f);
        EXPECT_NEAR(xRead.xRotation.z, c.xExpected.z, 1e-6f);
        EXPECT_NEAR(xRead.xRotation.w, c.xExpected.w, 1e-6f);
    }
    // The client half takes the word from every update; a short one is ignored.
    Dosk_Message_PhysicalObject_ClientUpdate xUpdate;
    xUpdate.FillIn_PhysicalObject(pxObject);
    std::vector<u8> xBytes(Dosk_Message_PhysicalObject_ClientUpdate::SIZE);
    xUpdate.Write(xBytes.data());
    EXPECT_TRUE(Deliver(*pxClient, SPO::MSG_CLIENT_UPDATE, xBytes, 1.0f));
    EXPECT_EQ(pxClient->GetDamageImmunityMask(), 0x80000009u);
    EXPECT_EQ(pxClient->GetHealth(), 12.0f);
    // Puts a different mask in while the buffer still has its full length, then cuts one byte. If
    // the short update were accepted, the mask would read 1 instead of 0x80000009.
    Orvan_BE_WriteU32(xBytes.data() + 68, 0x1);
    xBytes.resize(Dosk_Message_PhysicalObject_ClientUpdate::SIZE - 1);
    EXPECT_TRUE(Deliver(*pxClient, SPO::MSG_CLIENT_UPDATE, xBytes, 2.0f));
    EXPECT_EQ(pxClient->GetDamageImmunityMask(), 0x80000009u);
    (void)uClient;
}

// The target list is static and shared by the clients, so marking one twice must not add it twice,
// and a single unmarking must remove it completely.
TEST_F(GamePhysicalObject, TheClientHalfKeepsOneTargetEntryAndPlacesFreeEffects)
{
    FakeClient* pxClient = new FakeClient();
    pxClient->SetTargetable(true);
    pxClient->SetTargetable(true);
    int iEntries = 0;
    Dosk_ClientEntity_PhysicalObject::s_xTargetList.ForEach([&](Dosk_ClientEntity_PhysicalObject*) { ++iEntries; });
    EXPECT_EQ(iEntries, 1);
    pxClient->SetTargetable(false);
    EXPECT_TRUE(Dosk_ClientEntity_PhysicalObject::s_xTargetList.IsEmpty());

    // Without a model every request, attached or not, is a free effect.
    pxClient->TeleportTo({4, 5, 6}, Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    // Two words, a position, a direction and a flag word, 36 bytes in all. The two "given" flags
    // decide whether the position and direction count; without them the values are still in the
    // payload but go unused, as xNothing shows below.
    const std::vector<u8> xGiven = ObjectTest::Payload().U32(0xE).U32(0xA).F32(1).F32(2).F32(3).F32(0).F32(0).F32(1)
                                       .U32(SPO::PFX_ATTACH | SPO::PFX_POSITION_GIVEN | SPO::PFX_DIRECTION_GIVEN);
    EXPECT_EQ(pxClient->PlayPFX(xGiven.data(), 0), Dosk_ClientEntity_PhysicalObject::PFX_FREE);
    Orvan_Vector_3 xPosition;
    Orvan_Matrix_3x3 xOrientation;
    pxClient->GetFreeEffectPlace(xGiven.data(), xPosition, xOrientation);
    EXPECT_EQ(xPosition, Orvan_Vector_3(1, 2, 3));
    // Elements 2, 5 and 8 are the matrix's z axis, which has to point along the direction given.
    EXPECT_EQ(Orvan_Vector_3(xOrientation[2], xOrientation[5], xOrientation[8]), Orvan_Vector_3(0, 0, 1));
    const std::vector<u8> xNothing = ObjectTest::Payload().U32(0xE).U32(0xA).F32(1).F32(2).F32(3).F32(0).F32(0).F32(1)
                                         .U32(SPO::PFX_ATTACH);
    pxClient->GetFreeEffectPlace(xNothing.data(), xPosition, xOrientation);
    EXPECT_EQ(xPosition, Orvan_Vector_3(4, 5, 6)) << "the entity's own place";
    // Requests through messages; short ones are taken and ignored.
    EXPECT_TRUE(Deliver(*pxClient, SPO::MSG_PFX, xGiven));
    EXPECT_TRUE(Deliver(*pxClient, SPO::MSG_PFX, std::vector<u8>(xGiven.begin(), xGiven.end() - 1)));
    EXPECT_TRUE(Deliver(*pxClient, SPO::MSG_PFX_WITH_ID, xGiven));
    EXPECT_TRUE(Deliver(*pxClient, SPO::MSG_SOUND, ObjectTest::Payload().U32(0x1234)));
    EXPECT_TRUE(Deliver(*pxClient, SPO::MSG_DIALOGUE, ObjectTest::Payload().U32(0x1234).U32(0).U32(1)));
}

// Arming happens in Update and depends on the local scaled clock: at 0.5 the object is still too
// new, at 2.0 it arms. Switching the sound off takes the flag away again at the next Update, with
// the clock unchanged.
TEST_F(GamePhysicalObject, ImpactSoundsArmOnlyAfterTheRepeatDelay)
{
    Object* pxObject = MakeObject(5000, 1, 1);
    pxObject->SetImpactSoundEvent(0x5151);
    pxObject->SetSoundEventImpactEnabled(true);
    EntityTest::g_axClientHandled.clear();
    Orvan_Timers::s_fLocalScaledTime = 0.5f;
    pxObject->Update();
    EXPECT_FALSE(pxObject->GetObjectFlags() & SPO::FLAG_IMPACT_SOUND_ARMED) << "too soon after creation";
    Orvan_Timers::s_fLocalScaledTime = 2.0f;
    pxObject->Update();
    EXPECT_TRUE(pxObject->GetObjectFlags() & SPO::FLAG_IMPACT_SOUND_ARMED);
    pxObject->SetSoundEventImpactEnabled(false);
    pxObject->Update();
    EXPECT_FALSE(pxObject->GetObjectFlags() & SPO::FLAG_IMPACT_SOUND_ARMED) << "disabled disarms";
    // The clock is static and outlives this test, so it is put back to 0 for whatever runs next.
    Orvan_Timers::s_fLocalScaledTime = 0.0f;
}
