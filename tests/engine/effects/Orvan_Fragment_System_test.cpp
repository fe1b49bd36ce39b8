// Fragment types from FRAG chunks: the destroyed shape, the pieces spawned
// (how many, where they start, how they fly, and the shared random draws
// they take), refused chunks, and the animated fragment that fades out.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_Fragment_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tools/WorldWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using WorldWriter::FragmentPart;

// What Record keeps of one create call. The rotation passed to the hook is dropped, so it can only
// be checked through where the pieces start.
struct Spawn
{
    u32 uShape;
    Orvan_Vector_3 xPosition;
    Orvan_Vector_3 xVelocity;
};
// Holds the calls in the order they came, across calls of GenerateFragments. A test that spawns
// twice has to clear it in between, or its indices and counts take in the earlier pieces.
std::vector<Spawn> s_axSpawned;

// Stands in for the project's function that creates a fragment entity. It returns null, so the
// spawning code has to go on to the next piece without an entity in hand.
Orvan_Entity_Client* Record(unsigned int uShape, const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3&,
                            const Orvan_Vector_3& xVelocity)
{
    s_axSpawned.push_back({uShape, xPosition, xVelocity});
    return nullptr;
}

// Writes one fragment type as a chunk in memory and processes it the way a level load would,
// returning 1 if it was kept and 0 if refused. iCount puts another count of parts in the chunk
// than xParts has, and uCut takes bytes off its end.
int Load(const std::vector<FragmentPart>& xParts, u32 uHash, bool bAnimated = false,
         std::optional<i32> iCount = std::nullopt, size_t uCut = 0)
{
    ChunkFileWriter w;
    WorldWriter::AddFragmentType(w, uHash, xParts, bAnimated, iCount);
    std::vector<u8> x = w.Finish(false);
    // The cut comes after Finish, so the writer has laid out the chunk for its full length and
    // only the stream below learns the shorter one.
    x.resize(x.size() - uCut);
    Orvan_Chunk_Fragment xChunk = ChunkHeaderOf<Orvan_Chunk_Fragment>(x, Orvan_Chunk_Fragment::HEADER_LENGTH);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data() + Orvan_Chunk_Fragment::HEADER_LENGTH),
                                    static_cast<u32>(x.size() - Orvan_Chunk_Fragment::HEADER_LENGTH));
    return xChunk.Process(xBody);
}

// How many shared draws took the generator from one state to another.
int DrawsBetween(Orvan_RandomGenerator xFrom, const Orvan_RandomGenerator& xTo)
{
    // The limit makes a generator that never meets the other end in -1, which fails the
    // comparison, instead of looping for ever.
    for (int i = 0; i < 1000; ++i)
    {
        // Both are copies, so looking ahead does not move either generator. Two equal draws in a
        // row are asked for, because a single one could match by chance in an unrelated state.
        Orvan_RandomGenerator a = xFrom, b = xTo;
        if (a.GetRandom31() == b.GetRandom31() && a.GetRandom31() == b.GetRandom31())
            return i;
        xFrom.GetRandom31();
    }
    return -1;
}

// Spawning goes through a static function pointer, so these tests watch the pieces as calls to
// Record and need no entities.
class Fragments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_Fragment_System::Initialise();
        Orvan_Random::Initialise();
        Orvan_Entity_Fragment::s_pfnProjectCreate = &Record;
        s_axSpawned.clear();
        // Takes the lines printed so far, so that a later call returns only what the test itself
        // caused.
        NewConsoleLines();
    }
    void TearDown() override
    {
        // The pointer is static and would otherwise send the pieces of later tests into
        // s_axSpawned.
        Orvan_Entity_Fragment::s_pfnProjectCreate = nullptr;
        Orvan_Fragment_System::Shutdown();
    }
};

constexpr u32 A = 0xA, B = 0xB, C = 0xC, TYPE = 0x1234;
} // namespace

TEST_F(Fragments, ATypeSpawnsItsPiecesAndNamesItsDestroyedShape)
{
    const Orvan_Vector_3 xOffset(0.5f, 1.0f, 0.0f);
    // The counts add up to 4 but three pieces are expected: the part flagged as the destroyed
    // shape gives the type its shape hash and is not spawned.
    ASSERT_EQ(Load({{A, {}, 0, 2}, {B, {}, Orvan_Fragment::FLAG_DESTROYED_SHAPE, 1},
                    {C, xOffset, Orvan_Fragment::FLAG_AT_OFFSET, 1}},
                   TYPE),
              1);
    EXPECT_EQ(Orvan_Fragment_System::GetDestroyedShapeHash(TYPE), B);
    EXPECT_EQ(Orvan_Fragment_System::GetDestroyedShapeHash(0x999), 0u) << "no such type";

    const Orvan_FragmentType* pxType = Orvan_Fragment_System::GetFragmentType(TYPE);
    ASSERT_NE(pxType, nullptr);
    const Orvan_Vector_3 P(10, 0, 0);
    // A quarter turn about y: local x goes to world -z.
    const Orvan_Matrix_3x3 M = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    // The box is lopsided in y, from 0 to 2, so a start picked evenly around the object's origin
    // instead of inside the box could fall below 0 and be seen.
    const Orvan_Bounding_Box xBox(-1, 1, 0, 2, -1, 1);
    // A copy of the shared generator from before the spawn. Measured against it, the call must
    // have taken 2 x 6 + 3 = 15 draws; one more or less would shift every later user of the shared
    // generator.
    const Orvan_RandomGenerator xBefore = Orvan_Random::s_xSharedGenerator;
    pxType->GenerateFragments(P, M, &xBox, nullptr, 0.01f);

    ASSERT_EQ(s_axSpawned.size(), 3u);
    EXPECT_EQ(s_axSpawned[0].uShape, A);
    EXPECT_EQ(s_axSpawned[1].uShape, A);
    EXPECT_EQ(s_axSpawned[2].uShape, C);
    // Pieces of A start inside the box, turned and moved with the object.
    for (int i = 0; i < 2; ++i)
    {
        // The transpose of a rotation is its inverse, so this takes a start back into the object's
        // own space, where the box applies.
        const Orvan_Vector_3 L = M.ApplyTranspose(s_axSpawned[i].xPosition - P);
        EXPECT_TRUE(L.x >= -1 && L.x <= 1 && L.y >= 0 && L.y <= 2 && L.z >= -1 && L.z <= 1) << i;
        // 2 x 0.01 x (a unit vector + up to 0.3 a side).
        EXPECT_LE(std::sqrt(s_axSpawned[i].xVelocity.LengthSquared()), 0.02f * (1.0f + 0.52f)) << i;
    }
    // The offset (0.5, 1, 0) turns into (0, 1, -0.5), so C starts at (10, 1, -0.5). Without the
    // turn it would be at x = 10.5.
    const Orvan_Vector_3 xC = P + M * xOffset;
    EXPECT_NEAR(s_axSpawned[2].xPosition.x, xC.x, 1e-6f);
    EXPECT_NEAR(s_axSpawned[2].xPosition.z, xC.z, 1e-6f);
    // Six draws for each piece of A, three (its velocity) for C.
    EXPECT_EQ(DrawsBetween(xBefore, Orvan_Random::s_xSharedGenerator), 15);
}

TEST_F(Fragments, StartsAndVelocitiesWithoutABoxOrWithAPush)
{
    // Twenty pieces give the random ranges below a fair number of draws to break.
    ASSERT_EQ(Load({{A, {}, 0, 20}}, TYPE), 1);
    const Orvan_FragmentType* pxType = Orvan_Fragment_System::GetFragmentType(TYPE);
    const Orvan_Matrix_3x3 I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // With the object at the origin and unturned, the recorded positions are the local starts
    // themselves: without a box, at most 0.2 from the object on each axis.
    pxType->GenerateFragments(Orvan_Vector_3(0, 0, 0), I, nullptr, nullptr, 0.01f);
    ASSERT_EQ(s_axSpawned.size(), 20u);
    for (const Spawn& s : s_axSpawned)
        for (float f : {s.xPosition.x, s.xPosition.y, s.xPosition.z})
            EXPECT_TRUE(f >= -0.2f && f <= 0.2f) << f;

    // A push: each piece flies at s from Q in a direction of the unit ball.
    s_axSpawned.clear();
    const Orvan_Vector_3 Q(0, 5, 0);
    pxType->GenerateFragments(Orvan_Vector_3(0, 0, 0), I, nullptr, &Q, 2.0f);
    ASSERT_EQ(s_axSpawned.size(), 20u);
    Orvan_Vector_3 xSum(0, 0, 0);
    for (const Spawn& s : s_axSpawned)
    {
        const Orvan_Vector_3 d = s.xVelocity - Q;
        // Taking Q away leaves the piece's own part, whose length is the given 2.0 whatever its
        // direction.
        EXPECT_NEAR(std::sqrt(d.LengthSquared()), 2.0f, 1e-4f);
        xSum = xSum + d;
    }
    // Twenty pieces all flying the same way would add up to 20 x 2 = 40; the limit is 36.
    EXPECT_LT(std::sqrt(xSum.LengthSquared()), 20.0f * 2.0f * 0.9f) << "not all one way";
}

TEST_F(Fragments, ChunksThatCannotBeKeptAreRefused)
{
    ASSERT_EQ(Load({{A, {}, Orvan_Fragment::FLAG_DESTROYED_SHAPE, 1}}, TYPE), 1);
    EXPECT_EQ(Load({{B, {}, Orvan_Fragment::FLAG_DESTROYED_SHAPE, 1}}, TYPE), 0) << "the hash has a type";
    EXPECT_EQ(Orvan_Fragment_System::GetDestroyedShapeHash(TYPE), A) << "the first type stays";

    // Each case spoils a chunk of two good parts in one way: a count of -1, a count of 3, or the
    // right count with the last 4 bytes gone.
    const struct
    {
        const char* szCase;
        std::optional<i32> iCount;
        size_t uCut;
    } axCases[] = {
        {"a negative count", -1, 0},
        {"more parts than the chunk holds", 3, 0},
        {"a part cut short", std::nullopt, 4},
    };
    for (const auto& c : axCases)
    {
        EXPECT_EQ(Load({{A, {}, 0, 1}, {B, {}, 0, 1}}, 0x77, false, c.iCount, c.uCut), 0) << c.szCase;
        EXPECT_EQ(Orvan_Fragment_System::GetFragmentType(0x77), nullptr) << c.szCase << ": nothing kept";
        // Reading the lines also takes them, so each case has to print its own message.
        EXPECT_FALSE(NewConsoleLines().empty()) << c.szCase << ": said so";
    }
    // Breaking would spawn every piece at once: a huge count is refused.
    EXPECT_EQ(Load({{A, {}, 0, Orvan_Fragment::MAX_COUNT + 1}}, 0x78), 0);
    // Since the refused type left nothing behind, the same hash can be used at once for the
    // largest count that is accepted.
    EXPECT_EQ(Orvan_Fragment_System::GetFragmentType(0x78), nullptr);
    EXPECT_EQ(Load({{A, {}, 0, Orvan_Fragment::MAX_COUNT}}, 0x78), 1);
    // Empties the table, so that the types loaded from here on can be counted up to its limit.
    Orvan_Fragment_System::Reset();
    ASSERT_EQ(Load({{A, {}, Orvan_Fragment::FLAG_DESTROYED_SHAPE, 1}}, TYPE), 1);

    ASSERT_EQ(Load({}, 0x5000, true), 1) << "no parts";
    EXPECT_TRUE(Orvan_Fragment_System::GetFragmentType(0x5000)->m_bAnimated);
    // The table holds 100 types: the 101st is refused.
    for (u32 h = 1; h <= 98; ++h)
        ASSERT_EQ(Load({}, 0x10000 + h), 1) << h;
    // TYPE, 0x5000 and the 98 of the loop make exactly 100.
    EXPECT_EQ(Orvan_Fragment_System::GetNumberOfFragmentTypes(), 100);
    EXPECT_EQ(Load({}, 0x20000), 0);
    EXPECT_EQ(Orvan_Fragment_System::GetFragmentType(0x20000), nullptr);

    Orvan_Fragment_System::Reset();
    EXPECT_EQ(Orvan_Fragment_System::GetFragmentType(TYPE), nullptr);
    // The same chunk was refused at the start of the test, when TYPE was taken.
    EXPECT_EQ(Load({{B, {}, Orvan_Fragment::FLAG_DESTROYED_SHAPE, 1}}, TYPE), 1) << "a new level starts afresh";
    EXPECT_EQ(Orvan_Fragment_System::GetDestroyedShapeHash(TYPE), B);
}

namespace
{
// An animated fragment is a real entity, so this fixture sets up the entity support first and
// shuts down in reverse order. It does not touch the create hook or the recorded list; the test
// handles both itself.
class AnimatedFragment : public EntityTest::Fixture
{
protected:
    void SetUp() override
    {
        EntityTest::Fixture::SetUp();
        Orvan_Fragment_System::Initialise();
    }
    void TearDown() override
    {
        Orvan_Fragment_System::Shutdown();
        EntityTest::Fixture::TearDown();
    }
};
} // namespace

TEST_F(AnimatedFragment, AnAnimatedTypePlaysItsShapeOnceAndGoesWithoutAnAnimation)
{
    ASSERT_EQ(Load({{A, {}, 0, 3}}, TYPE, true), 1);
    // Installed only to show that it is not called: the three pieces of the part must not appear
    // for an animated type.
    Orvan_Entity_Fragment::s_pfnProjectCreate = &Record;
    s_axSpawned.clear();
    const Orvan_Matrix_3x3 I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Orvan_Fragment_System::GetFragmentType(TYPE)->GenerateFragments(Orvan_Vector_3(1, 2, 3), I, nullptr, nullptr,
                                                                     0.01f);
    Orvan_Entity_Fragment::s_pfnProjectCreate = nullptr;
    EXPECT_TRUE(s_axSpawned.empty()) << "no pieces";
    int iMade = 0;
    Orvan_Entity_AnimatedFragment* p = nullptr;
    Orvan_Entity_Client::s_xUpdateableList.FindFirst([&](Orvan_Entity_Client* c) {
        if (auto* a = dynamic_cast<Orvan_Entity_AnimatedFragment*>(c))
            p = a, ++iMade;
        // False means no match, so the search walks the whole list and iMade counts every animated
        // fragment in it.
        return false;
    });
    ASSERT_EQ(iMade, 1) << "one animated fragment, in the updated list";
    EXPECT_EQ(p->GetShapeInstance().GetPosition().z, 3.0f);
    // The shape's skin is not loaded: the model plays nothing, so the
    // fragment goes on its first update.
    p->Update();
    // p is still read after Update, so the fragment marks itself as destroyed and is not freed
    // within its own update.
    EXPECT_TRUE(p->IsDestroyed());
}
