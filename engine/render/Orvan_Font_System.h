#pragma once
// Bitmap fonts and text printing: glyphs are rectangles of font texture pages
// drawn through the renderer's overlay quad. Long strings are laid out in a
// clip rectangle with word wrap (hyphens for European text, the Japanese
// line-break rules), alignment, justification, kerning, an inline scale
// marker, drop shadows and outlines. At most two fonts are held.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/render/Orvan_Camera.h"

#include <cstdarg>

struct Orvan_Font_Glyph
{
    f32 m_fU = 0.0f; // left texture coordinate
    f32 m_fV = 0.0f; // top texture coordinate
    f32 m_fWidth = 0.0f; // in texels
    u16 m_uCharacter = 0;
    u16 m_uKerningIndex = 0xFFFF; // none
};

class Orvan_Font_GlyphPage
{
public:
    Orvan_Font_GlyphPage() = default;
    ~Orvan_Font_GlyphPage();
    Orvan_Font_GlyphPage(const Orvan_Font_GlyphPage&) = delete;
    Orvan_Font_GlyphPage& operator=(const Orvan_Font_GlyphPage&) = delete;

    // A dense page holds every character from first to last in order; the
    // glyphs of any other page are sorted by character.
    bool IsDense() const { return m_uNumGlyphs == static_cast<u32>(m_uLastChar - m_uFirstChar) + 1; }

    char m_acTextureName[100] = {};
    i32 m_iTextureSlot = -1;
    Orvan_Font_Glyph* m_pxGlyphs = nullptr;
    u16 m_uFirstChar = 0;
    u16 m_uLastChar = 0;
    u32 m_uTextureWidth = 0;
    u32 m_uTextureHeight = 0;
    u32 m_uNumGlyphs = 0;
};

class Orvan_Font
{
public:
    Orvan_Font() = default;
    ~Orvan_Font();
    Orvan_Font(const Orvan_Font&) = delete;
    Orvan_Font& operator=(const Orvan_Font&) = delete;

    // The glyph of a character (format 0x200 prints a to z as capitals),
    // with its page when asked; a character the font lacks is looked up
    // once more as '?', a carriage return has none.
    const Orvan_Font_Glyph* GetGlyphData(Orvan_WChar c, unsigned int uFormat,
                                         const Orvan_Font_GlyphPage** ppxPage) const;
    f32 GetFontHeight() const { return m_fHeight; }
    // The kerning adjustment in texels from c (whose glyph is given) to the
    // next character; 0 without a table entry that fits the table.
    f32 GetKerning(const Orvan_Font_Glyph& rxGlyph, Orvan_WChar next) const;

    f32 m_fHeight = 0.0f;
    Orvan_Font_GlyphPage* m_pxPages = nullptr;
    u32 m_uNumPages = 0;
    char m_acName[100] = {};
    f32 m_fScale = 1.0f;
    u16* m_puKerning = nullptr;
    u32 m_uKerningCount = 0; // words of the table, so that its indices are checked

private:
    const Orvan_Font_Glyph* FindGlyph(Orvan_WChar c, const Orvan_Font_GlyphPage** ppxPage) const;
};

class Orvan_Font_System
{
public:
    enum
    {
        MAX_FONTS = 2
    };
    // Format flags of printing and measuring.
    enum : unsigned int
    {
        FORMAT_VIEWPORT_FRACTIONS = 0x1,
        FORMAT_CENTRE = 0x4,
        FORMAT_RIGHT = 0x8,
        FORMAT_CAMERA_WINDOW = 0x10,
        FORMAT_ALIGN_BOTTOM = 0x20,
        FORMAT_CENTRE_VERTICALLY = 0x40,
        FORMAT_WRAP = 0x80,
        FORMAT_CLIP_RELATIVE = 0x100,
        FORMAT_CAPITALS = 0x200,
        FORMAT_LAYOUT_ONLY = 0x400,
        FORMAT_JUSTIFY = 0x800,
        PRINT_FORMAT = 0x1000,
        FORMAT_SHADOW = 0x2000,
        FORMAT_LIGHT_SHADOW = 0x4000,
        FORMAT_OUTLINE = 0x8000,
    };
    static constexpr Orvan_WChar INLINE_SCALE_MARKER = 0xE000;

    static void Initialise();
    static void Shutdown();

    // False when both slots hold a font (the caller keeps it); else the font
    // is stored, owned and selected (for the calling thread).
    static bool StoreFontDetails(Orvan_Font* pxFont);
    // The selected font takes the table (and owns it); dropped without one.
    // A font is not changed in its slot, which another thread may be printing
    // from: a copy with the table replaces it, and the old one is freed at
    // the main thread's frame boundary.
    static bool StoreKerningData(u16* puTable, unsigned int uCount);
    // The font in a slot; null for an empty slot or a handle out of range.
    static Orvan_Font* GetFont(int iHandle);

    // The slot whose font has this name (letter case ignored), or -1.
    static int GetFontHandle(const char* szName);
    // -1 or an empty slot selects slot 0.
    static void SetFont(int iHandle);
    static int SetTranslucencyMode(int iMode);

    static float GetFontHeight();
    static float GetWidthOfChar(Orvan_WChar c, float fScale);
    // The widest line of the first uCount characters (all for 0xFFFFFFFF).
    static float GetWidthOfString(const Orvan_WChar* pszText, float fScale, unsigned int uCount);
    static float GetCharSpacing(Orvan_WChar c, Orvan_WChar next, float fScale);
    // Height of a block: the first line's height, then a step per further
    // line (wrapped at fWrapWidth with FORMAT_WRAP, else split at '\n').
    static float GetTextHeight(const Orvan_WChar* pszText, unsigned int uFormat, float fFirstLine, float fWrapWidth,
                               float fScale, float fLineStep);
    static float GetHeightOfText(const Orvan_WChar* pszText, const Orvan_Bounding_Rectangle* pxClip,
                                 float fLineSpacing, float fScale, unsigned int uFormat);
    // The start of the next line when the text is wrapped at fWidth, with
    // the line's width and word count (the font's scale applied).
    static const Orvan_WChar* FindSplitPoint(const Orvan_WChar* pszText, float fWidth, float fScale,
                                             float& rfUsedWidth, int& riCount);
    static const Orvan_WChar* FindSplitPoint_Unscaled(const Orvan_WChar* pszText, float fWidth, float fScale,
                                                      float* pfUsedWidth, int* piWords, bool* pbHyphen);
    // The factor of a leading inline scale marker, else 1.
    static float GetInlinedScaleFactor(const Orvan_WChar* pszText);
    static void GetPixelClipRectAndScaleOffsets(Orvan_Bounding_Rectangle& rxRect, float& rfX, float& rfY,
                                                const Orvan_Bounding_Rectangle* pxClip, unsigned int uFormat);
    static float GetPlatformYScaleFactor() { return 1.0f; }

    // With PRINT_FORMAT the text is a format for the arguments (at most 255
    // characters); otherwise it is drawn as it stands.
    static void Print(float fX, float fY, float fScale, unsigned int uColour, unsigned int uFormat,
                      const Orvan_WChar* pszText, ...);
    static void Print(float fX, float fY, float fScale, unsigned int uColour, unsigned int uFormat,
                      const char* pszText, ...);
    // Inside a clip rectangle, x and y from its upper left corner.
    static bool Print(const Orvan_Bounding_Rectangle& rxClip, float fX, float fY, float fLineSpacing, float fScale,
                      unsigned int uColour, unsigned int uFormat, const Orvan_WChar* pszText, ...);
    // True when any glyph was drawn.
    static bool PrintLongString(const Orvan_WChar* pszText, const Orvan_Bounding_Rectangle* pxClip, float fX, float fY,
                                float fLineSpacing, float fScale, unsigned int uColour, unsigned int uFormat);
    static bool PrintChar(const Orvan_Bounding_Rectangle* pxClip, float fX, float fY, float fScale,
                          unsigned int uColour, const Orvan_Font_Glyph* pxGlyph, const Orvan_Font_GlyphPage* pxPage);

    // The game's special glyphs (button icons and gesture codes from U+E800
    // up). Without hooks no character is special.
    static const Orvan_Font_Glyph* (*s_pfnProjectGetGlyphData)(Orvan_WChar c, unsigned int uFormat,
                                                               const Orvan_Font_GlyphPage** ppxPage);
    static bool (*s_pfnProjectPrintChar)(const Orvan_Bounding_Rectangle* pxClip, float fX, float fY, float fScale,
                                         unsigned int uColour, Orvan_WChar c);
    static Orvan_WChar Project_GetUnsupportedGlyphReplacementCharacter() { return u'?'; }

    // Each printed text, after formatting, is also handed here (tests).
    static void (*s_pfnPrintObserver)(float fX, float fY, float fScale, unsigned int uColour, unsigned int uFormat,
                                      const Orvan_WChar* pszText);

    // Filled and read through atomic references: fonts are loaded on any
    // thread.
    static Orvan_Font* s_apxFontStorage[MAX_FONTS];
    // Each thread prints with a font of its own choosing: a font the loading
    // thread stores is selected for it, not for the main thread's prints.
    static thread_local int s_iCurrentFontID;
    static bool s_bAnyFontHasLoaded;
    static unsigned int s_uCharacterColour;
    static unsigned int s_uCharacterFormat;
    static int s_eTranslucencyMode;
    static float s_fShadowOffsetX;
    static float s_fShadowOffsetY;
    // Heights use the platform's vertical factor while set; the game clears it.
    static bool s_bUsePlatformYScaleFactor;
    static bool s_bNextGlyphRequiresProjectRender;

private:
    // The text (formatted with the arguments under PRINT_FORMAT) laid out.
    static bool PrintArguments(const Orvan_Bounding_Rectangle* pxClip, float fX, float fY, float fLineSpacing,
                               float fScale, unsigned int uColour, unsigned int uFormat, const Orvan_WChar* pszText,
                               va_list xArgs);
    static Orvan_Font* Current();
    static float VerticalFactor() { return s_bUsePlatformYScaleFactor ? GetPlatformYScaleFactor() : 1.0f; }
    static void DrawGlyphQuad(float fLeft, float fTop, float fRight, float fLower, float fU0, float fV0, float fU1,
                              float fV1, int iSlot, unsigned int uColour);
};

// Chunk "FNTK": the kerning table of the font loaded last.
class Orvan_Chunk_Font_Kerning : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "FONT" (version 3): a font with its pages of glyphs.
class Orvan_Chunk_Font : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
