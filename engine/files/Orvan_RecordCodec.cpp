/*
 * Runs one record description in whichever mode the codec was made with, so reader, writer and
 * sizer share the same field order. Field calls end in Take when reading and in Put when writing
 * or sizing; these check the bounds, move the bytes and advance the position. Multi-byte values
 * pass through a small local array that holds them in big-endian order. The failure text is the
 * shared state that stops later reads and writes. Over a stream, up to four peeked bytes sit
 * between the stream and the record, and every path that reads on has to use them up first.
 */
#include "engine/files/Orvan_RecordCodec.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Stream.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// The const_cast lets one pointer serve readers and writers; only Put writes through it, and no
// field call reaches Put in READ mode.
Orvan_RecordCodec::Orvan_RecordCodec(Mode eMode, const u8* pBegin, const u8* pEnd, Orvan_Chunk_Stream* pxStream)
    : m_eMode(eMode), m_pucBegin(const_cast<u8*>(pBegin)), m_pucEnd(pEnd), m_pxStream(pxStream)
{
    // An end before the beginning holds nothing.
    if (m_pucBegin && (!m_pucEnd || m_pucEnd < m_pucBegin))
        m_pucEnd = m_pucBegin;
}

Orvan_RecordCodec Orvan_RecordCodec::Reader(const void* pBegin, const void* pEnd)
{
    return Orvan_RecordCodec(READ, static_cast<const u8*>(pBegin), static_cast<const u8*>(pEnd), nullptr);
}

Orvan_RecordCodec Orvan_RecordCodec::Writer(void* pBegin, void* pEnd)
{
    return Orvan_RecordCodec(WRITE, static_cast<const u8*>(pBegin), static_cast<const u8*>(pEnd), nullptr);
}

Orvan_RecordCodec Orvan_RecordCodec::Sizer() { return Orvan_RecordCodec(SIZE, nullptr, nullptr, nullptr); }

// The codec keeps a pointer to the stream, so the stream must outlive it.
Orvan_RecordCodec Orvan_RecordCodec::StreamReader(Orvan_Chunk_Stream& rxStream)
{
    return Orvan_RecordCodec(READ, nullptr, nullptr, &rxStream);
}

Orvan_RecordCodec Orvan_RecordCodec::StreamWriter(Orvan_Chunk_Stream& rxStream)
{
    return Orvan_RecordCodec(WRITE, nullptr, nullptr, &rxStream);
}

// Ok() tests this pointer for null, so a null reason is replaced by a default text. The text is
// not copied and must outlive the codec.
void Orvan_RecordCodec::Fail(const char* pszWhy)
{
    if (!m_pszFailure)
        m_pszFailure = pszWhy ? pszWhy : "record refused";
}

u64 Orvan_RecordCodec::Left() const
{
    if (m_eMode != READ || !Ok())
        return 0;
    if (m_pxStream)
        return UNKNOWN_LEFT;
    return m_pucBegin ? static_cast<u64>(m_pucEnd - (m_pucBegin + m_uPosition)) : 0;
}

bool Orvan_RecordCodec::Fits(u64 uCount, u64 uBytes) const
{
    const u64 uLeft = Left();
    // Over a stream any count passes here; a count that is too large shows up later as a short
    // read in Take.
    if (uLeft == UNKNOWN_LEFT)
        return Ok();
    // Without the multiplication, which could wrap.
    return Ok() && (uBytes == 0 || uCount <= uLeft / uBytes);
}

// Gives all the bytes or none: a short read also zeroes whatever was already copied to pTo and
// leaves the position where it was.
void Orvan_RecordCodec::Take(u32 uBytes, u8* pTo)
{
    if (Ok() && m_pxStream)
    {
        u32 uDone = 0;
        // Peeked bytes come before anything still in the stream. With 2 peeked and 4 wanted, 2
        // come from here and 2 from the stream.
        for (; uDone < uBytes && m_uPeeked; ++uDone)
        {
            pTo[uDone] = m_aucPeeked[0];
            std::memmove(m_aucPeeked, m_aucPeeked + 1, sizeof(m_aucPeeked) - 1);
            --m_uPeeked;
        }
        if (m_pxStream->Read(uBytes - uDone, pTo + uDone) == uBytes - uDone)
        {
            m_uPosition += uBytes;
            return;
        }
    }
    else if (Ok() && Left() >= uBytes)
    {
        std::memcpy(pTo, m_pucBegin + m_uPosition, uBytes);
        m_uPosition += uBytes;
        return;
    }
    Fail("record cut short");
    std::memset(pTo, 0, uBytes);
}

void Orvan_RecordCodec::Put(u32 uBytes, const u8* pFrom)
{
    // Sizing comes before the failure check, so counting goes on even after Fail, and pFrom is
    // never read.
    if (m_eMode == SIZE)
    {
        m_uPosition += uBytes;
        return;
    }
    if (!Ok())
        return;
    if (m_pxStream)
    {
        if (m_pxStream->Write(uBytes, pFrom) != uBytes)
        {
            Fail("stream refused the record");
            return;
        }
    }
    else
    {
        if (!m_pucBegin || static_cast<u64>(m_pucEnd - (m_pucBegin + m_uPosition)) < uBytes)
        {
            Fail("record larger than its buffer");
            return;
        }
        std::memcpy(m_pucBegin + m_uPosition, pFrom, uBytes);
    }
    m_uPosition += uBytes;
}

void Orvan_RecordCodec::Word(u32& ruValue)
{
    u8 auc[4];
    if (m_eMode == READ)
    {
        Take(4, auc);
        ruValue = Orvan_BE_ReadU32(auc);
        return;
    }
    Orvan_BE_WriteU32(auc, ruValue);
    Put(4, auc);
}

Orvan_RecordCodec& Orvan_RecordCodec::U8(u8& ruValue)
{
    if (m_eMode == READ)
        Take(1, &ruValue);
    else
        Put(1, &ruValue);
    return *this;
}

Orvan_RecordCodec& Orvan_RecordCodec::U16(u16& ruValue)
{
    u8 auc[2];
    if (m_eMode == READ)
    {
        Take(2, auc);
        ruValue = Orvan_BE_ReadU16(auc);
        return *this;
    }
    Orvan_BE_WriteU16(auc, ruValue);
    Put(2, auc);
    return *this;
}

Orvan_RecordCodec& Orvan_RecordCodec::U32(u32& ruValue)
{
    Word(ruValue);
    return *this;
}

Orvan_RecordCodec& Orvan_RecordCodec::I32(i32& riValue)
{
    // When writing, the value goes through the word and back unchanged, so one path serves every
    // mode.
    u32 u = static_cast<u32>(riValue);
    Word(u);
    riValue = static_cast<i32>(u);
    return *this;
}

Orvan_RecordCodec& Orvan_RecordCodec::F32(f32& rfValue)
{
    u32 u = std::bit_cast<u32>(rfValue);
    Word(u);
    rfValue = std::bit_cast<f32>(u);
    return *this;
}

Orvan_RecordCodec& Orvan_RecordCodec::Bool32(bool& rbValue)
{
    u32 u = rbValue ? 1 : 0;
    Word(u);
    rbValue = u != 0;
    return *this;
}

Orvan_RecordCodec& Orvan_RecordCodec::Vector(Orvan_Vector_3& rxValue) { return F32(rxValue.x).F32(rxValue.y).F32(rxValue.z); }

Orvan_RecordCodec& Orvan_RecordCodec::Euler(Orvan_Euler_3& rxValue) { return F32(rxValue.x).F32(rxValue.y).F32(rxValue.z); }

Orvan_RecordCodec& Orvan_RecordCodec::Quat(Orvan_Quat& rxValue)
{
    return F32(rxValue.x).F32(rxValue.y).F32(rxValue.z).F32(rxValue.w);
}

Orvan_RecordCodec& Orvan_RecordCodec::Matrix(Orvan_Matrix_3x3& rxValue)
{
    for (float& f : rxValue.m)
        F32(f);
    return *this;
}

Orvan_RecordCodec& Orvan_RecordCodec::Box(Orvan_Bounding_Box& rxValue)
{
    return F32(rxValue.fMinX).F32(rxValue.fMaxX).F32(rxValue.fMinY).F32(rxValue.fMaxY).F32(rxValue.fMinZ).F32(rxValue.fMaxZ);
}

// Copied as they stand, with no byte swapping; a failed read zeroes all uBytes at pData.
Orvan_RecordCodec& Orvan_RecordCodec::Bytes(void* pData, u32 uBytes)
{
    if (m_eMode == READ)
        Take(uBytes, static_cast<u8*>(pData));
    else
        Put(uBytes, static_cast<const u8*>(pData));
    return *this;
}

Orvan_RecordCodec& Orvan_RecordCodec::PadToAlignment(u32 uAlign, u8 ucValue)
{
    // Peeked bytes have left the stream but not the record.
    const u32 uAt = m_pxStream ? m_pxStream->GetPosition() - m_uPeeked : m_uPosition;
    // The outer mask turns a full step into none. With uAlign 4, position 6 gives 4 - 2 = 2 bytes,
    // while position 8 gives 4 - 0 = 4, masked to 0.
    return Pad((uAlign - (uAt & (uAlign - 1))) & (uAlign - 1), ucValue);
}

Orvan_RecordCodec& Orvan_RecordCodec::Pad(u32 uBytes, u8 ucValue)
{
    if (m_eMode == SIZE)
    {
        m_uPosition += uBytes;
        return *this;
    }
    if (m_eMode == WRITE)
    {
        u8 auc[64];
        std::memset(auc, ucValue, sizeof(auc));
        // Written in steps of at most 64 bytes, so 100 bytes go out as 64 and 36; a failure ends
        // the loop, but earlier steps stay written.
        while (uBytes && Ok())
        {
            const u32 uStep = uBytes < sizeof(auc) ? uBytes : static_cast<u32>(sizeof(auc));
            Put(uStep, auc);
            uBytes -= uStep;
        }
        return *this;
    }
    if (!Ok())
        return *this;
    if (!m_pxStream)
    {
        if (Left() < uBytes)
            Fail("record cut short");
        else
            m_uPosition += uBytes;
        return *this;
    }
    // Four bytes are enough, as no more are ever peeked. The stream has already moved past them,
    // so they must be taken before Skip: Pad(6) with 4 peeked takes 4 and skips 2. Take counts its
    // own share, hence only the remainder is added below.
    u8 auc[4];
    const u32 uFromPeek = uBytes < m_uPeeked ? uBytes : m_uPeeked;
    Take(uFromPeek, auc);
    if (m_pxStream->Skip(uBytes - uFromPeek) != uBytes - uFromPeek)
        Fail("record cut short");
    else
        m_uPosition += uBytes - uFromPeek;
    return *this;
}

// The parameter is both the word written and the word read; a failed read returns 0.
i32 Orvan_RecordCodec::Version(i32 iNewest)
{
    I32(iNewest);
    return iNewest;
}

// Neither the position nor the failure state changes. A stored 0 and a missing word look the same;
// HasMore(4) tells them apart.
u32 Orvan_RecordCodec::PeekU32()
{
    if (m_eMode != READ || !Ok())
        return 0;
    if (!m_pxStream)
        return Left() >= 4 ? Orvan_BE_ReadU32(m_pucBegin + m_uPosition) : 0;
    // Byte by byte, so that a stream ending early still keeps the bytes it gave, for later reads
    // and for HasMore.
    while (m_uPeeked < 4 && m_pxStream->Read(1, m_aucPeeked + m_uPeeked) == 1)
        ++m_uPeeked;
    return m_uPeeked == 4 ? Orvan_BE_ReadU32(m_aucPeeked) : 0;
}

bool Orvan_RecordCodec::HasMore(u32 uBytes)
{
    if (m_eMode != READ)
        return true;
    if (!Ok())
        return false;
    if (!m_pxStream)
        return Left() >= uBytes;
    // Called only to fill the peek buffer, whose count is the answer; over a stream, more than 4
    // bytes is therefore never confirmed.
    PeekU32();
    return m_uPeeked >= uBytes;
}

Orvan_RecordCodec& Orvan_RecordCodec::Extra()
{
    u32 uBytes = 0;
    U32(uBytes);
    // A failed size read leaves 0 here, so nothing is skipped.
    if (m_eMode == READ)
        Pad(uBytes);
    return *this;
}

void Orvan_RecordCodec::SkipRest()
{
    if (m_eMode != READ || !Ok())
        return;
    if (!m_pxStream)
    {
        m_uPosition = static_cast<u32>(m_pucEnd - m_pucBegin);
        return;
    }
    // Peeking did not count these bytes, so they are counted as they are dropped.
    m_uPosition += m_uPeeked;
    m_uPeeked = 0;
    u8 auc[64];
    for (u32 uRead; (uRead = m_pxStream->Read(sizeof(auc), auc)) == sizeof(auc);)
        m_uPosition += uRead;
    // Reaching the end is the aim here, so no failure is set and the codec stays Ok.
    while (m_pxStream->Read(1, auc) == 1)
        ++m_uPosition;
}
