/*
 * Draws a font file's glyphs into a fixed buffer made of a header, a width table and a 4-bit
 * sheet, and looks characters up in it. InitFont fills all three parts, and the lookups need a
 * buffer for which it returned true. They follow the offsets stored in the header and keep no
 * state of their own. A width of zero marks a character without a glyph, which the lookup replaces
 * by the invalid character.
 */
#include "console/font/Console_Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/os/Console_OS.h"

namespace Console::Font
{
namespace
{
constexpr int kCell = 24;
constexpr int kSheetSide = 512;
// The division rounds down: 21 cells cover 504 texels, so the last 8 columns and rows of the sheet
// stay blank. 21 x 21 = 441 cells are more than the 224 characters need.
constexpr int kColumns = kSheetSide / kCell; // 21
constexpr int kFirst = 0x20;
constexpr int kLast = 0xFF;
constexpr uint32_t kWidthTable = sizeof(Header);
// 64 bytes of header and 224 widths make 288, which is 9 x 32.
constexpr uint32_t kSheetOffset = 288; // after the header and the widths, 32-byte aligned
constexpr uint32_t kSheetBytes = kSheetSide * kSheetSide / 2;
static_assert(kWidthTable + (kLast - kFirst + 1) <= kSheetOffset, "widths fit before the sheet");
static_assert(kSheetOffset + kSheetBytes == kAnsiFontSize, "the layout fills the console's buffer exactly");

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
const uint16_t s_auHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t CodePoint(int iChar)
{
    // Outside this range the code page and Unicode agree, so the character is its own code point.
    if (iChar >= 0x80 && iChar <= 0x9F)
    {
        return s_auHigh[iChar - 0x80];
    }
    return uint32_t(iChar);
}

const char* const s_aszFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};

// Sets texel (x, y) of the I4 sheet (8 x 8 tiles, high nibble first).
void PutTexel(uint8_t* pSheet, int x, int y, uint8_t uLevel)
{
    // Example: texel (10, 3) lies in tile 1 at i = 26, so it is the high nibble of byte 32 + 13 =
    // 45.
    const int iTile = (y / 8) * (kSheetSide / 8) + x / 8;
    const int i = (y % 8) * 8 + x % 8;
    uint8_t& rByte = pSheet[iTile * 32 + i / 2];
    const uint8_t uNibble = uint8_t(uLevel >> 4);
    rByte = (i & 1) ? uint8_t((rByte & 0xF0) | uNibble) : uint8_t((rByte & 0x0F) | (uNibble << 4));
}

int Index(const Header& h, unsigned char c)
{
    // The widths are found from the header's own address, so h must be the header inside the font
    // buffer, not a copy of it.
    const uint8_t* pWidths = reinterpret_cast<const uint8_t*>(&h) + h.uWidthTable;
    // A space is kept even with a zero width. The terminating zero lies below uFirstChar and so
    // becomes the invalid character too.
    if (c < h.uFirstChar || c > h.uLastChar || (c != ' ' && pWidths[c - h.uFirstChar] == 0))
    {
        c = static_cast<unsigned char>(h.uInvalidChar);
    }
    return c - h.uFirstChar;
}
} // namespace

uint16_t GetFontEncode() { return ENCODE_ANSI; }

bool InitFont(void* pBuffer, uint32_t uSize)
{
    if (pBuffer == nullptr || uSize < kAnsiFontSize)
    {
        Console::OS::Report("Font: the buffer of %u bytes is shorter than %u\n", uSize, kAnsiFontSize);
        return false;
    }
    FT_Library pLibrary = nullptr;
    if (FT_Init_FreeType(&pLibrary) != 0)
    {
        Console::OS::Report("Font: FreeType does not start\n");
        return false;
    }
    FT_Face pFace = nullptr;
    const char* szOverride = std::getenv("DOSK_ROM_FONT");
    if (szOverride == nullptr || FT_New_Face(pLibrary, szOverride, 0, &pFace) != 0)
    {
        for (const char* szFile : s_aszFontFiles)
        {
            if (FT_New_Face(pLibrary, szFile, 0, &pFace) == 0)
            {
                break;
            }
            pFace = nullptr;
        }
    }
    if (pFace == nullptr)
    {
        Console::OS::Report("Font: no font file (install fonts-dejavu-core)\n");
        FT_Done_FreeType(pLibrary);
        return false;
    }
    FT_Set_Pixel_Sizes(pFace, 0, 19);
    uint8_t* pBytes = static_cast<uint8_t*>(pBuffer);
    std::memset(pBytes, 0, kAnsiFontSize);
    Header h = {};
    h.uFontType = ENCODE_ANSI;
    h.uFirstChar = kFirst;
    h.uLastChar = kLast;
    h.uInvalidChar = '?';
    // FreeType's metrics are in 1/64 pixel, and adding 63 before the shift rounds up: 1100 gives
    // 18. The descender is negative below the baseline, hence the sign change.
    h.uAscent = uint16_t((pFace->size->metrics.ascender + 63) >> 6);
    h.uDescent = uint16_t((-pFace->size->metrics.descender + 63) >> 6);
    h.uLeading = uint16_t((pFace->size->metrics.height + 63) >> 6);
    h.uCellWidth = kCell;
    h.uCellHeight = kCell;
    h.uSheetSize = kSheetBytes;
    h.uSheetFormat = 0; // I4
    h.uSheetColumns = kColumns;
    h.uSheetRows = kColumns;
    h.uSheetWidth = kSheetSide;
    h.uSheetHeight = kSheetSide;
    h.uWidthTable = kWidthTable;
    h.uSheetImage = kSheetOffset;
    uint8_t* pWidths = pBytes + kWidthTable;
    uint8_t* pSheet = pBytes + kSheetOffset;
    const int iBaseline = std::min<int>(h.uAscent, kCell - 1);
    for (int c = kFirst; c <= kLast; ++c)
    {
        const uint32_t uCode = CodePoint(c);
        const FT_UInt uGlyph = uCode != 0 ? FT_Get_Char_Index(pFace, uCode) : 0;
        if (uGlyph == 0 || FT_Load_Glyph(pFace, uGlyph, FT_LOAD_RENDER) != 0)
        {
            continue; // no glyph: drawn as the invalid character
        }
        const FT_GlyphSlot pSlot = pFace->glyph;
        // Rounded to the nearest pixel and kept at 1 or more, because 0 in the table means no
        // glyph.
        const int iAdvance = std::clamp<int>(int((pSlot->advance.x + 32) >> 6), 1, kCell);
        pWidths[c - kFirst] = uint8_t(iAdvance);
        h.uWidth = std::max<uint16_t>(h.uWidth, uint16_t(iAdvance));
        const int iCell = c - kFirst;
        const int x0 = (iCell % kColumns) * kCell, y0 = (iCell / kColumns) * kCell;
        const FT_Bitmap& b = pSlot->bitmap;
        for (unsigned int row = 0; row < b.rows; ++row)
        {
            for (unsigned int col = 0; col < b.width; ++col)
            {
                const int x = pSlot->bitmap_left + int(col);
                const int y = iBaseline - pSlot->bitmap_top + int(row);
                // Parts of a glyph outside its cell are cut off, or they would show up in a
                // neighbour's cell.
                if (x >= 0 && x < kCell && y >= 0 && y < kCell)
                {
                    PutTexel(pSheet, x0 + x, y0 + y, b.buffer[row * unsigned(b.pitch) + col]);
                }
            }
        }
    }
    // The header is written last because uWidth is known only after the loop.
    std::memcpy(pBytes, &h, sizeof(h));
    FT_Done_Face(pFace);
    FT_Done_FreeType(pLibrary);
    return true;
}

const char* GetFontTexture(const void* pFont, const char* szText, const void** ppSheet, int32_t* piX, int32_t* piY,
                           int32_t* piWidth)
{
    const Header& h = *static_cast<const Header*>(pFont);
    // Example: 'A' gives 0x41 - 0x20 = 33, which is column 12 of row 1, so its cell starts at
    // texel (288, 24).
    const int i = Index(h, static_cast<unsigned char>(*szText));
    const uint8_t* pBase = static_cast<const uint8_t*>(pFont);
    if (ppSheet != nullptr)
    {
        *ppSheet = pBase + h.uSheetImage;
    }
    if (piX != nullptr)
    {
        *piX = (i % h.uSheetColumns) * h.uCellWidth;
    }
    if (piY != nullptr)
    {
        *piY = (i / h.uSheetColumns) * h.uCellHeight;
    }
    if (piWidth != nullptr)
    {
        *piWidth = pBase[h.uWidthTable + i];
    }
    // At the end of the text the pointer stays where it is, so a caller cannot step past the
    // terminator.
    return *szText != '\0' ? szText + 1 : szText;
}

const char* GetFontWidth(const void* pFont, const char* szText, int32_t* piWidth)
{
    return GetFontTexture(pFont, szText, nullptr, nullptr, nullptr, piWidth);
}
} // namespace Console::Font
