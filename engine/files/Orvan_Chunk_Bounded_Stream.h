#pragma once
// Reads a chunk's body through another stream without going past the body's
// end: a read or skip that does not fit fails whole and marks the stream
// failed, as does a read the stream below could not deliver. Read-only.
#include "engine/files/Orvan_Chunk_Stream.h"

class Orvan_Chunk_Bounded_Stream : public Orvan_Chunk_Stream
{
public:
    Orvan_Chunk_Bounded_Stream(Orvan_Chunk_Stream& rxInner, u32 uLimit) : m_rxInner(rxInner), m_uLimit(uLimit) {}

    u32 Read(u32 uBytes, void* pDest) override;
    u32 Skip(u32 uBytes) override;
    u32 Write(u32, const void*) override { return 0; }
    u32 Write(u32, const void*, u32) override { return 0; }
    u32 GetPosition() const override { return m_rxInner.GetPosition(); }
    u32 GetBytesLeft() const override { return Left(); }

    // Bytes of the body not read yet, and no more than the stream below can
    // still deliver: counts are checked against what is really there.
    u32 Left() const
    {
        const u32 uBody = m_uLimit - m_uUsed;
        const u32 uInner = m_rxInner.GetBytesLeft();
        return uBody < uInner ? uBody : uInner;
    }
    // True when uCount records of uBytes each fit in what is left.
    bool Fits(u64 uCount, u64 uBytes) const { return uBytes == 0 || uCount <= Left() / uBytes; }
    // Skips to the next multiple of 4 bytes of the body.
    void SkipToAlignment() { SkipPadding((4 - (m_uUsed & 3)) & 3); }
    bool HasFailed() const { return m_bFailed; }

private:
    Orvan_Chunk_Stream& m_rxInner;
    u32 m_uLimit;
    u32 m_uUsed = 0;
    bool m_bFailed = false;
};
