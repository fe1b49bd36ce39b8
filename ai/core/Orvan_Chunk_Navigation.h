#pragma once
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

// Chunk "NAV1": the AI navigation graph, handed whole to the navigation
// handler. Nothing is kept from a chunk that is refused.
class Orvan_Chunk_Navigation : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 24;
    static constexpr u32 LAST_VERSION = 14;
    static constexpr u32 MAX_CONNECTIONS = 2097152;

    int Process(int iFile) const;
    // The body through a stream positioned after the header.
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
