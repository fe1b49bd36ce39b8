#pragma once
// Localised text. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_LocalisedText
{
public:
    static void Shutdown();
};

// Chunk "LTXT": a local text table. Until its reader is built the chunk is skipped.
class Orvan_Chunk_LocalText : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "PTXT": a local text page. Until its reader is built the chunk is skipped.
class Orvan_Chunk_LocalText_Page : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
