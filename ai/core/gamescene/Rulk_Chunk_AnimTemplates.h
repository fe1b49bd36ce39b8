#pragma once
// Chunk "AXAT": the level's gamescene animation templates.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

class Rulk_Chunk_AnimTemplates : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;

    int Process(int iFile) const;
    // The body through a stream positioned after the header.
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
