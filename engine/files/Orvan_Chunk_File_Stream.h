#pragma once
// The chunk stream over an open file handle. Read-only: writes are refused.
#include "engine/files/Orvan_Chunk_Stream.h"

class Orvan_Chunk_File_Stream : public Orvan_Chunk_Stream
{
public:
    explicit Orvan_Chunk_File_Stream(int iHandle) : m_iHandle(iHandle) {}

    u32 Read(u32 uBytes, void* pDest) override;
    u32 Skip(u32 uBytes) override;
    u32 Write(u32 uBytes, const void* pSrc) override;
    u32 Write(u32 uBytes, const void* pSrc, u32 uPosition) override;
    u32 GetPosition() const override;
    u32 GetBytesLeft() const override;

    int GetHandle() const { return m_iHandle; }

private:
    int m_iHandle;
};
