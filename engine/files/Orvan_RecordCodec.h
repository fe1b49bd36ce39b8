#pragma once
// The one codec of entity records (chunk buffers and their stream forms).
// A class describes its record once, as a sequence of calls on a codec, and
// the codec runs that description in each of its three modes: it reads the
// fields from bytes, writes them to bytes, or counts the bytes a write takes.
//
// Reading is bounded by the end the codec was made with (or by the stream's
// own end). The first failure is remembered; from then on every read fails
// and reads zero, so a description runs to its end without checks of its own
// and the caller asks Ok() once. Values are big-endian, floats as 32-bit
// patterns.
//
//     void Orvan_ServerEntity_TimeTrigger::DescribeRecord(Orvan_RecordCodec& c)
//     {
//         Orvan_ServerEntity_Trigger::DescribeRecord(c);
//         const i32 iVersion = c.Version(4);
//         c.F32(m_fDuration);
//         ...
//     }
#include "engine/core/Orvan_RecordArray.h"
#include "engine/core/Orvan_Types.h"

#include <vector>

class Orvan_Bounding_Box;
class Orvan_Chunk_Stream;
class Orvan_Euler_3;
class Orvan_Matrix_3x3;
class Orvan_Quat;
class Orvan_Vector_3;

class Orvan_RecordCodec
{
public:
    enum Mode : u8
    {
        READ,
        WRITE,
        SIZE,
    };
    // What Left() answers for a stream, whose end shows only when reached.
    static constexpr u64 UNKNOWN_LEFT = ~static_cast<u64>(0);

    // Reads the bytes from pBegin up to pEnd.
    static Orvan_RecordCodec Reader(const void* pBegin, const void* pEnd);
    // Writes from pBegin; a write that would pass pEnd fails and writes nothing.
    static Orvan_RecordCodec Writer(void* pBegin, void* pEnd);
    // Counts the bytes that a write would take.
    static Orvan_RecordCodec Sizer();
    // Reads from or writes to a chunk stream at its position.
    static Orvan_RecordCodec StreamReader(Orvan_Chunk_Stream& rxStream);
    static Orvan_RecordCodec StreamWriter(Orvan_Chunk_Stream& rxStream);

    Orvan_RecordCodec(const Orvan_RecordCodec&) = delete;
    Orvan_RecordCodec& operator=(const Orvan_RecordCodec&) = delete;

    Mode GetMode() const { return m_eMode; }
    bool IsReading() const { return m_eMode == READ; }
    bool IsWriting() const { return m_eMode == WRITE; }
    bool IsSizing() const { return m_eMode == SIZE; }
    // A read that restores a live entity from its saved form, as opposed to
    // one that fills a new entity; a few classes act on changes then.
    bool IsRestoring() const { return m_bRestoring; }
    void SetRestoring(bool bRestoring) { m_bRestoring = bRestoring; }

    bool Ok() const { return m_pszFailure == nullptr; }
    // Why the record was refused; null while it is fine.
    const char* GetFailure() const { return m_pszFailure; }
    // Refuses the record; the first reason is the one kept.
    void Fail(const char* pszWhy);

    // Bytes read, written or counted so far.
    u32 GetPosition() const { return m_uPosition; }
    // Bytes left to read (UNKNOWN_LEFT over a stream; 0 once failed or when
    // not reading).
    u64 Left() const;
    // True when uCount items of uBytes each can still be read.
    bool Fits(u64 uCount, u64 uBytes) const;

    Orvan_RecordCodec& U8(u8& ruValue);
    Orvan_RecordCodec& U16(u16& ruValue);
    Orvan_RecordCodec& U32(u32& ruValue);
    Orvan_RecordCodec& I32(i32& riValue);
    Orvan_RecordCodec& F32(f32& rfValue);
    // A word: read as true when not 0, written as 1 or 0.
    Orvan_RecordCodec& Bool32(bool& rbValue);
    Orvan_RecordCodec& Vector(Orvan_Vector_3& rxValue);
    Orvan_RecordCodec& Euler(Orvan_Euler_3& rxValue);
    Orvan_RecordCodec& Quat(Orvan_Quat& rxValue);
    Orvan_RecordCodec& Matrix(Orvan_Matrix_3x3& rxValue);
    // Minimum x, maximum x, minimum y, ... as the chunk stream lays them out.
    Orvan_RecordCodec& Box(Orvan_Bounding_Box& rxValue);
    Orvan_RecordCodec& Bytes(void* pData, u32 uBytes);
    // Bytes of no meaning: written with the value, skipped when read.
    Orvan_RecordCodec& Pad(u32 uBytes, u8 ucValue = 0);
    // Padding up to the next multiple of uAlign (a power of 2) of the
    // stream's own position, or of the record's over a buffer.
    Orvan_RecordCodec& PadToAlignment(u32 uAlign, u8 ucValue = 0);
    // A part's version word: the newest is written; the one read is returned.
    i32 Version(i32 iNewest);
    // The word at the cursor, left unread: 0 when not reading or not there.
    u32 PeekU32();
    // Reading: true when at least uBytes (up to 4) are left to read. The
    // other modes answer true: a writer writes what an optional field holds.
    bool HasMore(u32 uBytes);
    // True when the codec reads or writes a chunk stream rather than a buffer.
    bool IsStreamForm() const { return m_pxStream != nullptr; }
    // A size word and that many bytes of data nobody reads; written empty.
    Orvan_RecordCodec& Extra();
    // Reads to the end of the record (nothing in the other modes).
    void SkipRest();

    // uCount elements, each described by fnElement(codec, element) and
    // taking at least uElementBytes. Reading checks the count against what
    // is left before it allocates, and replaces the array only when every
    // element was read; writing and sizing use the array's own count.
    template <class T, class F>
    Orvan_RecordCodec& Elements(Orvan_RecordArray<T>& raxArray, u32 uCount, u32 uElementBytes, F&& fnElement);
    // A u32 count, then the elements.
    template <class T, class F> Orvan_RecordCodec& Array(Orvan_RecordArray<T>& raxArray, u32 uElementBytes, F&& fnElement)
    {
        u32 uCount = raxArray.Size();
        U32(uCount);
        return Elements(raxArray, uCount, uElementBytes, fnElement);
    }

private:
    Orvan_RecordCodec(Mode eMode, const u8* pBegin, const u8* pEnd, Orvan_Chunk_Stream* pxStream);

    // Reads n bytes into pTo, or zeros and a failure when they are not there.
    void Take(u32 uBytes, u8* pTo);
    // Writes or counts n bytes.
    void Put(u32 uBytes, const u8* pFrom);
    void Word(u32& ruValue);

    Mode m_eMode;
    bool m_bRestoring = false;
    const char* m_pszFailure = nullptr;
    u8* m_pucBegin;
    const u8* m_pucEnd;
    u32 m_uPosition = 0;
    Orvan_Chunk_Stream* m_pxStream;
    // A word peeked from a stream, given back by the next reads.
    u8 m_aucPeeked[4] = {};
    u32 m_uPeeked = 0;
};

template <class T, class F>
Orvan_RecordCodec& Orvan_RecordCodec::Elements(Orvan_RecordArray<T>& raxArray, u32 uCount, u32 uElementBytes,
                                               F&& fnElement)
{
    if (m_eMode != READ)
    {
        for (T& rxElement : raxArray)
            fnElement(*this, rxElement);
        return *this;
    }
    if (!Ok())
        return *this;
    if (!Fits(uCount, uElementBytes))
    {
        Fail("array overruns its record");
        return *this;
    }
    Orvan_RecordArray<T> axRead;
    if (Left() != UNKNOWN_LEFT)
    {
        if (!axRead.Allocate(uCount))
        {
            Fail("no memory for its array");
            return *this;
        }
        for (u32 i = 0; i < uCount && Ok(); ++i)
            fnElement(*this, axRead[i]);
    }
    else
    {
        // A stream shows its end only when reached: the elements come in one
        // by one, so a count it cannot back costs no more than what it holds.
        std::vector<T> axGrown;
        axGrown.reserve(uCount < 256 ? uCount : 256);
        for (u32 i = 0; i < uCount && Ok(); ++i)
        {
            axGrown.emplace_back();
            fnElement(*this, axGrown.back());
        }
        if (Ok() && !axRead.Allocate(uCount))
            Fail("no memory for its array");
        for (u32 i = 0; i < uCount && Ok(); ++i)
            axRead[i] = axGrown[i];
    }
    if (Ok())
        raxArray.Swap(axRead);
    return *this;
}
