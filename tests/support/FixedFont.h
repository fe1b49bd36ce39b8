#pragma once
// A font held in memory whose printable ASCII glyphs are all one width, for
// tests that lay out or measure text without a font file.
#include <cstdio>

#include "engine/render/Orvan_Font_System.h"
#include "tools/FontWriter.h"

inline Orvan_Font* FixedFont_Make(float fAdvance = 8.0f, float fHeight = 16.0f, const char* szName = "fixed",
                                  int iTextureSlot = -1)
{
    const FontWriter::Page xPage =
        FontWriter::FixedPage("fixed", 0x20, 0x7E, static_cast<u32>(fAdvance), static_cast<u32>(fHeight), 256, 256);
    Orvan_Font* pxFont = new Orvan_Font;
    pxFont->m_fHeight = fHeight;
    std::snprintf(pxFont->m_acName, sizeof pxFont->m_acName, "\\fonts\\%s", szName);
    pxFont->m_pxPages = new Orvan_Font_GlyphPage[1];
    pxFont->m_uNumPages = 1;
    Orvan_Font_GlyphPage& p = pxFont->m_pxPages[0];
    p.m_iTextureSlot = iTextureSlot;
    p.m_uFirstChar = xPage.uFirst;
    p.m_uLastChar = xPage.uLast;
    p.m_uTextureWidth = xPage.uWidth;
    p.m_uTextureHeight = xPage.uHeight;
    p.m_uNumGlyphs = static_cast<u32>(xPage.xGlyphs.size());
    p.m_pxGlyphs = new Orvan_Font_Glyph[p.m_uNumGlyphs];
    for (u32 i = 0; i < p.m_uNumGlyphs; ++i)
    {
        const FontWriter::Glyph& g = xPage.xGlyphs[i];
        p.m_pxGlyphs[i] = {g.fU, g.fV, g.fWidth, g.uCharacter, g.uKerningIndex};
    }
    return pxFont;
}
