// Every text that the demo disc's front end, pause menu and HUD show, in
// every language the disc carries, fits its box: laid out by the game's own
// font and widget code, its lines stand within the box's height and its
// widest line (and so every word, unbroken) within its width. The disc is
// the one the build writes, read as the game reads it: its fonts, its GUI
// files and its language files, so that a page, a text or a language added
// to it comes under the test.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Element_StatusText.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/gui/Orvan_GUIMenu_Widget.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_TiledTextureManagement.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/frontend/Dosk_SpecialCharSystem.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TextureTableFixture.h"
#include "tools/DemoDiscFrontEnd.h"

#include "console/dvd/Console_DVD.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using GUISys = Orvan_GUIMenu_System;

const std::string DISC = std::string(DOSK_BINARY_DIR) + "/disc";

// Texts the game puts into elements itself, from the disc's text pages: the
// quit box's questions, an empty slot's label, and the tutorial notice,
// which shows any text of the objectives page.
struct GameText
{
    u32 uElement;
    u32 uPage;
    std::vector<const char*> axKeys; // none: every text of the page
};

std::vector<GameText> GameTexts()
{
    std::vector<GameText> x = {
        {Dosk_Menus::QUIT_BOX_TEXT,
         Dosk_Menus::TEXT_PAGE_FRONTEND,
         {"MENU_QUITBOX_QUITGAME", "MENU_QUITBOX_QUITNOSAVE", "MENU_QUITBOX_QUITEPISODE", "MENU_QUITBOX_PLAYER_DROPOUT"}},
        {Dosk_Player_HUD::ELEMENT_TUTORIAL_TEXT, Dosk_Player_HUD::TEXT_PAGE_OBJECTIVES, {}}};
    for (u32 uLabel : Dosk_Menus::PROFILE_SLOT_LABELS)
        x.push_back({uLabel, Dosk_Menus::TEXT_PAGE_FRONTEND, {"MENU_PROFILE_LABEL_EMPTY"}});
    return x;
}

std::string Utf8(const std::u16string& x)
{
    std::string s;
    for (char16_t c : x)
    {
        if (c < 0x80)
            s.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            s.push_back(static_cast<char>(0xC0 | (c >> 6)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            s.push_back(static_cast<char>(0xE0 | (c >> 12)));
            s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return s;
}

std::string Name(const Orvan_String& x) { return x.GetText() ? x.GetText() : ""; }

std::u16string Copy(const Orvan_WChar* p)
{
    std::u16string x;
    while (p && *p)
        x.push_back(*p++);
    return x;
}

// The disc's files, as the engine names them, under their folder.
std::vector<std::string> DiscFiles()
{
    std::vector<std::string> x;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(DISC))
    {
        if (!e.is_regular_file())
            continue;
        std::string szName = fs::relative(e.path(), DISC).generic_string();
        std::replace(szName.begin(), szName.end(), '/', '\\');
        x.push_back(szName);
    }
    std::sort(x.begin(), x.end());
    return x;
}

std::string Extension(const std::string& szName)
{
    const std::size_t u = szName.rfind('.');
    return u == std::string::npos ? "" : szName.substr(u + 1);
}

// The languages the disc carries: those of which it has a language file
// ("envs\frontend.frBE"), each with its files.
std::map<int, std::vector<std::string>> LanguageFiles(const std::vector<std::string>& axFiles)
{
    std::map<int, std::vector<std::string>> x;
    for (const std::string& szName : axFiles)
        for (int i = 0; i < ORVAN_LANGUAGE_COUNT; ++i)
            if (Extension(szName) == std::string(g_aszTwoCharCodes[i]) + "BE")
                x[i].push_back(szName);
    return x;
}

// One text as an element drew it.
struct Drawn
{
    Orvan_GUIMenu_TextDraw xDraw;
    std::u16string xText;
    bool operator==(const Drawn& o) const
    {
        const Orvan_GUIMenu_TextDraw &a = xDraw, &b = o.xDraw;
        return xText == o.xText && a.xRect.m_fLeft == b.xRect.m_fLeft && a.xRect.m_fTop == b.xRect.m_fTop &&
               a.xRect.m_fRight == b.xRect.m_fRight && a.xRect.m_fBottom == b.xRect.m_fBottom &&
               a.fXOffset == b.fXOffset && a.fYOffset == b.fYOffset && a.fLineSpacing == b.fLineSpacing &&
               a.fScale == b.fScale && a.uFlags == b.uFlags && a.iFont == b.iFont;
    }
};
std::vector<Drawn> g_xDrawn;

// What the element draws in each state in which it is drawn.
std::vector<Drawn> DrawnBy(Orvan_GUIMenu_Element_Base& rx)
{
    g_xDrawn.clear();
    const bool bHidden = rx.IsHidden();
    rx.ChangeFlag(Orvan_GUIMenu_Root::FLAG_HIDDEN, false);
    for (u32 uMode : {WIDGET_DISABLED, WIDGET_NORMAL, WIDGET_CLICKED, WIDGET_ROLLING_IN, WIDGET_ROLLING_OUT,
                      WIDGET_FOCUSED, WIDGET_EDITING})
        if (rx.GetFlag(uMode))
            rx.Render(uMode);
    rx.ChangeFlag(Orvan_GUIMenu_Root::FLAG_HIDDEN, bHidden);
    std::vector<Drawn> x;
    for (const Drawn& d : g_xDrawn)
        if (std::find(x.begin(), x.end(), d) == x.end())
            x.push_back(d);
    return x;
}

// Why the text does not fit its box, laid out as the font system prints it
// there; empty when it fits.
std::string Misfit(const Drawn& d)
{
    using OFS = Orvan_Font_System;
    const Orvan_GUIMenu_TextDraw& x = d.xDraw;
    OFS::SetFont(x.iFont);
    const Orvan_Font* pxFont = OFS::s_apxFontStorage[OFS::s_iCurrentFontID];
    if (pxFont == nullptr)
        return "no font to draw it in";
    const float fTextScale = x.fScale * OFS::GetInlinedScaleFactor(d.xText.c_str()) * pxFont->m_fScale;
    const float fWidth = x.xRect.m_fRight - x.xRect.m_fLeft;
    const float fHeight = x.xRect.m_fBottom - x.xRect.m_fTop;
    const bool bWrap = (x.uFlags & Orvan_GUIMenu_Draw::TEXT_WRAP) != 0;
    unsigned int uLines = 0;
    float fWidest = 0.0f;
    bool bBroken = false;
    for (const Orvan_WChar* p = d.xText.c_str(); *p != 0; ++uLines)
    {
        float fLine = 0.0f;
        bool bHyphen = false;
        const Orvan_WChar* pNext =
            OFS::FindSplitPoint_Unscaled(p, bWrap ? fWidth : 1.0e30f, fTextScale, &fLine, nullptr, &bHyphen);
        fWidest = std::max(fWidest, fLine);
        bBroken = bBroken || bHyphen;
        p = pNext > p ? pNext : p + 1;
    }
    const float fBlock = OFS::GetHeightOfText(d.xText.c_str(), &x.xRect, x.fLineSpacing, x.fScale,
                                              x.uFlags | OFS::FORMAT_CLIP_RELATIVE);
    constexpr float SLACK = 0.5f;
    std::ostringstream xWhy;
    if (bBroken)
        xWhy << "a word is broken across lines";
    else if (fWidest + std::abs(x.fXOffset) > fWidth + SLACK)
        xWhy << "its widest line is " << fWidest << " px";
    else if (fBlock + std::abs(x.fYOffset) > fHeight + SLACK)
        xWhy << "its " << uLines << (uLines == 1 ? " line takes " : " lines take ") << fBlock << " px";
    else
        return "";
    xWhy << " in a box " << fWidth << " x " << fHeight << " (scale " << x.fScale << ")";
    return xWhy.str();
}

// The page and the object's names from it down.
void Walk(Orvan_GUIMenu_Root& rx, const std::string& szPath,
          const std::function<void(Orvan_GUIMenu_Root&, const std::string&)>& fnVisit)
{
    fnVisit(rx, szPath);
    for (u32 i = 0; i < rx.GetContainerCount(); ++i)
        if (Orvan_GUIMenu_Root* pxChild = rx.GetContainerItem(i))
            Walk(*pxChild, szPath + "/" + Name(pxChild->GetName()), fnVisit);
}

// A status text's variable, made when the game has not registered it, so
// that each entry can be chosen.
int g_iStatusValue = 0;
} // namespace

class DemoDiscTexts : public TextureTableFixture
{
protected:
    void SetUp() override
    {
        TextureTableFixture::SetUp();
        Console::DVD::SetDiscRoot(DISC.c_str());
        Orvan_GUIMenu_Draw::s_pfnTextObserver = [](const Orvan_GUIMenu_TextDraw& x) {
            g_xDrawn.push_back({x, Copy(x.pszText)});
        };
        Dosk_SpecialCharSystem::InstallFontHooks();
    }
    void TearDown() override
    {
        Orvan_GUIMenu_Draw::s_pfnTextObserver = nullptr;
        Orvan_Font_System::s_pfnProjectGetGlyphData = nullptr;
        Orvan_Font_System::s_pfnProjectPrintChar = nullptr;
        Orvan_LocalisedText::g_eCurrentLanguage = ORVAN_LANGUAGE_ENGLISH;
        Console::DVD::SetDiscRoot(m_xDisc.Root().c_str());
        Orvan_CommandConsole::Shutdown();
        TextureTableFixture::TearDown();
    }

    // Starts the systems in the language and loads the disc's fonts and
    // button sheets, GUI files and that language's files; each failure is
    // named. Unload ends them again.
    void Load(int iLanguage, const std::vector<std::string>& axFiles, const std::vector<std::string>& axLanguageFiles)
    {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_LocalisedText::g_eCurrentLanguage = iLanguage;
        Orvan_HashedLocalisedText::Initialise();
        GUISys::Initialise();
        for (const std::string& szName : axFiles)
        {
            const std::string szExtension = Extension(szName);
            const bool bGraphics = szName.rfind("graphics\\", 0) == 0 && szExtension == "orvBE";
            if (bGraphics || szExtension == "guiBE" || szName == DEMO_DISC_FRONT_END_LEVEL)
            {
                EXPECT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile(szName.c_str())) << szName;
            }
        }
        for (const std::string& szName : axLanguageFiles)
        {
            EXPECT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile(szName.c_str())) << szName;
        }
        Dosk_SpecialCharSystem::SetupTileHandles();
    }
    void Unload()
    {
        GUISys::Shutdown();
        // The levels' language files bring their dialogue too.
        Orvan_Dialogue_System::Shutdown();
        Orvan_HashedLocalisedText::Shutdown();
        Orvan_TiledTextureManagement::Shutdown();
        Orvan_Font_System::Shutdown();
        Orvan_CommandConsole::Shutdown();
    }
    // Every object of every page loaded, with its page's name and its path
    // from the page down.
    void ForEachObject(const std::function<void(Orvan_GUIMenu_Root&, const std::string&, const std::string&)>& fnVisit)
    {
        for (u32 uPage = 0; uPage < GUISys::GetPageCount(); ++uPage)
            if (Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetPage(uPage))
            {
                const std::string szPage = Name(pxPage->GetName());
                Walk(*pxPage, szPage, [&](Orvan_GUIMenu_Root& rx, const std::string& szPath) {
                    fnVisit(rx, szPage, szPath);
                });
            }
    }

    // Each text the element shows, as it draws it.
    std::vector<Drawn> TextsOf(Orvan_GUIMenu_Root& rx, const std::vector<GameText>& axGameTexts,
                               std::vector<std::string>& raxMissing)
    {
        std::vector<Drawn> x;
        if (rx.GetType() == Orvan_GUIMenu_Root::TYPE_ELEMENT_STATUS_TEXT)
        {
            auto& rxStatus = static_cast<Orvan_GUIMenu_Element_StatusText&>(rx);
            const std::string szVariable = Name(rxStatus.GetVar().m_xName);
            std::u16string xName(szVariable.begin(), szVariable.end());
            Orvan_CommandConsole::AddVar(xName.c_str(), &g_iStatusValue, INT_MIN, INT_MAX,
                                         Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
            for (u32 i = 0; i < rxStatus.GetEntryCount(); ++i)
            {
                rxStatus.GetVar().SetIntValue(rxStatus.GetEntry(i)->iValue);
                rxStatus.Update(0.0f);
                const std::vector<Drawn> xEntry = DrawnBy(rxStatus);
                if (xEntry.empty())
                    raxMissing.push_back("entry " + std::to_string(i));
                x.insert(x.end(), xEntry.begin(), xEntry.end());
            }
            return x;
        }
        if (rx.GetType() != Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT)
            return x;
        auto& rxText = static_cast<Orvan_GUIMenu_Element_Text&>(rx);
        for (const GameText& t : axGameTexts)
        {
            if (t.uElement != rx.GetID())
                continue;
            std::vector<std::u16string> axStrings;
            for (const char* pszKey : t.axKeys)
            {
                const Orvan_WChar* psz = Orvan_HashedLocalisedText::GetString(t.uPage, Orvan_GetHashID(pszKey));
                if (psz == nullptr)
                    raxMissing.push_back(pszKey);
                axStrings.push_back(Copy(psz));
            }
            if (t.axKeys.empty())
            {
                Orvan_HashedLocalisedText_Page** ppxPage =
                    Orvan_HashedLocalisedText::s_xPageTree.GetDataByHash(t.uPage, true);
                for (u32 i = 0; ppxPage && *ppxPage && i < (*ppxPage)->m_uStringCount; ++i)
                    axStrings.push_back(Copy((*ppxPage)->m_ppwszStrings[i]));
                if (axStrings.empty())
                    raxMissing.push_back("the texts of its page");
            }
            for (const std::u16string& xString : axStrings)
            {
                rxText.SetText(xString.c_str());
                const std::vector<Drawn> xShown = DrawnBy(rxText);
                x.insert(x.end(), xShown.begin(), xShown.end());
            }
            return x;
        }
        if (rxText.GetText() == nullptr && rxText.GetTextID() == 0)
            return x; // filled in by the game from what the player made (names, dates, numbers)
        x = DrawnBy(rxText);
        if (x.empty())
            raxMissing.push_back("its text");
        return x;
    }
};

TEST_F(DemoDiscTexts, EveryTextFitsItsBoxInEveryLanguage)
{
    if (!fs::is_directory(DISC))
        DOSK_SKIP_OR_FAIL("no demo disc at " << DISC << " (./build.sh writes it before the tests run)");
    const std::vector<std::string> axFiles = DiscFiles();
    const std::map<int, std::vector<std::string>> axLanguages = LanguageFiles(axFiles);
    ASSERT_FALSE(axLanguages.empty()) << "no language file on " << DISC;
    const std::vector<GameText> axGameTexts = GameTexts();
    for (const auto& [iLanguage, axLanguageFiles] : axLanguages)
    {
        const std::string szLanguage = g_aszTwoCharCodes[iLanguage];
        SCOPED_TRACE("language " + szLanguage);
        Load(iLanguage, axFiles, axLanguageFiles);
        std::size_t uChecked = 0;
        ForEachObject([&](Orvan_GUIMenu_Root& rx, const std::string& szPage, const std::string& szPath) {
            std::vector<std::string> axMissing;
            for (const Drawn& d : TextsOf(rx, axGameTexts, axMissing))
            {
                ++uChecked;
                const std::string szWhy = Misfit(d);
                EXPECT_TRUE(szWhy.empty()) << "page " << szPage << ", widget " << szPath << ", language "
                                           << szLanguage << ": \"" << Utf8(d.xText) << "\" does not fit: " << szWhy;
            }
            for (const std::string& szMissing : axMissing)
                ADD_FAILURE() << "page " << szPage << ", widget " << szPath << ", language " << szLanguage
                              << ": no text for " << szMissing;
        });
        EXPECT_GT(uChecked, 100u);
        Unload();
    }
}

// Each text of the pages is drawn in the font it names: the name is one the
// font system knows a loaded font by ("\fonts\" and the font's name to its
// first '.'), so that no text falls back to whichever font came first. And
// each says no word of its own: words come from the language files, so that
// a player sees them in the console's language (a letter of the keyboard,
// an arrow or a slash is no word).
TEST_F(DemoDiscTexts, EveryTextIsInALoadedFontAndTakesItsWordsFromTheLanguageFiles)
{
    if (!fs::is_directory(DISC))
        DOSK_SKIP_OR_FAIL("no demo disc at " << DISC << " (./build.sh writes it before the tests run)");
    const std::vector<std::string> axFiles = DiscFiles();
    const std::map<int, std::vector<std::string>> axLanguages = LanguageFiles(axFiles);
    ASSERT_FALSE(axLanguages.empty()) << "no language file on " << DISC;
    Load(axLanguages.begin()->first, axFiles, axLanguages.begin()->second);
    std::string szLoaded;
    for (const Orvan_Font* pxFont : Orvan_Font_System::s_apxFontStorage)
        if (pxFont)
            szLoaded += std::string(szLoaded.empty() ? "" : ", ") + pxFont->m_acName;
    ASSERT_FALSE(szLoaded.empty()) << "no font on " << DISC;
    std::size_t uTexts = 0;
    ForEachObject([&](Orvan_GUIMenu_Root& rx, const std::string& szPage, const std::string& szPath) {
        const Orvan_String* pxFont = nullptr;
        const Orvan_WChar* pwszOwn = nullptr;
        if (rx.GetType() == Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT)
        {
            pxFont = &static_cast<Orvan_GUIMenu_Element_Text&>(rx).GetFontName();
            pwszOwn = static_cast<Orvan_GUIMenu_Element_Text&>(rx).GetText();
        }
        else if (rx.GetType() == Orvan_GUIMenu_Root::TYPE_ELEMENT_STATUS_TEXT)
            pxFont = &static_cast<Orvan_GUIMenu_Element_StatusText&>(rx).GetFontName();
        else
            return;
        ++uTexts;
        const std::string szFont = Name(*pxFont);
        EXPECT_NE(Orvan_GUIMenu_Draw::GetFontHandle(szFont.c_str()), -1)
            << "page " << szPage << ", widget " << szPath << ": its font \"" << szFont
            << "\" is none loaded (loaded: " << szLoaded << ")";
        const std::u16string xOwn = Copy(pwszOwn);
        const auto IsLetter = [](char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; };
        for (std::size_t i = 0; i + 1 < xOwn.size(); ++i)
            if (IsLetter(xOwn[i]) && IsLetter(xOwn[i + 1]))
            {
                ADD_FAILURE() << "page " << szPage << ", widget " << szPath << ": says \"" << Utf8(xOwn)
                              << "\" of its own, in no language file";
                break;
            }
    });
    EXPECT_GT(uTexts, 100u);
    Unload();
}
