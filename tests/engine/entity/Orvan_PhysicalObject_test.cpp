// The server half of physical objects: its records of every version, its
// messages and parent links, and the waypoint links it blocks.
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/physics/Orvan_LOS.h"
#include "tests/engine/entity/PhysicalObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

#include <cstring>
#include <limits>
#include <utility>

namespace
{
using namespace ObjectTest;
typedef Orvan_ServerEntity_PhysicalObject PO;
// TEST_F uses its first argument both as the fixture class and as the suite name, so this alias
// makes the tests appear under PhysicalObject. The record struct of the same name is reached only
// through ObjectChunkWriter::.
typedef Fixture PhysicalObject;

// Fills the record with mostly distinct, nonzero values, so that a field read from the wrong place
// gives a wrong number rather than a plausible zero. The skin hash is not set here, because a skin
// would change the flags that come out. Tests alter single fields of the copy they get.
ObjectChunkWriter::PhysicalObject Sample(i32 iVersion)
{
    ObjectChunkWriter::PhysicalObject x;
    x.iVersion = iVersion;
    x.xEvents = {{3, 7}, {9, 65535}};
    x.xPosition = {1, 2, 3};
    x.xOrientation = {0, 1, 0, 0};
    x.fHealth = 40;
    x.uShapeHash = 0x1111;
    x.uAnimHash = 0x3333;
    x.uAnimExtra = 0x4444;
    x.iAnimFlags = 5;
    x.iBBIndex = 6;
    // All bits are set so that the version test can see which of them a read lets through: only
    // LINK_WORD_MARK is expected back.
    x.uLinkWord = 0xFFFFFFFF;
    x.uFlags = 0x00AB0912;
    x.fAnimTime = 0.5f;
    x.iTextureAnimSpeed = -250;
    x.ucTextureAnimSequence = 9;
    x.fAnimEndTime = 3;
    x.xLinks = {{1, 2}, {3, 4}};
    return x;
}

// Reads a record into a new object; the bytes it took.
u32 ReadInto(Object& rxObject, const std::vector<u8>& xBytes)
{
    const char* p = reinterpret_cast<const char*>(xBytes.data());
    // The reader is given the end of the buffer as well as its start, and the position it returns
    // is a count of bytes from the start. Callers compare that count with the size of the layout,
    // so a field skipped or read twice shows up even when its value is not checked.
    Orvan_RecordCodec xRecord = Orvan_RecordCodec::Reader(p, p + xBytes.size());
    rxObject.DescribeRecord(xRecord);
    // GetFailure() may be null, and streaming a null char pointer is undefined, so an empty text
    // takes its place.
    EXPECT_TRUE(xRecord.Ok()) << (xRecord.GetFailure() ? xRecord.GetFailure() : "");
    return xRecord.GetPosition();
}

// Writes the object's record into a buffer of exactly the size it announces. FillInChunkBuffer
// advances the pointer it is given, so the check that it lands on the end ties GetChunkBufferSize
// to what is really written.
std::vector<u8> Filled(PO& rxObject)
{
    std::vector<u8> x(rxObject.GetChunkBufferSize());
    char* p = reinterpret_cast<char*>(x.data());
    rxObject.FillInChunkBuffer(p);
    EXPECT_EQ(p, reinterpret_cast<char*>(x.data()) + x.size());
    return x;
}
} // namespace

TEST_F(PhysicalObject, RecordsOfEveryVersion)
{
    struct Case
    {
        i32 iVersion;
        u32 uBytes;        // taken from the buffer
        u32 uFlags;        // after the fix-ups
        float fEndTime;    // 1.0 unless read
        u32 uLinks;        // read from version 13
        bool bPlacedFirst; // placed before the other fields
    };
    // Server part or event block: 4 + 4 x 2 events, plus the pad word of the server part.
    const Case axCases[] = {
        {6, 4, 0x1, 1.0f, 0, false},
        {9, 4 + 72 + 12, 0xAB090012, 1.0f, 0, true},
        {10, 4 + 72 + 12, 0x00AB0912, 1.0f, 0, true},
        {11, 4 + 84 + 12, 0x00AB0912, 1.0f, 0, true},
        {12, 4 + 72 + 12, 0x00AB0912, 1.0f, 0, true},
        {13, 4 + 72 + 12 + 8, 0x00AB0912, 1.0f, 2, false},
        {14, 4 + 76 + 12 + 8, 0x00AB0912, 3.0f, 2, false},
        {15, 4 + 16 + 76 + 8, 0x00AB0912 | 0x2000, 3.0f, 2, false},
        {16, 4 + 16 + 76 + 8, 0x00AB0912, 3.0f, 2, false},
        {17, 4 + 16, 0, 1.0f, 0, false},
    };
    for (const Case& c : axCases)
    {
        Object* pxObject = new Object(5000 + c.iVersion);
        // A health no record here holds. It tells a health that was read (40) from one left alone,
        // and shows below whether the object was placed before or after its health arrived.
        pxObject->SetHealth(-1);
        EXPECT_EQ(ReadInto(*pxObject, ObjectChunkWriter::PhysicalObjectBuffer(Sample(c.iVersion))), c.uBytes)
            << c.iVersion;
        EXPECT_EQ(pxObject->GetPhysicalObjectFlags(), c.uFlags) << c.iVersion;
        EXPECT_EQ(pxObject->GetAnimEndTime(), c.fEndTime) << c.iVersion;
        EXPECT_EQ(pxObject->GetLinks().Size(), c.uLinks) << c.iVersion;
        // Only versions 9 to 16 have object fields that are read. Version 17 still yields its two
        // events, as the server part comes first, but leaves health, link word and position
        // untouched.
        const bool bRecord = c.iVersion >= 9 && c.iVersion <= 16;
        EXPECT_EQ(pxObject->GetEventCount(), c.iVersion >= 9 ? 2 : 0) << c.iVersion;
        // The game's bit of the link word survives; the blocked bit never comes from a record.
        EXPECT_EQ(pxObject->GetLinkWord(), bRecord ? PO::LINK_WORD_MARK : 0u) << c.iVersion;
        EXPECT_EQ(pxObject->GetHealth(), bRecord ? 40.0f : -1.0f) << c.iVersion;
        if (bRecord)
        {
            EXPECT_EQ(pxObject->GetShapeHash(), 0x1111u);
            EXPECT_EQ(pxObject->GetBBIndex(), 6);
            EXPECT_EQ(pxObject->GetTextureAnimSpeed(), -250);
            ASSERT_EQ(pxObject->m_axPlaced.size(), 1u) << c.iVersion;
            EXPECT_EQ(pxObject->m_axPlaced[0], Orvan_Vector_3(1, 2, 3));
            // The test object notes its health at the moment it is placed. Versions 9 to 12 place
            // it before the health is read, so -1 is noted; from 13 on it is placed afterwards and
            // 40 is noted.
            EXPECT_EQ(pxObject->m_afHealthWhenPlaced[0], c.bPlacedFirst ? -1.0f : 40.0f) << c.iVersion;
        }
        else
            EXPECT_TRUE(pxObject->m_axPlaced.empty());
        delete pxObject;
    }
    // Version 15 of the expansion-blocking class, or with the static flag, blocks expansion; 16 does not.
    for (i32 iVersion : {15, 16})
    {
        ObjectChunkWriter::PhysicalObject x = Sample(iVersion);
        // With the sample's flags cleared, the static flag cannot be the cause, so the class
        // passed to the constructor alone must bring the expansion flag.
        x.uFlags = 0;
        Object xClass19(7000 + iVersion, PO::CLASSIFICATION_EXPANSION_BLOCKER);
        ReadInto(xClass19, ObjectChunkWriter::PhysicalObjectBuffer(x));
        EXPECT_EQ(xClass19.GetPhysicalObjectFlags(), iVersion == 15 ? PO::FLAG_BLOCK_WAYPOINT_EXPANSION : 0u);
    }
    // A skin sets the has-skin flag whatever the record says.
    ObjectChunkWriter::PhysicalObject x = Sample(16);
    x.uSkinHash = 0x2222;
    x.uFlags = 0;
    Object xSkinned(7100);
    ReadInto(xSkinned, ObjectChunkWriter::PhysicalObjectBuffer(x));
    EXPECT_EQ(xSkinned.GetPhysicalObjectFlags(), PO::FLAG_HAS_SKIN);
}

TEST_F(PhysicalObject, NewestRecordRoundTripsByteForByte)
{
    // Gives the body that holds position and orientation; without one the getters answer zero and
    // identity, and the record could not come back the same.
    Orvan_Collision_Box xBox(-1, 1, -1, 1, -1, 1);
    ObjectChunkWriter::PhysicalObject x = Sample(16);
    // A read keeps only this bit of the link word, so the sample's 0xFFFFFFFF would not be written
    // back as it was.
    x.uLinkWord = PO::LINK_WORD_MARK;
    const std::vector<u8> xBytes = ObjectChunkWriter::PhysicalObjectBuffer(x);
    Object* pxObject = new Object(5000);
    pxObject->GiveBody(xBox);
    ASSERT_EQ(ReadInto(*pxObject, xBytes), xBytes.size());
    // The same 104 bytes as in the version table, grouped differently: 16 for the server part, 80
    // for the version word and fields, and 8 for two links of four bytes.
    EXPECT_EQ(pxObject->GetChunkBufferSize(), 16 + 80 + 8u);
    EXPECT_EQ(Filled(*pxObject), xBytes);

    // The save stream: the same fields, its links aligned to the stream.
    for (u32 uOffset : {0u, 1u})
    {
        Orvan_Chunk_Memory_Stream xStream;
        xStream.WritePadding(uOffset, 0xEE);
        pxObject->WriteToChunkStream(xStream);
        // Bytes needed to reach the next multiple of four. Offset 1 gives 4 - 1 = 3, so the stream
        // ends at 1 + 104 + 3 = 108. Offset 0 gives 4, which the outer mask turns into 0, as an
        // aligned stream needs no padding.
        const u32 uPadding = (4 - (uOffset & 3)) & 3;
        EXPECT_EQ(xStream.GetPosition(), uOffset + xBytes.size() + uPadding) << uOffset;
        Object* pxRestored = new Object(6000);
        pxRestored->GiveBody(xBox);
        Orvan_Chunk_Memory_Stream xReader(static_cast<const void*>(xStream.GetBuffer()), xStream.GetPosition());
        xReader.SkipPadding(uOffset);
        pxRestored->ReadFromChunkStream(xReader);
        // The reader must end exactly where the writer did. If the two sides disagreed about the
        // padding, they would part here even if the fields before the links matched.
        EXPECT_EQ(xReader.GetPosition(), xStream.GetPosition());
        EXPECT_EQ(Filled(*pxRestored), xBytes) << uOffset;
        delete pxRestored;
    }
    delete pxObject;
}

TEST_F(PhysicalObject, WithoutABodyTheGettersAnswerZeroAndIdentity)
{
    Object xObject(5000);
    const Orvan_Vector_3 xZero(0, 0, 0);
    EXPECT_EQ(xObject.GetPosition(), xZero);
    EXPECT_EQ(xObject.GetVelocity(), xZero);
    EXPECT_EQ(xObject.GetImpulse(), xZero);
    EXPECT_TRUE(xObject.GetOrientation().ApproximatelyEquals(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), 1e-6f));
    // Setting a velocity or teleporting without a body must simply have no effect: there is
    // nowhere to store the values, and the position still reads as zero.
    xObject.SetLinVelocity({1, 2, 3});
    xObject.TeleportTo({1, 2, 3}, Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), false);
    EXPECT_EQ(xObject.GetPosition(), xZero);
}

TEST_F(PhysicalObject, TextureAnimationMessage)
{
    struct Case
    {
        u32 uMask;
        float fSpeed;
        i16 iSpeed;
        u8 ucSequence;
    };
    // The mask chooses which values are taken: 0x40000000 the speed, 0x80000000 the sequence, and
    // both bits together both. A value not chosen keeps its default, 100 or 0. Speed is stored in
    // hundredths: 1.234 becomes 123, and -0.125, or -12.5 hundredths, becomes -13 where truncation
    // would give -12.
    const Case axCases[] = {
        {0x40000000, 1.234f, 123, 0}, {0x40000000, -0.125f, -13, 0}, {0x40000000, 2.5f, 250, 0},
        {0x40000000, -3.0f, -300, 0}, {0x80000000, 9.0f, 100, 7},    {0xC0000000, 0.5f, 50, 7},
    };
    for (const Case& c : axCases)
    {
        Object xObject(5000);
        // The sequence word is 0x107, yet 7 is expected, so only its low byte is kept.
        EXPECT_TRUE(Deliver(xObject, PO::MSG_TEXTURE_ANIMATION, Payload().U32(c.uMask).U32(0x107).F32(c.fSpeed)));
        EXPECT_EQ(xObject.GetTextureAnimSpeed(), c.iSpeed) << c.fSpeed;
        EXPECT_EQ(xObject.GetTextureAnimSequence(), c.ucSequence);
    }
    Object xObject(5000);
    // Two words instead of three. The message still counts as handled, but nothing is taken from
    // it even though the mask asks for both values.
    EXPECT_TRUE(Deliver(xObject, PO::MSG_TEXTURE_ANIMATION, Payload().U32(0xC0000000).U32(3)));
    EXPECT_EQ(xObject.GetTextureAnimSpeed(), 100) << "a short payload is ignored";
}

TEST_F(PhysicalObject, FlagMessagesAndTheLinkWord)
{
    Orvan_Collision_Box xBox(-1, 1, -1, 1, -1, 1);
    Object xObject(5000);
    xObject.GiveBody(xBox);
    // Only the lowest bit of the byte counts: 3 sets the mark and 2, though not zero, clears it.
    EXPECT_TRUE(Deliver(xObject, PO::MSG_LINK_WORD_MARK, Payload().U8(3)));
    EXPECT_EQ(xObject.GetLinkWord(), PO::LINK_WORD_MARK);
    EXPECT_TRUE(Deliver(xObject, PO::MSG_LINK_WORD_MARK, Payload().U8(2)));
    EXPECT_EQ(xObject.GetLinkWord(), 0u);

    EXPECT_TRUE(Deliver(xObject, PO::MSG_COLLISIONS_OFF));
    EXPECT_TRUE(xObject.GetPhysicsObject()->IsIgnore());
    EXPECT_TRUE(Deliver(xObject, PO::MSG_COLLISIONS_ON));
    EXPECT_FALSE(xObject.GetPhysicsObject()->IsIgnore());
    // Without a shape, turning collisions on leaves the body ignored.
    xObject.SetPhysicalObjectFlags(PO::FLAG_NO_SHAPE | PO::FLAG_NO_COLLISIONS);
    Deliver(xObject, PO::MSG_COLLISIONS_ON);
    EXPECT_EQ(xObject.GetPhysicalObjectFlags(), PO::FLAG_NO_SHAPE);
    EXPECT_TRUE(xObject.GetPhysicsObject()->IsIgnore());

    // The shape-hidden bit sends an update at once, both ways; other bits do not.
    xObject.SetPhysicalObjectFlags(PO::FLAG_SHAPE_HIDDEN | PO::FLAG_STATIC);
    xObject.SetPhysicalObjectFlags(PO::FLAG_STATIC);
    xObject.SetPhysicalObjectFlags(0);
    EXPECT_EQ(xObject.m_iUpdates, 2);
    EXPECT_EQ(xObject.m_iForced, 2);
    EXPECT_TRUE(Deliver(xObject, PO::MSG_HIDE));
    EXPECT_EQ(xObject.GetPhysicalObjectFlags(), PO::FLAG_INVISIBLE);
    EXPECT_FALSE(Deliver(xObject, 0x87)) << "the server base takes no 0x87";
}

// Server and client object share GUID 5000, which is how what the server half sends ends up in the
// client's received list. The calls below are checked by their own results first, then by the
// messages they left, in order.
TEST_F(PhysicalObject, MessagesToTheClientHalf)
{
    Object* pxObject = new Object(5000);
    EntityTest::Client* pxClient = new EntityTest::Client(5000, 100);
    const std::vector<u8> xAnimation = Payload().U32(0xAA).U32(0xBB).U32(0x80000001).F32(0.25f).F32(0.5f).F32(4);
    EXPECT_TRUE(Deliver(*pxObject, PO::MSG_ANIMATION, xAnimation));
    EXPECT_EQ(pxObject->GetAnimHash(), 0xAAu);
    EXPECT_EQ(pxObject->GetAnimFlags(), static_cast<i32>(0x80000001));
    EXPECT_EQ(pxObject->GetAnimEndTime(), 4.0f);
    Orvan_Timers::s_fGameTime = 0.25f;
    pxObject->Update();
    EXPECT_EQ(pxObject->GetAnimTime(), 0.25f);

    EXPECT_TRUE(pxObject->LinkToParent(6000, 3, false));
    // The refused second link and the repeated unlink must send nothing as well. The count of four
    // messages further down covers that: one each for animation, link, unlink and teleport.
    EXPECT_FALSE(pxObject->LinkToParent(6001, 3, false)) << "a second link is refused";
    EXPECT_TRUE(pxObject->UnlinkFromParent());
    EXPECT_FALSE(pxObject->UnlinkFromParent());
    // The last argument asks for the client to be told, and yields the 28-byte message: three
    // floats of position and four of rotation.
    pxObject->TeleportTo({1, 2, 3}, Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), true);

    struct Sent
    {
        u16 uType;
        u32 uSize;
        bool bGuaranteed;
    };
    const Sent axExpected[] = {{8, 24, false}, {0x82, 8, true}, {0x86, 0, true}, {0x88, 28, true}};
    ASSERT_EQ(pxClient->m_axReceived.size(), std::size(axExpected));
    for (size_t i = 0; i < std::size(axExpected); ++i)
    {
        const Orvan_Message& m = pxClient->m_axReceived[i];
        EXPECT_EQ(m.uType, axExpected[i].uType);
        EXPECT_EQ(m.uDataSize, axExpected[i].uSize) << m.uType;
        EXPECT_EQ(m.IsGuaranteed(), axExpected[i].bGuaranteed) << m.uType;
        EXPECT_EQ(m.uSender, 5000u);
    }
    delete pxObject;
    delete pxClient;
}

TEST_F(PhysicalObject, LinkWithPhysicsThenUnlinkRestoresTheBody)
{
    Orvan_Collision_Box xBox(-1, 1, -1, 1, -1, 1);
    Object xParent(6000);
    xParent.GiveBody(xBox);
    Object xChild(5000);
    xChild.GiveBody(xBox, ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    // The payload is the parent's GUID, then the attachment. The body changes from dynamic to
    // externally controlled and ignores its parent's body, so that the two, lying on each other,
    // do not collide.
    EXPECT_TRUE(Deliver(xChild, PO::MSG_LINK_WITH_PHYSICS, Payload().U32(6000).U32(2)));
    EXPECT_EQ(xChild.GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    EXPECT_EQ(xChild.GetPhysicsObject()->GetHandleToIgnore(), xParent.GetPhysicsObject()->GetHandle());
    EXPECT_EQ(xChild.GetPhysicalObjectFlags(), PO::FLAG_ATTACHED_WITH_PHYSICS);
    // Linked with physics, the object follows its body, not its parent.
    xParent.SetPosition({5, 0, 0});
    xChild.Update();
    EXPECT_EQ(xChild.GetPosition(), Orvan_Vector_3(0, 0, 0));
    EXPECT_TRUE(Deliver(xChild, PO::MSG_UNLINK));
    // The body goes back to the type it had before the link, and -1 means that no body is ignored
    // any more.
    EXPECT_EQ(xChild.GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    EXPECT_EQ(xChild.GetPhysicsObject()->GetHandleToIgnore(), -1);
    EXPECT_EQ(xChild.GetPhysicalObjectFlags(), 0u);
    // Without physics the body is ignored and the parent's position copied each update.
    EXPECT_TRUE(Deliver(xChild, PO::MSG_LINK, Payload().U32(6000).U32(2)));
    EXPECT_TRUE(xChild.GetPhysicsObject()->IsIgnore());
    xChild.Update();
    EXPECT_EQ(xChild.GetPosition(), Orvan_Vector_3(5, 0, 0));
    Deliver(xChild, PO::MSG_UNLINK);
    EXPECT_FALSE(xChild.GetPhysicsObject()->IsIgnore());
}

TEST_F(PhysicalObject, TeleportMessagesTakeOnlyNumbers)
{
    Orvan_Collision_Box xBox(-1, 1, -1, 1, -1, 1);
    Object xObject(5000);
    xObject.GiveBody(xBox);
    // Builds the seven floats of a teleport: position x, 2, 3, then a rotation of 0, 0, 0, w. With
    // w = 1 that is the identity.
    auto Teleport = [](float x, float w) { return Payload().F32(x).F32(2).F32(3).F32(0).F32(0).F32(0).F32(w); };
    EXPECT_TRUE(Deliver(xObject, PO::MSG_TELEPORT, Teleport(1, 1)));
    EXPECT_EQ(xObject.GetPosition(), Orvan_Vector_3(1, 2, 3));
    // A place or rotation that is not a number moves nothing.
    const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
    const float INF = std::numeric_limits<float>::infinity();
    // The third case pairs a good x of 5 with a bad rotation. If position were applied before the
    // rotation was checked, the object would stand at x = 5 instead of 1. Each message is still
    // reported as handled.
    for (const auto& [x, w] : {std::pair{NOT_A_NUMBER, 1.0f}, std::pair{-INF, 1.0f}, std::pair{5.0f, NOT_A_NUMBER}})
    {
        EXPECT_TRUE(Deliver(xObject, PO::MSG_TELEPORT, Teleport(x, w)));
        EXPECT_EQ(xObject.GetPosition(), Orvan_Vector_3(1, 2, 3)) << x << " " << w;
    }
}

TEST_F(PhysicalObject, LineOfSightAgainstTheBodysShape)
{
    Orvan_Collision_Box xBox(-1, 1, -1, 1, -1, 1);
    Object* pxObject = new Object(5000);
    pxObject->GiveBody(xBox);
    pxObject->InitialisePosition({5, 0, 0});
    Orvan_Network::s_pfnProject_ClientMessageHandler = nullptr;
    // A ray from the origin along x, ten units long. The 999 is the GUID to leave out and matches
    // no object here.
    const Orvan_LOS_InputData xRay({0, 0, 0}, {1, 0, 0}, 999, 10.0f);
    Orvan_LOS_OutputData* pxOut = Orvan_LOS::TestAgainstEverything(&xRay);
    EXPECT_EQ(pxOut->m_uGUID, 5000u);
    // Despite its name, the field holds a distance here: the box around x = 5 reaches one unit
    // back, so its near face is at 4. As a share of the ray's length it would be 0.4.
    EXPECT_FLOAT_EQ(pxOut->m_fFraction, 4.0f);
    // Flags that let rays pass, and the excluded GUID.
    for (u32 uFlags : {PO::FLAG_NO_SHAPE, PO::FLAG_LOS_PASSES})
    {
        pxObject->SetPhysicalObjectFlags(uFlags);
        EXPECT_EQ(Orvan_LOS::TestAgainstEverything(&xRay)->m_uGUID, 0u) << uFlags;
    }
    // Flags are cleared before the next ray, so that its miss can come only from the excluded
    // GUID. A GUID of 0 in the result means nothing was hit.
    pxObject->SetPhysicalObjectFlags(0);
    const Orvan_LOS_InputData xExcluding({0, 0, 0}, {1, 0, 0}, 5000, 10.0f);
    EXPECT_EQ(Orvan_LOS::TestAgainstEverything(&xExcluding)->m_uGUID, 0u);
    delete pxObject;
}

TEST_F(PhysicalObject, ClientUpdateFillsSixtyEightBigEndianBytes)
{
    Orvan_Collision_Box xBox(-1, 1, -1, 1, -1, 1);
    Object xObject(5000);
    xObject.GiveBody(xBox);
    ReadInto(xObject, ObjectChunkWriter::PhysicalObjectBuffer(Sample(16)));
    // FillClientUpdate takes the parent's GUID and attachment from the link itself; no object 6000
    // is created in this test.
    xObject.LinkToParent(6000, 7, false);
    Orvan_Message_PhysicalObject_ClientUpdate xUpdate;
    xObject.FillClientUpdate(xUpdate);
    u8 aucBytes[Orvan_Message_PhysicalObject_ClientUpdate::SIZE];
    // Presets every byte to a value that the expected data does not hold, so a byte that Write
    // leaves out is noticed. This matters most for the last one, which must be written as 0 after
    // the sequence.
    std::memset(aucBytes, 0xCC, sizeof(aucBytes));
    xUpdate.Write(aucBytes);
    // Floats appear as their IEEE bits, high byte first: health 40 is 42 20 00 00. The parent 6000
    // is 0x1770, and the speed -250 is FF 06 in two bytes. The sum is 16 + 12 + 16 + 12 + 12 = 68.
    const u8 aucExpected[] = {
        0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // rotation
        0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00,                         // position
        0x42, 0x20, 0x00, 0x00, 0x00, 0x00, 0x11, 0x11, 0x00, 0x00, 0x33, 0x33, 0x00, 0x00, 0x00, 0x05, // health, shape, anim, flags
        0x3F, 0x00, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0xAB, 0x09, 0x12,                         // times, flags
        0x00, 0x00, 0x17, 0x70, 0x00, 0x00, 0x00, 0x07, 0xFF, 0x06, 0x09, 0x00};                        // parent, attach, speed, sequence
    EXPECT_EQ(std::vector<u8>(aucBytes, aucBytes + 68), std::vector<u8>(aucExpected, aucExpected + 68));
    Orvan_Message_PhysicalObject_ClientUpdate xRead;
    xRead.Read(aucBytes);
    EXPECT_EQ(xRead.xPosition, xUpdate.xPosition);
    EXPECT_EQ(xRead.iTextureAnimSpeed, -250);
    EXPECT_EQ(xRead.uParentGUID, 6000u);
}

// --- Waypoint links ---------------------------------------------------------------

namespace
{
// A (0), B (1) ten units along x, C (2) ten along z; A links to B and C, both back.
void MakeGraph(FakeNav& rxNav)
{
    rxNav.m_axWaypoints = {{{0, 0, 0}, {1, 2}}, {{10, 0, 0}, {0}}, {{0, 0, 10}, {0}}};
}

std::vector<std::pair<u16, u16>> LinksOf(const PO& rxObject)
{
    std::vector<std::pair<u16, u16>> x;
    for (const PO::Link& l : rxObject.GetLinks())
        x.push_back({l.uWaypoint, l.uConnection});
    return x;
}
} // namespace

TEST_F(PhysicalObject, LinksThroughTheBodyAreBlockedBothWays)
{
    MakeGraph(m_xNav);
    // Sets up the scratch state that CalculateWaypointLinkBlocks needs; without it the calls below
    // would compute nothing and return false.
    PO::InitialiseWaypointLinkBlockCalculations(m_xNav.GetWaypointCount());
    Orvan_Collision_Box xSmall(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Object xObject(5000);
    xObject.GiveBody(xSmall);
    xObject.SetBlockWaypointLinksFlag(true);
    EXPECT_TRUE(xObject.CalculateWaypointLinkBlocks(false));
    using L = std::vector<std::pair<u16, u16>>;
    // The small box covers only A. Both of A's links start inside it, and each is followed in the
    // list by its opposite: A to B, B to A, A to C, C to A.
    EXPECT_EQ(LinksOf(xObject), (L{{0, 0}, {1, 0}, {0, 1}, {2, 0}}));
    EXPECT_EQ(m_xNav.Blockers(0, 0), 0) << "computing marks nothing";
    EXPECT_FALSE(xObject.CalculateWaypointLinkBlocks(false)) << "a list is kept unless forced";
    // The return value tells whether the list changed, not whether it was computed: forcing
    // repeats the work but finds the same four links.
    EXPECT_FALSE(xObject.CalculateWaypointLinkBlocks(true)) << "the same list again";

    // The wanted state follows the flags; a second call changes nothing.
    struct Step
    {
        u32 uFlags;
        int iBlockers;
    };
    // The second 0x200 must leave the count at 1, because LINKS_BLOCKED in the link word records
    // that this object is already counted. Adding 0x4 lifts the block although 0x200 is still set,
    // and removing it blocks again.
    const Step axSteps[] = {{0x200, 1}, {0x200, 1}, {0x204, 0}, {0x200, 1}, {0x0, 0}};
    for (const Step& s : axSteps)
    {
        xObject.SetPhysicalObjectFlags(s.uFlags);
        xObject.UpdateWaypointLinkBlocks(false);
        EXPECT_EQ(m_xNav.Blockers(0, 0), s.iBlockers) << s.uFlags;
        EXPECT_EQ(m_xNav.Blockers(2, 0), s.iBlockers) << s.uFlags;
        EXPECT_EQ((xObject.GetLinkWord() & PO::LINKS_BLOCKED) != 0, s.iBlockers != 0);
    }
    // A box over A and B blocks the link between them once each way.
    Orvan_Collision_Box xLong(-0.5f, 10.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Object xWide(5001);
    xWide.GiveBody(xLong);
    xWide.SetBlockWaypointLinksFlag(true);
    xWide.CalculateWaypointLinkBlocks(true);
    // With both ends under the box, B's link back is not listed next to (0, 0) but comes last, on
    // B's own turn. This is how each direction appears once instead of twice.
    EXPECT_EQ(LinksOf(xWide), (L{{0, 0}, {0, 1}, {2, 0}, {1, 0}}));
}

TEST_F(PhysicalObject, RaysFromFourHeightsAlongTheLink)
{
    // The box sits off A's column, on the way to B, at the heights given.
    struct Case
    {
        float fMinY, fMaxY;
        bool bBlocked;
    };
    // Thin boxes find the heights of the rays relative to waypoints at y = 0. Those around 0, -1
    // and -1.5 are hit, while one from -1.9 to -1.6 lies below the rays and one from 0.5 to 1 lies
    // above them.
    const Case axCases[] = {
        {-0.2f, 0.2f, true}, {-1.6f, -1.4f, true}, {-1.9f, -1.6f, false}, {-1.05f, -0.95f, true}, {0.5f, 1.0f, false}};
    for (const Case& c : axCases)
    {
        m_xNav.m_axWaypoints = {{{0, 0, 0}, {1}}, {{10, 0, 0}, {0}}};
        PO::InitialiseWaypointLinkBlockCalculations(2);
        // The object's box reaches back over A's column so that A is found.
        Orvan_Collision_Box xBox(-0.1f, 5.0f, c.fMinY, c.fMaxY, -0.5f, 0.5f);
        Object xObject(5000);
        xObject.GiveBody(xBox);
        xObject.SetBlockWaypointLinksFlag(true);
        xObject.CalculateWaypointLinkBlocks(true);
        // Two links stand for one blocked connection, A to B and back.
        EXPECT_EQ(xObject.GetLinks().Size(), c.bBlocked ? 2u : 0u) << c.fMinY;
        // Initialising again would keep the existing state, so each case releases its own before
        // the next begins.
        PO::ShutdownWaypointLinkBlockCalculations();
    }
}

TEST_F(PhysicalObject, BlockingIsCountedAndUndoneByTheDestructor)
{
    MakeGraph(m_xNav);
    PO::InitialiseWaypointLinkBlockCalculations(3);
    // A smaller request must not shrink the capacity, since the graph still has three waypoints to
    // cover.
    PO::InitialiseWaypointLinkBlockCalculations(1);
    EXPECT_EQ(PO::s_uNumWaypointsToInclude, 3u) << "a second initialisation keeps the first capacity";
    Orvan_Collision_Box xSmall(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Object* pxA = new Object(5000);
    Object* pxB = new Object(5001);
    for (Object* p : {pxA, pxB})
    {
        p->GiveBody(xSmall);
        p->SetBlockWaypointLinksFlag(true);
        p->CalculateWaypointLinkBlocks(false);
        p->UpdateWaypointLinkBlocks(false);
    }
    // Blocking is a count and not a switch: two objects on the same link give 2, and deleting one
    // must leave the link blocked by the other.
    EXPECT_EQ(m_xNav.Blockers(0, 0), 2);
    delete pxA;
    EXPECT_EQ(m_xNav.Blockers(0, 0), 1);
    delete pxB;
    EXPECT_EQ(m_xNav.Blockers(0, 0), 0);
    // Without the scratch state nothing is computed.
    PO::ShutdownWaypointLinkBlockCalculations();
    Object xObject(5002);
    xObject.GiveBody(xSmall);
    xObject.SetBlockWaypointLinksFlag(true);
    // Even a forced computation fails here, although the object has a body and the flag, so the
    // missing scratch state is the reason.
    EXPECT_FALSE(xObject.CalculateWaypointLinkBlocks(true));
}

TEST_F(PhysicalObject, AnObjectAtRestBlocksTheLinksUnderItUntilItMoves)
{
    MakeGraph(m_xNav);
    Orvan_Collision_Box xSmall(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Object xObject(5000);
    xObject.GiveBody(xSmall, ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    xObject.InitialisePosition({0, 0, 0});
    xObject.SetBlockWaypointLinksFlag(true);
    // As the game settles an object: unblock, compute afresh, block.
    auto Settle = [&]() {
        // Unblocking has to come first, as it uncounts the links in the object's current list and
        // the computation replaces that list. After the move the new list is empty, so unblocking
        // later would find nothing to undo and leave the old links at 1.
        xObject.BlockLinks(false);
        PO::InitialiseWaypointLinkBlockCalculations(m_xNav.GetWaypointCount());
        xObject.CalculateWaypointLinkBlocks(true);
        // The scratch state is needed only while computing; blocking afterwards works from the
        // list stored in the object.
        PO::ShutdownWaypointLinkBlockCalculations();
        xObject.BlockLinks(true);
    };
    Settle();
    EXPECT_EQ(m_xNav.Blockers(0, 0), 1);
    EXPECT_EQ(m_xNav.Blockers(1, 0), 1);
    // Far from all three waypoints, so the forced computation finds no links and must also empty
    // the list kept from the old place.
    xObject.InitialisePosition({30, 0, 30});
    Settle();
    EXPECT_EQ(m_xNav.Blockers(0, 0), 0);
    EXPECT_EQ(m_xNav.Blockers(1, 0), 0);
    EXPECT_TRUE(xObject.GetLinks().Empty());
}
