#pragma once
// Reads an entity's record from a chunk stream word by word and remembers
// whether any read came up short, so that a reader can refuse a record
// once at the end instead of after every field.
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_Chunk_Stream.h"

class Orvan_EntityRecordReader
{
public:
    explicit Orvan_EntityRecordReader(Orvan_Chunk_Stream& rxStream) : m_rxStream(rxStream) {}

    u32 U32()
    {
        u8 a[4] = {};
        Take(4, a);
        return Orvan_BE_ReadU32(a);
    }
    i32 I32() { return static_cast<i32>(U32()); }
    f32 F32() { return std::bit_cast<f32>(U32()); }
    u16 U16()
    {
        u8 a[2] = {};
        Take(2, a);
        return Orvan_BE_ReadU16(a);
    }
    void Bytes(u32 uBytes, void* pDest) { Take(uBytes, pDest); }
    void Skip(u32 uBytes)
    {
        if (m_bOk && m_rxStream.Skip(uBytes) != uBytes)
            m_bOk = false;
    }
    // An i32 size followed by that many bytes, skipped; negative is broken.
    void SkipExtra()
    {
        const i32 iExtra = I32();
        if (iExtra < 0)
            m_bOk = false;
        else
            Skip(static_cast<u32>(iExtra));
    }
    bool Ok() const { return m_bOk; }
    Orvan_Chunk_Stream& Stream() { return m_rxStream; }

private:
    void Take(u32 uBytes, void* pDest)
    {
        if (m_bOk && m_rxStream.Read(uBytes, pDest) != uBytes)
            m_bOk = false;
    }

    Orvan_Chunk_Stream& m_rxStream;
    bool m_bOk = true;
};
