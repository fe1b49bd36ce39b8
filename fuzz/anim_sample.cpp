// One animation chunk body of any bytes: a selector byte (bit 0: packed,
// bits 1-4: the version), a flags word, for packed animations the seven
// header words, then the body. Read, then every track sampled at 0, 1, a
// time from the input and NaN, with velocities and root motion. Packed keys
// always sample to unit rotations (or the zero one); nothing reads outside
// the animation's arrays.
#include "fuzz/driver/DoskFuzz.h"

#include "engine/animation/Orvan_Animation_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tools/HierarchyWriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Run by ForEachAnimation on each loaded animation; pTime must point to a float, the input's time.
void Check(Orvan_Hierarchy_Anim* pxAnim, void* pTime)
{
    const float fInputTime = *static_cast<const float*>(pTime);
    for (int b = 0; b < static_cast<int>(pxAnim->GetNumberOfTracks()); ++b)
    {
        for (float t : {0.0f, 1.0f, fInputTime, NAN})
        {
            Orvan_Vector_3 p(0, 0, 0);
            Orvan_Quat q(0, 0, 0, 1);
            pxAnim->GetRelativeBonePosition(b, t, &p, &q);
            const float fLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            // Written as a negated test so that a NaN length, which fails both comparisons, aborts
            // too. Times that are not finite, and animations that are not compressed, are sampled
            // without this check.
            if (pxAnim->IsCompressed() && std::isfinite(t) && !(std::fabs(fLength - 1.0f) <= 1e-3f || fLength == 0.0f))
                std::abort();
        }
    }
    Orvan_Vector_3 v;
    Orvan_Quat q;
    float fAngle;
    pxAnim->GetMovementOffset(nullptr, fInputTime, &v, &q, true);
    pxAnim->GetVelocity(nullptr, fInputTime, 0.5f, &v, true, false);
    pxAnim->GetAngularVelocity(fInputTime, 0.5f, &v, &fAngle, false, true);
}

// The caller sets version, flags and any extra words first; this adds a size that agrees with the
// body and runs the chunk's own reader. The reader's result is dropped, so after a refused body
// the sampling simply covers whatever is loaded.
template <class T> void Read(T& rxHeader, u32 uHeaderLength, const uint8_t* data, size_t size)
{
    rxHeader.m_uSize = static_cast<u32>(size + uHeaderLength);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(data), static_cast<u32>(size));
    rxHeader.Process(xBody);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > (1u << 20))
        return 0;
    const bool bPacked = data[0] & 1;
    // A selector of 0x0B, binary 1011, means packed, version 5.
    const u32 uVersion = (data[0] >> 1) & 0xF;
    const u32 uFlags = Orvan_BE_ReadU32(data + 1);
    data += 5;
    size -= 5;
    float fTime = 0.37f;
    if (bPacked)
    {
        if (size < 28)
            return 0;
        Orvan_Chunk_Hierarchy_CompressedAnim xHeader;
        xHeader.m_uVersion = uVersion;
        xHeader.m_uFlags = uFlags;
        for (u32 i = 0; i < 7; ++i)
            xHeader.m_auExtra[i] = Orvan_BE_ReadU32(data + 4 * i);
        // The first header word does double duty: its bits are also taken as the sampling time,
        // which can therefore be infinite or NaN. Unpacked inputs keep 0.37.
        fTime = Orvan_BE_ReadF32(data);
        Read(xHeader, Orvan_Chunk_Hierarchy_CompressedAnim::HEADER_LENGTH, data + 28, size - 28);
    }
    else
    {
        Orvan_Chunk_Hierarchy_Anim xHeader;
        xHeader.m_uVersion = uVersion;
        xHeader.m_uFlags = uFlags;
        Read(xHeader, Orvan_Chunk_Hierarchy_Anim::HEADER_LENGTH, data, size);
    }
    Orvan_Animation_System::s_xHandler.ForEachAnimation(Check, &fTime);
    // Drops the loaded animations so that the next input does not sample them again.
    Orvan_Animation_System::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace HierarchyWriter;
    std::vector<std::vector<uint8_t>> xSeeds;
    Anim a;
    a.xName = "a";
    a.uBones = 2;
    a.uFlags = ANIM_MOVEMENT_BONE;
    for (int b = 0; b < 3; ++b)
    {
        Track t;
        // All three keys are unit length (0.36 + 0.64 = 1). The last is the second negated, the
        // same rotation with the opposite sign, so blending between them meets a dot product of
        // -1.
        t.xKeys = {{{0, 0, 0, 1}, 0.0f}, {{0, 0.6f, 0, 0.8f}, 0.4f}, {{0, -0.6f, 0, -0.8f}, 1.0f}};
        t.bStatic = b == 0;
        t.xPositions = {{0, 0, 0}, {1, 2, 3}, {2, 0, 0}};
        a.xTracks.push_back(t);
    }
    // Each seed: selector, flags, [header words,] body.
    auto Seed = [&](bool bPacked, u32 uVersion, u32 uFlags, const std::vector<u8>& xChunk, u32 uHeaderLength) {
        std::vector<uint8_t> x = {static_cast<u8>((bPacked ? 1 : 0) | (uVersion << 1)), 0, 0, 0, 0};
        Orvan_BE_WriteU32(&x[1], uFlags);
        // A packed seed loses only the first 16 bytes of its chunk: the seven header words after
        // them (16 + 28 = 44) are part of the input. An unpacked seed loses its whole header.
        const size_t uFrom = bPacked ? 16 : uHeaderLength;
        x.insert(x.end(), xChunk.begin() + static_cast<long>(uFrom), xChunk.end());
        xSeeds.push_back(x);
    };
    for (u32 uVersion : {2u, 3u, 5u, 14u})
    {
        a.uVersion = uVersion;
        ChunkFileWriter w;
        AddAnim(w, a);
        Seed(false, uVersion, a.uFlags, w.Finish(false), 16);
    }
    for (u32 uVersion : {3u, 5u})
    {
        a.uVersion = 14;
        CompressedAnim c = Compress(a);
        c.uVersion = uVersion;
        // Versions before 5 get rotations in the older packing, one same word for every key;
        // version 5 keeps what Compress made.
        if (uVersion < 5)
            for (u32& u : c.xPackedRotations)
                u = OldPackedRotation(true, false, false, 200, 30, 700);
        ChunkFileWriter w;
        AddCompressedAnim(w, c);
        Seed(true, uVersion, c.uFlags, w.Finish(false), 44);
    }
    return xSeeds;
}
