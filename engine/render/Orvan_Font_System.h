#pragma once
// Fonts. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Font_System
{
public:
    static void Initialise();
    static void Shutdown();

    // Heights use the platform's vertical factor while set; the game clears it.
    static bool s_bUsePlatformYScaleFactor;
};

// Chunk "FNTK": font kerning. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Font_Kerning : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "FONT": a font. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Font : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
