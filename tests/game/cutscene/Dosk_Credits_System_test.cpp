#include "game/cutscene/Dosk_Credits_System.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/input/Orvan_UserInput.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Overlay_Quad.h"
#include "tests/support/FixedFont.h"
#include "tests/support/TestDisc.h"
#include "tools/LocalisedTextWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr u32 PAGE = 0x00C2ED17;

struct Line
{
    std::u16string xText;
    int iType;
    int iOrder;
};

std::vector<Line> Parse(const std::u16string& xText)
{
    std::vector<Line> x;
    const Orvan_WChar* p = reinterpret_cast<const Orvan_WChar*>(xText.c_str());
    int iOrder = -1;
    Dosk_Credits_Line::TextType eType = Dosk_Credits_Line::TEXT_SMALL;
    bool bForPlatform = true;
    while (Dosk_Credits_System::GetTextLine(p, iOrder, eType, bForPlatform))
        x.push_back({reinterpret_cast<const char16_t*>(Dosk_Credits_System::s_wszTextLine), eType, iOrder});
    return x;
}

std::vector<std::u16string> Texts(const std::u16string& xText)
{
    std::vector<std::u16string> x;
    for (const Line& l : Parse(xText))
        x.push_back(l.xText);
    return x;
}

class Credits : public testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_FileAccess::Initialise();
        Orvan_HashedLocalisedText::Initialise();
        Orvan_Viewport::Height = 480;
        Dosk_Credits_System::Initialise();
    }
    void TearDown() override
    {
        Dosk_Credits_System::Shutdown();
        Dosk_Credits_System::Project_GetPlatform = nullptr;
        Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL] = 0.0f;
        Orvan_UserInput::AxisValue[ORVAN_AXISID_SECOND_VERTICAL] = 0.0f;
        Orvan_HashedLocalisedText::Shutdown();
        Orvan_FileAccess::Shutdown();
    }
    // A page of "MENU_CREDITS_%02d" entries by number.
    void LoadPage(const std::vector<std::pair<int, std::u16string>>& xEntries)
    {
        std::vector<LocalisedTextWriter_String> x;
        for (const auto& e : xEntries)
        {
            char acName[32];
            std::snprintf(acName, sizeof acName, "MENU_CREDITS_%02d", e.first);
            x.push_back({Orvan_GetHashID(acName), e.second});
        }
        Orvan_HashedLocalisedText::UnloadPage(PAGE);
        ChunkFileWriter w;
        LocalisedTextWriter_AddPage(w, 1, PAGE, x);
        m_xDisc.Write("credits.orvBE", w.FinishPlainFile());
        LoadOrvanFile("credits.orvBE");
    }
    static u32 Hash(int i)
    {
        char acName[32];
        std::snprintf(acName, sizeof acName, "MENU_CREDITS_%02d", i);
        return Orvan_GetHashID(acName);
    }
    static std::vector<u32> Order()
    {
        std::vector<u32> x;
        for (const Dosk_Credits_Line& l : Dosk_Credits_System::s_axCreditsData)
            x.push_back(l.m_uTextHash);
        return x;
    }

    TestDisc m_xDisc;
};
} // namespace

TEST_F(Credits, Grammar)
{
    const std::vector<Line> x = Parse(u"  #3# ++Director  \r\nAlice\n\n-Bob\u00A0Smith\n\r+Crew");
    ASSERT_EQ(x.size(), 5u);
    EXPECT_EQ(x[0].xText, u"Director");
    EXPECT_EQ(x[0].iType, 2);
    EXPECT_EQ(x[0].iOrder, 3);
    EXPECT_EQ(x[1].xText, u"Alice");
    EXPECT_EQ(x[1].iType, 2);
    EXPECT_EQ(x[2].xText, u" ");
    EXPECT_EQ(x[3].xText, u"Bob Smith");
    EXPECT_EQ(x[3].iType, 0);
    EXPECT_EQ(x[4].xText, u"Crew");
    EXPECT_EQ(x[4].iType, 1);

    struct Case
    {
        const char* pszWhat;
        std::u16string xText;
        std::vector<std::u16string> xLines;
    } axCases[] = {
        {"a long word is cut hard", std::u16string(40, u'x'), {std::u16string(30, u'x'), std::u16string(10, u'x')}},
        {"a long line is cut at its last space", u"aaaaaaaaaa bbbbbbbbbb cccccccccc dddd",
         {u"aaaaaaaaaa bbbbbbbbbb", u"cccccccccc dddd"}},
        {"console lines kept", u"#WII# only here\n#wii all\nboth", {u"only here", u"all", u"both"}},
        {"a lone tag", u"#\nx", {u" ", u"x"}},
        {"an order of twelve digits reads eleven", u"#123456789012 x", {u"2 x"}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(Texts(c.xText), c.xLines);
    }
    // On another platform the tagged lines go, with the rest of a cut one.
    Dosk_Credits_System::Project_GetPlatform = [] { return 0; };
    EXPECT_EQ(Texts(u"#WII " + std::u16string(40, u'y') + u"\nboth"), std::vector<std::u16string>{u"both"});
    unsigned int uNumber = 0;
    const std::u16string xHuge = u"99999999999";
    const Orvan_WChar* p = reinterpret_cast<const Orvan_WChar*>(xHuge.c_str());
    EXPECT_TRUE(Dosk_Credits_System::GetNumber(p, uNumber));
    EXPECT_EQ(uNumber, 0xFFFFFFFFu);
}

TEST_F(Credits, EntriesCountedOrderedAndLaidOut)
{
    LoadPage({{1, u"one"}, {2, u"two"}, {3, u"#0 three"}, {4, u"four"}, {5, u"five"}, {7, u"seven"}});
    Dosk_Credits_System::Start(PAGE);
    EXPECT_EQ(Order(), (std::vector<u32>{Hash(3), Hash(1), Hash(2), Hash(4), Hash(5)}));
    const auto& x = Dosk_Credits_System::s_axCreditsData;
    for (size_t i = 1; i < x.size(); ++i)
        EXPECT_GE(x[i].m_fPosition, x[i - 1].m_fPosition + x[i - 1].m_fHeight);
    EXPECT_FLOAT_EQ(x[0].m_fPosition, Dosk_Credits_System::WindowHeight());
    Dosk_Credits_System::End();

    // Entry 00 states the count.
    LoadPage({{0, u"3"}, {1, u"a"}, {2, u"b"}, {3, u"c"}, {4, u"d"}});
    Dosk_Credits_System::Start(PAGE);
    EXPECT_EQ(Dosk_Credits_System::s_axCreditsData.size(), 3u);
    LoadPage({{0, u"4000000000"}, {1, u"a"}});
    Dosk_Credits_System::Start(PAGE);
    EXPECT_EQ(Dosk_Credits_System::s_axCreditsData.size(), Dosk_Credits_System::MAX_ENTRIES);
}

TEST_F(Credits, RollScrollsAndWraps)
{
    LoadPage({{1, u"+one\ntwo"}, {2, u"three"}});
    Dosk_Credits_System::Start(PAGE);
    const float V = Dosk_Credits_System::WindowHeight();
    Dosk_Credits_System::Update();
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fFirstPos, 1.0f);
    // Full stick back: four pixels a frame backwards, then on from the end.
    Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL] = -1.0f;
    Dosk_Credits_System::Update();
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fLastPos, Dosk_Credits_System::s_fEndPos);
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fFirstPos, Dosk_Credits_System::s_fEndPos - V);
    Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL] = 0.0f;
    Dosk_Credits_System::Update();
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fFirstPos, Dosk_Credits_System::s_fEndPos - V - 1.0f);
    // Forward past the end starts again from the top; the two axes add.
    Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL] = 0.5f;
    Orvan_UserInput::AxisValue[ORVAN_AXISID_SECOND_VERTICAL] = 0.5f;
    Dosk_Credits_System::Update();
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fFirstPos, 0.0f);
    Orvan_Timers::s_bSystemPause = true;
    Dosk_Credits_System::Update();
    Orvan_Timers::s_bSystemPause = false;
    EXPECT_FLOAT_EQ(Dosk_Credits_System::s_fFirstPos, 0.0f);
    Dosk_Credits_System::Render();
}

TEST_F(Credits, LinesAreCentredInTheRollsWindow)
{
    // Glyphs 8 wide at scale 1: a big line "AB" (type 2) is centred in the
    // window from x 0 to 610, its glyphs from 297 to 313, at the entry's
    // place in the window below its top edge at 64.
    Orvan_Viewport::Width = 640;
    Orvan_Font_System::StoreFontDetails(FixedFont_Make());
    LoadPage({{1, u"++AB"}, {2, u"++CD"}});
    Dosk_Credits_System::Start(PAGE);
    static std::vector<std::array<float, 2>> s_xGlyphs;
    s_xGlyphs.clear();
    // The glyphs in the line's colour (their shadows are drawn first).
    Orvan_Overlay_Quad::s_pfnRenderObserver = [](const Orvan_Overlay_Quad& q) {
        if (q.m_uColour == 0xFFD02020u)
            s_xGlyphs.push_back({q.m_afX[0], q.m_afY[0]});
    };
    // The first entry just in view at the bottom.
    Dosk_Credits_System::s_fFirstPos = 10.0f;
    Dosk_Credits_System::s_fLastPos = 10.0f + Dosk_Credits_System::WindowHeight();
    Dosk_Credits_System::Render();
    ASSERT_EQ(s_xGlyphs.size(), 2u);
    EXPECT_FLOAT_EQ(s_xGlyphs[0][0], 297.0f);
    EXPECT_FLOAT_EQ(s_xGlyphs[1][0], 305.0f);
    EXPECT_FLOAT_EQ(s_xGlyphs[0][1], 64.0f + Dosk_Credits_System::WindowHeight() - 10.0f);
    Orvan_Overlay_Quad::s_pfnRenderObserver = nullptr;
    Orvan_Font_System::Shutdown();
}

#include "game/cutscene/Dosk_Cutscene.h"

TEST(GameCutscene, CutsceneModeByTheGameFlags)
{
    struct Case
    {
        u32 uFlags;
        u32 uStart;
        u32 uFinish;
    } axCases[] = {
        {0x204, 0, 0},
        {Orvan_Cutscene::FLAG_GAME_HALT_AI, 0xA0000000, 0x20000000},
        {Orvan_Cutscene::FLAG_GAME_HALT_AND_HIDE_AI, 0xE0000000, 0x60000000},
        // The stronger flag wins.
        {Orvan_Cutscene::FLAG_GAME_HALT_AI | Orvan_Cutscene::FLAG_GAME_HALT_AND_HIDE_AI, 0xE0000000, 0x60000000},
    };
    for (const Case& c : axCases)
    {
        EXPECT_EQ(Dosk_Cutscene::ModeValue(c.uFlags, true), c.uStart) << c.uFlags;
        EXPECT_EQ(Dosk_Cutscene::ModeValue(c.uFlags, false), c.uFinish) << c.uFlags;
    }
}
