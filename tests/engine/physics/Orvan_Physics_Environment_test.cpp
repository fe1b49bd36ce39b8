/*
 * Loads small worlds into the physics zone and checks what it answers: ray hits, faces and
 * vertices by id, and overlaps of triangles and edges with boxes. A world is built into a layout,
 * the layout is turned into a header and body, and the zone takes these or refuses them. The zone
 * is one static shared by the tests and refuses a second world while it holds one, so each load
 * that succeeds must be followed by a reset before the next. Refusals are counted from console
 * lines, and reading those lines also uses them up.
 */
#include "engine/physics/Orvan_Physics_Environment.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_LOS.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestDisc.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
Orvan_Physics_Zone& Zone() { return Orvan_Physics_Environment::s_xZone; }

// Gives 1 when the zone takes the world and 0 when it refuses. Header and body come from the same
// layout and the size is that of the real body, so a layout altered by a test is refused for its
// contents and not for a wrong size.
int Load(const PEW::Layout& L)
{
    const std::vector<u8> xBody = PEW::Body(L);
    return Zone().Process(xBody.data(), static_cast<u32>(xBody.size()), PEW::Header(L, xBody.size()));
}

// The PHEN lines printed since the last call.
std::vector<std::string> Diagnostics()
{
    // Taking the new lines uses them up, so lines without the prefix are dropped here and cannot
    // be read afterwards. The search from position 0 accepts the prefix at the start of a line
    // only.
    std::vector<std::string> x;
    for (const std::string& s : NewConsoleLines())
        if (s.rfind("PHEN: ", 0) == 0)
            x.push_back(s);
    return x;
}

// Casts one ray and returns its result by value, so a later ray cannot change what a test still
// holds. The defaults leave only the flags ignored by default out of the test; the flag and option
// cases override them.
Orvan_LOS_OutputData Ray(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta, float fLength = 100.0f,
                         u32 uOptions = 0, u32 uIgnore = Orvan_LOS_InputData::DEFAULT_FLAGS_TO_IGNORE,
                         u32 uTestFor = Orvan_LOS_InputData::TEST_FOR_EVERYTHING)
{
    Orvan_LOS_InputData xIn(xStart, xDelta, 999, fLength);
    xIn.m_uOptions = uOptions;
    xIn.m_uPolyFlagsToIgnore = uIgnore;
    xIn.m_uPolyFlagsToTestFor = uTestFor;
    return *Orvan_LOS::TestAgainstEnvironment(&xIn);
}

void ExpectVector(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// One four-corner face folded along c0-c2: its first triangle lies flat at
// y 0 facing up, its second rises to c3 = (4, -2, 0) over the same ground,
// facing down.
PEW::World FoldedQuad(u16 uFlags)
{
    // The face splits into c0, c1, c2 and c2, c3, c0. Up is towards negative y. The second
    // triangle's plane is y = (z - x) / 2, so over the point x 3, z 1 it lies at y -1, one unit
    // above the first.
    PEW::World w;
    PEW::Sector s;
    s.xVertices = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {4, -2, 0}};
    PEW::Face f;
    f.c = {0, 1, 2, 3};
    f.uFlags = uFlags;
    s.xFaces = {f};
    w.xSectors = {s};
    return w;
}

// Surrounds each test with a clean console and an empty zone. SetUp discards lines printed by
// earlier tests, which would otherwise be counted as diagnostics of this one. TearDown also runs
// after a failed ASSERT, so a world left loaded cannot make the next test's load fail.
class PhysicsEnvironment : public testing::Test
{
protected:
    void SetUp() override { NewConsoleLines(); }
    void TearDown() override { Orvan_Physics_Environment::Reset(); }
};
} // namespace

// A level file carrying the demo disc's world loads through the chunk loader;
// rays then find the faces the writer put there.
TEST_F(PhysicsEnvironment, ALevelFileLoadsAndRaysFindItsFaces)
{
    TestDisc xDisc;
    Orvan_FileAccess::Initialise();
    const PEW::Layout L = PEW::Build(PEW::DemoWorld());
    ChunkFileWriter xLevel;
    PEW::AddPhysicsEnvironment(xLevel, L);
    xDisc.Write("world.orvBE", xLevel.FinishPlainFile());
    ASSERT_TRUE(LoadOrvanFile("world.orvBE"));
    // File access ends before the rays are cast: from here on the zone must answer from what it
    // has loaded.
    Orvan_FileAccess::Shutdown();
    ASSERT_EQ(Zone().GetSectorCount(), 2u);
    EXPECT_TRUE(Diagnostics().empty());

    const float fCos30 = std::cos(30.0f * 3.14159265f / 180.0f);
    struct Case
    {
        const char* pszWhat;
        Orvan_Vector_3 xStart, xDelta;
        float fT;
        u32 uFaceID;
        Orvan_Vector_3 xNormal;
    };
    // For the slopes the expected distance is the height of the start less the rise of the slope
    // under it. At 30 degrees a run of 4 rises 4 * tan 30 = 2.31, so a ray from 10 above the
    // ground travels 7.69. At 60 degrees a run of 7 rises 12.12, so one from 20 above travels
    // 7.88.
    const Case axCases[] = {
        {"floor, first triangle", {-2, -5, -6}, {0, 1, 0}, 5.0f, L.FaceID(0, 0), {0, -1, 0}},
        {"floor, second triangle: the first's id", {-6, -5, -2}, {0, 1, 0}, 5.0f, L.FaceID(0, 0), {0, -1, 0}},
        {"floor, far tile", {7, -1, 5}, {0, 1, 0}, 1.0f, L.FaceID(0, 3), {0, -1, 0}},
        {"wall", {0, -2, 1}, {1, 0, 0}, 8.0f, L.FaceID(1, 0), {-1, 0, 0}},
        {"30 degree slope", {-12, -10, -4}, {0, 1, 0}, 10.0f - 4.0f * std::tan(30.0f * 3.14159265f / 180.0f),
         L.FaceID(1, 1), {0.5f, -fCos30, 0}},
        {"60 degree slope, its second face", {-15, -20, 1}, {0, 1, 0}, 20.0f - 7.0f * std::sqrt(3.0f), L.FaceID(1, 3),
         {std::sqrt(3.0f) / 2, -0.5f, 0}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const Orvan_LOS_OutputData x = Ray(c.xStart, c.xDelta);
        EXPECT_EQ(x.m_ucEnvironmentHit, 1u);
        // The fraction counts lengths of the ray's delta, not parts of its maximum length: with a
        // unit delta and a length of 100, a floor 5 below the start gives 5.
        EXPECT_NEAR(x.m_fFraction, c.fT, 1e-4f);
        EXPECT_EQ(x.m_uFaceID, c.uFaceID);
        ExpectVector(x.m_xNormal, c.xNormal);
        EXPECT_EQ(x.m_uMaterial, 0xFFFFu) << "no materials are loaded";
    }
    // Past the world's edge, and too short to reach the floor.
    EXPECT_EQ(Ray({20, -5, 0}, {0, 1, 0}).m_ucEnvironmentHit, 0u);
    // The floor is 5 away, so a length of 4.9 must stop just short of it.
    EXPECT_EQ(Ray({-2, -5, -6}, {0, 1, 0}, 4.9f).m_ucEnvironmentHit, 0u);
}

// The first triangle of a face decides alone when it is met from behind;
// hits report the first triangle's id and normal.
TEST_F(PhysicsEnvironment, FacesCountFromTheFrontAndTheFirstTriangleSpeaksForTheFace)
{
    struct Case
    {
        const char* pszWhat;
        u16 uFaceFlags;
        Orvan_Vector_3 xStart, xDelta;
        u32 uOptions;
        float fT; // 0 for no hit
    };
    // The downward ray passes the second triangle's back at y -1 after 4 units and must go on to
    // the first's front at 5. The upward ray meets the first's back at 5, and that ends the test
    // of this face although the second's front lies at 6. The ray along z runs level above the
    // first triangle and meets the second at z 1, 6 units from its start.
    const Case axCases[] = {
        {"down onto the first triangle's front", 0, {3, -5, 1}, {0, 1, 0}, 0, 5.0f},
        {"up into its back: the second's front beyond is not tested", 0, {3, 5, 1}, {0, -1, 0}, 0, 0.0f},
        {"up, both sides by the option", 0, {3, 5, 1}, {0, -1, 0}, Orvan_LOS_InputData::OPTION_TWO_SIDED_FACES, 5.0f},
        {"up, both sides by the face's flag", 0x1, {3, 5, 1}, {0, -1, 0}, 0, 5.0f},
        {"across into the second triangle only", 0, {3, -1, -5}, {0, 0, 1}, 0, 6.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_EQ(Load(PEW::Build(FoldedQuad(c.uFaceFlags))), 1);
        const Orvan_LOS_OutputData x = Ray(c.xStart, c.xDelta, 100.0f, c.uOptions);
        EXPECT_EQ(x.m_ucEnvironmentHit, c.fT > 0.0f ? 1u : 0u);
        if (c.fT > 0.0f)
        {
            EXPECT_NEAR(x.m_fFraction, c.fT, 1e-5f);
            EXPECT_EQ(x.m_uFaceID, 0u);
            // The first triangle's normal is expected even for the ray that met only the second
            // one.
            ExpectVector(x.m_xNormal, {0, -1, 0});
            EXPECT_EQ(x.m_uFlags, c.uFaceFlags);
        }
        // The next turn loads another world, which would be refused while this one is held.
        Orvan_Physics_Environment::Reset();
    }
}

TEST_F(PhysicsEnvironment, RaysTestForAndIgnoreFlagSets)
{
    struct Case
    {
        u16 uFaceFlags;
        u32 uIgnore, uTestFor;
        bool bHit;
    };
    // A face is hit when it shares a bit with the set tested for and none with the set ignored.
    // Flags 0x40 against a test for 0x2 share nothing, so the ray passes. Flags 0x8 with 8 ignored
    // are passed even when everything is tested for: ignoring wins.
    const Case axCases[] = {
        {0x0040, 8, 0xFFFFFFFFu, true}, {0x0040, 8, 0x40, true},  {0x0040, 8, 0x2, false},
        {0x0040, 0x40, 0xFFFFFFFFu, false}, {0x0008, 8, 0xFFFFFFFFu, false}, {0x0008, 0, 0xFFFFFFFFu, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.uFaceFlags << " " << c.uIgnore << " " << c.uTestFor);
        ASSERT_EQ(Load(PEW::Build(FoldedQuad(c.uFaceFlags))), 1);
        EXPECT_EQ(Ray({3, -5, 1}, {0, 1, 0}, 100.0f, 0, c.uIgnore, c.uTestFor).m_ucEnvironmentHit, c.bHit ? 1u : 0u);
        Orvan_Physics_Environment::Reset();
    }
}

// Tables that end off a multiple of four bytes, the skipped table before the
// materials, and sectors sharing one flag word: every face keeps its flags.
TEST_F(PhysicsEnvironment, PaddingsSkippedTablesAndSharedFlagWords)
{
    PEW::World w;
    w.bMaterialTable = true;
    PEW::Sector a;
    a.uFlags = 0x4000;
    for (float x : {0.0f, 10.0f})
        a.xFaces.push_back(PEW::FloorQuad(a, {x, 0, 0}, 1.0f));
    a.xFaces[0].uFlags = 0x100;
    a.xFaces[1].uFlags = 0x200;
    PEW::Sector b;
    // 0x8000 makes the sector keep one flag word for all its faces, and 0x4000, set on both
    // sectors, does the same for the material.
    b.uFlags = 0x8000 | 0x4000;
    for (float x : {20.0f, 30.0f, 40.0f})
        b.xFaces.push_back(PEW::FloorQuad(b, {x, 0, 0}, 1.0f));
    b.xFaces[0].uFlags = 0x40;
    b.xFaces[1].uFlags = b.xFaces[2].uFlags = 0x1000; // not written: the sector shares its first
    w.xSectors = {a, b};
    const PEW::Layout L = PEW::Build(w);
    // Five faces need only three flag words, two for the first sector and one for the second, and
    // two materials, one for each sector.
    ASSERT_EQ(L.auCounts[2], 5u);
    ASSERT_EQ(L.auCounts[3], 3u);
    ASSERT_EQ(L.auCounts[4], 2u);
    ASSERT_EQ(Load(L), 1);

    // The first sector has two faces, so the third entry of its row is filled with 0 and not read.
    // In the second row the faces given 0x1000 are expected to answer 0x40, the word of their
    // sector's first face.
    const u16 auExpected[2][3] = {{0x100, 0x200}, {0x40, 0x40, 0x40}};
    for (u32 s = 0; s < 2; ++s)
        for (u32 f = 0; f < w.xSectors[s].xFaces.size(); ++f)
        {
            for (u32 t = 0; t < 2; ++t)
                EXPECT_EQ(Orvan_Physics_Environment::GetFaceFlags(L.FaceID(s, f, t)), auExpected[s][f]) << s << f;
            // The start moves with the tile: sector 1, face 2 gives x 40.5, over the tile centred
            // on 40. The offsets 0.5 and 0.2 differ so that the ray meets a tile inside one
            // triangle and not on its diagonal.
            const Orvan_LOS_OutputData x = Ray({10.0f * f + 20.0f * s + 0.5f, -1, 0.2f}, {0, 1, 0});
            EXPECT_EQ(x.m_uFaceID, L.FaceID(s, f));
            EXPECT_EQ(x.m_uFlags, auExpected[s][f]);
        }
    // Ids the zone does not hold answer nothing.
    EXPECT_EQ(Orvan_Physics_Environment::GetFaceVertex(2u << 16, 0), nullptr);
    // A triangle's corners are numbered 0 to 2.
    EXPECT_EQ(Orvan_Physics_Environment::GetFaceVertex(L.FaceID(0, 0), 3), nullptr);
    // An id holds the sector in its upper 16 bits, the face from bit 1 up and the triangle in bit
    // 0. Face 7 does not exist in a sector of two. The sector number comes from xSectorIndex
    // because the layout's order need not be that of the world.
    EXPECT_EQ(Orvan_Physics_Environment::GetFaceVertex((L.xSectorIndex[0] << 16) | (7 << 1), 0), nullptr);
    EXPECT_EQ(Orvan_Physics_Environment::GetVertex((L.xSectorIndex[1] << 16) | 0xFFFF), nullptr);
    // The 0 for an unknown sector looks the same as a face without flags, so a caller cannot tell
    // them apart by this answer.
    EXPECT_EQ(Orvan_Physics_Environment::GetFaceFlags(5u << 16), 0u);
}

TEST_F(PhysicsEnvironment, FaceCornersAndVerticesById)
{
    PEW::World w;
    PEW::Sector s;
    s.xVertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {5, 0, 5}, {6, 0, 5}, {6, 0, 6}};
    PEW::Face q, t;
    q.c = {0, 1, 2, 3};
    t.c = {4, 5, 6, PEW::NO_CORNER};
    s.xFaces = {q, t};
    w.xSectors = {s};
    const PEW::Layout L = PEW::Build(w);
    ASSERT_EQ(Load(L), 1);
    // Turns a missing vertex into (-1, -1, -1), which is no vertex of this world, so a null fails
    // the comparison instead of being followed.
    auto Corner = [&](u32 uFace, u32 uTriangle, u32 uCorner) {
        const Orvan_Physics_Environment_Vertex* p =
            Orvan_Physics_Environment::GetFaceVertex(L.FaceID(0, uFace, uTriangle), uCorner);
        return p ? Orvan_Vector_3(p->x, p->y, p->z) : Orvan_Vector_3(-1, -1, -1);
    };
    EXPECT_EQ(Corner(0, 0, 0), s.xVertices[0]);
    EXPECT_EQ(Corner(0, 0, 2), s.xVertices[2]);
    // The second triangle starts at the quad's third corner and runs c2, c3, c0, so its corner 0
    // is vertex 2 and its corner 2 is vertex 0.
    EXPECT_EQ(Corner(0, 1, 0), s.xVertices[2]);
    EXPECT_EQ(Corner(0, 1, 1), s.xVertices[3]);
    EXPECT_EQ(Corner(0, 1, 2), s.xVertices[0]);
    EXPECT_EQ(Corner(1, 0, 1), s.xVertices[5]);
    EXPECT_EQ(Orvan_Physics_Environment::GetFaceVertex(L.FaceID(0, 1, 1), 0), nullptr) << "a triangle has one id";
    // With one sector, numbered 0, the upper half of a vertex id is 0 and the id equals the
    // vertex's index.
    const Orvan_Physics_Environment_Vertex* p = Orvan_Physics_Environment::GetVertex(6);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Orvan_Vector_3(p->x, p->y, p->z), s.xVertices[6]);
}

namespace
{
// Two sectors: a floor sector with a shared flag word and material, and one
// with a quad and two triangles.
PEW::World TwoSectors()
{
    PEW::World w = PEW::DemoWorld();
    w.xSectors[0].xFaces[0].uFlags = 0x20;
    return w;
}

// One way to break a good layout. Change edits a copy of it before it is written, and bDiagnostic
// tells whether the refusal must print a line.
struct Corruption
{
    const char* pszWhat;
    std::function<void(PEW::Layout&)> Change;
    bool bDiagnostic;
};
} // namespace

// Every broken chunk is refused before anything is kept: the zone stays as it
// was, and only the version refusal is silent.
TEST_F(PhysicsEnvironment, BrokenChunksAreRefusedAndLeaveTheZoneAsItWas)
{
    const PEW::Layout xGood = PEW::Build(TwoSectors());
    // As the cases use them, the counts are in the order sectors, vertices, faces, flag words,
    // materials and tree nodes.
    const u32 S = xGood.auCounts[0], V = xGood.auCounts[1];
    // Most values sit just past a limit. A vertex count of 0x40000000 times any entry size
    // divisible by four wraps to 0 in 32 bits, so the size must be worked out wider. 0x10001
    // sectors cannot be numbered in 16 bits. Corners count from their sector's first vertex, so V
    // less that first vertex is the first index outside. A tree of n nodes has n + 1 leaves: S
    // zone nodes would need S + 1 sectors.
    const Corruption axCases[] = {
        {"version 5", [](PEW::Layout& L) { L.uVersion = 5; }, false},
        {"version 7", [](PEW::Layout& L) { L.uVersion = 7; }, false},
        {"vertex count overflowing the chunk", [](PEW::Layout& L) { L.auCounts[1] = 0x40000000; }, true},
        {"more sectors than a zone holds", [](PEW::Layout& L) { L.auCounts[0] = 0x10001; }, true},
        {"a corner beyond the vertices",
         [V](PEW::Layout& L) { L.xFaces.back()[2] = static_cast<u16>(V - L.xSectors.back().uFirstVertex); }, true},
        {"a fourth corner beyond the vertices",
         [V](PEW::Layout& L) {
             // V is out of range in whichever sector the quad lies, since the sector's first
             // vertex is only added to it. Triangles are left alone, as a number there would turn
             // them into quads.
             for (auto& f : L.xFaces)
                 if (f[3] != PEW::NO_CORNER)
                     f[3] = static_cast<u16>(V);
         },
         true},
        {"node pool short",
         [](PEW::Layout& L) {
             // The count and the bytes shrink together, so the chunk still agrees with its own
             // size and only the trees' need for nodes gives the fault away.
             L.auCounts[5] -= 1;
             L.xNodeBytes.resize(L.xNodeBytes.size() - 12);
         },
         true},
        {"faces past the face table", [](PEW::Layout& L) { L.xSectors.back().uFirstFace += 1; }, true},
        {"too many faces in a sector", [](PEW::Layout& L) { L.xSectors[0].uNodeCount = 0x8000; }, true},
        {"flag words past their table", [](PEW::Layout& L) { L.xSectors.back().uFirstFlagWord = L.auCounts[3]; },
         true},
        {"materials past their table", [](PEW::Layout& L) { L.xSectors.back().uFirstMaterial = L.auCounts[4]; },
         true},
        {"a shared flag word past its table",
         [](PEW::Layout& L) {
             // Such a sector reads a single word, so its start alone decides: an index equal to
             // the count is the first one outside.
             for (auto& r : L.xSectors)
                 if (r.uFlags & 0x8000)
                     r.uFirstFlagWord = L.auCounts[3];
         },
         true},
        {"more sector leaves than sectors", [S](PEW::Layout& L) { L.uZoneNodeCount = S; }, true},
    };
    for (const Corruption& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // A fresh copy for each case keeps the changes from adding up.
        PEW::Layout L = xGood;
        c.Change(L);
        EXPECT_EQ(Load(L), 0);
        EXPECT_EQ(Zone().GetSectorCount(), 0u);
        // This also uses up the lines, so the next case counts only its own.
        EXPECT_EQ(Diagnostics().size(), c.bDiagnostic ? 1u : 0u);
    }
    // A chunk whose size is short of what its counts need.
    const std::vector<u8> xBody = PEW::Body(xGood);
    // Here the body is whole and only the size in the header is four bytes short, so the refusal
    // must come from the header's figure.
    Orvan_Chunk_PhysicsEnvironment h = PEW::Header(xGood, xBody.size() - 4);
    EXPECT_EQ(Zone().Process(xBody.data(), static_cast<u32>(xBody.size()), h), 0);
    h.m_uSize = 12;
    EXPECT_EQ(Zone().Process(xBody.data(), static_cast<u32>(xBody.size()), h), 0);
    EXPECT_EQ(Diagnostics().size(), 2u);

    // A second world while one is loaded keeps the first.
    ASSERT_EQ(Load(xGood), 1);
    // The other world has one sector fewer, so the count of 2 and the wall hit in sector 1 can
    // only come from the first world.
    PEW::World xOther = TwoSectors();
    xOther.xSectors.pop_back();
    EXPECT_EQ(Load(PEW::Build(xOther)), 0);
    EXPECT_EQ(Diagnostics().size(), 1u);
    EXPECT_EQ(Zone().GetSectorCount(), 2u);
    EXPECT_EQ(Ray({0, -2, 1}, {1, 0, 0}).m_uFaceID, xGood.FaceID(1, 0));
    // No sectors: an empty world, loaded.
    Orvan_Physics_Environment::Reset();
    // A layout left at its defaults has no sectors but is still accepted, and the success must be
    // told apart from a refusal by the return value, as the sector count is 0 in both.
    PEW::Layout xEmpty;
    EXPECT_EQ(Load(xEmpty), 1);
    EXPECT_EQ(Ray({0, -2, 1}, {0, 1, 0}).m_ucEnvironmentHit, 0u);
}

// A reset empties the tables and leaves the zone tree's node count and box:
// an empty zone answers nothing, and the next world loads as the first did.
TEST_F(PhysicsEnvironment, AResetKeepsTheZoneTreesCountAndBoxAndFindsNothing)
{
    const PEW::Layout L = PEW::Build(PEW::DemoWorld());
    ASSERT_EQ(Load(L), 1);
    // The reference follows the zone's own tree through the resets below, while the count and box
    // are copied now to have something to compare with.
    const Orvan_LBAABB_Tree& rxTree = Zone().GetZoneTree();
    const u32 uNodes = rxTree.m_uNodeCount;
    const Orvan_Bounding_Box xBox = rxTree.m_xRootBox;
    ASSERT_GT(uNodes, 0u);

    Orvan_Physics_Environment::Reset();
    EXPECT_EQ(Zone().GetSectorCount(), 0u);
    EXPECT_EQ(rxTree.m_uNodeCount, uNodes);
    EXPECT_EQ(std::memcmp(&rxTree.m_xRootBox, &xBox, sizeof xBox), 0);
    // The count stays above 0 while the nodes are gone, so a query that went by the count alone
    // would follow a null pointer. The ray below must miss without touching the nodes.
    EXPECT_EQ(rxTree.m_pxNodes, nullptr);
    EXPECT_EQ(Ray({-2, -5, -6}, {0, 1, 0}).m_ucEnvironmentHit, 0u);
    Orvan_Physics_Environment::Reset();
    EXPECT_EQ(rxTree.m_uNodeCount, uNodes);

    // The count and box left behind must not make the zone look occupied, or this load would be
    // refused.
    ASSERT_EQ(Load(L), 1);
    EXPECT_EQ(Ray({-2, -5, -6}, {0, 1, 0}).m_uFaceID, L.FaceID(0, 0));
}

// A level file cut inside the chunk: the chunk is refused, the load fails.
TEST_F(PhysicsEnvironment, ATruncatedFileIsRefused)
{
    TestDisc xDisc;
    Orvan_FileAccess::Initialise();
    ChunkFileWriter xLevel;
    PEW::AddPhysicsEnvironment(xLevel, PEW::Build(PEW::DemoWorld()));
    const std::vector<u8> xFile = xLevel.FinishPlainFile(false);
    // The cuts take one byte off the end, then a hundred, then leave only the first 60 bytes.
    for (size_t uKeep : {xFile.size() - 1, xFile.size() - 100, size_t(60)})
    {
        // A file of its own for each cut: a file is named once a run.
        const std::string szName = "cut" + std::to_string(uKeep) + ".orvBE";
        xDisc.Write(szName, std::vector<u8>(xFile.begin(), xFile.begin() + static_cast<long>(uKeep)));
        EXPECT_FALSE(LoadOrvanFile(szName.c_str()));
        EXPECT_EQ(Zone().GetSectorCount(), 0u);
        // Refused at the chunk's header, before the reader sizes anything.
        const std::vector<std::string> xLines = NewConsoleLines();
        ASSERT_EQ(xLines.size(), 1u) << uKeep;
        EXPECT_NE(xLines[0].find("chunk 'PHEN' (0x4E454850) cannot be read whole"), std::string::npos) << xLines[0];
    }
    Orvan_FileAccess::Shutdown();
}

// The published overlap test against a plain reference: separating axes in
// double precision (the box's three, the triangle's normal, the nine edge
// crossings), on random triangles and boxes away from touching.
TEST(TriangleBoxOverlap, AgreesWithAReferenceAndTouchingCounts)
{
    // Returns whether triangle and box overlap and gives the margin by which they do or do not.
    // Everything is moved so that the box is centred on the origin, where its reach along an axis
    // is the same on both sides and follows from its half sizes h alone.
    auto Reference = [](const Orvan_Vector_3 (&t)[3], const Orvan_Bounding_Box& b, double& rdMargin) {
        const double c[3] = {0.5 * (b.fMinX + b.fMaxX), 0.5 * (b.fMinY + b.fMaxY), 0.5 * (b.fMinZ + b.fMaxZ)};
        const double h[3] = {0.5 * (b.fMaxX - b.fMinX), 0.5 * (b.fMaxY - b.fMinY), 0.5 * (b.fMaxZ - b.fMinZ)};
        double v[3][3];
        for (int i = 0; i < 3; ++i)
        {
            v[i][0] = t[i].x - c[0];
            v[i][1] = t[i].y - c[1];
            v[i][2] = t[i].z - c[2];
        }
        auto Cross = [](const double* a, const double* b, double* o) {
            o[0] = a[1] * b[2] - a[2] * b[1];
            o[1] = a[2] * b[0] - a[0] * b[2];
            o[2] = a[0] * b[1] - a[1] * b[0];
        };
        double e[3][3];
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                e[i][k] = v[(i + 1) % 3][k] - v[i][k];
        std::vector<std::array<double, 3>> xAxes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        std::array<double, 3> n;
        Cross(e[0], e[1], n.data());
        xAxes.push_back(n);
        // Crosses each triangle edge with each box axis. These nine axes catch pairs that pass
        // each other edge to edge, which the box's axes and the triangle's normal can leave
        // undecided.
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
            {
                const double u[3] = {k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
                std::array<double, 3> a;
                Cross(e[i], u, a.data());
                xAxes.push_back(a);
            }
        // The smallest gap (positive: separated) over the axes, scaled.
        rdMargin = -1e300;
        for (const auto& a : xAxes)
        {
            const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
            // An edge parallel to a box axis gives a cross product of zero length. It separates
            // nothing, and dividing by it would spoil the margin.
            if (l < 1e-9)
                continue;
            double lo = 1e300, hi = -1e300;
            for (int i = 0; i < 3; ++i)
            {
                const double p = (a[0] * v[i][0] + a[1] * v[i][1] + a[2] * v[i][2]) / l;
                lo = std::min(lo, p);
                hi = std::max(hi, p);
            }
            const double r = (h[0] * std::fabs(a[0]) + h[1] * std::fabs(a[1]) + h[2] * std::fabs(a[2])) / l;
            // The box covers -r to r. With r 1 and a triangle from 1.5 to 3 the two gaps are 0.5
            // and -4, so this axis separates by 0.5. The largest value over the axes is kept, as
            // one axis with a gap is enough to part the shapes.
            rdMargin = std::max(rdMargin, std::max(lo - r, -r - hi));
        }
        return rdMargin <= 0.0;
    };
    // A fixed seed repeats the same cases, so the index printed by a failure finds its case again.
    std::mt19937 xRandom(5);
    std::uniform_real_distribution<float> xCoord(-4.0f, 4.0f);
    std::uniform_real_distribution<float> xSize(0.1f, 2.0f);
    int aiOutcomes[2] = {0, 0};
    for (int i = 0; i < 20000; ++i)
    {
        const Orvan_Vector_3 t[3] = {{xCoord(xRandom), xCoord(xRandom), xCoord(xRandom)},
                                     {xCoord(xRandom), xCoord(xRandom), xCoord(xRandom)},
                                     {xCoord(xRandom), xCoord(xRandom), xCoord(xRandom)}};
        const Orvan_Vector_3 c(xCoord(xRandom) * 0.5f, xCoord(xRandom) * 0.5f, xCoord(xRandom) * 0.5f);
        const Orvan_Bounding_Box b = {c.x - xSize(xRandom), c.x + xSize(xRandom), c.y - xSize(xRandom),
                                      c.y + xSize(xRandom), c.z - xSize(xRandom), c.z + xSize(xRandom)};
        double dMargin = 0;
        const bool bExpected = Reference(t, b, dMargin);
        // Within a thousandth of touching, rounding in single precision may rightly decide the
        // other way from the reference in double.
        if (std::fabs(dMargin) < 1e-3)
            continue;
        ASSERT_EQ(Orvan_Physics_Environment::DoesFaceIntersectAABB(t[0], t[1], t[2], b), bExpected) << i;
        ++aiOutcomes[bExpected];
    }
    // Both answers must come up often, or a function that always gave the same one could pass.
    EXPECT_GT(aiOutcomes[0], 1000);
    EXPECT_GT(aiOutcomes[1], 1000);

    // A box lying on the triangle's plane, or only touching a corner.
    const Orvan_AVector3 a(0, 0, 0), b(4, 0, 0), c(0, 0, 4);
    // The box's upper y is 0, the plane of the triangle. The next box shares only the point (4, 0,
    // 0) with it. Both count as overlaps, while a gap of 0.01 does not.
    EXPECT_TRUE(Orvan_Physics_Environment::DoesFaceIntersectAABB(a, b, c, {0.5f, 1, -1, 0, 0.5f, 1}));
    EXPECT_TRUE(Orvan_Physics_Environment::DoesFaceIntersectAABB(a, b, c, {4, 5, -1, 1, -1, 0}));
    EXPECT_FALSE(Orvan_Physics_Environment::DoesFaceIntersectAABB(a, b, c, {0.5f, 1, -1, -0.01f, 0.5f, 1}));
    // The slanted edge is the line x + z = 4 and the box's nearest corner has x + z = 4.2. The
    // box's own axes and the normal all show an overlap, so only a crossed axis can part them.
    EXPECT_FALSE(Orvan_Physics_Environment::DoesFaceIntersectAABB(a, b, c, {2.1f, 3, -1, 1, 2.1f, 3}))
        << "beyond the slanted edge";
}

TEST(EdgeBoxOverlap, SeparatingAxesWithoutTolerance)
{
    const Orvan_Bounding_Box b = {-1, 1, -1, 1, -1, 1};
    struct Case
    {
        Orvan_Vector_3 a, e;
        bool bOverlap;
    };
    // Along x + y the box reaches 2. The edge on x + y = 2.5 therefore misses although its x and y
    // ranges both overlap the box, and the one on x + y = 2 touches it at (1, 1). The edge at x
    // 1.01 shows that no slack is added to the box.
    const Case axCases[] = {
        {{-5, 0, 0}, {5, 0, 0}, true},      // through
        {{1, -5, 0}, {1, 5, 0}, true},      // along a face
        {{1, 1, -5}, {1, 1, 5}, true},      // along an edge
        {{1.01f, 1, -5}, {1.01f, 1, 5}, false},
        {{0, 0, 0}, {0.1f, 0.1f, 0.1f}, true}, // inside
        {{2, 0, 0}, {3, 0, 0}, false},      // beyond on its own line
        {{0, 2.5f, 0}, {2.5f, 0, 0}, false}, // past the corner: only a crossed axis separates
        {{0, 2, 0}, {2, 0, 0}, true},       // touching the box's z edge
    };
    for (const Case& c : axCases)
    {
        EXPECT_EQ(Orvan_Physics_Environment::DoesEdgeIntersectAABB(c.a, c.e, b), c.bOverlap)
            << c.a.x << "," << c.a.y << " " << c.e.x << "," << c.e.y;
        // The ends are swapped and passed as the other vector type: neither may change the answer.
        EXPECT_EQ(Orvan_Physics_Environment::DoesEdgeIntersectAABB(Orvan_AVector3(c.e), Orvan_AVector3(c.a), b),
                  c.bOverlap);
    }
}

// A face against a collision object's box turned and placed in the world.
TEST_F(PhysicsEnvironment, FacesAgainstPlacedObjectBoxes)
{
    PEW::World w;
    PEW::Sector s;
    s.xFaces = {PEW::FloorQuad(s, {1000, 0, 1000}, 1.0f)};
    w.xSectors = {s};
    const PEW::Layout L = PEW::Build(w);
    ASSERT_EQ(Load(L), 1);
    const u32 uFace = L.FaceID(0, 0);
    // A flat box, two long in x, a tenth high, a half deep.
    const Orvan_Collision_Box xBox(-1, 1, -0.05f, 0.05f, -0.25f, 0.25f);
    const Orvan_Matrix_3x3 I = Orvan_Maths::IdentityMatrix3x3;
    // A quarter turn about y: the object's x runs along the world's z.
    const Orvan_Matrix_3x3 R = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    struct Case
    {
        Orvan_Vector_3 p;
        const Orvan_Matrix_3x3* M;
        bool bOverlap;
    };
    // The face spans 999 to 1001 in x and z at y 0. Unturned, the box reaches 1 in x: from 1001.9
    // it comes to 1000.9 and overlaps, from 1002.1 only to 1001.1. Turned, it reaches 0.25 in x
    // and 1 in z: from x 1001.2 it comes to 1000.95, from 1001.3 only to 1001.05, and from z 997.9
    // it ends at 998.9, short of the face.
    const Case axCases[] = {
        {{1000, -0.04f, 1000}, &I, true},     {{1000, -0.06f, 1000}, &I, false},
        {{1001.9f, 0, 999}, &I, true},        {{1002.1f, 0, 999}, &I, false},
        {{1001.2f, 0, 999}, &R, true},        {{1001.3f, 0, 999}, &R, false},
        {{999, 0, 997.9f}, &R, false},        {{999, 0, 998.1f}, &R, true},
    };
    for (const Case& c : axCases)
    {
        // Both triangles: the face's corners reach 999..1001.
        const bool bAny = Zone().DoesFaceIntersectOBB(uFace, xBox, c.p, *c.M) ||
                          Zone().DoesFaceIntersectOBB(uFace | 1, xBox, c.p, *c.M);
        EXPECT_EQ(bAny, c.bOverlap) << c.p.x << " " << c.p.y << " " << c.p.z;
        // An unturned box is still aligned with the world's axes, so moving its bounds by the
        // position gives the same box. Both tests must then agree on each triangle, not just on
        // the face as a whole.
        if (c.M == &I)
        {
            Orvan_Bounding_Box b = xBox.GetBoundingBox();
            b = {b.fMinX + c.p.x, b.fMaxX + c.p.x, b.fMinY + c.p.y, b.fMaxY + c.p.y, b.fMinZ + c.p.z, b.fMaxZ + c.p.z};
            for (u32 t = 0; t < 2; ++t)
                EXPECT_EQ(Zone().DoesFaceIntersectOBB(uFace | t, xBox, c.p, I),
                          Zone().DoesFaceIntersectAABB(uFace | t, b));
        }
    }
}
