/*
 * Builds animation chunks in memory with the writer helpers, feeds them to the engine's readers
 * and checks what ends up in the skin, animation and table stores. Some tests hand one chunk
 * straight to its reader, where 1 means taken and 0 refused; others write a file to a test disc
 * and load it whole between starting and shutting down file access. Skins go in first, because
 * markers, boxes, sounds and lower-detail skins are attached to a skin found by name. Later tests
 * sample the loaded animations and compare rotations, positions and root motion with values worked
 * out by hand or by a reference slerp. The stores are shared, so the checks count entries as well
 * as look them up.
 */
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/core/Orvan_Random.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/support/TestDisc.h"
#include "tools/AssetFileWriter.h"
#include "tools/CollisionWriter.h"
#include "tools/DemoDisc.h"
#include "tools/HierarchyWriter.h"

#include <cmath>
#include <functional>
#include <set>

namespace
{
using namespace HierarchyWriter;
using Chunks = AnimationTest;

Orvan_Animation_Handler& Store() { return Orvan_Animation_System::s_xHandler; }

// Sine and cosine of 45 degrees. A quaternion holds half the angle, so {0, H, 0, H} in x, y, z, w
// order is a turn of 90 degrees about y.
const float H = std::sqrt(0.5f);

// A chain of three bones: a root turned a quarter about y, a child one unit
// along its parent's x turned a quarter about z, a grandchild one along
// the child's x.
Skin ThreeBones(const std::string& xName = "chars\\three")
{
    Skin k;
    k.xName = xName;
    // The root names itself as parent. Every other bone names one with a lower index, an order the
    // reader insists on.
    k.xParents = {0, 0, 1};
    // Each frame is a position and a rotation relative to the parent, not to the model, so the
    // rest pose has to be built up along the chain.
    k.xFrames = {{{0, 0, 5}, {0, H, 0, H}}, {{1, 0, 0}, {0, 0, H, H}}, {{1, 0, 0}, {0, 0, 0, 1}}};
    return k;
}

template <class T> int Process(void (*pfnAdd)(ChunkFileWriter&))
{
    ChunkFileWriter w;
    pfnAdd(w);
    return ProcessChunk<T>(w);
}

void ExpectNear(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// A two-bone animation whose bone 1 has the given keys.
Anim TwoKeyAnim(const std::string& xName, const std::vector<Key>& xKeys, u32 uVersion = 14)
{
    Anim a;
    a.uVersion = uVersion;
    a.xName = xName;
    a.uBones = 2;
    Track xRoot;
    // The root has one key at the origin without rotation, so what is sampled from bone 1 comes
    // from its own keys alone.
    xRoot.xKeys = {{{0, 0, 0, 1}, 0.0f}};
    xRoot.xPositions = {{0, 0, 0}};
    Track xBone;
    xBone.xKeys = xKeys;
    for (size_t i = 0; i < xKeys.size(); ++i)
        xBone.xPositions.push_back({static_cast<float>(i), 0, 0});
    a.xTracks = {xRoot, xBone};
    return a;
}
} // namespace

// Loads a skin and everything that hangs on it from one file. The skin is written first, since the
// chunks after it look it up by name.
TEST_F(Chunks, ASkinFileLoadsWithItsRestPoseMarkersBoxesAndSounds)
{
    TestDisc xDisc;
    Orvan_FileAccess::Initialise();
    ChunkFileWriter w;
    Skin k = ThreeBones();
    k.bSections = true;
    CollisionWriter::CollisionMesh m;
    m.xVertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.xPolys = {{0, 1, 2, 0xFFFF}};
    CollisionWriter::FitBounds(m);
    // Only bone 1 gets a collision mesh. The empty entries on either side must load as null meshes
    // and not shift the one between them.
    k.xSectionMeshes = {{}, CollisionWriter::CollisionMeshRecord(m), {}};
    k.xMirror = {0, 1, 2};
    AddSkin(w, k);
    AddSkinLOD(w, k.xName, "chars\\three_lod", 0, 20.0f);
    // The first marker hangs on bone 2. The second has the bone index 0xFFFFFFFF, which means no
    // bone, so its position is already in the model frame.
    AddMarkers(w, k.xName, {{{0, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 2, "hand"}, {{7, 8, 9}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0xFFFFFFFFu, "free"}});
    AddSectionBoxes(w, k.xName, {{{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}}, {{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}}, {{0, 0, 0, 0, 0, 0}, 0}});
    AddSounds(w, 0, k.xName, false, {{4, 2.0f, 3.0f, 4.0f, 5.0f, 6, "step"}});
    xDisc.Write("three.orvBE", w.FinishPlainFile());
    ASSERT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile("three.orvBE"));
    // File access is gone before anything is checked, so the loaded skin must stand on its own
    // without the file.
    Orvan_FileAccess::Shutdown();

    Orvan_Hierarchy_Skin* pxSkin = Store().GetSkin("chars\\three");
    ASSERT_NE(pxSkin, nullptr);
    ASSERT_EQ(pxSkin->m_uNumBones, 3u);
    // Hand-computed: W0 = Ry(90), W1 = W0 Rz(90), P1 = P0 + W0 (1,0,0), P2 = P1 + W1 (1,0,0).
    ExpectNear(pxSkin->m_pxRestPositions[0], {0, 0, 5});
    // The quarter turn about y takes the child's offset (1, 0, 0) to (0, 0, -1), so 5 becomes 4 in
    // z.
    ExpectNear(pxSkin->m_pxRestPositions[1], {0, 0, 4});
    // The offset (1, 0, 0) picks out the first column of W1, which is (0, 1, 0), and that is added
    // to (0, 0, 4).
    ExpectNear(pxSkin->m_pxRestPositions[2], {0, 1, 4});
    // Stored transposed: row r of the stored matrix is column r of W.
    const Orvan_Matrix_3x3 W1{0, 0, 1, 1, 0, 0, 0, 1, 0};
    // The index swaps row and column: i = 1 is row 0, column 1 of the stored matrix and reads
    // element 3 of W1, which is row 1, column 0.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(pxSkin->m_pxRestOrientations[1].m[i], W1.m[(i % 3) * 3 + i / 3], 1e-6f) << i;
    ASSERT_NE(pxSkin->m_pxSections, nullptr);
    EXPECT_EQ(pxSkin->m_pxSections[0].m_pxMesh, nullptr);
    ASSERT_NE(pxSkin->m_pxSections[1].m_pxMesh, nullptr);
    EXPECT_EQ(pxSkin->m_pxSections[1].m_pxMesh->GetPolyCount(), 1u);
    // Markers in the rest pose: on bone 2, and in the model frame.
    Orvan_Vector_3 xHand;
    // The marker was written as "hand" and is asked for as "HAND", so the name hash must ignore
    // case.
    ASSERT_TRUE(pxSkin->GetMarkerPositionInRestPose(Orvan_GetHashID("HAND"), &xHand, nullptr));
    // Bone 2 has no rotation of its own and so shares W1. The offset (0, 1, 0) turns to (0, 0, 1),
    // which puts the hand at (0, 1, 5).
    ExpectNear(xHand, Orvan_Vector_3(0, 1, 4) + W1 * Orvan_Vector_3(0, 1, 0));
    Orvan_Vector_3 xFree;
    ASSERT_TRUE(pxSkin->GetMarkerPositionInRestPose(Orvan_GetHashID("free"), &xFree, nullptr));
    EXPECT_EQ(xFree, Orvan_Vector_3(7, 8, 9));
    // An unknown hash gives false, and here both outputs are null as well.
    EXPECT_FALSE(pxSkin->GetMarkerPositionInRestPose(1, nullptr, nullptr));
    // The box covers the boxes in use (bone 2's is not), turned to the model.
    EXPECT_NEAR(pxSkin->m_xBoundingBox.fMinZ, 3.5f, 1e-5f);
    // Bone 0 sits at z = 5 and bone 1 at z = 4, each with a box reaching 0.5 either way. Together
    // they span 3.5 to 5.5.
    EXPECT_NEAR(pxSkin->m_xBoundingBox.fMaxZ, 5.5f, 1e-5f);
    EXPECT_NEAR(pxSkin->m_xBoundingBox.fMinY, -0.5f, 1e-5f);
    ASSERT_NE(pxSkin->GetCollisionObject(), nullptr);
    // Only the top three bits are compared. The highest must be set and the next two clear, while
    // the lower bits are left open.
    EXPECT_EQ(pxSkin->m_uCollisionFlags & 0xE0000000u, 0x80000000u);
    // Sounds of version 0 take the defaults.
    const Orvan_Hierarchy_Sound* pxSound = pxSkin->GetSoundPropertiesFromAnimSoundID(4);
    ASSERT_NE(pxSound, nullptr);
    // The file was given 2, 3, 4, 5 and 6 for these fields. Finding 1, 1, 10, 1 and 0 shows that
    // none of them was taken from a version 0 chunk.
    EXPECT_EQ(pxSound->m_fVolume, 1.0f);
    EXPECT_EQ(pxSound->m_fNearRadius, 1.0f);
    EXPECT_EQ(pxSound->m_fFarRadius, 10.0f);
    EXPECT_EQ(pxSound->m_fPitch, 1.0f);
    EXPECT_EQ(pxSound->m_uSoundEventHash, 0u);
    EXPECT_EQ(pxSound->m_uSoundHash, Orvan_GetHashID("step"));
    // The lower-detail skin shares the bones and is not filed.
    ASSERT_NE(pxSkin->m_pxNextLOD, nullptr);
    // Pointers are compared here, not values: a copy of the rest positions would fail even if it
    // were equal.
    EXPECT_EQ(pxSkin->m_pxNextLOD->m_pxRestPositions, pxSkin->m_pxRestPositions);
    EXPECT_EQ(pxSkin->m_pxNextLOD->m_fLODDistance, 20.0f);
    EXPECT_EQ(Store().GetSkin("chars\\three_lod"), nullptr);
    EXPECT_EQ(Store().GetNumberOfSkins(), 1u);
}

// Runs a list of bad chunks against a store holding one skin with one marker. A refusal must leave
// no trace, so the whole state is checked again after each case and not just at the end.
TEST_F(Chunks, RefusedChunksLeaveTheStoresAsTheyWere)
{
    ASSERT_EQ(AddSkinChunk(ThreeBones()), 1);
    Orvan_Hierarchy_Skin* pxSkin = Store().GetSkin("chars\\three");
    {
        ChunkFileWriter w;
        AddMarkers(w, "chars\\three", {{{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1, "a"}});
        ASSERT_EQ(ProcessChunk<Orvan_Chunk_Hierarchy_MarkerPoints>(w), 1);
    }
    struct Case
    {
        const char* pszWhat;
        std::function<int()> fnLoad;
    };
    Skin xMany = ThreeBones("many");
    xMany.xParents.assign(46, 0);
    xMany.xFrames.resize(46);
    Skin xBackwards = ThreeBones("backwards");
    // Bone 1 names bone 2 as its parent, which comes after it.
    xBackwards.xParents = {0, 2, 1};
    Skin xBadMirror = ThreeBones("mirror");
    // The bones are 0 to 2, so 3 is the first index out of range.
    xBadMirror.xMirror = {0, 1, 3};
    Skin xBadSection = ThreeBones("section");
    xBadSection.bSections = true;
    // Three loose bytes stand where bone 0's collision mesh record should be.
    xBadSection.xSectionMeshes = {{1, 2, 3}};
    const Case axCases[] = {
        {"a second skin of a name", [] { return AddSkinChunk(ThreeBones()); }},
        {"46 bones", [&] { return AddSkinChunk(xMany); }},
        {"a parent after its child", [&] { return AddSkinChunk(xBackwards); }},
        {"a mirror entry beyond the bones", [&] { return AddSkinChunk(xBadMirror); }},
        {"a section that is no mesh", [&] { return AddSkinChunk(xBadSection); }},
        {"second markers",
         [] {
             ChunkFileWriter w;
             // The skin already has its markers, so even an empty second set is refused.
             AddMarkers(w, "chars\\three", {});
             return ProcessChunk<Orvan_Chunk_Hierarchy_MarkerPoints>(w);
         }},
        {"boxes one short",
         [] {
             ChunkFileWriter w;
             // Two boxes for a skin of three bones: the count must match the bones.
             AddSectionBoxes(w, "chars\\three", {{}, {}});
             return ProcessChunk<Orvan_Chunk_Hierarchy_SectionBBs>(w);
         }},
        {"a lower-detail skin without its root",
         [] {
             ChunkFileWriter w;
             AddSkinLOD(w, "nobody", "lod", 0, 1.0f);
             return ProcessChunk<Orvan_Chunk_Hierarchy_SkinLOD>(w);
         }},
        {"markers of a skin not loaded",
         [] {
             ChunkFileWriter w;
             AddMarkers(w, "nobody", {{}});
             return ProcessChunk<Orvan_Chunk_Hierarchy_MarkerPoints>(w);
         }},
        {"a compressed animation of version 6",
         [] {
             CompressedAnim c = Compress(TwoKeyAnim("v6", {{{0, 0, 0, 1}, 0}}));
             c.uVersion = 6;
             return AddCompressedChunk(c);
         }},
        {"a packed track beyond the keys",
         [] {
             CompressedAnim c = Compress(TwoKeyAnim("beyond", {{{0, 0, 0, 1}, 0}, {{0, 0, 0, 1}, 1}}));
             // The root has one key and bone 1 has two, three in all, so bone 1 would start at key
             // 1. Starting at 2 it would need keys 2 and 3, and key 3 does not exist.
             c.xTracks[1].uFirstKey = 2;
             return AddCompressedChunk(c);
         }},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(c.fnLoad(), 0);
        EXPECT_EQ(Store().GetNumberOfSkins(), 1u);
        EXPECT_EQ(Store().GetNumberOfAnimations(), 0u);
        // The same pointer must come back, so the refused second skin of that name did not replace
        // the first.
        EXPECT_EQ(Store().GetSkin("chars\\three"), pxSkin);
        EXPECT_EQ(pxSkin->m_uNumMarkers, 1u);
        EXPECT_EQ(pxSkin->m_pxSectionBoxes, nullptr);
        EXPECT_EQ(pxSkin->m_pxNextLOD, nullptr);
    }
    // A track cut short anywhere is refused.
    ChunkFileWriter w;
    AddAnim(w, TwoKeyAnim("cut", {{{0, 0, 0, 1}, 0}, {{0, 0, 0, 1}, 1}}));
    std::vector<u8> x = w.Finish(false);
    for (u32 uCut = 4; uCut < 60; uCut += 4)
    {
        std::vector<u8> xCut(x.begin(), x.end() - uCut);
        // The size word at byte 4 is rewritten to the shorter length. Header and data then agree,
        // and the reader has to notice by itself that the tracks run out.
        Orvan_BE_WriteU32(&xCut[4], static_cast<u32>(xCut.size()));
        Orvan_Chunk_Hierarchy_Anim xHeader;
        xHeader.m_uVersion = 14;
        xHeader.m_uSize = static_cast<u32>(xCut.size());
        // The header fields were filled in by hand above, so the stream starts behind the 16
        // header bytes.
        Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(xCut.data() + 16), static_cast<u32>(xCut.size() - 16));
        EXPECT_EQ(xHeader.Process(xBody), 0) << uCut;
    }
    EXPECT_EQ(Store().GetNumberOfAnimations(), 0u);
}

// Looks sounds up by id when one id has several rows. Rows 1, 3, 3, 3 and 7 must be found at both
// ends and in the middle, and the ids 2 and 8, which lie between and past them, must give null.
TEST_F(Chunks, EveryRowOfARepeatedSoundIdIsReachable)
{
    ASSERT_EQ(AddSkinChunk(ThreeBones()), 1);
    ChunkFileWriter w;
    // Out of order in the file; the reader puts the rows in order.
    AddSounds(w, 4, "chars\\three", false,
              {{7, 0.5f, 2, 20, 1.5f, 99, "late"}, {3, 1, 1, 10, 1, 0, "a"}, {3, 1, 1, 10, 1, 0, "b"}, {3, 1, 1, 10, 1, 0, "c"}, {1, 1, 1, 10, 1, 0, "first"}});
    ASSERT_EQ(ProcessChunk<Orvan_Chunk_Hierarchy_Sounds>(w), 1);
    const Orvan_Hierarchy_Skin* pxSkin = Store().GetSkin("chars\\three");
    const Orvan_Hierarchy_Sound* pxLate = pxSkin->GetSoundPropertiesFromAnimSoundID(7);
    ASSERT_NE(pxLate, nullptr);
    EXPECT_EQ(pxLate->m_fFarRadius, 20.0f);
    EXPECT_EQ(pxLate->m_uSoundEventHash, 99u);
    EXPECT_EQ(pxSkin->GetSoundPropertiesFromAnimSoundID(1)->m_uSoundHash, Orvan_GetHashID("first"));
    EXPECT_EQ(pxSkin->GetSoundPropertiesFromAnimSoundID(2), nullptr);
    EXPECT_EQ(pxSkin->GetSoundPropertiesFromAnimSoundID(8), nullptr);
    Orvan_Random::s_xSharedGenerator.Reset();
    std::set<u32> xSeen;
    // Each call returns one of the three rows, so many picks are gathered in a set that drops
    // repeats. If the picks are even, the chance that 64 of them miss a row is about 3 * (2/3)^64,
    // or 2 in 100 billion.
    for (int i = 0; i < 64; ++i)
        xSeen.insert(pxSkin->GetSoundPropertiesFromAnimSoundID(3)->m_uSoundHash);
    EXPECT_EQ(xSeen, (std::set<u32>{Orvan_GetHashID("a"), Orvan_GetHashID("b"), Orvan_GetHashID("c")}));
    ChunkFileWriter xSecond;
    AddSounds(xSecond, 4, "chars\\three", false, {{1, 1, 1, 10, 1, 0, "other"}});
    // A skin takes its sounds once. The second chunk is refused whole, and the count stays at five
    // rows.
    EXPECT_EQ(ProcessChunk<Orvan_Chunk_Hierarchy_Sounds>(xSecond), 0);
    EXPECT_EQ(pxSkin->m_uNumSounds, 5u);
}

// Loads a parent table and then a child that refers to it by hash, so the parent has to be in the
// store first.
TEST_F(Chunks, TableStatesTakeTheirParentsCellsAndFlags)
{
    ChunkFileWriter w;
    TableState xParent;
    xParent.uRows = 2;
    xParent.uColumns = 2;
    xParent.uTableHash = 10;
    xParent.xCells = {11, 12, 13, 14};
    xParent.xFlags = {1, 2, 3, 4};
    AddTableState(w, xParent);
    ASSERT_EQ(ProcessChunk<Orvan_Chunk_AnimationTable>(w), 1);

    TableState xChild;
    xChild.uRows = 2;
    xChild.uColumns = 3;
    xChild.uTableHash = 20;
    xChild.uParentMarker = TABLE_PARENT_MARKER;
    xChild.uParentHash = 10;
    // A cell of 48 asks for the parent's cell at the same row and column. The child is one column
    // wider than its parent, so its last column has nothing to inherit.
    xChild.xCells = {48, 5, 48, 48, 48, 6};
    ChunkFileWriter w2;
    AddTableState(w2, xChild);
    ASSERT_EQ(ProcessChunk<Orvan_Chunk_AnimationTable>(w2), 1);
    const Orvan_AnimTable* pxTable = Orvan_AnimTable_System::s_xHandler.GetTableByHash(20);
    ASSERT_NE(pxTable, nullptr);
    EXPECT_EQ(pxTable->m_uNumStates, 1u);
    // Row 0 is 48, 5, 48: the first takes 11 from the parent, 5 stays, and the last keeps 48
    // because the parent has no column 2. Row 1 takes 13 and 14 and keeps 6. Matching is by row
    // and column; by flat position, the first cell of row 1 would be cell 3 and take 14 instead of
    // 13.
    const u32 auExpected[2][3] = {{11, 5, 48}, {13, 14, 6}};
    // Flags come along with inherited cells only. The child gives none of its own, so its cells 5
    // and 6 have 0, and so do those the parent does not reach.
    const u8 aucFlags[2][3] = {{1, 0, 0}, {3, 4, 0}};
    for (u32 r = 0; r < 2; ++r)
    {
        for (u32 c = 0; c < 3; ++c)
        {
            EXPECT_EQ(pxTable->GetAnimHash(0, r, c), auExpected[r][c]) << r << c;
            EXPECT_EQ(pxTable->GetAnimFlags(0, r, c), aucFlags[r][c]) << r << c;
        }
    }
    // State 0 holds a non-zero first cell: a second state 0 is refused.
    ChunkFileWriter w3;
    xChild.uParentMarker = 0;
    xChild.xCells = {1, 1, 1, 1, 1, 1};
    AddTableState(w3, xChild);
    EXPECT_EQ(ProcessChunk<Orvan_Chunk_AnimationTable>(w3), 0);
    // The refused state must not have written over the first cell, which still holds the 11 taken
    // from the parent.
    EXPECT_EQ(pxTable->GetAnimHash(0, 0, 0), 11u);
    // A header alone is taken; a table of another size is refused.
    ChunkFileWriter w4;
    AddEmptyTableState(w4, 9, 9);
    EXPECT_EQ(ProcessChunk<Orvan_Chunk_AnimationTable>(w4), 1);
    ChunkFileWriter w5;
    // Table 10 is already stored with 2 rows and 2 columns, so a state of 3 rows under the same
    // hash does not fit it.
    xParent.uRows = 3;
    xParent.xCells.assign(6, 0);
    xParent.xFlags.assign(6, 0);
    AddTableState(w5, xParent);
    EXPECT_EQ(ProcessChunk<Orvan_Chunk_AnimationTable>(w5), 0);
}

// Exported tables carry all their states in one chunk. Of three states only the first two are
// kept, and a table without states is still stored with its size.
TEST_F(Chunks, ExportedTablesKeepTwoStatesAndAnEmptyOneStaysFiled)
{
    ChunkFileWriter w;
    ExportedTable t;
    t.uHash = 30;
    t.uStates = 3;
    t.uRows = 1;
    t.uColumns = 2;
    t.xCells = {1, 2, 3, 4, 5, 6};
    t.xFlags = {7, 8, 9, 10, 11, 12};
    AddExportedTable(w, t);
    ExportedTable xEmpty;
    xEmpty.uHash = 31;
    xEmpty.uRows = 4;
    xEmpty.uColumns = 5;
    AddExportedTable(w, xEmpty);
    TestDisc xDisc;
    Orvan_FileAccess::Initialise();
    xDisc.Write("tables.orvBE", w.FinishPlainFile());
    EXPECT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile("tables.orvBE"));
    Orvan_FileAccess::Shutdown();
    const Orvan_AnimTable* pxTable = Orvan_AnimTable_System::s_xHandler.GetTableByHash(30);
    ASSERT_NE(pxTable, nullptr);
    EXPECT_EQ(pxTable->m_uNumStates, 2u);
    // The cells run state by state, then row by row. State 1, row 0, column 1 is cell (1 * 1 + 0)
    // * 2 + 1 = 3, which holds 4.
    EXPECT_EQ(pxTable->GetAnimHash(1, 0, 1), 4u);
    EXPECT_EQ(pxTable->GetAnimFlags(1, 0, 0), 9);
    // State 2 was in the file but not kept, so asking for it gives 0 and not the 5 that was
    // written.
    EXPECT_EQ(pxTable->GetAnimHash(2, 0, 0), 0u);
    const Orvan_AnimTable* pxEmpty = Orvan_AnimTable_System::s_xHandler.GetTableByHash(31);
    ASSERT_NE(pxEmpty, nullptr);
    EXPECT_EQ(pxEmpty->m_uNumStates, 0u);
    EXPECT_EQ(pxEmpty->m_uRows, 4u);

    // Counts whose product wraps around 64 bits are still counted whole.
    ChunkFileWriter xHuge;
    ExportedTable h;
    h.uHash = 32;
    h.uStates = 4;
    // 4 * 2^31 * 2^31 is 2^64, which wraps to 0 in 64 bits. A check on the bare product would see
    // a table of no cells and let it through.
    h.uRows = h.uColumns = 0x80000000u;
    AddExportedTable(xHuge, h);
    EXPECT_EQ(ProcessChunk<Orvan_Chunk_ExportedAnimationTable>(xHuge), 0);
    EXPECT_EQ(Orvan_AnimTable_System::s_xHandler.GetTableByHash(32), nullptr);
}

// Counts that ask for more than the chunk really holds are refused before
// anything is sized by them: packed keys and exported-table grids whose
// chunk claims far more bytes than the stream or the file delivers (an
// allocation by the claimed count would ask for many gigabytes).
TEST_F(Chunks, CountsBeyondTheBytesLeftAllocateNothing)
{
    CompressedAnim c = Compress(TwoKeyAnim("claims", {{{0, 0, 0, 1}, 0}, {{0, 0, 0, 1}, 1}}));
    ChunkFileWriter xPacked;
    AddCompressedAnim(xPacked, c);
    std::vector<u8> xHCAN = xPacked.Finish(false);
    Orvan_BE_WriteU32(&xHCAN[16 + 4 * 4], 0xFFFFFFFFu); // K: packed keys
    ExportedTable e;
    e.uHash = 40;
    e.uStates = 2;
    // 2 * 65536 * 65536 is 2^33 cells, while the chunk is written without a single one.
    e.uRows = e.uColumns = 0x10000;
    ChunkFileWriter xTable;
    AddExportedTable(xTable, e);
    const std::vector<u8> xATEX = xTable.Finish(false);
    // Through a reader whose chunk claims nearly 2 GiB over a short body.
    auto ProcessClaiming = [](auto xHeader, std::vector<u8> x, u32 uHeader) {
        // The size word now says 2 GiB less 256 bytes. The vector came in by value, so the chunks
        // outside keep their true sizes for the file part below.
        Orvan_BE_WriteU32(&x[4], 0x7FFFFF00u);
        // The header argument only serves to pass its type. Its value is replaced here by the
        // header read from the patched bytes.
        xHeader = ChunkHeaderOf<decltype(xHeader)>(x, uHeader);
        Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data() + uHeader),
                                        static_cast<u32>(x.size() - uHeader));
        return xHeader.Process(xBody);
    };
    EXPECT_EQ(ProcessClaiming(Orvan_Chunk_Hierarchy_CompressedAnim{}, xHCAN,
                              Orvan_Chunk_Hierarchy_CompressedAnim::HEADER_LENGTH),
              0);
    EXPECT_EQ(ProcessClaiming(Orvan_Chunk_ExportedAnimationTable{}, xATEX,
                              Orvan_Chunk_ExportedAnimationTable::HEADER_LENGTH),
              0);
    // Through whole files, plain and compressed, whose chunks hold what they say.
    TestDisc xDisc;
    Orvan_FileAccess::Initialise();
    int iFile = 0;
    // One vector is const and the other is not, so their addresses differ in type. The cast gives
    // the list a single element type, without which it could not be deduced.
    for (const std::vector<u8>* pxChunk : {static_cast<const std::vector<u8>*>(&xHCAN), &xATEX})
    {
        std::vector<u8> xContent = *pxChunk;
        xContent.resize(xContent.size() + 16, 0); // the closing header
        for (bool bZlib : {false, true})
        {
            const std::string xName = "claims" + std::to_string(iFile++) + ".orvBE";
            xDisc.Write(xName,
                        bZlib ? AssetFileWriter::MakeZlibFile(xContent) : AssetFileWriter::MakePlainFile(xContent));
            // The result of the load is not looked at. What counts is the check below that neither
            // store gained an entry.
            Orvan_ChunkLoading_System::LoadOrvanFile(xName.c_str());
        }
    }
    Orvan_FileAccess::Shutdown();
    EXPECT_EQ(Store().GetNumberOfAnimations(), 0u);
    EXPECT_EQ(Orvan_AnimTable_System::s_xHandler.GetTableByHash(40), nullptr);
}

// Three 10-bit fields hold three components, and the low two bits say which one was left out: 0
// for w, 1 for x, 2 for y, 3 for z. The missing one is rebuilt from the unit length.
TEST_F(Chunks, PackedRotationsDecodeToTheirTable)
{
    struct Case
    {
        u32 a, b, c, i;
        Orvan_Quat xExpected;
    };
    const float fLow = -0.70710677f;
    // A field f stands for (f - 511) / 511 * sqrt(0.5). So 0 gives -0.7071, 1022 gives +0.7071,
    // and 1023, one step further, gives 0.70849.
    const float fHigh = 0.70849055f;
    const Case axCases[] = {
        {511, 511, 511, 0, {0, 0, 0, 1}},
        {511, 511, 511, 1, {1, 0, 0, 0}},
        {0, 511, 511, 0, {fLow, 0, 0, 0.70710677f}},
        {1022, 511, 511, 2, {0, 0.70710677f, 0.70710677f, 0}},
        {1023, 511, 511, 3, {0, 0, std::sqrt(1.0f - fHigh * fHigh), fHigh}},
        // Squares summing past 1 leave no room for the fourth: 0, not a NaN.
        {0, 0, 0, 0, {fLow, fLow, fLow, 0}},
    };
    for (const Case& c : axCases)
    {
        const Orvan_Quat q = Orvan_Hierarchy_Anim::DecodePackedRotation((c.a << 22) | (c.b << 12) | (c.c << 2) | c.i);
        SCOPED_TRACE(c.a * 10 + c.i);
        EXPECT_FLOAT_EQ(q.x, c.xExpected.x);
        EXPECT_FLOAT_EQ(q.y, c.xExpected.y);
        EXPECT_FLOAT_EQ(q.z, c.xExpected.z);
        EXPECT_NEAR(q.w, c.xExpected.w, 2e-6f);
    }
    // 511 is exactly 0 in single precision.
    EXPECT_EQ(Orvan_Hierarchy_Anim::DecodePackedRotation((511u << 22) | (511u << 12) | (511u << 2)).x, 0.0f);
    // Old form: w of 1024 or more is the identity, stored with index 0.
    const u32 uIdentity = (511u << 22) | (511u << 12) | (511u << 2);
    EXPECT_EQ(Orvan_Hierarchy_Anim::ConvertOldPackedRotation(OldPackedRotation(true, false, true, 100, 7, 1024)), uIdentity);
    EXPECT_EQ(Orvan_Hierarchy_Anim::ConvertOldPackedRotation(OldPackedRotation(false, false, false, 0, 0, 2047)), uIdentity);
    // A half turn about z (angle 0 points along z, w 0) keeps its axis.
    const Orvan_Quat xTurn = Orvan_Hierarchy_Anim::DecodePackedRotation(
        Orvan_Hierarchy_Anim::ConvertOldPackedRotation(OldPackedRotation(false, false, false, 0, 0, 0)));
    // A quaternion and its negative are the same rotation, so only the size of z matters here.
    EXPECT_NEAR(std::fabs(xTurn.z), 1.0f, 2e-3f);
    EXPECT_NEAR(xTurn.w, 0.0f, 2e-3f);
    // The angles are capped at a quarter turn: the axis is y for the largest
    // field; y is the largest component, stored positive.
    const Orvan_Quat xUp = Orvan_Hierarchy_Anim::DecodePackedRotation(
        Orvan_Hierarchy_Anim::ConvertOldPackedRotation(OldPackedRotation(false, true, false, 0, 511, 512)));
    EXPECT_NEAR(xUp.y, std::sqrt(0.75f), 2e-3f);
    // A w field of 512 gives 0.5, which leaves sqrt(1 - 0.25) = 0.866 for the axis. Since y is
    // made positive, the whole quaternion is negated when y comes in negative, and w ends up at
    // -0.5. The rotation stays the same.
    EXPECT_NEAR(xUp.w, -0.5f, 2e-3f);
}

// Reads the same small animation in the layouts of several versions, then packed ones. Each is
// loaded under its own name, since a name already in the store is not loaded again.
TEST_F(Chunks, TrackLayoutsOfEveryVersionRead)
{
    // Version 3 on: a track of no keys is 5 bytes, and the next follows unaligned.
    Anim a = TwoKeyAnim("anims\\v3", {{{0, 0, 0, 1}, 0}, {{0, 0, 1, 0}, 1}}, 3);
    // The empty track goes in as bone 1 and pushes the two-key track to bone 2. If the empty one
    // were read with the wrong length, the keys of bone 2 would come out wrong.
    a.xTracks.insert(a.xTracks.begin() + 1, Track());
    a.uBones = 3;
    ASSERT_EQ(AddAnimChunk(a), 1);
    const Orvan_Hierarchy_Anim* pxAnim = Store().GetAnimationByHash(Orvan_GetHashID("anims\\v3"));
    ASSERT_NE(pxAnim, nullptr);
    EXPECT_EQ(pxAnim->GetNumberOfKeys(1), 0u);
    EXPECT_EQ(pxAnim->m_pxBoneAnims[1].m_pxKeys, nullptr);
    EXPECT_EQ(pxAnim->GetNumberOfKeys(2), 2u);
    EXPECT_EQ(pxAnim->m_pxBoneAnims[2].m_pxPositions[1], Orvan_Vector_3(1, 0, 0));
    EXPECT_EQ(pxAnim->m_pxBoneAnims[2].m_pxKeys[1].m_xOrientation.z, 1.0f);
    // Version 2: keys of 32 bytes with their positions; version 5: the name in 256 bytes.
    for (u32 uVersion : {0u, 2u, 5u})
    {
        Anim b = TwoKeyAnim("anims\\old" + std::to_string(uVersion), {{{0, 0, 0, 1}, 0}, {{1, 0, 0, 0}, 1}}, uVersion);
        b.uFlags = ANIM_MOVEMENT_SCALES;
        b.xMovementScales = {0.05f, 0.06f};
        b.fMovementSpeed = 3.0f;
        ASSERT_EQ(AddAnimChunk(b), 1) << uVersion;
        const Orvan_Hierarchy_Anim* pxOld = Store().GetAnimationByHash(Orvan_GetHashID(b.xName.c_str()));
        ASSERT_NE(pxOld, nullptr) << uVersion;
        EXPECT_STREQ(pxOld->m_xName.GetText(), b.xName.c_str());
        EXPECT_EQ(pxOld->m_pxBoneAnims[1].m_bStaticPosition, 0);
        EXPECT_EQ(pxOld->m_pxBoneAnims[1].m_pxKeys[1].m_xOrientation.x, 1.0f);
        // The movement speed is in the file from version 2 on. Version 0 was given 3 as well but
        // must load as 0.
        EXPECT_EQ(pxOld->m_fMovementSpeed, uVersion >= 2 ? 3.0f : 0.0f);
        EXPECT_EQ(pxOld->m_uMovementScaleBone, 1u);
    }
    // A second animation of a name is skipped and the first kept.
    Anim xAgain = TwoKeyAnim("anims\\v3", {{{0, 0, 0, 1}, 0}});
    xAgain.fDuration = 9.0f;
    // Unlike a second skin, a second animation of a name counts as success. Only the duration
    // shows that the first one, of length 1, was kept.
    EXPECT_EQ(AddAnimChunk(xAgain), 1);
    EXPECT_EQ(pxAnim->m_fDuration, 1.0f);

    // Packed records: the long form narrowed, a record of no keys all zeros.
    CompressedAnim c = Compress(TwoKeyAnim("anims\\packed", {{{0, 0, 0, 1}, 0}, {{0, H, 0, H}, 1}}));
    c.uFlags &= ~0x20u;
    // This record has no keys but still carries the start indices 7 and 9. Both must come out as
    // 0, so no index points past the data.
    c.xTracks.push_back({0, 7, 1, 9});
    c.uFlags |= ANIM_MOVEMENT_BONE;
    ASSERT_EQ(AddCompressedChunk(c), 1);
    const Orvan_Hierarchy_Anim* pxPacked = Store().GetAnimationByHash(Orvan_GetHashID("anims\\packed"));
    ASSERT_NE(pxPacked, nullptr);
    EXPECT_TRUE(pxPacked->IsCompressed());
    EXPECT_EQ(pxPacked->m_pxCompressedAnims[1].m_uFirstKey, 1);
    EXPECT_EQ(pxPacked->m_pxCompressedAnims[1].m_uNumPositions, 2);
    EXPECT_EQ(pxPacked->m_pxCompressedAnims[2].m_uFirstKey, 0);
    EXPECT_EQ(pxPacked->m_pxCompressedAnims[2].m_uFirstPosition, 0);
    Orvan_Quat q;
    pxPacked->GetRelativeBonePosition(1, 1.0f, nullptr, &q);
    EXPECT_NEAR(q.y, H, 2e-3f);
    EXPECT_NEAR(q.w, H, 2e-3f);
    // Versions before 5 hold the old form, converted as they load.
    CompressedAnim xOld = Compress(TwoKeyAnim("anims\\old", {{{0, 0, 0, 1}, 0}}));
    xOld.uVersion = 4;
    // One word for each track's only key: the root gets the identity and bone 1 a half turn about
    // z.
    xOld.xPackedRotations = {OldPackedRotation(false, false, false, 0, 0, 2047),
                             OldPackedRotation(false, false, true, 0, 0, 0)};
    ASSERT_EQ(AddCompressedChunk(xOld), 1);
    Store().GetAnimationByHash(Orvan_GetHashID("anims\\old"))->GetRelativeBonePosition(1, 0.5f, nullptr, &q);
    EXPECT_NEAR(std::fabs(q.z), 1.0f, 2e-3f);
    // A lone key whose stored squares pass 1 still samples to a unit rotation.
    CompressedAnim xLong = Compress(TwoKeyAnim("anims\\long", {{{0, 0, 0, 1}, 0}}));
    for (u32& uWord : xLong.xPackedRotations)
        uWord = 0;
    ASSERT_EQ(AddCompressedChunk(xLong), 1);
    Store().GetAnimationByHash(Orvan_GetHashID("anims\\long"))->GetRelativeBonePosition(1, 0.5f, nullptr, &q);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    EXPECT_NEAR(q.x, -std::sqrt(1.0f / 3.0f), 1e-5f);
}

// Slerp in double precision, the short way, as a reference.
static Orvan_Quat ReferenceSlerp(const Orvan_Quat& a, Orvan_Quat b, double t)
{
    double d = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    // A negative dot product means the stored pair goes the long way round. Negating b keeps its
    // rotation and makes the path the short one.
    if (d < 0)
    {
        b = Orvan_Quat(-b.x, -b.y, -b.z, -b.w);
        d = -d;
    }
    double wa = 1 - t, wb = t;
    // Close to parallel, sin(th) nears 0 and the division loses its precision, so plain linear
    // weights are kept. The "linear" case lands here, as cos(0.01) is 0.99995.
    if (d < 0.99945068359375)
    {
        const double th = std::acos(d);
        wa = std::sin((1 - t) * th) / std::sin(th);
        wb = std::sin(t * th) / std::sin(th);
    }
    double q[4] = {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
    // Linear weights cut the corner and give a slightly short quaternion, so the result is brought
    // back to unit length.
    const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return Orvan_Quat(float(q[0] / l), float(q[1] / l), float(q[2] / l), float(q[3] / l));
}

// Samples each case twice, from a plain animation and from its packed copy with "p" added to the
// name, and compares both with the same reference.
TEST_F(Chunks, SamplingMatchesADoublePrecisionSlerp)
{
    const Orvan_Quat A(0, 0, 0, 1);
    const Orvan_Quat B(0, std::sin(0.6f), 0, std::cos(0.6f));
    const Orvan_Quat xNear(0, std::sin(0.01f), 0, std::cos(0.01f));
    const Orvan_Quat xFar(0, -std::sin(1.4f), 0, -std::cos(1.4f)); // the long way round as stored
    struct Case
    {
        const char* pszName;
        std::vector<Key> xKeys;
        float t;
        Orvan_Quat xLow, xHigh;
        double fAlpha;
        float fPosition;
    };
    // Each row gives the keys, the sample time, then the two keys expected around it, the blend
    // between them and the x position. In "between", 0.75 lies halfway from 0.5 to 1, so the blend
    // is 0.5 and x is 1 + 0.5 = 1.5. In "clamped", time 7 is held at the last key.
    const Case axCases[] = {
        // Two keys: their times (0.3, 0.9) are never read, 0 and 1 stand in.
        {"two", {{A, 0.3f}, {B, 0.9f}}, 0.25f, A, B, 0.25, 0.25f},
        // On an inner key exactly: that key, alpha 0.
        {"inner", {{A, 0.0f}, {B, 0.5f}, {A, 1.0f}}, 0.5f, B, A, 0.0, 1.0f},
        {"between", {{A, 0.0f}, {B, 0.5f}, {A, 1.0f}}, 0.75f, B, A, 0.5, 1.5f},
        {"linear", {{A, 0.0f}, {xNear, 1.0f}}, 0.4f, A, xNear, 0.4, 0.4f},
        {"short way", {{A, 0.0f}, {xFar, 1.0f}}, 0.5f, A, xFar, 0.5, 0.5f},
        {"clamped", {{A, 0.0f}, {B, 1.0f}}, 7.0f, A, B, 1.0, 1.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Orvan_Animation_System::Reset();
        Anim a = TwoKeyAnim(c.pszName, c.xKeys);
        ASSERT_EQ(AddAnimChunk(a), 1);
        ASSERT_EQ(AddCompressedChunk(Compress(TwoKeyAnim(std::string(c.pszName) + "p", c.xKeys))), 1);
        const Orvan_Quat xRef = ReferenceSlerp(c.xLow, c.xHigh, c.fAlpha);
        for (const char* pszSuffix : {"", "p"})
        {
            const Orvan_Hierarchy_Anim* pxAnim =
                Store().GetAnimationByHash(Orvan_GetHashID((std::string(c.pszName) + pszSuffix).c_str()));
            ASSERT_NE(pxAnim, nullptr);
            Orvan_Quat q;
            Orvan_Vector_3 p;
            pxAnim->GetRelativeBonePosition(1, c.t, &p, &q);
            // Packed keys carry about 1/1400 per component.
            const float fTolerance = *pszSuffix ? 2e-3f : 1e-5f;
            // The plain copy must agree to 1e-5. The packed one gets 2e-3, which leaves room for
            // the rounding of its 10-bit fields.
            EXPECT_NEAR(q.x, xRef.x, fTolerance);
            EXPECT_NEAR(q.y, xRef.y, fTolerance);
            EXPECT_NEAR(q.z, xRef.z, fTolerance);
            EXPECT_NEAR(q.w, xRef.w, fTolerance);
            // Packed key times are 1/65535 steps.
            EXPECT_NEAR(p.x, c.fPosition, *pszSuffix ? 1e-4f : 1e-5f);
        }
    }
}

// Covers three things that act on movement: which bone's scale is used, how a pose is mirrored and
// how speed and offset are read from the movement track.
TEST_F(Chunks, MovementScaleMirroringAndRootMotion)
{
    Skin k = ThreeBones();
    // The offset (0, 3, 4) is 5 long, like bone 0's, so the movement scale is 5 divided by the
    // chosen entry whichever of the two bones is chosen.
    k.xFrames[1].xPosition = {0, 3, 4};
    k.xMirror = {0, 1, 2};
    ASSERT_EQ(AddSkinChunk(k), 1);
    const Orvan_Hierarchy_Skin* pxSkin = Store().GetSkin("chars\\three");
    struct Case
    {
        std::vector<f32> xScales;
        u32 uBone;
        float fScale;
    };
    // Each row lists the scales, the bone to be chosen and the result for bone 1, for example 5 /
    // 0.5 = 10. In {0.001, 0.01} the chosen 0.01 is too small to divide by, so the result is 1.
    // The result column is read only for rows that choose bone 1; for bone 0 the check works out 5
    // / 0.05 = 100 and the like itself.
    const Case axCases[] = {{{0.05f, 0.04f}, 0, 1.0f}, {{0.05f, 0.06f}, 1, 5.0f / 0.06f},
                            {{0.1f, 5.0f}, 0, 1.0f},   {{0.001f, 0.01f}, 1, 1.0f},
                            {{0.05f, 0.02f, 1}, 0, 1.0f}, {{0.02f, 0.5f}, 1, 10.0f}};
    for (const Case& c : axCases)
    {
        Orvan_Hierarchy_Anim xAnim;
        xAnim.m_uNumBones = static_cast<u32>(c.xScales.size());
        xAnim.m_pfMovementScales = new f32[c.xScales.size()];
        std::copy(c.xScales.begin(), c.xScales.end(), xAnim.m_pfMovementScales);
        xAnim.DetermineMovementScaleBone();
        EXPECT_EQ(xAnim.m_uMovementScaleBone, c.uBone) << c.xScales[1];
        // Bone 0's rest offset is 5 long.
        EXPECT_NEAR(xAnim.GetMovementScale(pxSkin), c.uBone == 1 ? c.fScale : (c.xScales[0] > 0.01f ? 5.0f / c.xScales[0] : 1.0f), 1e-3f);
    }
    // A centre-line bone under centre-line bones is mirrored; under a side bone it is not.
    Orvan_Quat q(0.1f, 0.2f, 0.3f, 0.9f);
    Orvan_Vector_3 p(1, 2, 3);
    pxSkin->ApplyMirroring(2, false, q, p);
    EXPECT_EQ(q.y, -0.2f);
    EXPECT_EQ(p.x, -1.0f);
    // Bone 1 now has a partner other than itself, which makes it a side bone, and it is the parent
    // of bone 2.
    pxSkin->m_puMirrorTable[1] = 2;
    pxSkin->ApplyMirroring(2, false, q, p);
    // q still holds the mirrored value from the first call. Had the second call mirrored it again,
    // y would be back at +0.2.
    EXPECT_EQ(q.y, -0.2f);
    EXPECT_EQ(pxSkin->GetMirroredBone(1), 2);

    // Root motion: the movement bone moves 2 along x over the clip.
    Anim a = TwoKeyAnim("anims\\walk", {{{0, 0, 0, 1}, 0}});
    a.uFlags = ANIM_MOVEMENT_BONE;
    Track xMove;
    xMove.xKeys = {{{0, 0, 0, 1}, 0.0f}, {{0, 0, 0, 1}, 0.5f}, {{0, std::sin(0.25f), 0, std::cos(0.25f)}, 1.0f}};
    xMove.xPositions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // With ANIM_MOVEMENT_BONE set, one more track follows those of the two bones and carries the
    // motion of the whole model.
    a.xTracks.push_back(xMove);
    ASSERT_EQ(AddAnimChunk(a), 1);
    const Orvan_Hierarchy_Anim* pxWalk = Store().GetAnimationByHash(Orvan_GetHashID("anims\\walk"));
    Orvan_Vector_3 v;
    // One unit of x is covered in half the clip, and the clip takes 2, so the speed is 1. Each of
    // the two flags turns the sign when set alone, as this call and the next show.
    ASSERT_TRUE(pxWalk->GetVelocity(nullptr, 0.25f, 2.0f, &v, true, false));
    ExpectNear(v, {-1, 0, 0});
    ASSERT_TRUE(pxWalk->GetVelocity(nullptr, 0.75f, 2.0f, &v, false, true));
    ExpectNear(v, {-1, 0, 0});
    // A clip length of 0 would mean dividing by zero, so the call reports false.
    EXPECT_FALSE(pxWalk->GetVelocity(nullptr, 0.5f, 0.0f, &v, false, false));
    Orvan_Vector_3 xAxis;
    float fAngle = 0.0f;
    ASSERT_TRUE(pxWalk->GetAngularVelocity(0.75f, 2.0f, &xAxis, &fAngle, true, false));
    // The last key is a turn of 0.5 radians, twice the 0.25 in its sine. It is made in the second
    // half of a clip of length 2, which is one unit of time. The flag shows in the axis, which
    // points along -y, and not in the angle.
    EXPECT_NEAR(fAngle, 0.5f, 1e-4f);
    EXPECT_NEAR(xAxis.y, -1.0f, 1e-5f);
    Orvan_Vector_3 xOffset;
    ASSERT_TRUE(pxWalk->GetMovementOffset(nullptr, 0.25f, &xOffset, nullptr, true));
    // A time of 0.25 is halfway from x = 0 to x = 1, which gives 0.5, and the flag turns its sign.
    ExpectNear(xOffset, {-0.5f, 0, 0});
    EXPECT_FALSE(Store().GetAnimationByHash(Orvan_GetHashID("anims\\v3")));
}

TEST_F(Chunks, TheDemoDiscCarriesASkinnedModelWithItsAnimation)
{
    TestDisc xDisc;
    // The rest of the level goes with the test: its modules, its scenery and
    // its static world.
    struct LevelGone
    {
        // The clean-up sits in a destructor because a failed ASSERT returns from the test at once.
        // It runs after the model below is destroyed and before the test disc is.
        ~LevelGone()
        {
            Orvan_Module_System::Reset();
            Orvan_Environment_System::Reset();
            Orvan_Physics_Environment::Reset();
        }
    } xLevelGone;
    Orvan_FileAccess::Initialise();
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Root()));
    EXPECT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile(DEMO_DISC_LEVEL));
    Orvan_FileAccess::Shutdown();
    const Orvan_Hierarchy_Skin* pxSkin = Store().GetSkin(DEMO_DISC_MODEL_SKIN);
    ASSERT_NE(pxSkin, nullptr);
    EXPECT_EQ(pxSkin->m_uNumBones, 3u);
    EXPECT_EQ(pxSkin->m_uNumMarkers, 1u);
    EXPECT_NE(pxSkin->GetSoundPropertiesFromAnimSoundID(1), nullptr);
    ExpectNear(pxSkin->m_pxRestPositions[2], {0, -1.3f, 0});
    const Orvan_Hierarchy_Anim* pxWave = Store().GetAnimationByHash(Orvan_GetHashID(DEMO_DISC_MODEL_ANIMATION));
    ASSERT_NE(pxWave, nullptr);
    Orvan_Quat q;
    pxWave->GetRelativeBonePosition(1, 0.25f, nullptr, &q);
    // This is sin(11.25 degrees), so a quarter of the way through the clip bone 1 is turned by
    // 22.5 degrees about z.
    EXPECT_NEAR(q.z, 0.19509032f, 1e-5f);
    Orvan_Animation xModel(DEMO_DISC_MODEL_SKIN);
    EXPECT_EQ(xModel.GetSkin(), pxSkin);
}
