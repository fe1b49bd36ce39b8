// The readers of the hierarchy and animation-table chunks.
#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/physics/Orvan_CollisionMesh.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

// Reads skins, animations, markers, boxes, sounds and animation tables out of chunks and files
// them in the stores the engine looks them up in. Each Process(int) wraps its file in a stream and
// hands over to the other Process, which walks the body through a bounded stream in file order,
// with optional fields gated by the chunk's version and flags. The hierarchy readers build into
// locals and change the shared store only at the end, under its mutex; the table readers hold the
// table mutex and write straight into the table. Markers, boxes, sounds and lower-detail skins
// need their owner loaded first. A 0 can mean a duplicate or a missing owner as well as bad data,
// while an animation already filed gives 1.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr ORVAN_RESOURCE_TYPE ANIMATION_RESOURCE = 2;
constexpr ORVAN_RESOURCE_TYPE LOAD_BUFFER_RESOURCE = 25;
// Used to check and step over the smooth records; their content is not kept, only their count.
constexpr u32 SMOOTH_RECORD_BYTES = 72;
// A position of 12 bytes and an orientation of 16.
constexpr u32 REST_FRAME_BYTES = 28;
// The least a marker can take in the file: position 12, orientation 36, bone index 4, and 4 for a
// name whose length varies. It is a floor for the fit check, so reads past it still rely on
// HasFailed.
constexpr u32 MARKER_MIN_BYTES = 12 + 36 + 4 + 4;
constexpr u32 FLAG_RANGE_BYTES = 12;
constexpr u32 SOUND_KEY_BYTES = 8;
// The box alone; the section-box reader adds 4 for the flags word that follows each one.
constexpr u32 BOX_BYTES = 24;

Orvan_Animation_Handler& Store() { return Orvan_Animation_System::s_xHandler; }

// The chunk's body after its header, read through the stream.
u32 BodyOf(const Orvan_Chunk_Header& rxHeader, u32 uHeaderLength)
{
    // The chunk's size counts its header, so a size of 100 with a 24-byte header leaves 76. A size
    // at or below the header gives 0 instead of wrapping to a huge unsigned length.
    return rxHeader.m_uSize > uHeaderLength ? rxHeader.m_uSize - uHeaderLength : 0;
}

int Refuse(const char* pszChunk, const char* pszWhy, const Orvan_String* pxName = nullptr)
{
    // The name is printed only when there is one with text, so a refusal before the name was read
    // can pass nothing. The fixed result of 0 lets callers refuse and return in one statement.
    Orvan_CommandConsole::Printf("%s: %s%s%s", pszChunk, pszWhy, pxName && pxName->GetText() ? ": " : "",
                                 pxName && pxName->GetText() ? pxName->GetText() : "");
    return 0;
}

// n records of uBytes each, allocated only when they fit what is left.
template <typename T>
T* NewRecords(const Orvan_Chunk_Bounded_Stream& rxBody, u64 uCount, u64 uBytes)
{
    // uBytes is the record's size in the file, not sizeof(T), and may be a minimum. Zero records
    // also give null, so a caller for whom none is valid must test the count before calling. The
    // check comes before the allocation, so a wild count in the file cannot ask for more records
    // than the body could hold.
    if (uCount == 0 || !rxBody.Fits(uCount, uBytes) || uCount > 0x7FFFFFFFu)
        return nullptr;
    return new (std::nothrow) T[static_cast<size_t>(uCount)]();
}

// A collision-mesh record of uSize bytes, or null (and *pbBad) when it
// does not read whole.
Orvan_CollisionMesh* ReadCollisionMesh(Orvan_Chunk_Bounded_Stream& rxBody, u32 uSize, bool* pbBad)
{
    // The flag is only ever set to true, never cleared, so one flag can gather the result of
    // several calls. A mesh that is returned belongs to the caller.
    if (!rxBody.Fits(uSize, 1))
    {
        *pbBad = true;
        return nullptr;
    }
    std::vector<u32> xBuffer;
    {
        Orvan_ResourceScope xScope(LOAD_BUFFER_RESOURCE);
        // Whole words keep the data aligned for 32-bit reads. The size is rounded up: 10 bytes
        // take (10 + 3) / 4 = 3 words, and the mesh is still given the end at byte 10. The inner
        // block limits the load buffer's resource scope to this allocation.
        xBuffer.resize((static_cast<size_t>(uSize) + 3) / 4);
    }
    if (rxBody.Read(uSize, xBuffer.data()) != uSize)
    {
        *pbBad = true;
        return nullptr;
    }
    const char* pcAt = reinterpret_cast<const char*>(xBuffer.data());
    Orvan_CollisionMesh* pxMesh = new (std::nothrow) Orvan_CollisionMesh(pcAt, pcAt + uSize);
    if (pxMesh == nullptr || !pxMesh->IsValid())
    {
        delete pxMesh;
        *pbBad = true;
        return nullptr;
    }
    return pxMesh;
}

void ReadFlagRanges(Orvan_Chunk_Bounded_Stream& rxBody, u32 uCount, Orvan_Hierarchy_Anim& rxAnim, bool* pbBad)
{
    // No ranges is valid and must leave before NewRecords, whose null for a zero count would be
    // taken as a cut chunk.
    if (uCount == 0)
        return;
    rxAnim.m_pxFlagRanges = NewRecords<Orvan_Hierarchy_FlagRange>(rxBody, uCount, FLAG_RANGE_BYTES);
    if (rxAnim.m_pxFlagRanges == nullptr)
    {
        *pbBad = true;
        return;
    }
    // Set only once the array exists, so the count never promises records that are not there. The
    // sound keys below follow the same order.
    rxAnim.m_uNumFlagRanges = uCount;
    for (u32 i = 0; i < uCount; ++i)
        rxBody >> rxAnim.m_pxFlagRanges[i].m_uFlags >> rxAnim.m_pxFlagRanges[i].m_fStart >>
            rxAnim.m_pxFlagRanges[i].m_fEnd;
}

void ReadSoundKeys(Orvan_Chunk_Bounded_Stream& rxBody, Orvan_Hierarchy_Anim& rxAnim, bool* pbBad)
{
    // Unlike the flag ranges, whose count the caller passes in, the sound keys carry their count
    // in the body just before them.
    u32 uCount = 0;
    rxBody >> uCount;
    if (uCount == 0)
        return;
    rxAnim.m_pxSoundKeys = NewRecords<Orvan_Hierarchy_SoundKey>(rxBody, uCount, SOUND_KEY_BYTES);
    if (rxAnim.m_pxSoundKeys == nullptr)
    {
        *pbBad = true;
        return;
    }
    rxAnim.m_uNumSoundKeys = uCount;
    for (u32 i = 0; i < uCount; ++i)
        rxBody >> rxAnim.m_pxSoundKeys[i].m_fTime >> rxAnim.m_pxSoundKeys[i].m_iAnimSoundID;
}

void ReadMovementScales(Orvan_Chunk_Bounded_Stream& rxBody, Orvan_Hierarchy_Anim& rxAnim, bool* pbBad)
{
    // One scale per bone, without one for the extra movement track, so m_uNumBones must be set
    // before this is called.
    if (rxAnim.m_uNumBones == 0)
        return;
    rxAnim.m_pfMovementScales = NewRecords<f32>(rxBody, rxAnim.m_uNumBones, 4);
    if (rxAnim.m_pfMovementScales == nullptr)
    {
        *pbBad = true;
        return;
    }
    for (u32 i = 0; i < rxAnim.m_uNumBones; ++i)
        rxBody >> rxAnim.m_pfMovementScales[i];
    // Has to wait until the whole array is read, as it works from the finished scales.
    rxAnim.DetermineMovementScaleBone();
}

float HeldInUnitRange(float f)
{
    // Written so that a NaN fails the first comparison and becomes 0. Otherwise 1.5 gives 1, -0.2
    // gives 0 and 0.25 stays.
    return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}

// Files a fully read animation under its name, unless one came first.
int FileAnimation(const Orvan_String& xName, Orvan_Hierarchy_Anim& rxParsed)
{
    // Held from the filing until the move below, so another thread that takes the lock cannot meet
    // the empty animation NewAnimation has just filed. The store's methods take this mutex too, so
    // it must be one its holder can lock again.
    Orvan_MutexLock xLock(Store().GetMutex());
    Orvan_Hierarchy_Anim* pxAnim = nullptr;
    // AnimationExists was asked earlier without holding the lock across the read, so the name may
    // have been filed since. The first animation then stays, the parsed one is dropped, and the
    // chunk still counts as read.
    if (!Store().NewAnimation(xName.GetText() ? xName.GetText() : "", pxAnim))
        return pxAnim != nullptr ? 1 : 0;
    rxParsed.m_xName = xName;
    rxParsed.m_uNameHash = Orvan_GetHashID(xName.GetText() ? xName.GetText() : "");
    *pxAnim = std::move(rxParsed);
    return 1;
}

bool AnimationExists(const Orvan_String& xName)
{
    // Lets a reader leave before it parses a whole animation that would be dropped; FileAnimation
    // makes the deciding check.
    return Store().GetAnimationByHash(Orvan_GetHashID(xName.GetText() ? xName.GetText() : "")) != nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// HSKN

int Orvan_Chunk_Hierarchy_Skin::Process(int iFile)
{
    Orvan_Chunk_File_Stream xStream(iFile);
    return Process(xStream);
}

int Orvan_Chunk_Hierarchy_Skin::Process(Orvan_Chunk_Stream& rxStream)
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, BodyOf(*this, HEADER_LENGTH));
    // The 24-byte header is six words, 0 to 5, so these are its last two: the smooth record count
    // and the bone count.
    const u32 uSmooth = GetWord(4);
    const u32 B = GetWord(5);
    Orvan_String xName;
    xBody.ReadString(&xName);
    if (xBody.HasFailed())
        return Refuse("HSKN", "the name is cut");
    if (Store().GetSkin(xName.GetText()) != nullptr)
        return 0;
    // Bounding the bone count here also bounds the allocations below, which are made by B without
    // going through NewRecords.
    if (B == 0 || B > Orvan_Hierarchy_Skin::MAX_BONES)
        return Refuse("HSKN", "the bone count is not 1 to 45", &xName);
    // A bone needs 4 bytes for its parent and 28 for its rest frame, so 45 bones need 1440. The
    // two checks are separate; a body that fits either but not both is caught by HasFailed at the
    // end.
    if (!xBody.Fits(uSmooth, SMOOTH_RECORD_BYTES) || !xBody.Fits(B, 4 + REST_FRAME_BYTES))
        return Refuse("HSKN", "the bones do not fit the chunk", &xName);

    // The whole skeleton is gathered in this local, so a refusal at any later step leaves nothing
    // half-filled in the store.
    Orvan_Hierarchy_Skin xSkin;
    xSkin.m_uNumBones = B;
    xSkin.m_uNumSmoothRecords = uSmooth;
    xSkin.m_puParents = new (std::nothrow) u32[B]();
    xSkin.m_pxRestFrames = new (std::nothrow) Orvan_Hierarchy_Bone_RestFrame[B]();
    xSkin.m_pxRestPositions = new (std::nothrow) Orvan_Vector_3[B]();
    xSkin.m_pxRestOrientations = new (std::nothrow) Orvan_Matrix_3x3[B]();
    if (!xSkin.m_puParents || !xSkin.m_pxRestFrames || !xSkin.m_pxRestPositions || !xSkin.m_pxRestOrientations)
        return Refuse("HSKN", "no memory", &xName);
    // The fit check above has passed, so this product lies within the body's 32-bit size and
    // cannot wrap.
    xBody.Skip(uSmooth * SMOOTH_RECORD_BYTES);
    for (u32 i = 0; i < B; ++i)
        xBody >> xSkin.m_puParents[i];
    for (u32 i = 0; i < B; ++i)
        xBody >> xSkin.m_pxRestFrames[i].m_xPosition >> xSkin.m_pxRestFrames[i].m_xOrientation;
    // Every parent comes before its child: poses are built in bone order.
    for (u32 i = 1; i < B; ++i)
    {
        // Bone 3 may name 0, 1 or 2. This also keeps the parent index inside the arrays, and it
        // must pass before CalculateRestPose runs. Bone 0 has nothing before it, so its parent
        // word is not checked.
        if (xSkin.m_puParents[i] >= i)
            return Refuse("HSKN", "a bone's parent does not come before it", &xName);
    }
    bool bBad = false;
    if (m_uFlags & 0x1)
    {
        xSkin.m_pxSections = new (std::nothrow) Orvan_Hierarchy_Section[B];
        if (xSkin.m_pxSections == nullptr)
            return Refuse("HSKN", "no memory", &xName);
        // Stops at the first bad section: after a mesh that did not read whole, the next name and
        // size would be taken from the wrong place.
        for (u32 i = 0; i < B && !bBad && !xBody.HasFailed(); ++i)
        {
            // The section's name is read only to move past it. A size of 0 after it means the bone
            // has no mesh, which is valid.
            xBody.ReadString(static_cast<Orvan_String*>(nullptr));
            u32 uSize = 0;
            xBody >> uSize;
            if (uSize > 0 && !xBody.HasFailed())
                xSkin.m_pxSections[i].m_pxMesh = ReadCollisionMesh(xBody, uSize, &bBad);
        }
    }
    xSkin.CalculateRestPose();
    if (m_uVersion >= 5 && (m_uFlags & 0x2))
    {
        Orvan_Bounding_Box xBox;
        xBody >> xBox;
        if (!xBody.HasFailed())
            xSkin.SetCollisionBB(xBox);
    }
    if (m_uVersion >= 6 && (m_uFlags & 0x4))
    {
        u32 uSize = 0;
        xBody >> uSize;
        if (uSize > 0 && !xBody.HasFailed() && !bBad)
        {
            if (Orvan_CollisionMesh* pxMesh = ReadCollisionMesh(xBody, uSize, &bBad))
                xSkin.SetCollisionMesh(pxMesh);
        }
    }
    // From version 7 the mirror table is required and has no flag of its own. It is skipped after
    // a bad mesh, when the position in the body no longer lines up; the refusal below then ends
    // the read.
    if (m_uVersion >= 7 && !bBad)
    {
        xSkin.m_puMirrorTable = NewRecords<u32>(xBody, B, 4);
        if (xSkin.m_puMirrorTable == nullptr)
            return Refuse("HSKN", "the mirror table is cut", &xName);
        for (u32 i = 0; i < B; ++i)
        {
            xBody >> xSkin.m_puMirrorTable[i];
            // An entry is a bone index, so it must be below B. The loop runs on and the refusal
            // comes once, after it.
            if (xSkin.m_puMirrorTable[i] >= B)
                bBad = true;
        }
    }
    // The reads above are mostly not checked one by one, so this test must stay ahead of the
    // filing.
    if (bBad || xBody.HasFailed())
        return Refuse("HSKN", "a section, mesh or mirror entry does not read whole", &xName);

    Orvan_MutexLock xLock(Store().GetMutex());
    Orvan_Hierarchy_Skin* pxSkin = nullptr;
    // Fails when the name was filed since the lookup above or when the game's hook made no skin.
    // The lock covers TakeSkeleton as well, so no other holder of it finds a filed skin without
    // bones.
    if (!Store().NewSkin(xName.GetText(), pxSkin))
        return 0;
    pxSkin->TakeSkeleton(xSkin);
    return 1;
}

// ---------------------------------------------------------------------------
// HSKL

int Orvan_Chunk_Hierarchy_SkinLOD::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xStream(iFile);
    return Process(xStream);
}

int Orvan_Chunk_Hierarchy_SkinLOD::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, BodyOf(*this, HEADER_LENGTH));
    Orvan_String xRootName;
    Orvan_String xName;
    u32 uSmooth = 0;
    xBody.ReadString(&xRootName);
    xBody.ReadString(&xName);
    xBody >> uSmooth;
    if (!xBody.Fits(uSmooth, SMOOTH_RECORD_BYTES))
        return Refuse("HSKL", "the smooth records do not fit the chunk", &xName);
    // The distance lies behind the smooth records, so they have to be stepped over by their exact
    // size to reach it.
    xBody.Skip(uSmooth * SMOOTH_RECORD_BYTES);
    f32 fDistance = 0.0f;
    xBody >> fDistance;
    if (xBody.HasFailed())
        return Refuse("HSKL", "the chunk is cut", &xName);

    // Taken before the root is looked up and held until the new skin is linked, so that finding
    // the chain's end and adding to it are one step.
    Orvan_MutexLock xLock(Store().GetMutex());
    Orvan_Hierarchy_Skin* pxRoot = Store().GetSkin(xRootName.GetText());
    if (pxRoot == nullptr)
        return Refuse("HSKL", "the root skin is not loaded", &xRootName);
    // Made by the hook directly and not filed in the store by this reader: it is reached through
    // the root's chain, and a lookup of its own name does not find it on account of this chunk.
    Orvan_Hierarchy_Skin* pxSkin = Orvan_Hierarchy_System::Project_AllocateSkin();
    if (pxSkin == nullptr)
        return 0;
    pxSkin->CopyFromRootSkin(pxRoot);
    // These follow CopyFromRootSkin so that the skin's own name, hash, record count and distance
    // stand over anything the copy set.
    pxSkin->m_xName = xName;
    pxSkin->m_uNameHash = Orvan_GetHashID(xName.GetText() ? xName.GetText() : "");
    pxSkin->m_uNumSmoothRecords = uSmooth;
    pxSkin->m_fLODDistance = fDistance;
    Orvan_Hierarchy_Skin* pxLast = pxRoot;
    // Chunks are chained in load order, not sorted by distance: with root, A and B already linked,
    // the next one goes behind B.
    while (pxLast->m_pxNextLOD != nullptr)
        pxLast = pxLast->m_pxNextLOD;
    pxLast->m_pxNextLOD = pxSkin;
    return 1;
}

// ---------------------------------------------------------------------------
// HANM

int Orvan_Chunk_Hierarchy_Anim::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xStream(iFile);
    return Process(xStream);
}

// A plain track; false when its keys do not fit the chunk.
static bool ReadPlainTrack(Orvan_Chunk_Bounded_Stream& rxBody, u32 uVersion, Orvan_Hierarchy_Bone_Anim& rxTrack)
{
    u32 n = 0;
    rxBody >> n;
    // Up to version 2 a key is one 32-byte record of position, orientation and time, so both
    // arrays are checked against the same 32 bytes. Later versions store all orientations with
    // their times first, then the positions.
    if (uVersion <= 2)
    {
        // A track without keys is valid and keeps its null arrays.
        if (n == 0)
            return !rxBody.HasFailed();
        rxTrack.m_pxKeys = NewRecords<Orvan_Hierarchy_Bone_QuatKeyFrame>(rxBody, n, 32);
        rxTrack.m_pxPositions = NewRecords<Orvan_Vector_3>(rxBody, n, 32);
        if (!rxTrack.m_pxKeys || !rxTrack.m_pxPositions)
            return false;
        rxTrack.m_uNumKeys = n;
        for (u32 k = 0; k < n; ++k)
            rxBody >> rxTrack.m_pxPositions[k] >> rxTrack.m_pxKeys[k].m_xOrientation >> rxTrack.m_pxKeys[k].m_fTime;
        return !rxBody.HasFailed();
    }
    u8 ucStatic = 0;
    // The byte is present even when the track has no keys, so it must be read before the early
    // return or the next track would start one byte off.
    rxBody >> ucStatic;
    if (n == 0)
        return !rxBody.HasFailed();
    const u32 uPositions = ucStatic ? 1 : n;
    // A static track stores a single position. Ten keys need 10 * 20 + 12 = 212 bytes when static
    // and 10 * 20 + 10 * 12 = 320 otherwise. The sum is made in 64 bits so that a large count
    // cannot wrap and seem to fit.
    if (!rxBody.Fits(n, 20) || !rxBody.Fits(static_cast<u64>(n) * 20 + static_cast<u64>(uPositions) * 12, 1))
        return false;
    rxTrack.m_pxKeys = NewRecords<Orvan_Hierarchy_Bone_QuatKeyFrame>(rxBody, n, 20);
    rxTrack.m_pxPositions = new (std::nothrow) Orvan_Vector_3[uPositions]();
    if (!rxTrack.m_pxKeys || !rxTrack.m_pxPositions)
        return false;
    rxTrack.m_uNumKeys = n;
    rxTrack.m_bStaticPosition = ucStatic ? 1 : 0;
    for (u32 k = 0; k < n; ++k)
        rxBody >> rxTrack.m_pxKeys[k].m_xOrientation >> rxTrack.m_pxKeys[k].m_fTime;
    for (u32 k = 0; k < uPositions; ++k)
        rxBody >> rxTrack.m_pxPositions[k];
    return !rxBody.HasFailed();
}

int Orvan_Chunk_Hierarchy_Anim::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, BodyOf(*this, HEADER_LENGTH));
    Orvan_Hierarchy_Anim xAnim;
    Orvan_String xName;
    u32 B = 0;
    // Version 6 and later put the bone count and duration before a name of variable length; older
    // chunks begin with a fixed 256-byte name field. The field is always read at its full size,
    // and its last byte is forced to zero because a full field need not end in one.
    if (m_uVersion >= 6)
    {
        xBody >> B >> xAnim.m_fDuration;
        xBody.ReadString(&xName);
    }
    else
    {
        char acName[256] = {};
        xBody.Read(sizeof acName, acName);
        acName[sizeof acName - 1] = 0;
        xName.Set(acName);
        xBody >> B >> xAnim.m_fDuration;
    }
    if (xBody.HasFailed())
        return Refuse("HANM", "the header is cut");
    // A second animation of the name is skipped with the rest of the chunk.
    if (AnimationExists(xName))
        return 1;
    xAnim.m_uNumBones = B;
    xAnim.m_bHasMovementBone = (m_uFlags & 0x10) ? 1 : 0;
    // The movement bone adds one track to those of the B bones. The sum is 64-bit because a count
    // of 0xFFFFFFFF plus one would wrap to 0 and skip the tracks without a refusal.
    const u64 T = static_cast<u64>(B) + xAnim.m_bHasMovementBone;
    if (T > 0)
    {
        // Four bytes is the least a track can take, its key count alone. ReadPlainTrack checks the
        // keys themselves.
        xAnim.m_pxBoneAnims = NewRecords<Orvan_Hierarchy_Bone_Anim>(xBody, T, 4);
        if (xAnim.m_pxBoneAnims == nullptr)
            return Refuse("HANM", "the tracks do not fit the chunk", &xName);
        for (u64 i = 0; i < T; ++i)
        {
            if (!ReadPlainTrack(xBody, m_uVersion, xAnim.m_pxBoneAnims[i]))
                return Refuse("HANM", "a track is cut", &xName);
        }
    }
    if (m_uVersion >= 2)
        xBody >> xAnim.m_fMovementSpeed >> xAnim.m_fSecondMovementValue;
    bool bBad = false;
    if (m_uFlags & 0x1)
        ReadMovementScales(xBody, xAnim, &bBad);
    if (m_uVersion >= 5)
    {
        u32 uRanges = 0;
        xBody >> uRanges;
        ReadFlagRanges(xBody, uRanges, xAnim, &bBad);
    }
    xAnim.m_bDelta = (m_uFlags & 0x2) ? 1 : 0;
    // These two bits differ from the packed reader's: 0x200 means relative rotations here and
    // relative positions there. Do not share the flag tests between the two.
    xAnim.m_bRestRelativePositions = (m_uFlags & 0x100) ? 1 : 0;
    xAnim.m_bRestRelativeRotations = (m_uFlags & 0x200) ? 1 : 0;
    if (m_uVersion >= 7 && (m_uFlags & 0x8))
    {
        Orvan_Bounding_Box xBox;
        xBody >> xBox;
        xAnim.SetBB(&xBox);
    }
    if (m_uVersion >= 8)
    {
        xBody >> xAnim.m_fFraction;
        xAnim.m_fFraction = HeldInUnitRange(xAnim.m_fFraction);
    }
    if (m_uVersion >= 9)
        ReadSoundKeys(xBody, xAnim, &bBad);
    if (bBad || xBody.HasFailed())
        return Refuse("HANM", "the chunk is cut", &xName);
    return FileAnimation(xName, xAnim);
}

// ---------------------------------------------------------------------------
// HCAN

int Orvan_Chunk_Hierarchy_CompressedAnim::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xStream(iFile);
    return Process(xStream);
}

int Orvan_Chunk_Hierarchy_CompressedAnim::Process(Orvan_Chunk_Stream& rxStream) const
{
    // Versions from 6 on are not read, and are turned away without a message.
    if (m_uVersion >= 6)
        return 0;
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, BodyOf(*this, HEADER_LENGTH));
    Orvan_String xName;
    xBody.ReadString(&xName);
    if (xBody.HasFailed())
        return Refuse("HCAN", "the name is cut");
    if (AnimationExists(xName))
        return 1;
    Orvan_Hierarchy_Anim xAnim;
    const u32 B = GetWord(4);
    // These header words give the sizes of the shared arrays: K packed keys, P positions and M
    // flag ranges. The tracks hold only ranges into the arrays, so the counts are needed before
    // the first track is checked.
    const u32 K = GetWord(8);
    const u32 P = GetWord(9);
    const u32 M = GetWord(10);
    xAnim.m_uNumBones = B;
    xAnim.m_fDuration = GetWordAsFloat(5);
    xAnim.m_fMovementSpeed = GetWordAsFloat(6);
    xAnim.m_fSecondMovementValue = GetWordAsFloat(7);
    xAnim.m_bHasMovementBone = (m_uFlags & 0x10) ? 1 : 0;
    xAnim.m_bDelta = (m_uFlags & 0x2) ? 1 : 0;
    xAnim.m_bRestRelativePositions = (m_uFlags & 0x200) ? 1 : 0;
    xAnim.m_bRestRelativeRotations = (m_uFlags & 0x400) ? 1 : 0;
    const u64 T = static_cast<u64>(B) + xAnim.m_bHasMovementBone;
    // Short records hold the four values as 16-bit words, 8 bytes in all, instead of 16. Both
    // forms are widened to 32 bits here so that the rest of the loop is the same for either.
    const bool bShortRecords = (m_uFlags & 0x20) != 0;
    if (T > 0)
    {
        xAnim.m_pxCompressedAnims = NewRecords<Orvan_Hierarchy_Bone_CompressedAnim>(xBody, T, bShortRecords ? 8 : 16);
        if (xAnim.m_pxCompressedAnims == nullptr)
            return Refuse("HCAN", "the tracks do not fit the chunk", &xName);
        for (u64 i = 0; i < T; ++i)
        {
            u32 auValues[4] = {};
            for (u32& uValue : auValues)
            {
                if (bShortRecords)
                {
                    u16 uShort = 0;
                    xBody >> uShort;
                    uValue = uShort;
                }
                else
                {
                    xBody >> uValue;
                }
            }
            Orvan_Hierarchy_Bone_CompressedAnim& rxTrack = xAnim.m_pxCompressedAnims[i];
            // With no keys the other three values are ignored and the track keeps its defaults.
            if (auValues[0] != 0)
            {
                rxTrack.m_uNumKeys = static_cast<u16>(auValues[0]);
                rxTrack.m_uFirstKey = static_cast<u16>(auValues[1]);
                rxTrack.m_uNumPositions = static_cast<u16>(auValues[2]);
                rxTrack.m_uFirstPosition = static_cast<u16>(auValues[3]);
            }
            // Every key and position a track names must be in the arrays.
            const u32 uKeys = rxTrack.m_uNumKeys;
            // A position count of 1 means one position for the whole track; any other count is
            // taken as one per key. With 10 keys from first key 30, K must be at least 40. The
            // test uses the stored 16-bit values, as those are what the track will hold.
            const u32 uPositions = rxTrack.m_uNumPositions == 1 ? 1u : uKeys;
            if (uKeys != 0 && (static_cast<u32>(rxTrack.m_uFirstKey) + uKeys > K ||
                               static_cast<u32>(rxTrack.m_uFirstPosition) + uPositions > P))
                return Refuse("HCAN", "a track names keys or positions beyond the arrays", &xName);
        }
    }
    if (K > 0)
    {
        // The times are made only once the keys are known to fit.
        xAnim.m_puPackedRotations = NewRecords<u32>(xBody, K, 4 + 2);
        // The fit check counted 4 + 2 bytes a key, which covers both arrays, as the file holds all
        // K rotations first and then all K times.
        if (xAnim.m_puPackedRotations)
            xAnim.m_puKeyTimes = new (std::nothrow) u16[K]();
        if (!xAnim.m_puPackedRotations || !xAnim.m_puKeyTimes)
            return Refuse("HCAN", "the keys do not fit the chunk", &xName);
        xAnim.m_uNumPackedKeys = K;
        for (u32 i = 0; i < K; ++i)
        {
            xBody >> xAnim.m_puPackedRotations[i];
            // Older rotations are converted while loading, so the stored animation holds one
            // packed form whatever its version.
            if (m_uVersion < 5)
                xAnim.m_puPackedRotations[i] = Orvan_Hierarchy_Anim::ConvertOldPackedRotation(xAnim.m_puPackedRotations[i]);
        }
        for (u32 i = 0; i < K; ++i)
            xBody >> xAnim.m_puKeyTimes[i];
    }
    if (P > 0)
    {
        xAnim.m_pxPositions = NewRecords<Orvan_Vector_3>(xBody, P, 12);
        if (xAnim.m_pxPositions == nullptr)
            return Refuse("HCAN", "the positions do not fit the chunk", &xName);
        xAnim.m_uNumPositions = P;
        for (u32 i = 0; i < P; ++i)
            xBody >> xAnim.m_pxPositions[i];
    }
    bool bBad = false;
    if (m_uFlags & 0x1)
        ReadMovementScales(xBody, xAnim, &bBad);
    ReadFlagRanges(xBody, M, xAnim, &bBad);
    if (m_uVersion >= 1 && (m_uFlags & 0x8))
    {
        Orvan_Bounding_Box xBox;
        xBody >> xBox;
        xAnim.SetBB(&xBox);
    }
    if (m_uVersion >= 2)
    {
        xBody >> xAnim.m_fFraction;
        xAnim.m_fFraction = HeldInUnitRange(xAnim.m_fFraction);
    }
    if (m_uVersion >= 3)
        ReadSoundKeys(xBody, xAnim, &bBad);
    if (bBad || xBody.HasFailed())
        return Refuse("HCAN", "the chunk is cut", &xName);
    return FileAnimation(xName, xAnim);
}

// ---------------------------------------------------------------------------
// HMPT

int Orvan_Chunk_Hierarchy_MarkerPoints::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xStream(iFile);
    return Process(xStream);
}

int Orvan_Chunk_Hierarchy_MarkerPoints::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, BodyOf(*this, HEADER_LENGTH));
    const u32 N = GetWord(4);
    Orvan_String xSkinName;
    xBody.ReadString(&xSkinName);
    Orvan_Hierarchy_Skin* pxSkin = Store().GetSkin(xSkinName.GetText());
    // A missing skin, or one that already has markers, is passed over without a message. The skin
    // is looked up before the markers are read because its bone count is needed to check them.
    if (pxSkin == nullptr || pxSkin->m_pxMarkers != nullptr || xBody.HasFailed())
        return 0;
    std::unique_ptr<Orvan_Hierarchy_Marker_Point[]> pxMarkers;
    // With no markers the pointer stays null and the chunk still succeeds, so a later chunk can
    // still give this skin its markers.
    if (N > 0)
    {
        pxMarkers.reset(NewRecords<Orvan_Hierarchy_Marker_Point>(xBody, N, MARKER_MIN_BYTES));
        if (!pxMarkers)
            return Refuse("HMPT", "the markers do not fit the chunk", &xSkinName);
    }
    for (u32 i = 0; i < N; ++i)
    {
        Orvan_Hierarchy_Marker_Point& rxMarker = pxMarkers[i];
        xBody >> rxMarker.m_xPosition >> rxMarker.m_xOrientation >> rxMarker.m_uBone;
        xBody.ReadString(&rxMarker.m_xName);
        rxMarker.m_uNameHash = Orvan_GetHashID(rxMarker.m_xName.GetText() ? rxMarker.m_xName.GetText() : "");
        // A marker either uses the special value for no bone or names one of the skin's own; in a
        // 20-bone skin, 19 passes and 20 is refused.
        if (rxMarker.m_uBone != Orvan_Hierarchy_Marker_Point::NO_BONE && rxMarker.m_uBone >= pxSkin->m_uNumBones)
            return Refuse("HMPT", "a marker names a bone the skin does not have", &xSkinName);
    }
    if (xBody.HasFailed())
        return Refuse("HMPT", "the chunk is cut", &xSkinName);
    Orvan_MutexLock xLock(Store().GetMutex());
    // Asked again under the lock, since the first look was made before the markers were read.
    // Whoever attached markers first keeps them, and this set is freed by its unique_ptr.
    if (pxSkin->m_pxMarkers != nullptr)
        return 0;
    pxSkin->m_uNumMarkers = N;
    pxSkin->m_pxMarkers = pxMarkers.release();
    return 1;
}

// ---------------------------------------------------------------------------
// HSBB

int Orvan_Chunk_Hierarchy_SectionBBs::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xStream(iFile);
    return Process(xStream);
}

int Orvan_Chunk_Hierarchy_SectionBBs::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, BodyOf(*this, HEADER_LENGTH));
    Orvan_String xSkinName;
    u32 N = 0;
    xBody.ReadString(&xSkinName);
    xBody >> N;
    Orvan_Hierarchy_Skin* pxSkin = Store().GetSkin(xSkinName.GetText());
    if (pxSkin == nullptr || pxSkin->m_pxSectionBoxes != nullptr || xBody.HasFailed() || pxSkin->IsLOD())
        return 0;
    // Boxes are matched to bones by index, so a shorter or longer list cannot be attached. The
    // count comes from the body here, after the skin's name, not from the header.
    if (N != pxSkin->m_uNumBones)
        return Refuse("HSBB", "the box count is not the skin's bone count", &xSkinName);
    std::unique_ptr<Orvan_Hierarchy_SectionBoundingBox[]> pxBoxes(
        NewRecords<Orvan_Hierarchy_SectionBoundingBox>(xBody, N, BOX_BYTES + 4));
    if (!pxBoxes)
        return Refuse("HSBB", "the boxes do not fit the chunk", &xSkinName);
    for (u32 i = 0; i < N; ++i)
        xBody >> pxBoxes[i].m_xBox >> pxBoxes[i].m_uFlags;
    if (xBody.HasFailed())
        return Refuse("HSBB", "the chunk is cut", &xSkinName);
    Orvan_MutexLock xLock(Store().GetMutex());
    if (pxSkin->m_pxSectionBoxes != nullptr)
        return 0;
    pxSkin->m_pxSectionBoxes = pxBoxes.release();
    // Runs after the boxes are attached and while the lock is still held, so that it can work from
    // them.
    pxSkin->SetupBB(true);
    return 1;
}

// ---------------------------------------------------------------------------
// HSND

int Orvan_Chunk_Hierarchy_Sounds::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xStream(iFile);
    return Process(xStream);
}

int Orvan_Chunk_Hierarchy_Sounds::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, BodyOf(*this, HEADER_LENGTH));
    const u32 R = GetWord(4);
    Orvan_String xOwner;
    xBody.ReadString(&xOwner);
    if (xBody.HasFailed())
        return Refuse("HSND", "the owner's name is cut");
    // One flag bit decides which store the owner's name is looked up in, so exactly one of the two
    // pointers can be set from here on.
    const bool bAnimation = (m_uFlags & 0x1) != 0;
    Orvan_Hierarchy_Skin* pxSkin = nullptr;
    Orvan_Hierarchy_Anim* pxAnim = nullptr;
    if (bAnimation)
        pxAnim = Store().GetAnimationByHash(Orvan_GetHashID(xOwner.GetText() ? xOwner.GetText() : ""));
    else
        pxSkin = Store().GetSkin(xOwner.GetText());
    if ((pxSkin == nullptr && pxAnim == nullptr) || (pxSkin && pxSkin->m_pxSounds) || (pxAnim && pxAnim->m_pxSounds))
        return 0;
    // The smallest row for this version: the id, the fields each version added, and 4 for the
    // name. That is 8 bytes at version 0, 20 at version 2 and 28 at version 4. The terms must
    // match the reads in the loop below.
    const u32 uRowBytes = 4 + (m_uVersion >= 1 ? 4 : 0) + (m_uVersion >= 2 ? 8 : 0) + (m_uVersion >= 3 ? 4 : 0) +
                          (m_uVersion >= 4 ? 4 : 0) + 4;
    std::unique_ptr<Orvan_Hierarchy_Sound[]> pxRows;
    if (R > 0)
    {
        pxRows.reset(NewRecords<Orvan_Hierarchy_Sound>(xBody, R, uRowBytes));
        if (!pxRows)
            return Refuse("HSND", "the rows do not fit the chunk", &xOwner);
    }
    for (u32 i = 0; i < R; ++i)
    {
        Orvan_Hierarchy_Sound& rxRow = pxRows[i];
        xBody >> rxRow.m_iAnimSoundID;
        if (m_uVersion >= 1)
            xBody >> rxRow.m_fVolume;
        if (m_uVersion >= 2)
            xBody >> rxRow.m_fNearRadius >> rxRow.m_fFarRadius;
        if (m_uVersion >= 3)
            xBody >> rxRow.m_fPitch;
        if (m_uVersion >= 4)
            xBody >> rxRow.m_uSoundEventHash;
        char acName[512];
        xBody.ReadString(acName, sizeof acName);
        // Only the hash of the sound's name is kept; the text goes with the buffer at the end of
        // each row.
        rxRow.m_uSoundHash = Orvan_GetHashID(acName);
    }
    if (xBody.HasFailed())
        return Refuse("HSND", "the chunk is cut", &xOwner);
    // Lookups halve the table: rows out of order are put in order, runs of
    // one id kept as they stand.
    std::stable_sort(pxRows.get(), pxRows.get() + R,
                     [](const Orvan_Hierarchy_Sound& a, const Orvan_Hierarchy_Sound& b) {
                         // Compares the id alone, so rows with one id count as equal and keep
                         // their file order: 7, 3, 7 becomes 3, 7, 7 with the first 7 still ahead.
                         return a.m_iAnimSoundID < b.m_iAnimSoundID;
                     });
    Orvan_MutexLock xLock(Store().GetMutex());
    if (pxSkin)
    {
        if (pxSkin->m_pxSounds)
            return 0;
        pxSkin->m_uNumSounds = R;
        pxSkin->m_pxSounds = pxRows.release();
    }
    else
    {
        if (pxAnim->m_pxSounds)
            return 0;
        pxAnim->m_uNumSounds = R;
        pxAnim->m_pxSounds = pxRows.release();
    }
    return 1;
}

// ---------------------------------------------------------------------------
// ATBL and ATEX

namespace
{
// The state's grid, made zero-filled on first use.
u32** EnsureGrid(Orvan_AnimTable& rxTable, u32 uState)
{
    if (rxTable.m_appuStates[uState] == nullptr)
    {
        u32** ppuRows = new (std::nothrow) u32*[rxTable.m_uRows]();
        if (ppuRows == nullptr)
            return nullptr;
        for (u32 r = 0; r < rxTable.m_uRows; ++r)
        {
            ppuRows[r] = new (std::nothrow) u32[rxTable.m_uColumns]();
            if (ppuRows[r] == nullptr)
            {
                // Undoes a partial grid: if row 3 cannot be made, rows 0 to 2 and the row array
                // are freed. The table receives the pointer only when every row exists, so a
                // state's grid is either whole or null.
                for (u32 k = 0; k < r; ++k)
                    delete[] ppuRows[k];
                delete[] ppuRows;
                return nullptr;
            }
        }
        rxTable.m_appuStates[uState] = ppuRows;
    }
    // The count is the highest state used plus one, not the number of grids. Filling only state 4
    // makes it 5 and leaves states 0 to 3 null, so users of a state below the count must still
    // test its grid.
    if (rxTable.m_uNumStates < uState + 1)
        rxTable.m_uNumStates = uState + 1;
    return rxTable.m_appuStates[uState];
}

// The state's flag bytes, made zero-filled on first use.
u8* EnsureFlags(Orvan_AnimTable& rxTable, u32 uState)
{
    if (rxTable.m_ppucStateFlags == nullptr)
    {
        rxTable.m_ppucStateFlags = new (std::nothrow) u8*[Orvan_AnimTable::MAX_STATES]();
        if (rxTable.m_ppucStateFlags == nullptr)
            return nullptr;
    }
    // The flags are one flat block per state, indexed r * columns + c, unlike the grid with its
    // separate rows. The result is null when memory runs out.
    if (rxTable.m_ppucStateFlags[uState] == nullptr)
        rxTable.m_ppucStateFlags[uState] =
            new (std::nothrow) u8[static_cast<size_t>(rxTable.m_uRows) * rxTable.m_uColumns]();
    return rxTable.m_ppucStateFlags[uState];
}
} // namespace

int Orvan_Chunk_AnimationTable::Process(int iFile)
{
    Orvan_Chunk_File_Stream xStream(iFile);
    return Process(xStream);
}

int Orvan_Chunk_AnimationTable::Process(Orvan_Chunk_Stream& rxStream)
{
    // A chunk that is only a header carries no state and counts as read.
    if (m_uSize == HEADER_LENGTH)
        return 1;
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, BodyOf(*this, HEADER_LENGTH));
    const u32 uRows = GetWord(4);
    const u32 uColumns = GetWord(5);
    u32 uHash = 0;
    u32 uMarker = 0;
    u32 uParentHash = 0;
    u32 uStateHash = 0;
    xBody >> uHash >> uMarker;
    // The word after the table's hash is there either way, but a parent's hash follows only when
    // that word is the marker. Reading it unconditionally would consume the state's hash.
    if (uMarker == PARENT_MARKER)
        xBody >> uParentHash;
    xBody >> uStateHash;
    if (xBody.HasFailed())
        return Refuse("ATBL", "the chunk is cut");
    // Multiplied in 64 bits: 65536 rows by 65536 columns would wrap to 0 in 32 and pass the fit
    // check.
    const u64 uCells = static_cast<u64>(uRows) * uColumns;
    const bool bFlags = m_uVersion >= 5 && (m_uFlags & 0x1);
    if (!xBody.Fits(uCells, bFlags ? 5 : 4))
        return Refuse("ATBL", "the cells do not fit the chunk");
    const u32 uState = Orvan_AnimTable_System::ConvertHashToAnimState(uStateHash);

    Orvan_AnimTable_Handler& rxTables = Orvan_AnimTable_System::s_xHandler;
    Orvan_MutexLock xLock(rxTables.GetMutex());
    Orvan_AnimTable* pxTable = rxTables.GetTableByHash(uHash);
    // The first chunk for a hash makes the table; later ones add their states to it. The lock is
    // held to the end because cells go directly into the shared grid.
    if (pxTable == nullptr)
        pxTable = rxTables.AddNewTable(uHash, uRows, uColumns);
    if (pxTable == nullptr)
        return 0;
    // Cells and flags are laid out by the header's size: a table of another
    // size cannot take them.
    if (pxTable->m_uRows != uRows || pxTable->m_uColumns != uColumns)
        return Refuse("ATBL", "the table was loaded with another size");
    // A state number at or above MAX_STATES has no slot. Its cells and flags are still read
    // through, but are dropped.
    const bool bKept = uState < Orvan_AnimTable::MAX_STATES;
    // A nonzero first cell marks the state as already loaded, and it is left alone. The cell count
    // is tested first because a table without cells has no row 0 to look into.
    if (bKept && uState < pxTable->m_uNumStates && pxTable->m_appuStates[uState] != nullptr && uCells != 0 &&
        pxTable->m_appuStates[uState][0][0] != 0)
        return 0;
    u32** ppuGrid = nullptr;
    if (bKept && uCells != 0 && (ppuGrid = EnsureGrid(*pxTable, uState)) == nullptr)
        return 0;
    for (u32 r = 0; r < uRows && uCells != 0; ++r)
    {
        for (u32 c = 0; c < uColumns; ++c)
        {
            u32 uCell = 0;
            xBody >> uCell;
            if (ppuGrid)
                ppuGrid[r][c] = uCell;
        }
    }
    u8* pucFlags = nullptr;
    if (bFlags)
    {
        if (bKept && uCells != 0)
            pucFlags = EnsureFlags(*pxTable, uState);
        if (pucFlags)
            xBody.Read(static_cast<u32>(uCells), pucFlags);
        else
            xBody.Skip(static_cast<u32>(uCells));
        // The flags take one byte a cell and are padded to a multiple of 4: 10 cells are followed
        // by (4 - 2) & 3 = 2 bytes, and 8 cells by none.
        xBody.SkipPadding((4 - static_cast<u32>(uCells & 3)) & 3);
    }
    if (uMarker != PARENT_MARKER || !bKept)
        return 1;
    const Orvan_AnimTable* pxParent = rxTables.GetTableByHash(uParentHash);
    // The parent has to be loaded before this chunk. Otherwise the load succeeds and the cells
    // marked for the parent keep that mark.
    if (pxParent == nullptr || pxParent == pxTable)
        return 1;
    if (pxTable->m_uRows < pxParent->m_uRows || pxTable->m_uColumns < pxParent->m_uColumns)
        return 0;
    if (uState >= pxParent->m_uNumStates || ppuGrid == nullptr)
        return 1;
    const bool bParentFlags = pxParent->m_ppucStateFlags != nullptr;
    // Copied cells bring their flags with them, so a state without flags of its own gets a
    // zero-filled block when the parent has some.
    if (pucFlags == nullptr && bParentFlags)
        pucFlags = EnsureFlags(*pxTable, uState);
    for (u32 r = 0; r < pxParent->m_uRows; ++r)
    {
        for (u32 c = 0; c < pxParent->m_uColumns; ++c)
        {
            if (ppuGrid[r][c] != PARENT_CELL)
                continue;
            const u32* const* ppuParent = pxParent->m_appuStates[uState];
            // The parent's value is copied at load, so later changes to the parent do not reach
            // this table. If the parent has no grid for this state, the cell becomes OUTSIDE_CELL.
            ppuGrid[r][c] = ppuParent ? ppuParent[r][c] : OUTSIDE_CELL;
            // The index uses this table's column count, which may be larger than the parent's:
            // with 20 columns, row 2 column 3 is byte 43.
            if (pucFlags)
                pucFlags[r * uColumns + c] = pxParent->GetAnimFlags(uState, r, c);
        }
    }
    return 1;
}

int Orvan_Chunk_ExportedAnimationTable::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xStream(iFile);
    return Process(xStream);
}

int Orvan_Chunk_ExportedAnimationTable::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, BodyOf(*this, HEADER_LENGTH));
    u32 uHash = 0;
    u32 S = 0;
    u32 uRows = 0;
    u32 uColumns = 0;
    xBody >> uHash >> S >> uRows >> uColumns;
    if (xBody.HasFailed())
        return Refuse("ATEX", "the chunk is cut");
    const u64 uCells = static_cast<u64>(uRows) * uColumns;
    const bool bFlags = m_uVersion >= 1 && (m_uFlags & 0x1) && S > 0;
    // Counts the cells of every state at once: 100 cells in 3 states with flags need 100 * 15 =
    // 1500 bytes.
    if (!xBody.Fits(uCells, static_cast<u64>(S) * (bFlags ? 5 : 4)))
        return Refuse("ATEX", "the cells do not fit the chunk");
    Orvan_AnimTable_Handler& rxTables = Orvan_AnimTable_System::s_xHandler;
    Orvan_MutexLock xLock(rxTables.GetMutex());
    // A whole table does not merge with one already loaded, unlike the single-state chunk, which
    // adds to it.
    if (rxTables.GetTableByHash(uHash) != nullptr)
        return 0;
    Orvan_AnimTable* pxTable = rxTables.AddNewTable(uHash, uRows, uColumns);
    if (pxTable == nullptr || S == 0 || uRows == 0 || uColumns == 0)
        return 0;
    const u32 uKept = S < Orvan_AnimTable::MAX_STATES ? S : Orvan_AnimTable::MAX_STATES;
    for (u32 s = 0; s < uKept; ++s)
    {
        // Makes the grids of all kept states before any cell is read, so the loop below has
        // somewhere to put them.
        if (EnsureGrid(*pxTable, s) == nullptr)
            return 0;
    }
    for (u32 s = 0; s < S; ++s)
    {
        // States beyond MAX_STATES get no grid but are still read through, because the flags lie
        // behind the cells of all S states.
        u32** ppuGrid = s < uKept ? pxTable->m_appuStates[s] : nullptr;
        for (u32 r = 0; r < uRows; ++r)
        {
            for (u32 c = 0; c < uColumns; ++c)
            {
                u32 uCell = 0;
                xBody >> uCell;
                if (ppuGrid)
                    ppuGrid[r][c] = uCell;
            }
        }
    }
    if (bFlags)
    {
        for (u32 s = 0; s < S; ++s)
        {
            // All flag blocks follow the last grid, back to back with no padding between states.
            u8* pucFlags = s < uKept ? EnsureFlags(*pxTable, s) : nullptr;
            if (pucFlags)
                xBody.Read(static_cast<u32>(uCells), pucFlags);
            else
                xBody.Skip(static_cast<u32>(uCells));
        }
        // One padding for all the flags together, worked out from the stream's own position: at
        // 1003 it is (4 - 3) & 3 = 1 byte. The single-state reader works it out from its cell
        // count instead.
        xBody.SkipPadding((4 - (rxStream.GetPosition() & 3)) & 3);
    }
    return 1;
}
