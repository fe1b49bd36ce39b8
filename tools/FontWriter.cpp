#include "tools/FontWriter.h"

#include "console/font/Console_Font.h"
#include "engine/core/Orvan_Endian.h"
#include "tools/ChunkFileWriter.h"
#include "tools/TPLWriter.h"

#include <cstring>

namespace FontWriter
{
namespace
{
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
        for (const Glyph& g : p.xGlyphs)
            rxBody << g.fU << g.fV << g.fWidth << static_cast<short>(g.uCharacter)
                   << static_cast<short>(g.uKerningIndex);
    }
    rxFile.EndChunk();
}

void WriteKerning(ChunkFileWriter& rxFile, const std::vector<u16>& xTable)
{
    Orvan_Chunk_Stream& rxBody = rxFile.BeginChunk(Orvan_ChunkID("FNTK"));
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
    const u32 uColumns = uAdvance ? uSheetWidth / uAdvance : 1;
    for (u32 c = uFirst; c <= uLast; ++c)
    {
        const u32 i = c - uFirst;
        Glyph g;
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
} // namespace FontWriter
