#pragma once
#include "engine/core/Orvan_Types.h"

// The common chunk header as the dispatcher hands it to a reader: the words
// of the file's header in host order. Chunk types add up to MAX_EXTRA_WORDS
// words after the common four (the longest header is 116 bytes).
class Orvan_Chunk_Header
{
public:
    static constexpr u32 BASE_LENGTH = 16;
    static constexpr u32 MAX_LENGTH = 116;
    static constexpr u32 MAX_EXTRA_WORDS = (MAX_LENGTH - BASE_LENGTH) / 4;

    u32 m_uID = 0;
    u32 m_uSize = 0;
    u32 m_uVersion = 0;
    u32 m_uFlags = 0;
    u32 m_auExtra[MAX_EXTRA_WORDS] = {};

    // Word i of the header (0 is the id); 0 beyond the longest header.
    u32 GetWord(u32 i) const;
    f32 GetWordAsFloat(u32 i) const;
    // The body's length behind a header of the given length (0 for a size
    // smaller than the header).
    u32 GetBodyLength(u32 uHeaderLength) const { return m_uSize > uHeaderLength ? m_uSize - uHeaderLength : 0; }
};
