/*
 * Produces font chunks and the sheets they refer to. Write and WriteKerning stream given pages and
 * tables into a chunk file, while FixedPage, MakeBuiltInFont and MakeTrueTypeFont create pages: by
 * arithmetic alone, from the console's built-in font data, or by drawing a face with FreeType.
 * Glyph positions are fractions of the sheet, whereas widths stay in texels. The two Make
 * functions also return the sheet as TPL bytes, which the caller has to store itself.
 */
#include "tools/FontWriter.h"

#include "console/font/Console_Font.h"
#include "engine/core/Orvan_Endian.h"
#include "tools/ChunkFileWriter.h"
#include "tools/TPLWriter.h"
#include "console/tpl/Console_TPL.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FontWriter
{
namespace
{
// A name fills 100 bytes whatever its length. At most 99 characters are copied, so a longer name
// is cut and the last byte stays zero.
void WriteName(Orvan_Chunk_Stream& rxBody, const std::string& xName)
{
    char acName[100] = {};
    std::strncpy(acName, xName.c_str(), sizeof acName - 1);
    rxBody.Write(sizeof acName, acName);
}
} // namespace

void Write(ChunkFileWriter& rxFile, const std::string& xName, f32 fHeight, const std::vector<Page>& xPages,
           u32 uVersion)
{
    Orvan_Chunk_Stream& rxBody = rxFile.BeginChunk(Orvan_ChunkID("FONT"), uVersion);
    WriteName(rxBody, xName);
    rxBody << fHeight << static_cast<u32>(xPages.size());
    for (const Page& p : xPages)
    {
        WriteName(rxBody, p.xTexture);
        rxBody << -1 << 0 << static_cast<short>(p.uFirst) << static_cast<short>(p.uLast) << p.uWidth << p.uHeight
               << static_cast<u32>(p.xGlyphs.size());
        // The casts to short keep the bits, so a glyph without kerning, index 0xFFFF, is stored as
        // -1.
        for (const Glyph& g : p.xGlyphs)
            rxBody << g.fU << g.fV << g.fWidth << static_cast<short>(g.uCharacter)
                   << static_cast<short>(g.uKerningIndex);
    }
    rxFile.EndChunk();
}

void WriteKerning(ChunkFileWriter& rxFile, const std::vector<u16>& xTable)
{
    Orvan_Chunk_Stream& rxBody = rxFile.BeginChunk(Orvan_ChunkID("FNTK"));
    // The count is of 16-bit entries, not of kerning pairs.
    rxBody << static_cast<u32>(xTable.size());
    for (u16 u : xTable)
        rxBody << static_cast<short>(u);
    rxFile.EndChunk();
}

Page FixedPage(const std::string& xTexture, u16 uFirst, u16 uLast, u32 uAdvance, u32 uCellHeight, u32 uSheetWidth,
               u32 uSheetHeight)
{
    Page p;
    p.xTexture = xTexture;
    p.uFirst = uFirst;
    p.uLast = uLast;
    p.uWidth = uSheetWidth;
    p.uHeight = uSheetHeight;
    // A zero advance gets one column to avoid dividing by zero. Any other advance must be no wider
    // than the sheet, as the column count is a divisor below.
    const u32 uColumns = uAdvance ? uSheetWidth / uAdvance : 1;
    for (u32 c = uFirst; c <= uLast; ++c)
    {
        const u32 i = c - uFirst;
        Glyph g;
        // On a sheet 128 wide an advance of 10 gives 12 columns, so index 14 lands in column 2 of
        // row 1 and fU is 20/128.
        g.fU = static_cast<f32>((i % uColumns) * uAdvance) / static_cast<f32>(uSheetWidth);
        g.fV = static_cast<f32>((i / uColumns) * uCellHeight) / static_cast<f32>(uSheetHeight);
        g.fWidth = static_cast<f32>(uAdvance);
        g.uCharacter = static_cast<u16>(c);
        p.xGlyphs.push_back(g);
    }
    return p;
}

bool MakeBuiltInFont(const std::string& xTexture, std::vector<u8>& rxTPL, std::vector<Page>& rxPages, f32& rfHeight)
{
    std::vector<u8> xFont(Console::Font::kAnsiFontSize);
    if (!Console::Font::InitFont(xFont.data(), static_cast<u32>(xFont.size())))
        return false;
    Console::Font::Header h;
    std::memcpy(&h, xFont.data(), sizeof h);
    TPLWriterImage xSheet;
    xSheet.width = h.uSheetWidth;
    xSheet.height = h.uSheetHeight;
    xSheet.format = h.uSheetFormat;
    // The texels are already laid out in the sheet's own format, so they need no tiling as the
    // TrueType sheet does.
    xSheet.texels.assign(xFont.begin() + h.uSheetImage, xFont.begin() + h.uSheetImage + h.uSheetSize);
    rxTPL = TPLWriter_Write({xSheet});
    rxPages.clear();
    for (const auto& r : {std::pair<u16, u16>{0x20, 0x7E}, std::pair<u16, u16>{0xA0, 0xFF}})
    {
        Page p;
        p.xTexture = xTexture;
        p.uFirst = r.first;
        p.uLast = r.second;
        p.uWidth = h.uSheetWidth;
        p.uHeight = h.uSheetHeight;
        for (u32 c = r.first; c <= r.second; ++c)
        {
            const char acText[2] = {static_cast<char>(c), 0};
            int32_t x = 0, y = 0, iWidth = 0;
            Console::Font::GetFontTexture(xFont.data(), acText, nullptr, &x, &y, &iWidth);
            Glyph g;
            g.fU = static_cast<f32>(x) / static_cast<f32>(h.uSheetWidth);
            g.fV = static_cast<f32>(y) / static_cast<f32>(h.uSheetHeight);
            g.fWidth = static_cast<f32>(iWidth);
            g.uCharacter = static_cast<u16>(c);
            p.xGlyphs.push_back(g);
        }
        rxPages.push_back(p);
    }
    rfHeight = static_cast<f32>(h.uCellHeight);
    return true;
}

bool MakeTrueTypeFont(const std::string& xFontFile, u32 uPixelSize, const std::string& xTexture, DrawnFont& rxFont)
{
    constexpr u32 SHEET = 512;
    const std::pair<u16, u16> axRanges[2] = {{0x20, 0x7E}, {0xA0, 0xFF}};
    FT_Library pLibrary = nullptr;
    if (FT_Init_FreeType(&pLibrary) != 0)
        return false;
    FT_Face pFace = nullptr;
    // Either step can fail, so the face may be null or open here; an open one is released before
    // its library.
    if (FT_New_Face(pLibrary, xFontFile.c_str(), 0, &pFace) != 0 || FT_Set_Pixel_Sizes(pFace, 0, uPixelSize) != 0)
    {
        if (pFace)
            FT_Done_Face(pFace);
        FT_Done_FreeType(pLibrary);
        return false;
    }
    // FreeType measures in 1/64 pixel. Adding 63 rounds up so that no partial row is lost: an
    // ascender of 976 (15.25 pixels) gives 16.
    const int iAscent = static_cast<int>((pFace->size->metrics.ascender + 63) >> 6);
    const int iHeight = static_cast<int>((pFace->size->metrics.height + 63) >> 6);
    std::vector<u8> xSheet(SHEET * SHEET, 0);
    rxFont.xPages.clear();
    rxFont.xKerning.clear();
    // Both ranges share this position, so the second page continues on the sheet where the first
    // stopped.
    u32 uX = 0, uY = 0;
    bool bFits = true;
    // Each glyph's cell is its advance wide and a line high, the glyph drawn
    // on the line's baseline; a column of space between cells keeps
    // filtering from bleeding one into the next.
    for (const auto& xRange : axRanges)
    {
        Page p;
        p.xTexture = xTexture;
        p.uFirst = xRange.first;
        p.uLast = xRange.second;
        p.uWidth = SHEET;
        p.uHeight = SHEET;
        for (u32 c = xRange.first; c <= xRange.second; ++c)
        {
            Glyph g;
            g.uCharacter = static_cast<u16>(c);
            const FT_UInt uGlyph = FT_Get_Char_Index(pFace, c);
            int iAdvance = 0;
            // Glyph 0 means the face lacks the character. It and a failed load keep advance 0 but
            // still get an entry, which keeps the page dense. Adding 32 rounds to the nearest
            // pixel, so 608 (9.5) becomes 10.
            if (uGlyph != 0 && FT_Load_Glyph(pFace, uGlyph, FT_LOAD_RENDER) == 0)
                iAdvance = static_cast<int>((pFace->glyph->advance.x + 32) >> 6);
            // The 2 is the gap between cells: at uX 500 an advance of 10 just fits in 512, and one
            // of 11 starts a new row.
            if (uX + static_cast<u32>(iAdvance) + 2 > SHEET)
            {
                uX = 0;
                uY += static_cast<u32>(iHeight) + 2;
            }
            // The break leaves just the character loop; the false result waits until FreeType is
            // released. By then rxFont may hold partial pages, so use it only after a true result.
            if (uY + static_cast<u32>(iHeight) > SHEET)
            {
                bFits = false;
                break;
            }
            g.fU = static_cast<f32>(uX) / SHEET;
            g.fV = static_cast<f32>(uY) / SHEET;
            g.fWidth = static_cast<f32>(iAdvance);
            if (iAdvance > 0)
            {
                const FT_GlyphSlot pSlot = pFace->glyph;
                const FT_Bitmap& b = pSlot->bitmap;
                for (u32 row = 0; row < b.rows; ++row)
                    for (u32 col = 0; col < b.width; ++col)
                    {
                        const int x = pSlot->bitmap_left + static_cast<int>(col);
                        // bitmap_top counts up from the baseline while sheet rows go down: with an
                        // ascent of 16 and a top of 12, the bitmap starts at row 4 of the cell.
                        const int y = iAscent - pSlot->bitmap_top + static_cast<int>(row);
                        // One column past the advance may be drawn on, which leaves the second gap
                        // column empty; pixels further out are dropped.
                        if (x >= 0 && x < iAdvance + 1 && y >= 0 && y < iHeight)
                            xSheet[(uY + static_cast<u32>(y)) * SHEET + uX + static_cast<u32>(x)] =
                                std::max(xSheet[(uY + static_cast<u32>(y)) * SHEET + uX + static_cast<u32>(x)],
                                         b.buffer[row * static_cast<u32>(b.pitch) + col]);
                    }
            }
            uX += static_cast<u32>(iAdvance) + 2;
            p.xGlyphs.push_back(g);
        }
        rxFont.xPages.push_back(p);
    }
    // Kerning: for each character, the pairs it starts that move the next one.
    if (bFits && FT_HAS_KERNING(pFace))
        for (Page& p : rxFont.xPages)
            for (Glyph& g : p.xGlyphs)
            {
                std::vector<std::pair<u16, i16>> xPairs;
                for (const auto& xRange : axRanges)
                    for (u32 n = xRange.first; n <= xRange.second; ++n)
                    {
                        FT_Vector xKern{};
                        if (FT_Get_Kerning(pFace, FT_Get_Char_Index(pFace, g.uCharacter), FT_Get_Char_Index(pFace, n),
                                           FT_KERNING_DEFAULT, &xKern) != 0)
                            continue;
                        // Back from 1/64 pixel: -128 gives -2. Pairs that round to no movement are
                        // left out.
                        const long lPixels = std::lround(static_cast<double>(xKern.x) / 64.0);
                        if (lPixels != 0)
                            xPairs.push_back({static_cast<u16>(n), static_cast<i16>(lPixels)});
                    }
                if (xPairs.empty())
                    continue;
                // The index points at the pair count, which the pairs follow. Two pairs fill 5
                // entries, so after a glyph at index 0 the next kerned one gets 5.
                g.uKerningIndex = static_cast<u16>(rxFont.xKerning.size());
                rxFont.xKerning.push_back(static_cast<u16>(xPairs.size()));
                for (const auto& xPair : xPairs)
                {
                    rxFont.xKerning.push_back(xPair.first);
                    // A negative shift keeps its bits: -2 is stored as 0xFFFE.
                    rxFont.xKerning.push_back(static_cast<u16>(xPair.second));
                }
            }
    FT_Done_Face(pFace);
    FT_Done_FreeType(pLibrary);
    if (!bFits)
        return false;
    TPLWriterImage xImage;
    xImage.width = SHEET;
    xImage.height = SHEET;
    xImage.format = Console::TPL::Format_I8;
    // The sheet was drawn row by row; this rearranges it into the format's tile order, reading
    // each texel through the callback.
    xImage.texels = TPLWriter_Tile(
        xImage.format, SHEET, SHEET,
        [](u32 x, u32 y, void* pv) -> u64 { return (*static_cast<std::vector<u8>*>(pv))[y * SHEET + x]; }, &xSheet);
    rxFont.xTPL = TPLWriter_Write({xImage});
    rxFont.fHeight = static_cast<f32>(iHeight);
    return true;
}
} // namespace FontWriter
