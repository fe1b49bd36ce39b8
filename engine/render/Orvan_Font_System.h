#pragma once
// Fonts. Lifecycle entry points only, so far.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Font;

// Until fonts are loaded from their chunks, no slot holds a font and
// measuring uses one fixed advance per character, so that text layout can be
// worked out and tested.

class Orvan_Font_System
{
public:
    enum
    {
        MAX_FONTS = 2
    };
    // Until fonts exist: every character advances this far at scale 1, and a
    // line is this high.
    static constexpr float FIXED_CHAR_WIDTH = 8.0f;
    static constexpr float FIXED_FONT_HEIGHT = 16.0f;

    static void Initialise();
    static void Shutdown();

    // Heights use the platform's vertical factor while set; the game clears it.
    static bool s_bUsePlatformYScaleFactor;

    // A font handle is a slot index.
    static Orvan_Font* s_apxFontStorage[MAX_FONTS];

    // The first slot whose font has this name, or -1.
    static int GetFontHandle(const char* szName);
    // -1 or an empty slot selects font 0.
    static void SetFont(int iHandle);
    static float GetFontHeight();
    static float GetWidthOfChar(Orvan_WChar c, float fScale);
    // The first uCount characters (all for 0xFFFFFFFF).
    static float GetWidthOfString(const Orvan_WChar* pszText, float fScale, unsigned int uCount);
    // Where the text must break so that the part before fits fWidth (the end
    // of the text when it all fits), with that part's width and length.
    static const Orvan_WChar* FindSplitPoint(const Orvan_WChar* pszText, float fWidth, float fScale, float& rfUsedWidth,
                                             int& riCount);
    // Flag PRINT_FORMAT formats the text with the arguments (at most 255
    // characters); otherwise it is drawn as it stands.
    enum
    {
        PRINT_FORMAT = 0x1000
    };
    static void Print(float fX, float fY, float fScale, unsigned int uColour, unsigned int uFlags,
                      const Orvan_WChar* pszText, ...);
    // Until drawing exists, each printed text is handed here (tests watch it).
    static void (*s_pfnPrintObserver)(float fX, float fY, float fScale, unsigned int uColour, unsigned int uFlags,
                                      const Orvan_WChar* pszText);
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
