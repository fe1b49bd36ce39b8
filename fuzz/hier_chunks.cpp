// Chunk files of any mix of skins, lower-detail skins, animations (plain and
// packed), markers, section boxes, sound tables and animation tables through
// LoadOrvanFile; then every skin carries a model playing every animation
// through its controllers (then its markers and bones are placed, a child
// model hangs at its markers and a bone, and rays are cast at it), every
// animation is sampled at every bone, markers are placed in the rest pose,
// sounds and table cells looked up; then the stores are reset. Refused
// chunks file nothing; every read stays inside its chunk.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_LOS.h"
#include "tools/AssetFileWriter.h"
#include "tools/CollisionWriter.h"
#include "tools/HierarchyWriter.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// Feeds each input, taken whole as a chunk file, to the loader and then drives what the global
// animation store holds. Control runs through the store's ForEach callbacks: CollectAnimation
// first gathers hashes in g_xAnimations, Exercise reads that list to build a model for a skin, and
// Sample queries an animation against the skin found by FirstSkin. The closing reset keeps one
// input from affecting the next. DoskFuzzSeeds writes five starting files, from well-formed ones
// to counts their bytes cannot back.
const char* const FILE_NAME = "hier.orvBE";
const Orvan_Matrix_3x3 IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};
u32 g_uSink = 0;
std::vector<u32> g_xAnimations;

void CollectAnimation(Orvan_Hierarchy_Anim* pxAnim, void*);

void Exercise(Orvan_Hierarchy_Skin* pxSkin, void*)
{
    for (u32 i = 0; i < pxSkin->m_uNumMarkers; ++i)
    {
        Orvan_Vector_3 p;
        Orvan_Matrix_3x3 m;
        g_uSink += pxSkin->GetMarkerPositionInRestPose(pxSkin->m_pxMarkers[i].m_uNameHash, &p, &m) ? 1 : 0;
    }
    for (int id = -1; id <= 300; ++id)
        g_uSink += pxSkin->GetSoundPropertiesFromAnimSoundID(id) ? 1 : 0;
    // Runs one index past each end: three bones give -1, 0, 1, 2 and 3. Without the cast, an
    // unsigned count would turn -1 into a huge value and the loop would not start.
    for (int b = -1; b <= static_cast<int>(pxSkin->m_uNumBones); ++b)
        g_uSink += static_cast<u32>(pxSkin->GetMirroredBone(b));
    // One leaf per loaded animation, each with other play flags, over the
    // rest-pose leaf; a few frames of timers, passes, events and sounds.
    Orvan_Animation xModel(pxSkin->GetNameHash());
    // Takes ID 1 with hash 0 and no blend, which is why the loaded animations count from ID 2.
    xModel.CreateControllerAnimation(1, 5, 0, 0, nullptr, nullptr);
    static const u32 s_auFlags[] = {0x10001, 0x20001, 0x40001, 0x1C00001, 0x300001, 0x50001, 0x1F80001};
    u32 uID = 2;
    for (u32 uHash : g_xAnimations)
    {
        // The ID picks the flags: 2 gives entry 2 (0x40001), 7 wraps to entry 0 and 8 to entry 1.
        // Sixteen animations use IDs 2 to 17, so each of the seven entries serves at least twice.
        const u32 uFlags = s_auFlags[uID % (sizeof(s_auFlags) / sizeof(s_auFlags[0]))];
        Orvan_AnimationBlend* pxBlend = new Orvan_AnimationBlend_Tween(0.1f, 0.1f, (uID & 1) != 0);
        Orvan_AnimationController_Animation* pxLeaf =
            xModel.CreateControllerAnimation(uID, uFlags, uID & 3, uHash, pxBlend, nullptr);
        ++uID;
        // A null leaf leaves the blend with this function, which must delete it; otherwise the
        // blend stays with the model and is not deleted here.
        if (pxLeaf == nullptr)
        {
            delete pxBlend;
            continue;
        }
        pxLeaf->SetTimeDelay(-0.3f);
        pxLeaf->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
    }
    for (int i = 0; i < 4; ++i)
    {
        ++Orvan_Timers::s_uFrameNumber;
        // NaN comes last, after three ordinary steps of 0.3, because it survives addition and
        // would spoil the frames after it. The marker, bone and ray calls below thus see a model
        // that has been through a NaN step.
        xModel.UpdateTimers(i == 3 ? NAN : 0.3f, false);
        xModel.UpdateBoundingBox({0, 0, 0}, IDENTITY);
        xModel.UpdateBoneData(0, pxSkin->m_uNumBones - 1);
        xModel.GetTweenStore().SetPositionDataValid(true);
        g_uSink += xModel.GetFlagsForAllAnimsLastFrame();
        xModel.PlaySoundsForLastFrame();
    }
    // Markers, bones, child models at every marker and at a bone, ray tests.
    Orvan_Animation xChild(pxSkin->GetNameHash());
    Orvan_Vector_3 p;
    Orvan_Matrix_3x3 m;
    for (int i = -1; i <= static_cast<int>(pxSkin->m_uNumMarkers); ++i)
        g_uSink += xModel.GetMarkerLocation(i, &p, &m, (i & 1) != 0) ? 1 : 0;
    for (int b = -1; b <= static_cast<int>(pxSkin->m_uNumBones); ++b)
        g_uSink += xModel.GetBoneLocation(b, &p, &m, (b & 1) != 0) ? 1 : 0;
    for (u32 i = 0; i < pxSkin->m_uNumMarkers && i < 4; ++i)
    {
        const u32 uHash = pxSkin->m_pxMarkers[i].m_uNameHash;
        // The index doubles as the attachment ID, so GetAttachmentByID(i) finds what was just
        // linked. Its result is dereferenced untested, hence only after a successful link.
        // Unlinking leaves the child free for the next marker.
        if (xModel.LinkAnimation(&xChild, uHash, false, static_cast<int>(i)))
        {
            g_uSink += xModel.GetMarkerLocationFromHash(uHash, &p, &m, true, -1) ? 1 : 0;
            g_uSink += xModel.GetAttachmentByID(static_cast<int>(i))->GetPosition(&p, &m) ? 1 : 0;
            xModel.UnlinkAnimation(&xChild);
        }
    }
    // The child stays linked this time, so the box update and the rays meet a model with an
    // attachment. xChild is declared after xModel and so is destroyed first, still linked.
    xModel.LinkAnimation_BoneRelativeObjectSpace(&xChild, {0, 1, 0}, {0, 0, 0, 1}, 0, false, 9);
    xModel.UpdateBoundingBox({0, 0, 0}, IDENTITY);
    for (const Orvan_Vector_3& xDirection : {Orvan_Vector_3(0, 1, 0), Orvan_Vector_3(0, 0, -1)})
    {
        Orvan_LOS_InputData xRay(Orvan_Vector_3(0.1f, -5, 5) * 0.5f, xDirection, 999, 50.0f);
        xRay.m_uOptions = Orvan_LOS_InputData::OPTION_SCALED_BONE_BOXES;
        Orvan_LOS_OutputData xOut;
        xOut.m_fFraction = 50.0f;
        g_uSink += xModel.LOSTest({0, 0, 0}, IDENTITY, &xRay, &xOut) ? 1 : 0;
    }
}

// Keeps the first 16 hashes, to bound the leaves a model gets; animations beyond them are not
// played but are still sampled.
void CollectAnimation(Orvan_Hierarchy_Anim* pxAnim, void*)
{
    if (g_xAnimations.size() < 16)
        g_xAnimations.push_back(pxAnim->m_uNameHash);
}

// pSkin is null when the store holds no skin, and is handed on as it is.
void Sample(Orvan_Hierarchy_Anim* pxAnim, void* pSkin)
{
    const Orvan_Hierarchy_Skin* pxSkin = static_cast<const Orvan_Hierarchy_Skin*>(pSkin);
    for (int b = -1; b <= static_cast<int>(pxAnim->GetNumberOfTracks()); ++b)
    {
        // 0.3 falls between the seed keys at 0 and 0.5, and NaN compares false with every key
        // time.
        for (float t : {0.0f, 0.3f, 1.0f, NAN})
        {
            Orvan_Vector_3 p;
            Orvan_Quat q;
            pxAnim->GetRelativeBonePosition(b, t, &p, &q);
        }
    }
    Orvan_Vector_3 v;
    Orvan_Quat q;
    float fAngle;
    pxAnim->GetMovementOffset(pxSkin, 0.5f, &v, &q, true);
    pxAnim->GetVelocity(pxSkin, 0.5f, 1.0f, &v, true, true);
    pxAnim->GetAngularVelocity(0.5f, 1.0f, &v, &fAngle, true, false);
    g_uSink += pxAnim->GetSoundPropertiesFromAnimSoundID(0) ? 1 : 0;
}

// pFirst points at the caller's pointer, which must start as null: the first visit fills it and
// later ones leave it alone.
void FirstSkin(Orvan_Hierarchy_Skin* pxSkin, void* pFirst)
{
    if (*static_cast<Orvan_Hierarchy_Skin**>(pFirst) == nullptr)
        *static_cast<Orvan_Hierarchy_Skin**>(pFirst) = pxSkin;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(nullptr);
    if (size > (1u << 20))
        return 0;
    DoskFuzz_WriteDiscFile(s_xRoot, FILE_NAME, data, size);
    Orvan_ChunkLoading_System::LoadOrvanFile(FILE_NAME);
    Orvan_Animation_Handler& rxStore = Orvan_Animation_System::s_xHandler;
    g_xAnimations.clear();
    rxStore.ForEachAnimation(CollectAnimation, nullptr);
    rxStore.ForEachSkin(Exercise, nullptr);
    Orvan_Hierarchy_Skin* pxSkin = nullptr;
    rxStore.ForEachSkin(FirstSkin, &pxSkin);
    rxStore.ForEachAnimation(Sample, pxSkin);
    for (u32 uHash : {0u, 1u, 10u, 20u, 30u})
    {
        if (const Orvan_AnimTable* pxTable = Orvan_AnimTable_System::s_xHandler.GetTableByHash(uHash))
            g_uSink += pxTable->GetAnimHash(0, 0, 0) + pxTable->GetAnimFlags(1, 0, 0);
    }
    Orvan_Animation_System::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace HierarchyWriter;
    std::vector<std::vector<uint8_t>> xSeeds;
    // About 0.7071, the sine and cosine of 45 degrees, so {0, h, 0, h} is a unit quaternion for a
    // quarter turn about y.
    const float h = std::sqrt(0.5f);
    Skin k;
    k.xName = "skin";
    // Bone 0 is its own parent and so the root; 1 hangs from 0 and 2 from 1.
    k.xParents = {0, 0, 1};
    k.xFrames = {{{0, 0, 0}, {0, h, 0, h}}, {{1, 0, 0}, {0, 0, 0, 1}}, {{1, 0, 0}, {0, 0, h, h}}};
    k.xCollisionBox = Orvan_Bounding_Box{-1, 1, -1, 1, -1, 1};
    k.bSections = true;
    CollisionWriter::CollisionMesh m;
    m.xVertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.xPolys = {{0, 1, 2, 0xFFFF}};
    CollisionWriter::FitBounds(m);
    k.xSectionMeshes = {{}, CollisionWriter::CollisionMeshRecord(m)};
    k.xMirror = {0, 1, 2};
    Anim a;
    a.xName = "walk";
    a.uBones = 3;
    a.uFlags = ANIM_MOVEMENT_BONE | ANIM_MOVEMENT_SCALES | ANIM_BOX;
    a.xMovementScales = {0.05f, 0.5f, 1.0f};
    // Four tracks for three bones: ANIM_MOVEMENT_BONE calls for one more.
    for (int b = 0; b < 4; ++b)
    {
        Track t;
        t.xKeys = {{{0, 0, 0, 1}, 0.0f}, {{0, h, 0, h}, 0.5f}, {{0, 1, 0, 0}, 1.0f}};
        t.bStatic = b == 1;
        t.xPositions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
        a.xTracks.push_back(t);
    }
    a.xFlagRanges = {{1, 0.1f, 0.2f}};
    a.xSoundKeys = {{0.5f, 3}};
    {
        ChunkFileWriter w;
        // The skin and the animation "walk" go in before the chunks that refer to them by name.
        AddSkin(w, k);
        AddSkinLOD(w, "skin", "skin_lod", 1, 10.0f);
        AddMarkers(w, "skin", {{{0, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 2, "hand"}});
        AddSectionBoxes(w, "skin", {{{-1, 1, -1, 1, -1, 1}}, {{-1, 1, -1, 1, -1, 1}}, {{-1, 1, -1, 1, -1, 1}, 0}});
        AddSounds(w, 4, "skin", false, {{3, 1, 1, 10, 1, 0, "a"}, {3, 1, 1, 10, 1, 0, "b"}});
        AddAnim(w, a);
        AddSounds(w, 2, "walk", true, {{3, 1, 1, 10, 1, 0, "c"}});
        CompressedAnim c = Compress(a);
        c.xName = "walk_packed";
        AddCompressedAnim(w, c);
        xSeeds.push_back(AssetFileWriter::MakePlainFile(w.Finish()));
    }
    {
        ChunkFileWriter w;
        for (u32 uVersion : {0u, 2u, 3u, 5u, 9u})
        {
            Anim b = a;
            b.uVersion = uVersion;
            b.xName = "anim" + std::to_string(uVersion);
            AddAnim(w, b);
        }
        CompressedAnim c = Compress(a);
        c.uVersion = 3;
        // The version, this flag bit and the rotation words change together, so that the chunk is
        // in the old form throughout.
        c.uFlags &= ~0x20u;
        c.xName = "old";
        for (u32& u : c.xPackedRotations)
            u = OldPackedRotation(false, true, false, 100, 50, 300);
        AddCompressedAnim(w, c);
        xSeeds.push_back(AssetFileWriter::MakePlainFile(w.Finish()));
    }
    {
        ChunkFileWriter w;
        TableState t;
        t.uRows = 2;
        t.uColumns = 2;
        t.uTableHash = 10;
        t.xCells = {1, 2, 3, 4};
        t.xFlags = {1, 2, 3, 4};
        AddTableState(w, t);
        // t is reused: rows, columns and flags carry over from the first table, and the parent
        // hash 10 refers back to it.
        t.uTableHash = 20;
        t.uParentMarker = TABLE_PARENT_MARKER;
        t.uParentHash = 10;
        t.xCells = {48, 48, 5, 48};
        AddTableState(w, t);
        AddEmptyTableState(w, 3, 3);
        ExportedTable e;
        e.uHash = 30;
        e.uStates = 3;
        e.uRows = 1;
        e.uColumns = 3;
        // Nine is 3 states times 1 row times 3 columns.
        e.xCells.assign(9, 7);
        e.xFlags.assign(9, 1);
        AddExportedTable(w, e);
        xSeeds.push_back(AssetFileWriter::MakePlainFile(w.Finish()));
    }
    // Counts far beyond the bytes: packed keys and a table grid of gigabytes
    // claimed by a few bytes, in a plain and in a compressed file.
    {
        ChunkFileWriter w;
        CompressedAnim c = Compress(a);
        c.xName = "claims";
        AddCompressedAnim(w, c);
        ExportedTable e;
        e.uHash = 40;
        e.uStates = 2;
        // 0x10000 times 0x10000 is 2^32, which wraps to 0 in 32 bits; two states make it 2^33
        // cells, and none are supplied.
        e.uRows = e.uColumns = 0x10000;
        AddExportedTable(w, e);
        // The patch offset, 32, fits only while the compressed animation is the first chunk. The
        // patch is made before wrapping, so both files carry the same claim.
        std::vector<u8> x = w.Finish();
        // The packed-key count of the first chunk.
        Orvan_BE_WriteU32(&x[16 + 4 * 4], 0xFFFFFFFFu);
        xSeeds.push_back(AssetFileWriter::MakePlainFile(x));
        xSeeds.push_back(AssetFileWriter::MakeZlibFile(x));
    }
    return xSeeds;
}
