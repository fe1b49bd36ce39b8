#pragma once
// A chunk reader over an input that holds the chunk from its version word
// on: the header's words come from the input, its size is made to match,
// and the body behind them is read from memory.
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_Chunk_Stream.h"

#include <cstddef>
#include <cstdint>

// The reader's result; 0 for an input shorter than the header.
template <class T> int DoskFuzz_ReadChunk(const uint8_t* data, size_t size, u32 uHeaderLength)
{
    T xChunk;
    const u32 uWords = (uHeaderLength - 8) / 4;
    if (size < 4 * uWords)
        return 0;
    xChunk.m_uSize = static_cast<u32>(size) + 8;
    xChunk.m_uVersion = Orvan_BE_ReadU32(data);
    xChunk.m_uFlags = Orvan_BE_ReadU32(data + 4);
    for (u32 i = 2; i < uWords; ++i)
        xChunk.m_auExtra[i - 2] = Orvan_BE_ReadU32(data + 4 * i);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(data + 4 * uWords), static_cast<u32>(size - 4 * uWords));
    return xChunk.Process(xBody);
}
