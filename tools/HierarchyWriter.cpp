/*
 * Serializes plain structs describing skins, animations, markers, sounds and animation tables into
 * typed chunks. An Add function opens one chunk, streams its fields into the body and closes it
 * before returning, so calls can follow one another on the same writer. The blocks in a body carry
 * no tags: their order, the version and the flag bits tell a reader what comes next, so a moved or
 * miscounted write shifts everything behind it. Compress turns an Anim into the pooled form that
 * AddCompressedAnim writes, and LoadSkin feeds a freshly written skin to the engine's reader.
 */
#include "tools/HierarchyWriter.h"

#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_String.h"

#include <bit>

namespace HierarchyWriter
{
namespace
{
// The text passes through c_str(), so it ends at the first zero byte inside x.
void PutString(Orvan_Chunk_Stream& s, const std::string& x)
{
    s << Orvan_String(x.c_str());
}

// Writes no length; a caller whose format has one writes it first. The test keeps Write from
// getting the possibly null data() of an empty vector.
void PutBytes(Orvan_Chunk_Stream& s, const std::vector<u8>& x)
{
    if (!x.empty())
        s.Write(static_cast<u32>(x.size()), x.data());
}

// uBytes is the length of the data just written, not the stream position. A length of 5 adds three
// zeros, a length of 8 none.
void PutPadding(Orvan_Chunk_Stream& s, size_t uBytes)
{
    for (size_t i = uBytes; (i & 3) != 0; ++i)
        s << static_cast<u8>(0);
}

// Writes no count, because the two animation chunks keep it in different places: HANM in the body
// just before the ranges, HCAN among its header words.
void PutFlagRanges(Orvan_Chunk_Stream& s, const std::vector<FlagRange>& x)
{
    for (const FlagRange& r : x)
        s << r.uFlags << r.fStart << r.fEnd;
}

void PutSoundKeys(Orvan_Chunk_Stream& s, const std::vector<SoundKey>& x)
{
    s << static_cast<u32>(x.size());
    for (const SoundKey& k : x)
        s << k.fTime << k.iID;
}
} // namespace

// The number of parents is the bone count B, and the per-bone blocks are written for exactly B
// bones. Shorter vectors are filled up with defaults and surplus entries are ignored.
void AddSkin(ChunkFileWriter& rxWriter, const Skin& k)
{
    const u32 B = static_cast<u32>(k.xParents.size());
    // The flag bits follow the contents alone, while the later blocks also need their version: a
    // version 4 skin with a collision box sets 0x2 but has no box in its body.
    u32 uFlags = k.bSections ? 0x1 : 0;
    if (k.xCollisionBox)
        uFlags |= 0x2;
    if (!k.xCollisionMesh.empty())
        uFlags |= 0x4;
    if (k.bExtraFrames)
        uFlags |= 0x10;
    if (k.bExtraWords)
        uFlags |= 0x20;
    Orvan_Chunk_Stream& s = rxWriter.BeginChunk(Orvan_ChunkID("HSKN"), k.uVersion, uFlags, {k.uSmoothRecords, B});
    PutString(s, k.xName);
    // Each record is 72 zero bytes, so two records give 144. The count itself stands in the chunk
    // header.
    PutBytes(s, std::vector<u8>(static_cast<size_t>(k.uSmoothRecords) * 72, 0));
    for (u32 p : k.xParents)
        s << p;
    for (u32 i = 0; i < B; ++i)
    {
        // A bone without a frame gets the default one: zero position and the identity rotation (0,
        // 0, 0, 1).
        const RestFrame xFrame = i < k.xFrames.size() ? k.xFrames[i] : RestFrame();
        s << xFrame.xPosition << xFrame.xOrientation;
    }
    if (k.bSections)
    {
        for (u32 i = 0; i < B; ++i)
        {
            // A bone without a mesh still gets its name and a size of 0, which keeps one record
            // per bone.
            const std::vector<u8> xMesh = i < k.xSectionMeshes.size() ? k.xSectionMeshes[i] : std::vector<u8>();
            PutString(s, "section" + std::to_string(i));
            s << static_cast<u32>(xMesh.size());
            PutBytes(s, xMesh);
        }
    }
    if (k.uVersion >= 5 && k.xCollisionBox)
        s << *k.xCollisionBox;
    if (k.uVersion >= 6 && !k.xCollisionMesh.empty())
    {
        s << static_cast<u32>(k.xCollisionMesh.size());
        PutBytes(s, k.xCollisionMesh);
    }
    if (k.uVersion >= 7)
    {
        // Bones past the end of xMirror mirror themselves: four bones with xMirror {1, 0} write 1,
        // 0, 2, 3.
        for (u32 i = 0; i < B; ++i)
            s << (i < k.xMirror.size() ? k.xMirror[i] : i);
    }
    if (k.uVersion >= 8 && k.bExtraFrames)
        PutBytes(s, std::vector<u8>(static_cast<size_t>(B) * 28, 0));
    if (k.uVersion >= 9 && k.bExtraWords)
        PutBytes(s, std::vector<u8>(static_cast<size_t>(B) * 4, 0));
    rxWriter.EndChunk();
}

// Writes the skin into a memory buffer, takes the chunk header from its start and lets the
// header's Process read the rest. Returns 0 without reading when the header's size does not fit
// the buffer.
int LoadSkin(const Skin& rxSkin)
{
    ChunkFileWriter w;
    AddSkin(w, rxSkin);
    const std::vector<u8> x = w.Finish(false);
    constexpr u32 HEADER = Orvan_Chunk_Hierarchy_Skin::HEADER_LENGTH;
    Orvan_Chunk_Hierarchy_Skin xHeader = ChunkHeaderOf<Orvan_Chunk_Hierarchy_Skin>(x, HEADER);
    // m_uSize includes the header, so the first test keeps the subtraction below from wrapping and
    // the second keeps the body inside x.
    if (xHeader.m_uSize < HEADER || xHeader.m_uSize > x.size())
        return 0;
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data() + HEADER), xHeader.m_uSize - HEADER);
    return xHeader.Process(xBody);
}

void AddSkinLOD(ChunkFileWriter& rxWriter, const std::string& xRoot, const std::string& xName, u32 uSmoothRecords,
                f32 fDistance)
{
    Orvan_Chunk_Stream& s = rxWriter.BeginChunk(Orvan_ChunkID("HSKL"), 0, 0);
    PutString(s, xRoot);
    PutString(s, xName);
    s << uSmoothRecords;
    PutBytes(s, std::vector<u8>(static_cast<size_t>(uSmoothRecords) * 72, 0));
    s << fDistance;
    rxWriter.EndChunk();
}

// uBones and the tracks are written as given, with no check that they agree. The version decides
// where the name goes, how a track is laid out and which blocks follow the tracks.
void AddAnim(ChunkFileWriter& rxWriter, const Anim& a)
{
    Orvan_Chunk_Stream& s = rxWriter.BeginChunk(Orvan_ChunkID("HANM"), a.uVersion, a.uFlags);
    if (a.uVersion >= 6)
    {
        s << a.uBones << a.fDuration;
        PutString(s, a.xName);
    }
    else
    {
        // Before version 6 the name is a fixed 256-byte field ahead of the bone count. Copying
        // stops at 255 characters, so the last byte stays zero.
        std::vector<u8> xName(256, 0);
        for (size_t i = 0; i < a.xName.size() && i < 255; ++i)
            xName[i] = static_cast<u8>(a.xName[i]);
        PutBytes(s, xName);
        s << a.uBones << a.fDuration;
    }
    for (const Track& t : a.xTracks)
    {
        s << static_cast<u32>(t.xKeys.size());
        // Up to version 2 each key is position, orientation and time together, with no static
        // byte. bStatic has no effect here, so even a static track needs one position per key.
        if (a.uVersion <= 2)
        {
            for (size_t i = 0; i < t.xKeys.size(); ++i)
                s << t.xPositions[i] << t.xKeys[i].xOrientation << t.xKeys[i].fTime;
            continue;
        }
        // The static byte is written even for a track without keys, and then nothing else follows
        // for it.
        s << static_cast<u8>(t.bStatic ? 1 : 0);
        if (t.xKeys.empty())
            continue;
        for (const Key& k : t.xKeys)
            s << k.xOrientation << k.fTime;
        // A static track of five keys writes five orientations but one position. xPositions is
        // indexed unchecked and must hold at least that many.
        for (size_t i = 0; i < (t.bStatic ? 1 : t.xKeys.size()); ++i)
            s << t.xPositions[i];
    }
    if (a.uVersion >= 2)
        s << a.fMovementSpeed << a.fSecondMovementValue;
    if (a.uFlags & ANIM_MOVEMENT_SCALES)
        for (f32 f : a.xMovementScales)
            s << f;
    if (a.uVersion >= 5)
    {
        s << static_cast<u32>(a.xFlagRanges.size());
        PutFlagRanges(s, a.xFlagRanges);
    }
    if (a.uVersion >= 7 && (a.uFlags & ANIM_BOX))
        s << a.xBox;
    if (a.uVersion >= 8)
        s << a.fFraction;
    if (a.uVersion >= 9)
        PutSoundKeys(s, a.xSoundKeys);
    // The per-bone blocks of later versions, as zeros.
    if (a.uVersion >= 11 && (a.uFlags & 0x40))
    {
        PutBytes(s, std::vector<u8>(static_cast<size_t>(a.uBones) * 4, 0));
        // These strings are the exception to the zeros: each bone gets the same short text.
        for (u32 i = 0; i < a.uBones; ++i)
            PutString(s, "b");
    }
    if (a.uVersion >= 12 && (a.uFlags & 0x80))
        PutBytes(s, std::vector<u8>(static_cast<size_t>(a.uBones) * 16, 0));
    if (a.uVersion >= 13 && (a.uFlags & 0x400))
        PutBytes(s, std::vector<u8>(static_cast<size_t>(a.uBones) * 28, 0));
    if (a.uVersion >= 14 && (a.uFlags & 0x800))
        PutBytes(s, std::vector<u8>(static_cast<size_t>(a.uBones) * 28, 0));
    rxWriter.EndChunk();
}

// The header words hold the lengths of the rotation, position and flag-range lists. The key times
// have no count of their own, so they must match the packed rotations one for one, as Compress
// makes them.
void AddCompressedAnim(ChunkFileWriter& rxWriter, const CompressedAnim& a)
{
    // bit_cast keeps the float's bits in the u32 list: a duration of 1.0 is stored as 0x3F800000,
    // where a plain conversion would store 1.
    Orvan_Chunk_Stream& s = rxWriter.BeginChunk(
        Orvan_ChunkID("HCAN"), a.uVersion, a.uFlags,
        {a.uBones, std::bit_cast<u32>(a.fDuration), std::bit_cast<u32>(a.fMovementSpeed),
         std::bit_cast<u32>(a.fSecondMovementValue), static_cast<u32>(a.xPackedRotations.size()),
         static_cast<u32>(a.xPositions.size()), static_cast<u32>(a.xFlagRanges.size())});
    PutString(s, a.xName);
    for (const CompressedTrack& t : a.xTracks)
    {
        // The short records hold 16-bit values, so counts and first indices must stay at or below
        // 65535 when bit 0x20 is set.
        if (a.uFlags & 0x20)
            s << static_cast<u16>(t.uKeys) << static_cast<u16>(t.uFirstKey) << static_cast<u16>(t.uPositions)
              << static_cast<u16>(t.uFirstPosition);
        else
            s << t.uKeys << t.uFirstKey << t.uPositions << t.uFirstPosition;
    }
    for (u32 u : a.xPackedRotations)
        s << u;
    for (u16 u : a.xKeyTimes)
        s << u;
    for (const Orvan_Vector_3& p : a.xPositions)
        s << p;
    if (a.uFlags & ANIM_MOVEMENT_SCALES)
        for (f32 f : a.xMovementScales)
            s << f;
    PutFlagRanges(s, a.xFlagRanges);
    if (a.uVersion >= 1 && (a.uFlags & ANIM_BOX))
        s << a.xBox;
    if (a.uVersion >= 2)
        s << a.fFraction;
    if (a.uVersion >= 3)
        PutSoundKeys(s, a.xSoundKeys);
    rxWriter.EndChunk();
}

// Joins the keys and positions of the tracks into shared pools, with each CompressedTrack naming
// its slice. The version stays at the default of CompressedAnim, whatever version the source has.
CompressedAnim Compress(const Anim& rxAnim)
{
    CompressedAnim c;
    // The mask drops the bits for HANM's per-bone blocks, and 0x20 selects the short track
    // records: 0x849 becomes 0x29.
    c.uFlags = (rxAnim.uFlags & (ANIM_MOVEMENT_SCALES | ANIM_DELTA | ANIM_BOX | ANIM_MOVEMENT_BONE)) | 0x20;
    c.xName = rxAnim.xName;
    c.uBones = rxAnim.uBones;
    c.fDuration = rxAnim.fDuration;
    c.fMovementSpeed = rxAnim.fMovementSpeed;
    c.fSecondMovementValue = rxAnim.fSecondMovementValue;
    c.xMovementScales = rxAnim.xMovementScales;
    c.xFlagRanges = rxAnim.xFlagRanges;
    c.xBox = rxAnim.xBox;
    c.fFraction = rxAnim.fFraction;
    c.xSoundKeys = rxAnim.xSoundKeys;
    for (const Track& t : rxAnim.xTracks)
    {
        CompressedTrack r;
        r.uKeys = static_cast<u32>(t.xKeys.size());
        // First indices are taken before this track's data is appended. After a moving track of
        // three keys, a static one of two keys gets first key 3, first position 3 and one
        // position.
        r.uFirstKey = static_cast<u32>(c.xPackedRotations.size());
        r.uPositions = t.xKeys.empty() ? 0 : (t.bStatic ? 1 : r.uKeys);
        r.uFirstPosition = static_cast<u32>(c.xPositions.size());
        for (const Key& k : t.xKeys)
        {
            c.xPackedRotations.push_back(Orvan_Hierarchy_Anim::PackRotation(k.xOrientation));
            // Maps times 0 to 1 onto 0 to 65535, rounding to nearest: 0.5 becomes 32768. Clamping
            // comes before the cast, since converting a float beyond the u16 range is undefined;
            // 1.0 gives 65535.5 and is held at 65535.
            const f32 fScaled = k.fTime * 65535.0f + 0.5f;
            c.xKeyTimes.push_back(static_cast<u16>(fScaled <= 0.0f ? 0.0f : (fScaled >= 65535.0f ? 65535.0f : fScaled)));
        }
        for (u32 i = 0; i < r.uPositions; ++i)
            c.xPositions.push_back(t.xPositions[i]);
        c.xTracks.push_back(r);
    }
    return c;
}

// Signs fill bits 31 to 29, the angles bits 28 to 20 and 19 to 11, and w bits 10 to 0; wider
// values lose their high bits. Negative y with angles 1 and 2 and w 3 gives 0x40101003.
u32 OldPackedRotation(bool bNegX, bool bNegY, bool bNegZ, u32 uAngle1, u32 uAngle2, u32 uW)
{
    return (bNegX ? 0x80000000u : 0) | (bNegY ? 0x40000000u : 0) | (bNegZ ? 0x20000000u : 0) |
           ((uAngle1 & 0x1FF) << 20) | ((uAngle2 & 0x1FF) << 11) | (uW & 0x7FF);
}

void AddMarkers(ChunkFileWriter& rxWriter, const std::string& xSkin, const std::vector<Marker>& xMarkers)
{
    Orvan_Chunk_Stream& s =
        rxWriter.BeginChunk(Orvan_ChunkID("HMPT"), 0, 0, {static_cast<u32>(xMarkers.size())});
    PutString(s, xSkin);
    for (const Marker& m : xMarkers)
    {
        s << m.xPosition << m.xOrientation << m.uBone;
        PutString(s, m.xName);
    }
    rxWriter.EndChunk();
}

// The box count stands in the body after the skin name, unlike the marker count of AddMarkers,
// which is a header word.
void AddSectionBoxes(ChunkFileWriter& rxWriter, const std::string& xSkin, const std::vector<SectionBox>& xBoxes)
{
    Orvan_Chunk_Stream& s = rxWriter.BeginChunk(Orvan_ChunkID("HSBB"), 0, 0);
    PutString(s, xSkin);
    s << static_cast<u32>(xBoxes.size());
    for (const SectionBox& b : xBoxes)
        s << b.xBox << b.uFlags;
    rxWriter.EndChunk();
}

// Each version keeps the earlier columns and adds its own before the name, which closes the row.
// Version 0 rows are just id and name.
void AddSounds(ChunkFileWriter& rxWriter, u32 uVersion, const std::string& xOwner, bool bAnimation,
               const std::vector<SoundRow>& xRows)
{
    Orvan_Chunk_Stream& s = rxWriter.BeginChunk(Orvan_ChunkID("HSND"), uVersion, bAnimation ? 0x1 : 0,
                                                {static_cast<u32>(xRows.size())});
    PutString(s, xOwner);
    for (const SoundRow& r : xRows)
    {
        s << r.iID;
        if (uVersion >= 1)
            s << r.fVolume;
        if (uVersion >= 2)
            s << r.fNearRadius << r.fFarRadius;
        if (uVersion >= 3)
            s << r.fPitch;
        if (uVersion >= 4)
            s << r.uEventHash;
        PutString(s, r.xSound);
    }
    rxWriter.EndChunk();
}

void AddTableState(ChunkFileWriter& rxWriter, const TableState& t)
{
    const bool bFlags = t.uVersion >= 5 && !t.xFlags.empty();
    Orvan_Chunk_Stream& s =
        rxWriter.BeginChunk(Orvan_ChunkID("ATBL"), t.uVersion, bFlags ? 0x1 : 0, {t.uRows, t.uColumns});
    // The marker word is always written, but the parent hash follows only when it equals
    // TABLE_PARENT_MARKER; otherwise the state hash comes next.
    s << t.uTableHash << t.uParentMarker;
    if (t.uParentMarker == TABLE_PARENT_MARKER)
        s << t.uParentHash;
    s << t.uStateHash;
    for (u32 u : t.xCells)
        s << u;
    if (bFlags)
    {
        // The flags are single bytes, so six of them are followed by two zeros.
        PutBytes(s, t.xFlags);
        PutPadding(s, t.xFlags.size());
    }
    rxWriter.EndChunk();
}

// Rows and columns go into the header, but the body stays empty, without even the hashes that
// AddTableState writes.
void AddEmptyTableState(ChunkFileWriter& rxWriter, u32 uRows, u32 uColumns)
{
    rxWriter.BeginChunk(Orvan_ChunkID("ATBL"), 5, 0, {uRows, uColumns});
    rxWriter.EndChunk();
}

// States, rows and columns are in the body here, not in the header as for ATBL. The cells are
// written as given, so their number must match those three values.
void AddExportedTable(ChunkFileWriter& rxWriter, const ExportedTable& t)
{
    const bool bFlags = t.uVersion >= 1 && !t.xFlags.empty();
    Orvan_Chunk_Stream& s = rxWriter.BeginChunk(Orvan_ChunkID("ATEX"), t.uVersion, bFlags ? 0x1 : 0);
    s << t.uHash << t.uStates << t.uRows << t.uColumns;
    for (u32 u : t.xCells)
        s << u;
    if (bFlags)
    {
        PutBytes(s, t.xFlags);
        PutPadding(s, t.xFlags.size());
    }
    rxWriter.EndChunk();
}
} // namespace HierarchyWriter
