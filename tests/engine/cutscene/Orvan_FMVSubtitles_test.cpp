/*
 * Tests how subtitle records timed in seconds turn into text on screen. Load writes a page of
 * localised texts and a SUBT chunk whose records name those texts by hash, then loads both from
 * one file. At asks which text shows at a given time and how opaque it is, while one test goes on
 * through rendering and catches the printed strings with an observer. The subtitles, the text
 * page, the font and the hooks are static, so TearDown clears them.
 */
#include "engine/cutscene/Orvan_FMVSubtitles.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/render/Orvan_Font_System.h"
#include "tests/support/FixedFont.h"
#include "tests/support/TestDisc.h"
#include "tools/LocalisedTextWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

namespace
{
class MovieSubtitles : public testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_FileAccess::Initialise();
        Orvan_HashedLocalisedText::Initialise();
    }
    void TearDown() override
    {
        Orvan_FMVSubtitles::Shutdown();
        Orvan_HashedLocalisedText::UnloadPage(Orvan_FMVSubtitles::TEXT_PAGE);
        Orvan_HashedLocalisedText::Shutdown();
        Orvan_FileAccess::Shutdown();
        Orvan_FMVSubtitles::Project_ShouldDisplaySubtitles = nullptr;
        // The observer writes through a static pointer to a vector local to its test, which is
        // gone once that test ends.
        Orvan_Font_System::s_pfnPrintObserver = nullptr;
        Orvan_Font_System::Shutdown();
    }
    // A subtitle file: the text page and a SUBT chunk of the records.
    void Load(const std::vector<LocalisedTextWriter_String>& xTexts,
              const std::vector<Orvan_FMVSubtitles::Record>& xRecords, u32 uVersion = 0, i64 iCount = -1)
    {
        ChunkFileWriter w;
        LocalisedTextWriter_AddPage(w, 1, Orvan_FMVSubtitles::TEXT_PAGE, xTexts);
        Orvan_Chunk_Stream& s = w.BeginChunk(Orvan_ChunkID("SUBT"), uVersion);
        // A negative count writes the real number of records. Any other lets a test claim more
        // than the chunk holds, such as 0x40000000 for a single record.
        s << (iCount < 0 ? static_cast<u32>(xRecords.size()) : static_cast<u32>(iCount));
        for (const Orvan_FMVSubtitles::Record& r : xRecords)
            s << r.fStart << r.fEnd << r.uTextHash;
        w.EndChunk();
        m_xDisc.Write("sub.orvBE", w.FinishPlainFile());
        LoadOrvanFile("sub.orvBE");
    }
    static std::u16string At(float t, float* pfAlpha = nullptr)
    {
        float fAlpha = 1.0f;
        const Orvan_WChar* psz = Orvan_FMVSubtitles::GetSubtitleByTime(t, fAlpha);
        if (pfAlpha)
            *pfAlpha = fAlpha;
        return psz ? std::u16string(reinterpret_cast<const char16_t*>(psz)) : u"(none)";
    }

    TestDisc m_xDisc;
};
} // namespace

TEST_F(MovieSubtitles, PagesShareTheirRecordsTimeByLength)
{
    // The backslash and n stay two characters in the text and split it into the pages ab and c.
    // The third record names hash 0 and shows nothing.
    Load({{1, u"ab\\nc"}, {2, u"next"}}, {{10.0f, 14.0f, 1}, {14.0f, 15.0f, 2}, {20.0f, 21.0f, 0}});
    struct Case
    {
        float t;
        const char16_t* psz;
    } axCases[] = {
        {9.9f, u"(none)"}, {10.0f, u"ab"},  {11.1f, u"ab"},     {11.25f, u"c"},
        {13.5f, u"c"},     {13.6f, u"(none)"}, {14.0f, u"next"}, {20.5f, u"(none)"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(At(c.t), std::u16string(c.psz));
    }
    float fAlpha = 0.0f;
    At(10.1f, &fAlpha);
    // The page is still fading in 0.1 s after its start, at 0.4, and is fully opaque by 0.8 s.
    EXPECT_NEAR(fAlpha, 0.4f, 1e-3f);
    At(10.8f, &fAlpha);
    EXPECT_NEAR(fAlpha, 1.0f, 1e-3f);
}

TEST_F(MovieSubtitles, BraceTextsShowWithSubtitlesOff)
{
    std::vector<std::u16string> xPrinted;
    static std::vector<std::u16string>* s_pxPrinted = nullptr;
    s_pxPrinted = &xPrinted;
    Orvan_Font_System::s_pfnPrintObserver = [](float, float, float, unsigned int, unsigned int uFlags,
                                                const Orvan_WChar* psz) {
        EXPECT_EQ(uFlags & Orvan_Font_System::PRINT_FORMAT, 0u);
        s_pxPrinted->push_back(reinterpret_cast<const char16_t*>(psz));
    };
    Orvan_FMVSubtitles::Project_ShouldDisplaySubtitles = [] { return false; };
    // Text is printed only with a font to print it in.
    ASSERT_TRUE(Orvan_Font_System::StoreFontDetails(FixedFont_Make()));
    // The leading brace forces the text on when subtitles are off and is removed before printing.
    // The %n must come out as written, so the print is done without formatting.
    Load({{1, u"}always %n"}, {2, u"optional"}}, {{0.0f, 2.0f, 1}, {2.0f, 4.0f, 2}});
    Orvan_FMVSubtitles::RenderSubtitleByTime(0.5f);
    Orvan_FMVSubtitles::RenderSubtitleByTime(2.5f);
    EXPECT_EQ(xPrinted, std::vector<std::u16string>{u"always %n"});
}

TEST_F(MovieSubtitles, ChunksThatDoNotFitAreRefused)
{
    Load({{1, u"kept"}}, {{0.0f, 1.0f, 1}});
    ASSERT_EQ(Orvan_FMVSubtitles::s_axSubtitles.size(), 1u);
    // A count beyond the chunk, and a later version, leave the records as they were.
    Load({{1, u"kept"}}, {{5.0f, 6.0f, 1}}, 0, 0x40000000);
    Load({{1, u"kept"}}, {{5.0f, 6.0f, 1}}, 1);
    ASSERT_EQ(Orvan_FMVSubtitles::s_axSubtitles.size(), 1u);
    EXPECT_FLOAT_EQ(Orvan_FMVSubtitles::s_axSubtitles[0].fStart, 0.0f);
    // Degenerate records show nothing and never divide by zero.
    Load({{1, u"x"}}, {{3.0f, 3.0f, 1}, {NAN, NAN, 1}, {4.0f, 4.0000005f, 1}});
    EXPECT_EQ(At(3.0f), u"(none)");
    // The record lasts one float step, about 0.0000005 s; the call only has to return, whatever
    // text it gives.
    At(4.0f);
}
