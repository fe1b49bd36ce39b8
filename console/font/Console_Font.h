#pragma once
// The console's built-in font, which is not ours to copy: a stand-in drawn
// from a free font (DejaVu Sans, Debian's fonts-dejavu-core) with FreeType,
// laid out as the console's ANSI font is: a header, a width per character and
// one 512 x 512 I4 sheet of 24 x 24 cells for the characters 0x20 to 0xFF of
// Windows-1252. The whole font fits the buffer the console's ANSI font takes.
#include <cstdint>

namespace Console::Font
{
enum Encoding : uint16_t
{
    ENCODE_ANSI = 0,
    ENCODE_SJIS = 1,
};

constexpr uint32_t kAnsiFontSize = 131360;

struct Header
{
    uint16_t uFontType;
    uint16_t uFirstChar;   // 0x20
    uint16_t uLastChar;    // 0xFF
    uint16_t uInvalidChar; // drawn for characters the encoding leaves out
    uint16_t uAscent;
    uint16_t uDescent;
    uint16_t uWidth; // the widest glyph
    uint16_t uLeading;
    uint16_t uCellWidth;
    uint16_t uCellHeight;
    uint32_t uSheetSize; // bytes of the sheet
    uint16_t uSheetFormat; // the texture format (I4)
    uint16_t uSheetColumns;
    uint16_t uSheetRows;
    uint16_t uSheetWidth;
    uint16_t uSheetHeight;
    uint16_t uWidthTable; // offset of the widths, one byte per character
    uint32_t uSheetImage; // offset of the sheet's texels
    uint32_t auReserved[6];
};
static_assert(sizeof(Header) == 64, "the header's size is part of the layout");

// The encoding of the built-in font: ANSI here.
uint16_t GetFontEncode();

// Draws the font into pBuffer (kAnsiFontSize bytes at least); false, with a
// report, when the buffer is short or no font file can be read.
bool InitFont(void* pBuffer, uint32_t uSize);

// The next character of szText (one byte): the sheet it lies on, its
// texel position there and its width in pixels. Returns the text after it.
const char* GetFontTexture(const void* pFont, const char* szText, const void** ppSheet, int32_t* piX, int32_t* piY,
                           int32_t* piWidth);
const char* GetFontWidth(const void* pFont, const char* szText, int32_t* piWidth);
} // namespace Console::Font
