#pragma once
// The chunk stream: typed big-endian values and chunk framing over a file, a
// save block, a growable block of memory or a caller's chunk buffer.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Bounding_Box;
class Orvan_Comp_Quat_Fast;
class Orvan_Euler_3;
class Orvan_Matrix_3x3;
class Orvan_ProtoSaveBlock;
class Orvan_Quat;
class Orvan_RGBA;
class Orvan_String;
class Orvan_Vector_2;
class Orvan_Vector_3;

class Orvan_Chunk_Stream
{
public:
    enum
    {
        STATE_BROKEN = -1,
        STATE_BETWEEN_CHUNKS = 0,
        STATE_END = 1,
        STATE_ID_READ = 2,
        STATE_HEADER_READ = 3,
        STATE_WRITING = 4,
    };

    static constexpr u32 NULL_STRING_WORD = 0x00FFFF00;
    static constexpr u32 NO_CHUNK_END = 0xFFFFFFFF;
    // What GetBytesLeft answers for a stream that cannot tell.
    static constexpr u32 UNKNOWN_LEFT = 0xFFFFFFFF;
    static u8 s_ucPaddingValue;

    virtual ~Orvan_Chunk_Stream() {}

    virtual u32 Read(u32 uBytes, void* pDest) = 0;
    virtual u32 Skip(u32 uBytes) = 0;
    virtual u32 Write(u32 uBytes, const void* pSrc) = 0;
    virtual u32 Write(u32 uBytes, const void* pSrc, u32 uPosition) = 0;
    virtual u32 GetPosition() const = 0;
    // The most bytes the stream can still read: a chunk whose body is longer
    // is refused before anything is sized by it.
    virtual u32 GetBytesLeft() const { return UNKNOWN_LEFT; }

    // Framing.
    bool ReadChunk_GetNextID(Orvan_Chunk_Header* pHeader);
    bool ReadChunk_GetNextHeader(Orvan_Chunk_Header* pHeader, int iHeaderLength);
    bool ReadChunk_End(bool bReaderResult);
    void WriteChunk_Start(int iID, int iVersion, int iFlags);
    void WriteChunk_End();
    void WritePadding(u32 uCount, u8 ucValue);
    void SkipPadding(u32 uCount);

    int GetState() const { return m_iState; }
    u32 GetCurrentChunkID() const { return m_uCurrentChunkID; }
    u32 GetChunkEnd() const { return m_uChunkEnd; }
    u32 GetChunkSize() const { return m_uChunkSize; }
    bool IsBroken() const { return m_iState == STATE_BROKEN; }
    // The size of the chunk whose body ran past the stream's end and broke
    // the stream; 0 when none did.
    u32 GetOverlongChunkSize() const { return m_uOverlongChunkSize; }

    // Strings: text, terminator, zeros to a multiple of 4; 00 FF FF 00 is
    // the null string. Returns the result of the last read.
    u32 ReadString(char* pBuffer, u32 uSize);
    // At most 511 characters; a null target reads and drops the string.
    void ReadString(Orvan_String* pString);
    Orvan_Chunk_Stream& operator<<(const Orvan_String& xString);

    Orvan_Chunk_Stream& operator>>(int& v);
    Orvan_Chunk_Stream& operator>>(unsigned int& v);
    Orvan_Chunk_Stream& operator>>(float& v);
    Orvan_Chunk_Stream& operator>>(short& v);
    Orvan_Chunk_Stream& operator>>(unsigned short& v);
    Orvan_Chunk_Stream& operator>>(char& v);
    Orvan_Chunk_Stream& operator>>(unsigned char& v);
    Orvan_Chunk_Stream& operator>>(bool& v);
    Orvan_Chunk_Stream& operator>>(Orvan_WChar& v);

    Orvan_Chunk_Stream& operator<<(int v);
    Orvan_Chunk_Stream& operator<<(unsigned int v);
    Orvan_Chunk_Stream& operator<<(float v);
    Orvan_Chunk_Stream& operator<<(short v);
    Orvan_Chunk_Stream& operator<<(unsigned short v);
    Orvan_Chunk_Stream& operator<<(char v);
    Orvan_Chunk_Stream& operator<<(unsigned char v);
    Orvan_Chunk_Stream& operator<<(bool v);
    Orvan_Chunk_Stream& operator<<(Orvan_WChar v);

    // Floats in member order.
    Orvan_Chunk_Stream& operator>>(Orvan_RGBA& v);
    Orvan_Chunk_Stream& operator>>(Orvan_Quat& v);
    Orvan_Chunk_Stream& operator>>(Orvan_Euler_3& v);
    Orvan_Chunk_Stream& operator>>(Orvan_Vector_2& v);
    Orvan_Chunk_Stream& operator>>(Orvan_Vector_3& v);
    Orvan_Chunk_Stream& operator>>(Orvan_Matrix_3x3& v);
    Orvan_Chunk_Stream& operator>>(Orvan_Bounding_Box& v);
    Orvan_Chunk_Stream& operator<<(const Orvan_Comp_Quat_Fast& v);
    Orvan_Chunk_Stream& operator<<(const Orvan_Quat& v);
    Orvan_Chunk_Stream& operator<<(const Orvan_Euler_3& v);
    Orvan_Chunk_Stream& operator<<(const Orvan_Vector_3& v);
    Orvan_Chunk_Stream& operator<<(const Orvan_Matrix_3x3& v);
    Orvan_Chunk_Stream& operator<<(const Orvan_Bounding_Box& v);

protected:
    // Every sequential operation counts its bytes here.
    void Count(u32 uBytes) { m_uChunkSize += uBytes; }

    i32 m_iState = STATE_BETWEEN_CHUNKS;
    u32 m_uCurrentChunkID = 0;
    u32 m_uChunkEnd = NO_CHUNK_END;
    u32 m_uChunkStart = 0;
    u32 m_uChunkSize = 0;
    u32 m_uOverlongChunkSize = 0;

private:
    u32 ReadU32Word(u32& uWord);
};

// Appends to a save block; cannot read.
class Orvan_Chunk_SaveBlock_Stream : public Orvan_Chunk_Stream
{
public:
    explicit Orvan_Chunk_SaveBlock_Stream(Orvan_ProtoSaveBlock* pBlock) : m_pBlock(pBlock) {}

    u32 Read(u32 uBytes, void* pDest) override;
    u32 Skip(u32 uBytes) override;
    u32 Write(u32 uBytes, const void* pSrc) override;
    u32 Write(u32 uBytes, const void* pSrc, u32 uPosition) override;
    u32 GetPosition() const override;

private:
    Orvan_ProtoSaveBlock* m_pBlock;
};

// A block of memory: read-only over a caller's bytes, writable over a
// caller's bytes of fixed size, or owned and grown as writes need.
class Orvan_Chunk_Memory_Stream : public Orvan_Chunk_Stream
{
public:
    static constexpr u32 INITIAL_GROWTH = 256;

    // Reads the caller's bytes.
    Orvan_Chunk_Memory_Stream(const void* pBuffer, u32 uSize);
    // Writes into the caller's bytes, never past uSize.
    Orvan_Chunk_Memory_Stream(void* pBuffer, u32 uSize);
    // Owns its buffer and grows it as writes need.
    explicit Orvan_Chunk_Memory_Stream(u32 uInitialSize = 0);
    ~Orvan_Chunk_Memory_Stream() override;

    Orvan_Chunk_Memory_Stream(const Orvan_Chunk_Memory_Stream&) = delete;
    Orvan_Chunk_Memory_Stream& operator=(const Orvan_Chunk_Memory_Stream&) = delete;

    u32 Read(u32 uBytes, void* pDest) override;
    u32 Skip(u32 uBytes) override;
    u32 Write(u32 uBytes, const void* pSrc) override;
    u32 Write(u32 uBytes, const void* pSrc, u32 uPosition) override;
    u32 GetPosition() const override { return m_uPosition; }
    u32 GetBytesLeft() const override { return m_uSize - m_uPosition; }

    const u8* GetBuffer() const { return m_pBuffer; }
    u32 GetSize() const { return m_uSize; }

private:
    bool MakeRoom(u64 uEnd);

    u8* m_pBuffer = nullptr;
    u32 m_uPosition = 0;
    u32 m_uSize = 0;
    u8 m_ucReadOnly = 0;
    u8 m_ucOwnsAndGrows = 0;
};

// A caller's chunk buffer: reads, skips and writes at the caller's cursor and
// moves it on. Bounded by the end the caller gives, wherever the caller has
// moved the cursor in between.
class Orvan_Chunk_ChunkBuffer_Stream : public Orvan_Chunk_Stream
{
public:
    Orvan_Chunk_ChunkBuffer_Stream(const char*& rCursor, const char* pEnd);
    Orvan_Chunk_ChunkBuffer_Stream(char*& rCursor, char* pEnd);

    u32 Read(u32 uBytes, void* pDest) override;
    u32 Skip(u32 uBytes) override;
    u32 Write(u32 uBytes, const void* pSrc) override;
    u32 Write(u32 uBytes, const void* pSrc, u32 uPosition) override;
    u32 GetPosition() const override { return m_uPosition; }
    u32 GetBytesLeft() const override { return Room(); }

private:
    u32 Room() const;

    char* m_pBase;
    const char* m_pEnd;
    const char** m_ppCursor;
    u32 m_uPosition = 0;
    u32 m_uLength;
    u8 m_ucReadOnly;
};
