#pragma once
// Typed reads from a chunk stream that remember a short read: after the first
// value the stream could not give, every later read does nothing, and Ok()
// tells the reader that its record was cut.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Stream.h"

class Orvan_Chunk_StreamReader
{
public:
    explicit Orvan_Chunk_StreamReader(Orvan_Chunk_Stream& rxStream) : m_rxStream(rxStream) {}

    bool Ok() const { return m_bOk; }

    Orvan_Chunk_StreamReader& operator>>(u32& ruValue)
    {
        u8 a[4];
        if (Take(4, a))
            ruValue = Orvan_BE_ReadU32(a);
        return *this;
    }
    Orvan_Chunk_StreamReader& operator>>(i32& riValue)
    {
        u8 a[4];
        if (Take(4, a))
            riValue = Orvan_BE_ReadI32(a);
        return *this;
    }
    Orvan_Chunk_StreamReader& operator>>(f32& rfValue)
    {
        u8 a[4];
        if (Take(4, a))
            rfValue = Orvan_BE_ReadF32(a);
        return *this;
    }
    Orvan_Chunk_StreamReader& operator>>(Orvan_Vector_3& v) { return *this >> v.x >> v.y >> v.z; }
    Orvan_Chunk_StreamReader& operator>>(Orvan_Euler_3& v) { return *this >> v.x >> v.y >> v.z; }
    Orvan_Chunk_StreamReader& operator>>(Orvan_Quat& v) { return *this >> v.x >> v.y >> v.z >> v.w; }
    Orvan_Chunk_StreamReader& operator>>(Orvan_Matrix_3x3& v)
    {
        for (float& f : v.m)
            *this >> f;
        return *this;
    }

    // Skips bytes the stream must hold.
    bool Skip(u64 uBytes)
    {
        while (m_bOk && uBytes)
        {
            const u32 uStep = uBytes > 0x40000000u ? 0x40000000u : static_cast<u32>(uBytes);
            if (m_rxStream.Skip(uStep) != uStep)
                m_bOk = false;
            uBytes -= uStep;
        }
        return m_bOk;
    }

    Orvan_Chunk_Stream& GetStream() { return m_rxStream; }

private:
    bool Take(u32 uBytes, u8* pucTo)
    {
        if (m_bOk && m_rxStream.Read(uBytes, pucTo) != uBytes)
            m_bOk = false;
        return m_bOk;
    }

    Orvan_Chunk_Stream& m_rxStream;
    bool m_bOk = true;
};
