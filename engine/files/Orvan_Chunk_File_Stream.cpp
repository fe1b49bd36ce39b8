/*
 * Passes reads and skips to the file access layer on a handle it never closes, answering the full
 * byte count or 0 with nothing counted.
 */
#include "engine/files/Orvan_Chunk_File_Stream.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_FileAccess.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// File access counts in int.
static constexpr u32 MAX_REQUEST = 0x7FFFFFFF;

u32 Orvan_Chunk_File_Stream::Read(u32 uBytes, void* pDest)
{
    // The size test precedes the cast, because a larger count would turn negative as an int.
    if (!pDest || uBytes > MAX_REQUEST || !Orvan_FileAccess::ReadData(m_iHandle, pDest, static_cast<int>(uBytes)))
        return 0;
    Count(uBytes);
    return uBytes;
}

u32 Orvan_Chunk_File_Stream::Skip(u32 uBytes)
{
    if (uBytes > MAX_REQUEST || !Orvan_FileAccess::SkipData(m_iHandle, static_cast<int>(uBytes)))
        return 0;
    Count(uBytes);
    return uBytes;
}

u32 Orvan_Chunk_File_Stream::Write(u32, const void*)
{
    // Zero tells callers comparing counts that nothing was written.
    return 0;
}

u32 Orvan_Chunk_File_Stream::Write(u32, const void*, u32)
{
    return 0;
}

u32 Orvan_Chunk_File_Stream::GetPosition() const
{
    return Orvan_FileAccess::GetFilePosition(m_iHandle);
}

u32 Orvan_Chunk_File_Stream::GetBytesLeft() const
{
    return Orvan_FileAccess::GetBytesLeft(m_iHandle);
}
