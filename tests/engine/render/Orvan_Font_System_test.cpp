#include "engine/render/Orvan_Font_System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Orvan_DeferredFree.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Thread_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "tests/console/gx/GXGolden.h"
#include "tests/support/FixedFont.h"
#include "tests/support/RenderFrameFixture.h"
#include "tests/support/TextureTableFixture.h"
#include "tools/ChunkFileWriter.h"
#include "tools/FontWriter.h"

namespace GX = Console::GX;
typedef Orvan_Font_System OFS;

namespace
{
// Kerning: 'A' then 'B' moves -3 texels, 'A' then 'C' 5.
const std::vector<u16> KERNING = {0, 2, u'B', static_cast<u16>(-3), u'C', 5};

// Page 1: '?' to 'C', dense, 8 by 16 cells; page 2: 'a', 'm' and 'z' only.
std::vector<FontWriter::Page> TwoPages()
{
    FontWriter::Page xDense = FontWriter::FixedPage("fonts\\test.tga", u'?', u'C', 8, 16, 64, 64);
    xDense.xGlyphs[u'A' - u'?'].uKerningIndex = 1;
    FontWriter::Page xSparse = FontWriter::FixedPage("fonts\\test.tga", u'a', u'z', 6, 16, 64, 64);
    std::vector<FontWriter::Glyph> xKept;
    for (const FontWriter::Glyph& g : xSparse.xGlyphs)
        if (g.uCharacter == u'a' || g.uCharacter == u'm' || g.uCharacter == u'z')
            xKept.push_back(g);
    xSparse.xGlyphs = xKept;
    return {xDense, xSparse};
}

class FontChunks : public TextureTableFixture
{
protected:
    void TearDown() override
    {
        OFS::Shutdown();
        TextureTableFixture::TearDown();
    }
    void Load(ChunkFileWriter& rxFile) { Load(rxFile.FinishPlainFile()); }
    void Load(const std::vector<u8>& xFile)
    {
        m_xDisc.Write("fonts.orvBE", xFile);
        Orvan_ChunkLoading_System::LoadOrvanFile("fonts.orvBE");
    }
};
} // namespace

TEST_F(FontChunks, AFontKeepsItsPagesTexturesAndKerning)
{
    ChunkFileWriter w;
    FontWriter::Write(w, "Test.fnt", 16.0f, TwoPages());
    FontWriter::WriteKerning(w, KERNING);
    Load(w);
    const Orvan_Font* pxFont = OFS::s_apxFontStorage[0];
    ASSERT_NE(pxFont, nullptr);
    EXPECT_STREQ(pxFont->m_acName, "\\fonts\\Test");
    EXPECT_EQ(OFS::GetFontHandle("\\FONTS\\test"), 0);
    EXPECT_EQ(OFS::GetFontHandle("test"), -1);
    ASSERT_EQ(pxFont->m_uNumPages, 2u);
    const int iSlot = pxFont->m_pxPages[0].m_iTextureSlot;
    EXPECT_GE(iSlot, 0);
    EXPECT_EQ(iSlot, Orvan_Texture_Management::GetIndexFromHashID(Orvan_GetHashID_IgnoreExtension("fonts\\test")));
    EXPECT_EQ(pxFont->m_pxPages[1].m_iTextureSlot, iSlot) << "one texture for both pages";

    // Lookup: dense, searched, capitals, the replacement and carriage return.
    struct Case
    {
        Orvan_WChar c;
        unsigned int uFormat;
        Orvan_WChar expected; // 0: no glyph
    };
    for (const Case& k : {Case{u'B', 0, u'B'}, Case{u'?', 0, u'?'}, Case{u'C', 0, u'C'}, Case{u'a', 0, u'a'},
                          Case{u'm', 0, u'm'}, Case{u'z', 0, u'z'}, Case{u'q', 0, u'?'}, Case{u'b', 0, u'?'},
                          Case{u'b', 0x200, u'B'}, Case{0x4E00, 0, u'?'}, Case{u'\r', 0, 0}, Case{0, 0, 0}})
    {
        const Orvan_Font_GlyphPage* pxPage = nullptr;
        const Orvan_Font_Glyph* pxGlyph = pxFont->GetGlyphData(k.c, k.uFormat, &pxPage);
        EXPECT_EQ(pxGlyph ? pxGlyph->m_uCharacter : 0, k.expected) << int(k.c);
        if (pxGlyph)
        {
            EXPECT_EQ(pxPage, &pxFont->m_pxPages[k.expected >= u'a' ? 1 : 0]);
        }
    }

    // Kerning at a scale, and widths with it.
    EXPECT_EQ(OFS::GetCharSpacing(u'A', u'B', 1.0f), -3.0f);
    EXPECT_EQ(OFS::GetCharSpacing(u'A', u'C', 2.0f), 10.0f);
    EXPECT_EQ(OFS::GetCharSpacing(u'B', u'A', 1.0f), 0.0f);
    EXPECT_EQ(OFS::GetWidthOfString(u"AB\nAm", 1.0f, 0xFFFFFFFF), 14.0f);
    EXPECT_EQ(OFS::GetWidthOfString(u"AC", 1.0f, 1), 8.0f);
    EXPECT_EQ(OFS::GetFontHeight(), 16.0f);
}

TEST_F(FontChunks, TwoFontsAreKeptAndOtherVersionsIgnored)
{
    ChunkFileWriter w;
    FontWriter::Write(w, "old", 16.0f, TwoPages(), 2);
    FontWriter::WriteKerning(w, KERNING); // no font yet: dropped
    for (const char* szName : {"one.x", "two", "three"})
        FontWriter::Write(w, szName, 12.0f, TwoPages());
    Load(w);
    EXPECT_EQ(OFS::GetFontHandle("\\fonts\\old"), -1);
    EXPECT_EQ(OFS::GetFontHandle("\\fonts\\one"), 0);
    EXPECT_EQ(OFS::GetFontHandle("\\fonts\\two"), 1);
    EXPECT_EQ(OFS::GetFontHandle("\\fonts\\three"), -1);
    EXPECT_EQ(OFS::s_apxFontStorage[0]->m_puKerning, nullptr);
    EXPECT_EQ(OFS::s_iCurrentFontID, 1) << "the last stored font is selected";
    for (int iHandle : {-1, 1, 0, 5})
    {
        OFS::SetFont(iHandle);
        EXPECT_EQ(OFS::s_iCurrentFontID, iHandle == 1 ? 1 : 0) << iHandle;
    }
}

TEST_F(FontChunks, CountsThatDoNotFitRefuseTheFont)
{
    struct Case
    {
        const char* szWhat;
        u32 uPages;
        u32 uGlyphs;
        u32 uTextureWidth;
        size_t uCut; // bytes cut from the chunk's end
    };
    for (const Case& k : {Case{"pages", 1000, 3, 64, 0}, Case{"glyphs", 1, 0x10000000, 64, 0},
                          Case{"no texture width", 1, 3, 0, 0}, Case{"cut short", 1, 3, 64, 10}})
    {
        ChunkFileWriter w;
        Orvan_Chunk_Stream& b = w.BeginChunk(Orvan_ChunkID("FONT"), 3);
        char acName[100] = "bad";
        b.Write(sizeof acName, acName);
        b << 16.0f << k.uPages;
        b.Write(sizeof acName, acName);
        b << -1 << 0 << short(u'A') << short(u'C') << k.uTextureWidth << 64u << k.uGlyphs;
        for (int i = 0; i < 3; ++i)
            b << 0.0f << 0.0f << 8.0f << short(u'A' + i) << short(-1);
        w.EndChunk();
        // A file cut short has no closing header either.
        std::vector<u8> xBytes = k.uCut ? w.FinishPlainFile(false) : w.FinishPlainFile();
        xBytes.resize(xBytes.size() - k.uCut);
        Load(xBytes);
        EXPECT_EQ(OFS::s_apxFontStorage[0], nullptr) << k.szWhat;
        EXPECT_FALSE(OFS::s_bAnyFontHasLoaded) << k.szWhat;
    }

    // A kerning table whose entries run past its end adds nothing; one whose
    // count does not fit its chunk is refused.
    ChunkFileWriter w;
    std::vector<FontWriter::Page> xPages = TwoPages();
    xPages[0].xGlyphs[u'B' - u'?'].uKerningIndex = 4;
    FontWriter::Write(w, "kerned", 16.0f, xPages);
    FontWriter::WriteKerning(w, KERNING);
    Orvan_Chunk_Stream& b = w.BeginChunk(Orvan_ChunkID("FNTK"));
    b << 0x40000000u << short(1);
    w.EndChunk();
    Load(w);
    ASSERT_NE(OFS::s_apxFontStorage[0], nullptr);
    EXPECT_EQ(OFS::s_apxFontStorage[0]->m_uKerningCount, KERNING.size());
    EXPECT_EQ(OFS::GetCharSpacing(u'B', u'C', 1.0f), 0.0f) << "index 4 counts 5 pairs in 6 words";
    EXPECT_EQ(OFS::GetCharSpacing(u'A', u'B', 1.0f), -3.0f);
}

// A level's file loads on the loading thread while the main thread prints
// with a font: a kerning table loaded again for that font replaces the font
// whole, the one a print holds staying readable until the main thread's
// frame ends, and a font the file adds is selected for the loading thread,
// not for the main thread's prints.
TEST_F(FontChunks, AFontFileOnTheLoadingThreadChangesNothingAPrintHolds)
{
    ChunkFileWriter w;
    FontWriter::Write(w, "first", 16.0f, TwoPages());
    FontWriter::WriteKerning(w, KERNING);
    Load(w);
    const Orvan_Font* pxHeld = OFS::GetFont(0);
    ASSERT_NE(pxHeld, nullptr);
    const u16* puHeld = pxHeld->m_puKerning;
    ASSERT_NE(puHeld, nullptr);

    ChunkFileWriter xAgain;
    FontWriter::WriteKerning(xAgain, {0, 1, u'B', static_cast<u16>(-7)});
    FontWriter::Write(xAgain, "second", 12.0f, TwoPages());
    m_xDisc.Write("level_fonts.orvBE", xAgain.FinishPlainFile());
    ASSERT_TRUE(Orvan_Thread_System::Platform_CreateThread(
        "loading thread", [](const void*) { Orvan_ChunkLoading_System::LoadOrvanFile("level_fonts.orvBE"); }, nullptr));
    Orvan_Thread_System::Platform_JoinThread();

    EXPECT_EQ(OFS::s_iCurrentFontID, 0);
    EXPECT_EQ(OFS::GetFontHandle("\\fonts\\second"), 1);
    EXPECT_STREQ(pxHeld->m_acName, "\\fonts\\first");
    EXPECT_EQ(std::vector<u16>(puHeld, puHeld + KERNING.size()), KERNING);
    EXPECT_EQ(OFS::GetCharSpacing(u'A', u'B', 1.0f), -7.0f);
    EXPECT_NE(Orvan_DeferredFree::Waiting(), 0u);
    Orvan_DeferredFree::FrameEnded();
    EXPECT_EQ(Orvan_DeferredFree::Waiting(), 0u);
    EXPECT_EQ(OFS::GetCharSpacing(u'A', u'B', 1.0f), -7.0f);
    EXPECT_EQ(OFS::GetFontHeight(), 16.0f);
}

namespace
{
// Layout with a font of 8 by 16 glyphs (no texture).
class FontLayout : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(OFS::StoreFontDetails(FixedFont_Make())); }
    void TearDown() override
    {
        OFS::Shutdown();
        Orvan_LocalisedText::g_eCurrentLanguage = 0;
    }
};
} // namespace

TEST_F(FontLayout, WordWrapBreaksAtSpacesHyphensAndJapaneseRules)
{
    struct Case
    {
        const char16_t* pszText;
        float fWidth;
        int iLanguage;
        int iNext;
        float fLineWidth; // < 0: not checked
        int iWords;
        bool bHyphen;
    };
    const Case axCases[] = {
        {u"hello world", 60, 0, 6, 40, 1, false},      // at the space
        {u"abcdefghij", 40, 0, 4, 40, 1, true},        // an over-long word: four letters and a hyphen
        {u"ab", 4, 0, 1, 8, 1, false},                 // one character wider than the line
        {u"ab   cd", 32, 0, 5, -1, 1, false},          // the next line starts after all the spaces
        {u"ab\ncd", 100, 0, 3, 16, 1, false},          // a new line
        {u"pre-set words", 56, 0, 4, 32, 1, false},    // after a hyphen in the text
        {u"abc", 100, 0, 3, 24, 1, false},             // it all fits
        {u"\u3042\u3044\u3002", 16, 7, 1, 0, 1, false}, // no line starts with a full stop
        {u"ab cd", 24, 7, 3, 16, 2, false},            // Latin words are not broken
    };
    for (const Case& k : axCases)
    {
        Orvan_LocalisedText::g_eCurrentLanguage = k.iLanguage;
        float fWidth = 0.0f;
        int iWords = 0;
        bool bHyphen = true;
        const Orvan_WChar* pszText = reinterpret_cast<const Orvan_WChar*>(k.pszText);
        const Orvan_WChar* pNext = OFS::FindSplitPoint_Unscaled(pszText, k.fWidth, 1.0f, &fWidth, &iWords, &bHyphen);
        const std::u16string xText(k.pszText);
        EXPECT_EQ(pNext - pszText, k.iNext) << std::string(xText.begin(), xText.end());
        if (k.fLineWidth >= 0.0f)
        {
            EXPECT_EQ(fWidth, k.fLineWidth) << std::string(xText.begin(), xText.end());
        }
        EXPECT_EQ(iWords, k.iWords) << std::string(xText.begin(), xText.end());
        EXPECT_EQ(bHyphen, k.bHyphen) << std::string(xText.begin(), xText.end());
    }
}

TEST_F(FontLayout, HeightsAndTheInlineScale)
{
    // Three wrapped lines: one line height and two steps.
    EXPECT_EQ(OFS::GetTextHeight(u"aaa bbb ccc", 0x80, 16.0f, 40.0f, 1.0f, 20.0f), 56.0f);
    EXPECT_EQ(OFS::GetTextHeight(u"", 0x80, 16.0f, 40.0f, 1.0f, 20.0f), 0.0f);
    EXPECT_EQ(OFS::GetTextHeight(u"a\nb\nc", 0, 16.0f, 40.0f, 1.0f, 20.0f), 56.0f);
    const Orvan_Bounding_Rectangle xClip = {0, 0, 40, 100};
    EXPECT_EQ(OFS::GetHeightOfText(u"aaa bbb ccc", &xClip, 1.5f, 1.0f, 0x80), 16.0f + 2 * 24.0f);

    const Orvan_WChar awScaled[] = {0xE000, u'2', u'.', u'5', 0xE000, u'x', 0};
    EXPECT_EQ(OFS::GetInlinedScaleFactor(awScaled), 2.5f);
    const Orvan_WChar awNoNumber[] = {0xE000, u'x', 0};
    EXPECT_EQ(OFS::GetInlinedScaleFactor(awNoNumber), 1.0f);
    EXPECT_EQ(OFS::GetInlinedScaleFactor(u"2"), 1.0f);

    // Without a font nothing is measured or drawn.
    OFS::Shutdown();
    EXPECT_EQ(OFS::GetFontHeight(), 0.0f);
    EXPECT_EQ(OFS::GetWidthOfString(u"abc", 1.0f, 0xFFFFFFFF), 0.0f);
    EXPECT_FALSE(OFS::PrintLongString(u"abc", nullptr, 0, 0, 1, 1, 0xFFFFFFFF, 0));
}

namespace
{
// Glyph quads through the overlay quad, captured.
class FontDrawing : public RenderFrameFixture
{
protected:
    void TearDown() override
    {
        OFS::Shutdown();
        RenderFrameFixture::TearDown();
    }
    // Left edges of the draws since uFrom.
    static std::vector<float> Lefts(size_t uFrom)
    {
        std::vector<float> x;
        for (size_t i = uFrom; i < GX::Capture::Draws().size(); ++i)
        {
            float fLeft = 1e30f;
            for (const GX::Vertex& v : GX::Capture::Draws()[i].axVertices)
                fLeft = std::min(fLeft, v.afPos[0]);
            x.push_back(fLeft);
        }
        return x;
    }
};
} // namespace

TEST_F(FontDrawing, GlyphsAreTrimmedToTheClipAndShadowed)
{
    StartFrame(false);
    ASSERT_TRUE(OFS::StoreFontDetails(FixedFont_Make()));
    const Orvan_Font_GlyphPage* pxPage = nullptr;
    const Orvan_Font_Glyph* pxGlyph = OFS::s_apxFontStorage[0]->GetGlyphData(u'A', 0, &pxPage);
    ASSERT_NE(pxGlyph, nullptr);

    // Half outside the clip's left edge: drawn from the edge, its texture
    // trimmed in proportion.
    OFS::s_uCharacterFormat = 0;
    const Orvan_Bounding_Rectangle xClip = {10, 0, 100, 100};
    size_t uDraws = GX::Capture::Draws().size();
    EXPECT_TRUE(OFS::PrintChar(&xClip, 6, 20, 1, 0, pxGlyph, pxPage));
    ASSERT_EQ(GX::Capture::Draws().size(), uDraws + 1);
    float fLeft = 1e30f, fU = 1e30f;
    for (const GX::Vertex& v : GX::Capture::Draws().back().axVertices)
    {
        fLeft = std::min(fLeft, v.afPos[0]);
        fU = std::min(fU, v.aafTex[0][0]);
    }
    EXPECT_EQ(fLeft, 10.0f);
    EXPECT_FLOAT_EQ(fU, pxGlyph->m_fU + 0.5f * 8.0f / 256.0f);
    EXPECT_FALSE(OFS::PrintChar(&xClip, 100, 20, 1, 0, pxGlyph, pxPage)) << "at the right edge";
    EXPECT_FALSE(OFS::PrintChar(&xClip, 2, 20, 1, 0, pxGlyph, pxPage)) << "ends at the left edge";

    struct Case
    {
        u32 uAlpha;
        unsigned int uFormat;
        size_t uShadows;
        u8 ucShadowAlpha;
    };
    for (const Case& k : {Case{255, 0x2000, 1, 160}, Case{255, 0x4000, 1, 64}, Case{255, 0x8000, 4, 160},
                          Case{128, 0x2000, 1, 80}, Case{128, 0x8000, 4, 40}, Case{255, 0, 0, 0}})
    {
        OFS::s_uCharacterColour = (k.uAlpha << 24) | 0x00FFFFFF;
        OFS::s_uCharacterFormat = k.uFormat;
        uDraws = GX::Capture::Draws().size();
        EXPECT_TRUE(OFS::PrintChar(nullptr, 50, 50, 1, 0, pxGlyph, pxPage));
        ASSERT_EQ(GX::Capture::Draws().size(), uDraws + k.uShadows + 1) << k.uFormat;
        for (size_t i = 0; i < k.uShadows; ++i)
        {
            const u8* pColour = GX::Capture::Draws()[uDraws + i].axVertices[0].aauColor[0];
            EXPECT_EQ(pColour[0], 0);
            EXPECT_EQ(pColour[3], k.ucShadowAlpha) << k.uFormat << " alpha " << k.uAlpha;
        }
        EXPECT_EQ(GX::Capture::Draws().back().axVertices[0].aauColor[0][3], k.uAlpha);
    }
}

TEST_F(FontDrawing, JustifiedLinesWidenTheirSpacesInWholeUnits)
{
    StartFrame(false);
    ASSERT_TRUE(OFS::StoreFontDetails(FixedFont_Make()));
    // 80 pixels wide: "aa bb cc " (64) takes the 16 spare pixels at its first
    // two spaces (8, then the rest); the last line stays as it is.
    const Orvan_Bounding_Rectangle xClip = {0, 0, 80, 200};
    const size_t uDraws = GX::Capture::Draws().size();
    EXPECT_TRUE(OFS::Print(xClip, 0, 0, 1.0f, 1.0f, 0xFFFFFFFF, 0x80 | 0x800, u"aa bb cc dd"));
    EXPECT_EQ(Lefts(uDraws), (std::vector<float>{0, 8, 24, 32, 40, 56, 64, 72, 0, 8}));

    // Centred lines and a line below the clip: not drawn, yet it advances.
    const size_t uCentred = GX::Capture::Draws().size();
    EXPECT_TRUE(OFS::Print(xClip, 0, 0, 1.0f, 1.0f, 0xFFFFFFFF, 0x80 | 0x4, u"ab\nabcd"));
    EXPECT_EQ(Lefts(uCentred), (std::vector<float>{32, 40, 24, 32, 40, 48}));
    const Orvan_Bounding_Rectangle xShort = {0, 0, 80, 10};
    const size_t uShort = GX::Capture::Draws().size();
    OFS::Print(xShort, 0, 0, 1.0f, 1.0f, 0xFFFFFFFF, 0x80, u"ab\n\ncd");
    EXPECT_EQ(Lefts(uShort).size(), 2u) << "only the first line meets the clip";
}

TEST_F(FontDrawing, ATextLineMatchesItsGoldenImage)
{
    std::vector<u8> xSheet;
    std::vector<FontWriter::Page> xPages;
    f32 fHeight = 0.0f;
    ASSERT_TRUE(FontWriter::MakeBuiltInFont("fonts\\golden.tga", xSheet, xPages, fHeight));
    m_xDisc.Write("graphics/fonts/golden.tpl", xSheet);
    ChunkFileWriter w;
    FontWriter::Write(w, "golden", fHeight, xPages);
    m_xDisc.Write("fonts.orvBE", w.FinishPlainFile());
    StartFrame(true);
    ASSERT_EQ(GX::GetBackend(), GX::BACKEND_GL) << GX::GetInitError();
    Orvan_Texture_Management::LoadOrvanFileUsingResetGroup("fonts.orvBE", 1);
    ASSERT_TRUE(OFS::s_bAnyFontHasLoaded);

    // A grey panel; a shadowed line; a wrapped, justified paragraph in a
    // clip rectangle; an outlined, centred line at half scale.
    Orvan_Overlay_Quad& q = Orvan_Render::Overlay;
    q.SetRectUV(0, 0, 1, 1);
    q.SetTexture(-1);
    q.SetTranslucencyMode(0);
    q.SetColour(0xFF303848);
    q.SetRectXY(20, 20, 600, 440);
    q.Render(true);
    OFS::Print(40.0f, 40.0f, 1.0f, 0xFFFFFFFF, 0x2000, u"Dosk: the quick brown fox jumps!");
    const Orvan_Bounding_Rectangle xClip = {40, 100, 360, 300};
    OFS::Print(xClip, 0, 0, 1.1f, 0.75f, 0xFFFFD040, 0x80 | 0x800,
               u"A wrapped paragraph, justified in its clip rectangle, with an unbreakablewordthatistoolong "
               u"to fit, and a last line.");
    OFS::Print(320.0f, 400.0f, 0.5f, 0xFF40FF40, 0x8000 | 0x4 | 0x1000, u"Centred at half scale %d%%", 50);
    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    ASSERT_TRUE(FinishFrame(xPixels, iWidth, iHeight));
    // Glyph edges are filtered: 4 per channel on at most 0.5 % of the pixels.
    EXPECT_TRUE(GXTest::MatchesGolden("font-text", xPixels, iWidth, iHeight, 4, 0.005));
}
