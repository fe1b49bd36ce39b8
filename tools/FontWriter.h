#pragma once
// Writes FONT and FNTK chunks (fonts and their kerning) for tests, fuzz seeds
// and the demo disc, and builds a font sheet from the built-in font's
// stand-in.
#include "engine/core/Orvan_Types.h"

#include <string>
#include <vector>

class ChunkFileWriter;

namespace FontWriter
{
struct Glyph
{
    f32 fU = 0.0f;
    f32 fV = 0.0f;
    f32 fWidth = 0.0f;
    u16 uCharacter = 0;
    u16 uKerningIndex = 0xFFFF;
};

struct Page
{
    std::string xTexture;
    u16 uFirst = 0;
    u16 uLast = 0;
    u32 uWidth = 0;
    u32 uHeight = 0;
    std::vector<Glyph> xGlyphs; // dense from first to last, or sorted by character
};

// One FONT chunk of the version (the engine reads version 3).
void Write(ChunkFileWriter& rxFile, const std::string& xName, f32 fHeight, const std::vector<Page>& xPages,
           u32 uVersion = 3);
// One FNTK chunk: the kerning table of the font written before it.
void WriteKerning(ChunkFileWriter& rxFile, const std::vector<u16>& xTable);

// A dense page of the characters first to last, each uAdvance texels wide,
// laid out in rows of cells uAdvance by uCellHeight on a sheet of the size.
Page FixedPage(const std::string& xTexture, u16 uFirst, u16 uLast, u32 uAdvance, u32 uCellHeight, u32 uSheetWidth,
               u32 uSheetHeight);

// The built-in font's stand-in as a font: its I4 sheet as a TPL file and its
// characters 0x20 to 0x7E and 0xA0 to 0xFF as two dense pages on it. False
// when the stand-in cannot be drawn (no font file).
bool MakeBuiltInFont(const std::string& xTexture, std::vector<u8>& rxTPL, std::vector<Page>& rxPages,
                     f32& rfHeight);

// A font drawn from a TrueType file at a pixel size: its I8 sheet as a TPL
// file, the characters 0x20 to 0x7E and 0xA0 to 0xFF as two dense pages, and
// the kerning table of the pairs of those characters the face kerns (the
// glyphs name their entries). False when the face cannot be read or the
// characters do not fit a sheet of 512 by 512.
struct DrawnFont
{
    std::vector<u8> xTPL;
    std::vector<Page> xPages;
    std::vector<u16> xKerning;
    f32 fHeight = 0.0f;
};
bool MakeTrueTypeFont(const std::string& xFontFile, u32 uPixelSize, const std::string& xTexture, DrawnFont& rxFont);
} // namespace FontWriter
