// Attractors: the level chunk of every version, collection round a box, the
// id table, carried attractors following their object once a frame, the
// capsule geometry, flag messages and the checkpoint chunk.
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tests/engine/entity/PhysicalObjectTestSupport.h"
#include "tools/AttractorWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
using AttractorWriter::Attractor;
typedef Orvan_Attractor_Compiled AC;

// The attractor system lives wholly inside the object fixture: it is created after the base set-up
// and shut down before the base tear-down. A test that needs a carrier can therefore create
// entities at once.
class Attractors : public ObjectTest::Fixture
{
protected:
    void SetUp() override
    {
        ObjectTest::Fixture::SetUp();
        Orvan_Attractor_System::Initialise();
    }
    void TearDown() override
    {
        Orvan_Attractor_System::Shutdown();
        ObjectTest::Fixture::TearDown();
    }
    // Dereferences the instance pointer, so it may be called only between Initialise and Shutdown.
    static Orvan_Attractor_System& System() { return *Orvan_Attractor_System::s_pxInstance; }

    // Reads a chunk of the version with the given body.
    static int Load(u32 uVersion, const std::vector<u8>& xBody)
    {
        // Fills in by hand the header that the dispatcher would have read. The body has no header
        // of its own, so m_uSize adds 16 bytes for it: a body of 200 bytes gives 216. The flags
        // word is not set here.
        Orvan_Chunk_Attractors xHeader;
        xHeader.m_uID = Orvan_Chunk_Attractors::ID;
        xHeader.m_uVersion = uVersion;
        xHeader.m_uSize = static_cast<u32>(16 + xBody.size());
        Orvan_Chunk_Memory_Stream xStream(xBody.data(), static_cast<u32>(xBody.size()));
        return xHeader.Process(xStream);
    }
    // Writer and reader get the same version number, so a body always has the layout its header
    // announces. The refusal test calls the other overload when the two must differ.
    static int Load(const AttractorWriter::Level& rxLevel, u32 uVersion = 6)
    {
        return Load(uVersion, AttractorWriter::AttractorBody(rxLevel, uVersion));
    }

    // Returns ids in ascending order, so that tests compare which attractors were reported and not
    // the order in which the system met them.
    static std::vector<u32> Collect(const Orvan_Bounding_Box& xBox)
    {
        std::vector<u32> xIDs;
        // The callback captures nothing and can pass as a plain function; the result vector
        // reaches it through the void pointer.
        System().CollectAttractors(
            xBox, [](void* p, const AC* a) { static_cast<std::vector<u32>*>(p)->push_back(a->m_uID); }, &xIDs);
        std::sort(xIDs.begin(), xIDs.end());
        return xIDs;
    }
};

// The default flags of 1 make the ladder collectable, since bit 0 is the enable bit that the
// collection test clears.
Attractor Ladder(u32 uID, const Orvan_Vector_3& xStart, const Orvan_Vector_3& xEnd, u32 uFlags = 1)
{
    Attractor a;
    a.uType = AC::TYPE_LADDER;
    a.fRadius = 0.5f;
    a.xStart = xStart;
    a.xEnd = xEnd;
    a.uID = uID;
    a.xNormal = {0, 0, -1};
    a.uFlags = uFlags;
    return a;
}

// Ids 7 and 39 are compiled attractors with fixed world positions; 12 is carried by entity 5000
// and has its ends given relative to it. Tests may load this level without creating that entity.
AttractorWriter::Level SampleLevel()
{
    AttractorWriter::Level x;
    x.xTags = {0xAAAA, 0xBBBB, 0xCCCC};
    // The high bit and bit 1 are set beside the enable bit, so a reader that keeps the whole flags
    // word can be told from one that yields plain 1.
    x.xCompiled.push_back(Ladder(7, {0, 0, 0}, {0, -4, 0}, 0x80000003));
    // Two tags from index 1 select 0xBBBB and 0xCCCC. Index 0 is left out so that a reader
    // ignoring uFirstTag would fail.
    x.xCompiled.back().uNumTags = 2;
    x.xCompiled.back().uFirstTag = 1;
    x.xCompiled.push_back(Ladder(39, {10, 0, 0}, {10, -4, 0}));
    Attractor c = Ladder(12, {0, 0, 0}, {0, 0, 0});
    c.uEntityGUID = 5000;
    c.xRelativeStart = {0, 0, 1};
    c.xRelativeEnd = {0, -2, 1};
    c.xNormal = {1, 0, 0};
    x.xCarried.push_back(c);
    return x;
}
} // namespace

// Every row loads over the level of the row before, so the counts also show that a load replaces
// attractors and does not add to them.
TEST_F(Attractors, ChunkOfEveryVersion)
{
    struct Row
    {
        u32 uVersion;
        i32 iCarried;
        bool bNormal;
        u32 uFlagsOf7;
    };
    // What each version brings: 4 the carried attractors, 5 the normals, 6 the stored flags. Below
    // 5 the normal reads as zero, and below 6 the flags read as 1 whatever the level says. Version
    // 9 reads like 6, so newer numbers are accepted.
    const Row axRows[] = {{3, 0, false, 1}, {4, 1, false, 1}, {5, 1, true, 1}, {6, 1, true, 0x80000003},
                          {9, 1, true, 0x80000003}};
    for (const Row& r : axRows)
    {
        SCOPED_TRACE(r.uVersion);
        ASSERT_EQ(Load(SampleLevel(), r.uVersion), 1);
        EXPECT_EQ(System().GetNumCompiled(), 2);
        EXPECT_EQ(System().GetNumEntityRelative(), r.iCarried);
        EXPECT_EQ(System().GetNumTags(), 3u);
        const AC* a = System().FindAttractor(7);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_uType, AC::TYPE_LADDER);
        EXPECT_EQ(a->m_fRadius, 0.5f);
        EXPECT_EQ(a->m_axNodes[1].m_xPosition, Orvan_Vector_3(0, -4, 0));
        EXPECT_EQ(a->m_uFlags, r.uFlagsOf7);
        ASSERT_EQ(a->m_uNumTags, 2u);
        EXPECT_EQ(a->m_puTags[0], 0xBBBBu);
        EXPECT_EQ(a->m_puTags[1], 0xCCCCu);
        // No tags: no index word, and the normal or flags follow at once.
        const AC* b = System().FindAttractor(39);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->m_puTags, nullptr);
        Orvan_Vector_3 n;
        b->GetNormal(n);
        EXPECT_EQ(n, r.bNormal ? Orvan_Vector_3(0, 0, -1) : Orvan_Vector_3(0, 0, 0));
        EXPECT_EQ(b->m_uFlags, 1u);
        EXPECT_EQ(System().FindAttractor(12) != nullptr, r.iCarried == 1);
    }
}

// A chunk must be checked as a whole before the old level is given up. Each refused body here
// fails at a different point, and the first level has to survive them all.
TEST_F(Attractors, RefusedChunksLeaveTheSystemAsItWas)
{
    ASSERT_EQ(Load(SampleLevel()), 1);
    std::vector<u8> xGood = AttractorWriter::AttractorBody(SampleLevel(), 6);
    AttractorWriter::Level xBadTags = SampleLevel();
    // Two tags from index 2 would need index 3, but the table of three ends at index 2.
    xBadTags.xCompiled[0].uFirstTag = 2;
    // Byte 3 is the low byte of the leading big-endian count, so 3 tags become 255, or 1020 bytes
    // of tags.
    std::vector<u8> xHugeCount = xGood;
    // The tag count claims more than the chunk holds.
    xHugeCount[3] = 0xFF;
    const std::vector<u8> axBodies[] = {std::vector<u8>(xGood.begin(), xGood.end() - 5), xHugeCount,
                                        AttractorWriter::AttractorBody(xBadTags, 6)};
    // The body is good, so the version alone causes the refusal.
    EXPECT_EQ(Load(2, xGood), 0);
    for (const std::vector<u8>& x : axBodies)
        EXPECT_EQ(Load(6, x), 0);
    EXPECT_EQ(System().GetNumCompiled(), 2);
    EXPECT_EQ(System().GetNumEntityRelative(), 1);
    EXPECT_NE(System().FindAttractor(39), nullptr);
    // A later level's chunk replaces the attractors.
    AttractorWriter::Level xOther;
    xOther.xCompiled.push_back(Ladder(40, {1, 1, 1}, {1, 0, 1}));
    ASSERT_EQ(Load(xOther), 1);
    EXPECT_EQ(System().FindAttractor(39), nullptr);
    EXPECT_NE(System().FindAttractor(40), nullptr);
    // Reset empties the system but keeps the instance, which is why System() can still be used
    // below.
    Orvan_Attractor_System::Reset();
    EXPECT_EQ(System().GetNumCompiled(), 0);
    EXPECT_EQ(System().FindAttractor(40), nullptr);
}

TEST_F(Attractors, CollectionReportsEnabledAttractorsNearTheBox)
{
    // The ladders stand 4 apart at x = 0, 4, 8 and so on up to 76, with a radius of 0.5. The box
    // from 7 to 9 therefore meets only the one at 8, id 102. Number 103 at x = 12 has flags 0.
    AttractorWriter::Level x;
    for (u32 i = 0; i < 20; ++i)
        x.xCompiled.push_back(Ladder(100 + i, {4.0f * i, 0, 0}, {4.0f * i, -4, 0}, i == 3 ? 0 : 1));
    ASSERT_EQ(Load(x), 1);
    EXPECT_EQ(Collect({7.0f, 9.0f, -1, 0, -1, 1}), (std::vector<u32>{102}));
    // Disabled: never collected, still found by id.
    EXPECT_TRUE(Collect({11.0f, 13.0f, -1, 0, -1, 1}).empty());
    ASSERT_NE(System().FindAttractor(103), nullptr);
    EXPECT_EQ(System().FindAttractor(999), nullptr);
    // Twenty ladders less the disabled one.
    EXPECT_EQ(Collect({-100, 100, -100, 100, -100, 100}).size(), 19u);
    // The box covers every x and z but starts at y = 10, above ladders that span -4 to 0, so
    // height must count too.
    EXPECT_TRUE(Collect({-100, 100, 10, 20, -100, 100}).empty());
}

// World positions of carried attractors are worked out at most once per frame number, during
// collection. The test therefore steps s_uFrameNumber by hand whenever it wants a new placement.
TEST_F(Attractors, CarriedAttractorsFollowTheirObjectOncePerFrame)
{
    Orvan_Collision_Box xBox(-1, 1, -1, 1, -1, 1);
    ObjectTest::Object* pxCarrier = new ObjectTest::Object(5000);
    pxCarrier->GiveBody(xBox);
    pxCarrier->SetPosition({3, 0, 0});
    // A quarter turn: local +z goes to world +x.
    pxCarrier->SetOrientation(Orvan_Matrix_3x3(0, 0, 1, 0, 1, 0, -1, 0, 0));
    ASSERT_EQ(Load(SampleLevel()), 1);
    Orvan_Timers::s_uFrameNumber = 10;
    // Clear of the compiled ladders at x = 0 and x = 10, so only the carried one can be reported.
    const Orvan_Bounding_Box xNear = {3.5f, 4.5f, -1, 0, -0.5f, 0.5f};
    EXPECT_EQ(Collect(xNear), (std::vector<u32>{12}));
    const AC* a = System().FindAttractor(12);
    // Relative start (0, 0, 1) turns into (1, 0, 0) and the carrier's (3, 0, 0) is added. The end
    // (0, -2, 1) becomes (1, -2, 0) and then (4, -2, 0) in the same way.
    EXPECT_EQ(a->m_axNodes[0].m_xPosition, Orvan_Vector_3(4, 0, 0));
    EXPECT_EQ(a->m_axNodes[1].m_xPosition, Orvan_Vector_3(4, -2, 0));
    Orvan_Vector_3 n;
    a->GetNormal(n);
    // The normal is turned but not moved: local +x goes to world -z.
    EXPECT_NEAR(n.z, -1.0f, 1e-6f);
    // Moved within the frame: the first answer stands.
    pxCarrier->SetPosition({50, 0, 0});
    EXPECT_EQ(Collect(xNear), (std::vector<u32>{12}));
    Orvan_Timers::s_uFrameNumber = 11;
    EXPECT_TRUE(Collect(xNear).empty());
    // The collection above reported nothing, yet it moved the ends to 50 + 1. Placement comes
    // before the box test, and the pointer from the earlier lookup still shows the current data.
    EXPECT_EQ(a->m_axNodes[0].m_xPosition, Orvan_Vector_3(51, 0, 0));
    // Without its carrier a carried attractor is not collected and stays put.
    delete pxCarrier;
    // A new frame number is needed, or the placement of frame 11 would still stand and the lost
    // carrier would not be tested.
    Orvan_Timers::s_uFrameNumber = 12;
    EXPECT_TRUE(Collect({-100, 100, -100, 100, -100, 100}) == (std::vector<u32>{7, 39}));
    EXPECT_EQ(a->m_axNodes[0].m_xPosition, Orvan_Vector_3(51, 0, 0));
    // The frame number is global and would carry over into later tests.
    Orvan_Timers::s_uFrameNumber = 0;
}

// The axis runs along z from 0 to 4 with radius 1, so distances along it and away from it can be
// read straight off the coordinates.
TEST_F(Attractors, CapsuleGeometry)
{
    AC a;
    a.m_fRadius = 1.0f;
    a.m_axNodes[0].m_xPosition = {0, 0, 0};
    a.m_axNodes[1].m_xPosition = {0, 0, 4};
    struct Row
    {
        Orvan_Vector_3 xPoint;
        float fTolerance, fRadius;
        bool bInside;
    };
    // The tolerance lengthens the axis at both ends, while the radius counts only sideways. (0, 0,
    // 4.6) is outside although it lies within 1 of the end: the ends are cut flat, not rounded.
    const Row axRows[] = {
        {{1, 0, 2}, 0, 0, true},     // exactly at the radius
        {{1.01f, 0, 2}, 0, 0, false}, //
        {{1.5f, 0, 2}, 0, 2, true},   // the override
        {{1.5f, 0, 2}, 0, -1, false}, // an override of 0 or below is the radius
        {{0, 0, 4.5f}, 0.5f, 0, true}, // exactly the tolerance beyond the end
        {{0, 0, 4.6f}, 0.5f, 0, false}, {{0, 0, -0.4f}, 0.5f, 0, true}};
    for (const Row& r : axRows)
        EXPECT_EQ(a.Contains(r.xPoint, r.fTolerance, r.fRadius), r.bInside) << r.xPoint.x << " " << r.xPoint.z;

    float t = 0, d = 0;
    Orvan_Vector_3 c, o;
    // Without clamping, t is the distance along the axis in world units, not a fraction, and may
    // pass the end. The offset runs from the axis point (0, 0, 9) to the query point, hence (3, 0,
    // 0) and length 3.
    a.GetRelativePosition({3, 0, 9}, 0.5f, &t, &c, &d, &o, false);
    EXPECT_EQ(t, 9.0f);
    EXPECT_EQ(o, Orvan_Vector_3(3, 0, 0));
    EXPECT_EQ(d, 3.0f);
    // Clamping limits t to the axis plus the tolerance, here -0.5 to 4.5. The offset is then no
    // longer square to the axis: 9 - 4.5 leaves 4.5 along z. Outputs that are not wanted may be
    // null.
    a.GetRelativePosition({3, 0, 9}, 0.5f, &t, &c, nullptr, &o, true);
    EXPECT_EQ(t, 4.5f);
    EXPECT_EQ(c, Orvan_Vector_3(0, 0, 4.5f));
    EXPECT_EQ(o, Orvan_Vector_3(3, 0, 4.5f));
    a.GetRelativePosition({0, 0, -3}, 0.5f, &t, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(t, -0.5f);

    // This is a test of boxes, with touching counted as a hit. The capsule's box reaches (1, 1,
    // 5), exactly the corner of the given one, though that corner is about 1.7 from the axis end
    // and so outside the radius.
    EXPECT_TRUE(a.CouldIntersect({1, 2, 1, 2, 5, 6}));
    EXPECT_FALSE(a.CouldIntersect({1.01f, 2, 1, 2, 5, 6}));

    // Zero length: no direction, every point projects onto the start.
    a.m_axNodes[1].m_xPosition = {0, 0, 0};
    // Normalising a zero axis would divide by zero, so the direction has to come back as zero.
    Orvan_Vector_3 u;
    a.GetAxisDirection(u);
    EXPECT_EQ(u, Orvan_Vector_3(0, 0, 0));
    a.GetRelativePosition({2, 3, 4}, 0, &t, &c, nullptr, nullptr, true);
    EXPECT_EQ(c, Orvan_Vector_3(0, 0, 0));
}

TEST_F(Attractors, FlagMessagesMaskTheListedIds)
{
    ASSERT_EQ(Load(SampleLevel()), 1);
    // The payload is mask, value, count and then the ids, all big-endian. The count is passed
    // apart from the list so that a message can claim more ids than it holds. The message only
    // points at the local vector, which outlives the call.
    auto Send = [](u32 uMask, u32 uValue, std::vector<u32> xIDs, u32 uCount) {
        std::vector<u8> x(12 + 4 * xIDs.size());
        Orvan_BE_WriteU32(&x[0], uMask);
        Orvan_BE_WriteU32(&x[4], uValue);
        Orvan_BE_WriteU32(&x[8], uCount);
        for (size_t i = 0; i < xIDs.size(); ++i)
            Orvan_BE_WriteU32(&x[12 + 4 * i], xIDs[i]);
        Orvan_Message m{};
        m.uType = Orvan_Attractor_System::MSG_FLAGS;
        m.pData = x.data();
        m.uDataSize = static_cast<u32>(x.size());
        System().HandleMessage(&m);
    };
    // Masked bits come from the value and the rest are kept: 0x80000003 with bit 0 cleared is
    // 0x80000002. The unknown ids 999 and 5555 are passed over without stopping the list, as 12
    // after them shows.
    Send(1, 0, {7, 999, 5555, 12}, 4);
    EXPECT_EQ(System().FindAttractor(7)->m_uFlags, 0x80000002u);
    EXPECT_EQ(System().FindAttractor(12)->m_uFlags, 0u);
    // 0x80000002 loses its top four bits and bit 0, leaving 2; adding 0x50000001 gives 0x50000003.
    Send(0xF0000001, 0x50000001, {7}, 1);
    EXPECT_EQ(System().FindAttractor(7)->m_uFlags, 0x50000003u);
    // A count beyond the payload takes only the ids sent.
    Send(1, 1, {12}, 1000);
    EXPECT_EQ(System().FindAttractor(12)->m_uFlags, 1u);
}

// The chunk stores bare flag words by position, without ids, so it fits only a level with the same
// attractor counts. The values used have bits in the upper half, which a narrower store would
// lose.
TEST_F(Attractors, CheckpointChunkRestoresEveryFlagBit)
{
    ASSERT_EQ(Load(SampleLevel()), 1);
    System().FindAttractor(7)->m_uFlags = 0x12345678;
    System().FindAttractor(12)->m_uFlags = 0xFFFF0000;
    Orvan_Chunk_Memory_Stream xSaved;
    ASSERT_EQ(Orvan_Chunk_Attractors_InGame::Create(xSaved), 1);
    const std::vector<u8> xChunk(xSaved.GetBuffer(), xSaved.GetBuffer() + xSaved.GetPosition());
    // Header, compiled count, two compiled words, carried count and one carried word: 36 bytes.
    ASSERT_EQ(xChunk.size(), 16u + 4 + 8 + 4 + 4);

    // Process takes the data behind the 16-byte header and learns its length only from m_uSize.
    auto Process = [](const std::vector<u8>& x) {
        Orvan_Chunk_Attractors_InGame xHeader;
        xHeader.m_uID = Orvan_BE_ReadU32(&x[0]);
        xHeader.m_uSize = Orvan_BE_ReadU32(&x[4]);
        xHeader.m_uVersion = Orvan_BE_ReadU32(&x[8]);
        return xHeader.Process(reinterpret_cast<const char*>(x.data()) + 16);
    };
    System().FindAttractor(7)->m_uFlags = 1;
    System().FindAttractor(12)->m_uFlags = 1;
    EXPECT_EQ(Process(xChunk), 1);
    EXPECT_EQ(System().FindAttractor(7)->m_uFlags, 0x12345678u);
    EXPECT_EQ(System().FindAttractor(12)->m_uFlags, 0xFFFF0000u);

    // A mismatched carried count stops after the compiled flags.
    const u32 uSecond = System().GetCompiled(0)->m_uID == 7 ? 1 : 0;
    std::vector<u32> xCompiled = {5, 5};
    xCompiled[uSecond] = 0;
    // Two carried words meet a level with one. The call fails, but the compiled words come first
    // and are already applied: 7 gets 5, 39 gets 0, and 12 keeps its restored flags.
    EXPECT_EQ(Process(AttractorWriter::InGameChunk(xCompiled, {9, 9})), 0);
    EXPECT_EQ(System().FindAttractor(7)->m_uFlags, 5u);
    EXPECT_EQ(System().FindAttractor(39)->m_uFlags, 0u);
    EXPECT_EQ(System().FindAttractor(12)->m_uFlags, 0xFFFF0000u);
    // Cut short: the size says so, the compiled words are not all there.
    std::vector<u8> xCut(xChunk.begin(), xChunk.end() - 12);
    // 24 bytes remain: the header, the count of 2 and a single compiled word. The size word is
    // rewritten to match, so the shortage shows only when the count is compared with it.
    Orvan_BE_WriteU32(&xCut[4], static_cast<u32>(xCut.size()));
    const std::vector<u8> axRefused[] = {AttractorWriter::InGameChunk({1}, {1}),
                                         AttractorWriter::InGameChunk({1, 1}, {1}, 1), xCut};
    for (const std::vector<u8>& x : axRefused)
        EXPECT_EQ(Process(x), 0);
    // Unlike the carried mismatch above, these refusals come before any flag is written.
    EXPECT_EQ(System().FindAttractor(7)->m_uFlags, 5u);
}
