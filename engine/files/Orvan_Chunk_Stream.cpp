/*
 * Turns bytes into big-endian values and framed chunks, and supplies the save-block, memory and
 * caller-buffer streams beneath. Framing and typed operators go through the virtual calls alone,
 * so they work the same over each stream. Reading runs ReadChunk_GetNextID,
 * ReadChunk_GetNextHeader, the body, then ReadChunk_End, which moves to the next chunk; writing
 * puts the body between WriteChunk_Start and WriteChunk_End. m_iState records the progress, and a
 * broken stream refuses all further framing.
 */
#include "engine/files/Orvan_Chunk_Stream.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Comp_Quat_Fast.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_String.h"
#include "engine/files/Orvan_SaveBlock.h"

#include <bit>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u8 Orvan_Chunk_Stream::s_ucPaddingValue = 0;

u32 Orvan_Chunk_Header::GetWord(u32 i) const
{
    switch (i)
    {
    case 0:
        return m_uID;
    case 1:
        return m_uSize;
    case 2:
        return m_uVersion;
    case 3:
        return m_uFlags;
    default:
        // i is at least 4 here, so the subtraction cannot wrap. Word 28 is m_auExtra[24], the last
        // one; word 29 gives 0.
        return i - 4 < MAX_EXTRA_WORDS ? m_auExtra[i - 4] : 0;
    }
}

f32 Orvan_Chunk_Header::GetWordAsFloat(u32 i) const
{
    // Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0.
    return std::bit_cast<f32>(GetWord(i));
}

// ---------------------------------------------------------------------------
// Framing

bool Orvan_Chunk_Stream::ReadChunk_GetNextID(Orvan_Chunk_Header* pHeader)
{
    if (m_iState == STATE_BROKEN || !pHeader)
        return false;
    // Data that ends where the next id would be ends the chunks as the
    // closing id does; one to three bytes left are an id cut short.
    const u32 uLeft = GetBytesLeft();
    u8 aID[4];
    if (uLeft < 4 || Read(4, aID) != 4)
    {
        pHeader->m_uID = 0;
        m_uCurrentChunkID = 0;
        // With 2 bytes left the stream is broken, with 0 it has ended. A stream that answers
        // UNKNOWN_LEFT and then fails the read also counts as ended.
        m_iState = uLeft != 0 && uLeft < 4 ? STATE_BROKEN : STATE_END;
        return false;
    }
    pHeader->m_uID = Orvan_BE_ReadU32(aID);
    m_uCurrentChunkID = pHeader->m_uID;
    // A zero id closes the chunks. Callers must stop on the false result, since the test at the
    // top turns away only a broken stream.
    m_iState = pHeader->m_uID ? STATE_ID_READ : STATE_END;
    return pHeader->m_uID != 0;
}

// Reads the rest of a header whose id is already consumed, and fixes where the chunk ends.
// iHeaderLength includes the id, so a 16-byte header takes 12 more bytes.
bool Orvan_Chunk_Stream::ReadChunk_GetNextHeader(Orvan_Chunk_Header* pHeader, int iHeaderLength)
{
    if (m_iState == STATE_BROKEN || !pHeader)
        return false;
    // These limits keep the read inside aBytes and the number of extra words whole.
    if (iHeaderLength < static_cast<int>(Orvan_Chunk_Header::BASE_LENGTH) ||
        iHeaderLength > static_cast<int>(Orvan_Chunk_Header::MAX_LENGTH) || (iHeaderLength & 3) != 0)
    {
        m_iState = STATE_BROKEN;
        return false;
    }
    const u32 uLength = static_cast<u32>(iHeaderLength);
    u8 aBytes[Orvan_Chunk_Header::MAX_LENGTH];
    const u32 uRead = Read(uLength - 4, aBytes);
    m_iState = STATE_HEADER_READ;
    if (uRead != uLength - 4)
    {
        m_iState = STATE_BROKEN;
        return false;
    }
    pHeader->m_uSize = Orvan_BE_ReadU32(aBytes);
    pHeader->m_uVersion = Orvan_BE_ReadU32(aBytes + 4);
    pHeader->m_uFlags = Orvan_BE_ReadU32(aBytes + 8);
    // A 24-byte header has two extra words. The others are zeroed, so a reused header keeps
    // nothing of the chunk before.
    const u32 uExtra = (uLength - Orvan_Chunk_Header::BASE_LENGTH) / 4;
    for (u32 i = 0; i < Orvan_Chunk_Header::MAX_EXTRA_WORDS; ++i)
        pHeader->m_auExtra[i] = i < uExtra ? Orvan_BE_ReadU32(aBytes + 12 + 4 * i) : 0;

    // The chunk ends at the id's position plus its size. A size that does
    // not even cover its own header, or runs past the end of the address
    // range, cannot be framed.
    const u64 uIDPosition = static_cast<u64>(GetPosition()) - uLength;
    // An id at 100 with size 40 ends at 140. The 64-bit sum cannot wrap for a valid position; a
    // position below uLength does wrap uIDPosition, which the first test below catches.
    // NO_CHUNK_END is refused as an end because it means that none is set.
    const u64 uEnd = uIDPosition + pHeader->m_uSize;
    if (GetPosition() < uLength || pHeader->m_uSize < uLength || uEnd >= NO_CHUNK_END)
    {
        m_iState = STATE_BROKEN;
        return false;
    }
    // A body the stream cannot deliver is refused here, before its reader
    // sizes anything by the count of a chunk that is not there.
    if (pHeader->m_uSize - uLength > GetBytesLeft())
    {
        // Kept only for this kind of damage, so a caller can tell an overlong body from other
        // broken framing.
        m_uOverlongChunkSize = pHeader->m_uSize;
        m_iState = STATE_BROKEN;
        return false;
    }
    m_uChunkEnd = static_cast<u32>(uEnd);
    return true;
}

// Leaves the stream at the next chunk's id however much the reader consumed. bReaderResult has no
// influence: a reader that gave up halfway still has its remainder skipped, for example 20 bytes
// from position 120 to an end at 140.
bool Orvan_Chunk_Stream::ReadChunk_End(bool bReaderResult)
{
    if (m_iState == STATE_BROKEN)
        return false;
    const u32 uPosition = GetPosition();
    if (m_uChunkEnd != NO_CHUNK_END)
    {
        // A reader past the end has eaten into the next chunk, and Skip can only move forward, so
        // the framing is lost.
        if (uPosition > m_uChunkEnd)
        {
            m_iState = STATE_BROKEN;
            return false;
        }
        if (uPosition < m_uChunkEnd && Skip(m_uChunkEnd - uPosition) != m_uChunkEnd - uPosition)
        {
            // The file ends inside the chunk.
            m_iState = STATE_BROKEN;
            return false;
        }
    }
    m_uChunkEnd = NO_CHUNK_END;
    m_iState = STATE_BETWEEN_CHUNKS;
    return true;
}

void Orvan_Chunk_Stream::WriteChunk_Start(int iID, int iVersion, int iFlags)
{
    if (m_iState == STATE_BROKEN)
        return;
    // Reset before the header goes out, so that Count includes its 16 bytes: a 24-byte body gives
    // size 40, the total that ReadChunk_GetNextHeader expects. Only one start and one size are
    // kept, so chunks cannot nest.
    m_uChunkSize = 0;
    m_uChunkStart = GetPosition();
    m_iState = STATE_WRITING;
    *this << iID << static_cast<int>(0) << iVersion << iFlags;
}

void Orvan_Chunk_Stream::WriteChunk_End()
{
    // Without a started chunk there is no size word to patch.
    if (m_iState != STATE_WRITING)
        return;
    u8 aSize[4];
    Orvan_BE_WriteU32(aSize, m_uChunkSize);
    // Replaces the zero placeholder in the second header word, 4 bytes past the id. The positional
    // write neither counts bytes nor moves the position, so the next chunk follows the body
    // directly.
    Write(4, aSize, m_uChunkStart + 4);
    m_iState = STATE_BETWEEN_CHUNKS;
}

void Orvan_Chunk_Stream::WritePadding(u32 uCount, u8 ucValue)
{
    for (u32 i = 0; i < uCount; ++i)
        Write(1, &ucValue);
}

void Orvan_Chunk_Stream::SkipPadding(u32 uCount)
{
    if (uCount)
        Skip(uCount);
}

// ---------------------------------------------------------------------------
// Strings

u32 Orvan_Chunk_Stream::ReadU32Word(u32& uWord)
{
    u8 a[4];
    const u32 r = Read(4, a);
    uWord = r == 4 ? Orvan_BE_ReadU32(a) : 0;
    return r;
}

static bool WordHoldsZero(const u8* p)
{
    // Strings are padded to whole words, so the first word holding a zero byte is the string's
    // last.
    return p[0] == 0 || p[1] == 0 || p[2] == 0 || p[3] == 0;
}

u32 Orvan_Chunk_Stream::ReadString(char* pBuffer, u32 uSize)
{
    // Rounding down lets whole words be read straight into the buffer without overrunning it: a
    // size of 10 uses 8 bytes and keeps at most 7 characters.
    const u32 uLimit = uSize & ~3u;
    u32 uCount = 0;
    u32 r = 0;
    u8 aWord[4];
    if (uLimit > 0 && pBuffer)
    {
        pBuffer[0] = 0;
        for (;;)
        {
            r = Read(4, pBuffer + uCount);
            if (r != 4)
            {
                // When the data breaks off, the words that did arrive stay in the buffer,
                // terminated, though the result is 0.
                pBuffer[uCount < uLimit ? uCount : uLimit - 1] = 0;
                return 0;
            }
            const u8* p = reinterpret_cast<const u8*>(pBuffer + uCount);
            if (WordHoldsZero(p))
                return r;
            uCount += 4;
            if (uCount >= uLimit)
                break;
        }
        // No terminator has been met yet, so the last character gives way to one. The loop below
        // then drops the rest of the string; otherwise the next value would be read from its
        // middle.
        pBuffer[uLimit - 1] = 0;
    }
    else if (pBuffer && uSize > 0)
    {
        // Too small for a single word: keep nothing.
        pBuffer[0] = 0;
    }
    // Cut: read on to the word that ends the string.
    do
    {
        r = Read(4, aWord);
        if (r != 4)
            return 0;
    } while (!WordHoldsZero(aWord));
    return r;
}

void Orvan_Chunk_Stream::ReadString(Orvan_String* pString)
{
    char acBuffer[512] = {};
    // Read before the null test, so the stream moves past the string even when there is no target.
    const u32 uRead = ReadString(acBuffer, sizeof acBuffer);
    if (!pString)
        return;
    pString->Clear();
    // The null word begins with a zero byte just as an empty string does, so the whole word must
    // be compared. A null string or a failed read leaves the target cleared.
    if (uRead && Orvan_BE_ReadU32(acBuffer) != NULL_STRING_WORD)
        pString->Set(acBuffer);
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(const Orvan_String& xString)
{
    if (!xString.GetText())
        return *this << NULL_STRING_WORD;
    // The terminator counts towards the size: "abc" takes 4 bytes and no padding, "abcd" takes 5
    // and 3 zeros.
    const u32 uSize = xString.GetLength() + 1;
    Write(uSize, xString.GetText());
    WritePadding((4 - (uSize & 3)) & 3, 0);
    return *this;
}

// ---------------------------------------------------------------------------
// Typed values, big-endian, one read or write each

static inline u32 FloatBits(float v)
{
    return std::bit_cast<u32>(v);
}

// A failed read leaves v as it was and the operator reports nothing, so a caller that needs a
// defined value must set one beforehand. The other multi-byte reads below do the same.
Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(int& v)
{
    u8 a[4];
    if (Read(4, a) == 4)
        v = Orvan_BE_ReadI32(a);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(unsigned int& v)
{
    u8 a[4];
    if (Read(4, a) == 4)
        v = Orvan_BE_ReadU32(a);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(float& v)
{
    u8 a[4];
    if (Read(4, a) == 4)
        v = Orvan_BE_ReadF32(a);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(short& v)
{
    u8 a[2];
    if (Read(2, a) == 2)
        v = Orvan_BE_ReadI16(a);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(unsigned short& v)
{
    u8 a[2];
    if (Read(2, a) == 2)
        v = Orvan_BE_ReadU16(a);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(char& v)
{
    Read(1, &v);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(unsigned char& v)
{
    Read(1, &v);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(bool& v)
{
    // Goes through a byte because any nonzero value means true, while a bool object may hold only
    // 0 or 1.
    u8 b;
    if (Read(1, &b) == 1)
        v = b != 0;
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(Orvan_WChar& v)
{
    // Takes two bytes in the stream, whatever size Orvan_WChar has in memory.
    u8 a[2];
    if (Read(2, a) == 2)
        v = static_cast<Orvan_WChar>(Orvan_BE_ReadU16(a));
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(int v)
{
    // The unsigned overload sends the same bits: -1 goes out as FF FF FF FF.
    return *this << static_cast<unsigned int>(v);
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(unsigned int v)
{
    u8 a[4];
    Orvan_BE_WriteU32(a, v);
    Write(4, a);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(float v)
{
    // Sends the bit pattern, not a rounded integer: 1.0 goes out as 3F 80 00 00.
    return *this << FloatBits(v);
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(short v)
{
    return *this << static_cast<unsigned short>(v);
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(unsigned short v)
{
    u8 a[2];
    Orvan_BE_WriteU16(a, v);
    Write(2, a);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(char v)
{
    Write(1, &v);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(unsigned char v)
{
    Write(1, &v);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(bool v)
{
    const u8 b = v ? 1 : 0;
    Write(1, &b);
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(Orvan_WChar v)
{
    return *this << static_cast<unsigned short>(v);
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(Orvan_RGBA& v)
{
    return *this >> v.r >> v.g >> v.b >> v.a;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(Orvan_Quat& v)
{
    return *this >> v.x >> v.y >> v.z >> v.w;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(Orvan_Euler_3& v)
{
    return *this >> v.x >> v.y >> v.z;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(Orvan_Vector_2& v)
{
    return *this >> v.x >> v.y;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(Orvan_Vector_3& v)
{
    return *this >> v.x >> v.y >> v.z;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(Orvan_Matrix_3x3& v)
{
    for (float& f : v.m)
        *this >> f;
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator>>(Orvan_Bounding_Box& v)
{
    // Minimum and maximum alternate axis by axis, not corner by corner. The matching operator<<
    // must keep this order.
    return *this >> v.fMinX >> v.fMaxX >> v.fMinY >> v.fMaxY >> v.fMinZ >> v.fMaxZ;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(const Orvan_Comp_Quat_Fast& v)
{
    return *this << v.m_uPacked;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(const Orvan_Quat& v)
{
    return *this << v.x << v.y << v.z << v.w;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(const Orvan_Euler_3& v)
{
    return *this << v.x << v.y << v.z;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(const Orvan_Vector_3& v)
{
    return *this << v.x << v.y << v.z;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(const Orvan_Matrix_3x3& v)
{
    for (float f : v.m)
        *this << f;
    return *this;
}

Orvan_Chunk_Stream& Orvan_Chunk_Stream::operator<<(const Orvan_Bounding_Box& v)
{
    return *this << v.fMinX << v.fMaxX << v.fMinY << v.fMaxY << v.fMinZ << v.fMaxZ;
}

// ---------------------------------------------------------------------------
// Save-block stream

u32 Orvan_Chunk_SaveBlock_Stream::Read(u32, void*)
{
    // GetBytesLeft stays at UNKNOWN_LEFT for this stream, so ReadChunk_GetNextID takes the zero as
    // the end of the chunks, not as damage.
    return 0;
}

u32 Orvan_Chunk_SaveBlock_Stream::Skip(u32)
{
    return 0;
}

u32 Orvan_Chunk_SaveBlock_Stream::Write(u32 uBytes, const void* pSrc)
{
    // The limit keeps the cast to int from turning negative. Bytes are counted only once the block
    // has accepted them, so a refused write does not swell the chunk size.
    if (!m_pBlock || uBytes > 0x7FFFFFFFu || !m_pBlock->AddData(pSrc, static_cast<int>(uBytes)))
        return 0;
    Count(uBytes);
    return uBytes;
}

u32 Orvan_Chunk_SaveBlock_Stream::Write(u32 uBytes, const void* pSrc, u32 uPosition)
{
    // Only bytes already written can be overwritten.
    if (!m_pBlock || !pSrc || static_cast<u64>(uPosition) + uBytes > m_pBlock->GetUsed())
        return 0;
    // Overwrites in place, as WriteChunk_End needs for the size word; the block's used length
    // stays the same.
    std::memcpy(m_pBlock->GetStart() + uPosition, pSrc, uBytes);
    return uBytes;
}

u32 Orvan_Chunk_SaveBlock_Stream::GetPosition() const
{
    // Writes append, so the used length is the position: on a block already holding 200 bytes, the
    // first chunk starts at 200.
    return m_pBlock ? m_pBlock->GetUsed() : 0;
}

// ---------------------------------------------------------------------------
// Memory stream

Orvan_Chunk_Memory_Stream::Orvan_Chunk_Memory_Stream(const void* pBuffer, u32 uSize)
    : m_pBuffer(static_cast<u8*>(const_cast<void*>(pBuffer))), m_uSize(pBuffer ? uSize : 0), m_ucReadOnly(1)
{
}

// A non-const pointer selects this writable constructor even if the caller only means to read. A
// null buffer gets size 0, so any nonempty request is refused before the pointer is used.
Orvan_Chunk_Memory_Stream::Orvan_Chunk_Memory_Stream(void* pBuffer, u32 uSize)
    : m_pBuffer(static_cast<u8*>(pBuffer)), m_uSize(pBuffer ? uSize : 0)
{
}

// m_uSize is the capacity, not the amount written, which m_uPosition tracks. If the allocation
// fails the size stays 0, and the first write tries again through MakeRoom.
Orvan_Chunk_Memory_Stream::Orvan_Chunk_Memory_Stream(u32 uInitialSize) : m_ucOwnsAndGrows(1)
{
    if (uInitialSize)
    {
        m_pBuffer = static_cast<u8*>(Orvan_Malloc(uInitialSize));
        if (m_pBuffer)
            m_uSize = uInitialSize;
    }
}

Orvan_Chunk_Memory_Stream::~Orvan_Chunk_Memory_Stream()
{
    // Only a buffer the stream allocated itself is freed; a caller's bytes remain the caller's.
    if (m_ucOwnsAndGrows && !m_ucReadOnly)
        Orvan_Free(m_pBuffer);
}

bool Orvan_Chunk_Memory_Stream::MakeRoom(u64 uEnd)
{
    if (uEnd <= m_uSize)
        return true;
    if (!m_ucOwnsAndGrows || uEnd > 0xFFFFFFFFu)
        return false;
    // Add the current size, doubled until it exceeds the shortfall.
    const u64 uShortfall = uEnd - m_uSize;
    // From 256 bytes, a write ending at 600 falls short by 344: 256 doubles to 512, and the new
    // size is 768. An empty stream starts from INITIAL_GROWTH.
    u64 uAdd = m_uSize ? m_uSize : INITIAL_GROWTH;
    while (uAdd <= uShortfall)
        uAdd *= 2;
    const u64 uNewSize = m_uSize + uAdd;
    if (uNewSize > 0xFFFFFFFFu)
        return false;
    // The old buffer stays until the new one exists.
    u8* pNew = static_cast<u8*>(Orvan_Malloc(static_cast<size_t>(uNewSize)));
    if (!pNew)
        return false;
    if (m_pBuffer)
        std::memcpy(pNew, m_pBuffer, m_uSize);
    // Pointers taken from GetBuffer before this are now stale, so callers must fetch it again
    // after a write that may grow the buffer.
    Orvan_Free(m_pBuffer);
    m_pBuffer = pNew;
    m_uSize = static_cast<u32>(uNewSize);
    return true;
}

u32 Orvan_Chunk_Memory_Stream::Read(u32 uBytes, void* pDest)
{
    // The sum is 64-bit because position 16 plus 0xFFFFFFF8 would wrap to 8 in 32 bits and pass.
    if (static_cast<u64>(m_uPosition) + uBytes > m_uSize || !pDest)
        return 0;
    // An empty stream may have a null buffer, which memcpy must not be given even for zero bytes.
    if (uBytes)
        std::memcpy(pDest, m_pBuffer + m_uPosition, uBytes);
    m_uPosition += uBytes;
    Count(uBytes);
    return uBytes;
}

u32 Orvan_Chunk_Memory_Stream::Skip(u32 uBytes)
{
    if (static_cast<u64>(m_uPosition) + uBytes > m_uSize)
        return 0;
    m_uPosition += uBytes;
    Count(uBytes);
    return uBytes;
}

u32 Orvan_Chunk_Memory_Stream::Write(u32 uBytes, const void* pSrc)
{
    if (m_ucReadOnly || !pSrc || !MakeRoom(static_cast<u64>(m_uPosition) + uBytes))
        return 0;
    if (uBytes)
        std::memcpy(m_pBuffer + m_uPosition, pSrc, uBytes);
    m_uPosition += uBytes;
    Count(uBytes);
    return uBytes;
}

u32 Orvan_Chunk_Memory_Stream::Write(u32 uBytes, const void* pSrc, u32 uPosition)
{
    // May grow an owned buffer, but leaves m_uPosition alone, so the next sequential write carries
    // on where the last one stopped.
    if (m_ucReadOnly || !pSrc || !MakeRoom(static_cast<u64>(uPosition) + uBytes))
        return 0;
    if (uBytes)
        std::memcpy(m_pBuffer + uPosition, pSrc, uBytes);
    return uBytes;
}

// ---------------------------------------------------------------------------
// Chunk-buffer stream

Orvan_Chunk_ChunkBuffer_Stream::Orvan_Chunk_ChunkBuffer_Stream(const char*& rCursor, const char* pEnd)
    : m_pBase(const_cast<char*>(rCursor)), m_pEnd(pEnd), m_ppCursor(&rCursor),
      m_uLength(rCursor && pEnd > rCursor ? static_cast<u32>(pEnd - rCursor) : 0), m_ucReadOnly(1)
{
}

// Keeps the address of the caller's cursor, so that variable must outlive the stream. Its value at
// this moment becomes the base from which positions count.
Orvan_Chunk_ChunkBuffer_Stream::Orvan_Chunk_ChunkBuffer_Stream(char*& rCursor, char* pEnd)
    : m_pBase(rCursor), m_pEnd(pEnd), m_ppCursor(const_cast<const char**>(&rCursor)),
      m_uLength(rCursor && pEnd > rCursor ? static_cast<u32>(pEnd - rCursor) : 0), m_ucReadOnly(0)
{
}

// What lies between the caller's cursor and the end; the caller may have
// moved the cursor itself since the last call.
u32 Orvan_Chunk_ChunkBuffer_Stream::Room() const
{
    const char* pCursor = *m_ppCursor;
    // A cursor outside the buffer leaves no room. Without this test, one past the end would give a
    // negative difference that becomes a huge u32.
    if (!pCursor || pCursor < m_pBase || pCursor >= m_pBase + m_uLength)
        return 0;
    return static_cast<u32>(m_pEnd - pCursor);
}

u32 Orvan_Chunk_ChunkBuffer_Stream::Read(u32 uBytes, void* pDest)
{
    if (uBytes > Room() || !pDest)
        return 0;
    if (uBytes)
        std::memcpy(pDest, *m_ppCursor, uBytes);
    *m_ppCursor += uBytes;
    // Counts only what passes through this stream; a move the caller makes with the cursor does
    // not show here.
    m_uPosition += uBytes;
    Count(uBytes);
    return uBytes;
}

u32 Orvan_Chunk_ChunkBuffer_Stream::Skip(u32 uBytes)
{
    if (uBytes > Room())
        return 0;
    *m_ppCursor += uBytes;
    m_uPosition += uBytes;
    Count(uBytes);
    return uBytes;
}

u32 Orvan_Chunk_ChunkBuffer_Stream::Write(u32 uBytes, const void* pSrc)
{
    if (m_ucReadOnly || uBytes > Room() || !pSrc)
        return 0;
    // The cast is allowed because m_ucReadOnly has already turned away buffers that came in as
    // const.
    if (uBytes)
        std::memcpy(const_cast<char*>(*m_ppCursor), pSrc, uBytes);
    *m_ppCursor += uBytes;
    m_uPosition += uBytes;
    Count(uBytes);
    return uBytes;
}

u32 Orvan_Chunk_ChunkBuffer_Stream::Write(u32 uBytes, const void* pSrc, u32 uPosition)
{
    // The start may not lie beyond what this stream has passed, though the bytes may run on up to
    // m_uLength. The cursor and the count stay put.
    if (m_ucReadOnly || !pSrc || uPosition > m_uPosition || static_cast<u64>(uPosition) + uBytes > m_uLength)
        return 0;
    if (uBytes)
        std::memcpy(m_pBase + uPosition, pSrc, uBytes);
    return uBytes;
}
