// Every text that the demo disc's front end, pause menu and HUD show, in
// every language the disc carries, fits its box: laid out by the game's own
// font and widget code, its lines stand within the box's height and its
// widest line (and so every word, unbroken) within its width; and its lines
// keep clear of the pictures shown with it (its page's, and the menu
// background's behind the menu pages), or stand wholly on one. The disc is
// the one the build writes, read as the game reads it: its fonts, its GUI
// files and its language files, so that a page, a text or a language added
// to it comes under the test. A text the game writes into an element as it
// runs is judged at its widest: made by the game's own code from the
// disc's texts and dialogue, the names its keyboard types and the widest
// numbers, times and dates it can show; an element the game fills in that
// no case here fills is a failure of its own.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Element_StatusText.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_OnScreenKeyboard.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/gui/Orvan_GUIMenu_Types.h"
#include "engine/gui/Orvan_GUIMenu_Widget.h"
#include "engine/gui/Orvan_GUIMenu_Widget_Slider.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_TiledTextureManagement.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_Episode_Descriptions.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/frontend/Dosk_SpecialCharSystem.h"
#include "game/frontend/Dosk_ThoughtBubble.h"
#include "game/frontend/Dosk_Vela_LoadAndSave.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TextureTableFixture.h"
#include "tools/DemoDiscFrontEnd.h"

#include "console/dvd/Console_DVD.h"
#include "console/tpl/Console_TPL.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using GUISys = Orvan_GUIMenu_System;

const std::string DISC = std::string(DOSK_BINARY_DIR) + "/disc";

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

// Draws the element in each state in which it is drawn, hidden or not.
void RenderInEachState(Orvan_GUIMenu_Element_Base& rx)
{
    const bool bHidden = rx.IsHidden();
    rx.ChangeFlag(Orvan_GUIMenu_Root::FLAG_HIDDEN, false);
    for (u32 uMode : {WIDGET_DISABLED, WIDGET_NORMAL, WIDGET_CLICKED, WIDGET_ROLLING_IN, WIDGET_ROLLING_OUT,
                      WIDGET_FOCUSED, WIDGET_EDITING})
        if (rx.GetFlag(uMode))
            rx.Render(uMode);
    rx.ChangeFlag(Orvan_GUIMenu_Root::FLAG_HIDDEN, bHidden);
}

// What the element draws in each state in which it is drawn.
std::vector<Drawn> DrawnBy(Orvan_GUIMenu_Element_Base& rx)
{
    g_xDrawn.clear();
    RenderInEachState(rx);
    std::vector<Drawn> x;
    for (const Drawn& d : g_xDrawn)
        if (std::find(x.begin(), x.end(), d) == x.end())
            x.push_back(d);
    return x;
}

// The text's lines as the font system splits them in the element's box.
struct Laid
{
    struct Line
    {
        float fWidth;
        bool bHyphen; // a word broken to end the line
    };
    std::vector<Line> axLines;
    float fLineHeight = 0.0f; // one line's, at the text's scale
    bool bFont = false;       // false: no font to draw it in, no lines
};
Laid LinesIn(const Drawn& d)
{
    using OFS = Orvan_Font_System;
    const Orvan_GUIMenu_TextDraw& x = d.xDraw;
    OFS::SetFont(x.iFont);
    const Orvan_Font* pxFont = OFS::s_apxFontStorage[OFS::s_iCurrentFontID];
    Laid xLaid;
    if (pxFont == nullptr)
        return xLaid;
    xLaid.bFont = true;
    const float fTextScale = x.fScale * OFS::GetInlinedScaleFactor(d.xText.c_str()) * pxFont->m_fScale;
    xLaid.fLineHeight = fTextScale * pxFont->m_fHeight;
    const bool bWrap = (x.uFlags & OFS::FORMAT_WRAP) != 0;
    const float fWidth = x.xRect.m_fRight - x.xRect.m_fLeft;
    for (const Orvan_WChar* p = d.xText.c_str(); *p != 0;)
    {
        Laid::Line xLine = {0.0f, false};
        const Orvan_WChar* pNext = OFS::FindSplitPoint_Unscaled(p, bWrap ? fWidth : 1.0e30f, fTextScale,
                                                                &xLine.fWidth, nullptr, &xLine.bHyphen);
        xLaid.axLines.push_back(xLine);
        p = pNext > p ? pNext : p + 1;
    }
    return xLaid;
}

// Why the text does not fit its box, laid out as the font system prints it
// there; empty when it fits.
std::string Misfit(const Drawn& d)
{
    using OFS = Orvan_Font_System;
    const Orvan_GUIMenu_TextDraw& x = d.xDraw;
    const Laid xLaid = LinesIn(d);
    if (!xLaid.bFont)
        return "no font to draw it in";
    const float fWidth = x.xRect.m_fRight - x.xRect.m_fLeft;
    const float fHeight = x.xRect.m_fBottom - x.xRect.m_fTop;
    const std::size_t uLines = xLaid.axLines.size();
    float fWidest = 0.0f;
    bool bBroken = false;
    for (const Laid::Line& xLine : xLaid.axLines)
    {
        fWidest = std::max(fWidest, xLine.fWidth);
        bBroken = bBroken || xLine.bHyphen;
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

// A rectangle on the screen, in pixels.
struct Area
{
    float fLeft = 1.0e30f, fTop = 1.0e30f, fRight = -1.0e30f, fBottom = -1.0e30f;
    void Add(const Area& o)
    {
        fLeft = std::min(fLeft, o.fLeft);
        fTop = std::min(fTop, o.fTop);
        fRight = std::max(fRight, o.fRight);
        fBottom = std::max(fBottom, o.fBottom);
    }
    bool Empty() const { return !(fLeft < fRight && fTop < fBottom); }
};

std::ostream& operator<<(std::ostream& o, const Area& a)
{
    return o << "(" << a.fLeft << ", " << a.fTop << ") to (" << a.fRight << ", " << a.fBottom << ")";
}

// Where the text's lines are drawn, laid out as the font system prints
// them in the element's box (and clipped to it).
Area LinesOf(const Drawn& d)
{
    using OFS = Orvan_Font_System;
    const Orvan_GUIMenu_TextDraw& x = d.xDraw;
    const Laid xLaid = LinesIn(d);
    Area xLines;
    if (!xLaid.bFont)
        return xLines;
    const u32 uFlags = x.uFlags | OFS::FORMAT_CLIP_RELATIVE;
    const Orvan_Bounding_Rectangle& r = x.xRect;
    const float fWidth = r.m_fRight - r.m_fLeft, fHeight = r.m_fBottom - r.m_fTop;
    const float fBlock = OFS::GetHeightOfText(d.xText.c_str(), &r, x.fLineSpacing, x.fScale, uFlags);
    float fY = r.m_fTop + x.fYOffset;
    if (uFlags & OFS::FORMAT_CENTRE_VERTICALLY)
        fY += 0.5f * (fHeight - fBlock);
    if (uFlags & OFS::FORMAT_ALIGN_BOTTOM)
        fY += fHeight - fBlock;
    const bool bWrap = (uFlags & OFS::FORMAT_WRAP) != 0;
    for (const Laid::Line& xLine : xLaid.axLines)
    {
        float fX = bWrap ? r.m_fLeft : r.m_fLeft + x.fXOffset;
        if (uFlags & OFS::FORMAT_CENTRE)
            fX += 0.5f * (fWidth - xLine.fWidth);
        if (uFlags & OFS::FORMAT_RIGHT)
            fX += fWidth - xLine.fWidth;
        if (xLine.fWidth > 0.0f)
            xLines.Add({fX, fY, fX + xLine.fWidth, fY + xLaid.fLineHeight});
        fY += xLaid.fLineHeight * x.fLineSpacing;
    }
    xLines.fLeft = std::max(xLines.fLeft, r.m_fLeft);
    xLines.fTop = std::max(xLines.fTop, r.m_fTop);
    xLines.fRight = std::min(xLines.fRight, r.m_fRight);
    xLines.fBottom = std::min(xLines.fBottom, r.m_fBottom);
    return xLines;
}

// The lines run into the picture: they stand on part of it, not wholly on
// it (a text laid on a backdrop or inside a frame is on its picture).
bool RunsInto(const Area& xLines, const Area& xPicture)
{
    constexpr float SLACK = 0.5f;
    const bool bOverlap = xLines.fLeft < xPicture.fRight - SLACK && xPicture.fLeft < xLines.fRight - SLACK &&
                          xLines.fTop < xPicture.fBottom - SLACK && xPicture.fTop < xLines.fBottom - SLACK;
    const bool bOn = xLines.fLeft >= xPicture.fLeft && xLines.fRight <= xPicture.fRight &&
                     xLines.fTop >= xPicture.fTop && xLines.fBottom <= xPicture.fBottom;
    return !xLines.Empty() && bOverlap && !bOn;
}

std::vector<Orvan_GUIMenu_QuadDraw> g_xQuads;

// The screen the pages are laid out on.
constexpr float SCREEN_WIDTH = 640.0f;
constexpr float SCREEN_HEIGHT = 480.0f;

// The part of a picture that shows: the bounds of its texels at least half
// opaque, in texture coordinates (0 to 1 across), and whether every texel
// is; read from the disc's picture file as the engine finds it (under
// graphics, as .tpl). The whole picture, not opaque, when the file cannot
// be read.
struct Shown
{
    Area xPart = {0.0f, 0.0f, 1.0f, 1.0f};
    bool bOpaque = false;
};
Shown ShownPart(const std::string& szTexture)
{
    static std::map<std::string, Shown> s_xKnown;
    if (const auto it = s_xKnown.find(szTexture); it != s_xKnown.end())
        return it->second;
    Shown xShown;
    std::string szPath = DISC + "/graphics/" + szTexture.substr(szTexture[0] == '\\' ? 1 : 0);
    std::replace(szPath.begin(), szPath.end(), '\\', '/');
    szPath = szPath.substr(0, szPath.rfind('.')) + ".tpl";
    std::ifstream xFile(szPath, std::ios::binary);
    const std::vector<u8> xBytes((std::istreambuf_iterator<char>(xFile)), std::istreambuf_iterator<char>());
    Console::TPL::Palette xPalette;
    Console::TPL::Image xImage;
    if (!xBytes.empty() && Console::TPL::Bind(xPalette, xBytes.data(), static_cast<uint32_t>(xBytes.size())) &&
        Console::TPL::Get(xPalette, 0, xImage))
    {
        std::vector<uint8_t> xRGBA(std::size_t(xImage.width) * xImage.height * 4);
        Console::TPL::Tlut xTlut;
        xTlut.data = xImage.paletteData;
        xTlut.entries = xImage.paletteEntries;
        xTlut.format = xImage.paletteFormat;
        if (Console::TPL::Decode(xImage.format, xImage.data, xImage.dataSize, xImage.width, xImage.height, xTlut,
                                 xRGBA.data()))
        {
            xShown = {Area(), true};
            for (u32 y = 0; y < xImage.height; ++y)
                for (u32 i = 0; i < xImage.width; ++i)
                {
                    const bool bShows = xRGBA[(std::size_t(y) * xImage.width + i) * 4 + 3] >= 128;
                    xShown.bOpaque = xShown.bOpaque && bShows;
                    if (bShows)
                        xShown.xPart.Add({static_cast<float>(i) / xImage.width, static_cast<float>(y) / xImage.height,
                                          static_cast<float>(i + 1) / xImage.width,
                                          static_cast<float>(y + 1) / xImage.height});
                }
        }
    }
    s_xKnown[szTexture] = xShown;
    return xShown;
}

// What an image element draws in each state in which it is drawn.
std::vector<Orvan_GUIMenu_QuadDraw> QuadsOf(Orvan_GUIMenu_Element_Image& rx)
{
    g_xQuads.clear();
    RenderInEachState(rx);
    return g_xQuads;
}

// An opaque panel or picture over the whole screen: nothing under its page
// shows.
bool CoversTheScreen(Orvan_GUIMenu_Element_Image& rx)
{
    if (rx.GetTextureName().GetLength() != 0 && !ShownPart(Name(rx.GetTextureName())).bOpaque)
        return false;
    for (const Orvan_GUIMenu_QuadDraw& q : QuadsOf(rx))
        if (q.fX <= 0.0f && q.fY <= 0.0f && q.fX + q.fWidth >= SCREEN_WIDTH - 1.0f &&
            q.fY + q.fHeight >= SCREEN_HEIGHT - 1.0f && (q.uColour >> 24) == 0xFF)
            return true;
    return false;
}

// The pages the HUD draws over the level, never over the menu background.
bool IsHUDPage(u32 uID)
{
    for (u32 u : {u32(Dosk_Player_HUD::PAGE_GLOBAL), u32(Dosk_Player_HUD::PAGE_INTERRUPT_CLICHE),
                  u32(Dosk_Player_HUD::PAGE_INTERRUPT_COLLECTIBLE), u32(Dosk_Player_HUD::PAGE_INTERRUPT_POWERUP),
                  u32(Dosk_Pimm_HUD::PAGE), u32(Dosk_Dorb_HUD::PAGE), u32(Dosk_Yela_HUD::PAGE),
                  u32(Dosk_Trune_HUD::PAGE), Dosk_ThoughtBubble::PAGE_IDS[0], Dosk_ThoughtBubble::PAGE_IDS[1]})
        if (uID == u)
            return true;
    return false;
}

// Where an image element that shows a picture (a texture, not a plain
// panel) draws the part of it that shows, over each state in which it is
// drawn.
Area PictureOf(Orvan_GUIMenu_Element_Image& rx)
{
    Area x;
    if (rx.GetTextureName().GetLength() == 0)
        return x;
    const Area xShown = ShownPart(Name(rx.GetTextureName())).xPart;
    for (const Orvan_GUIMenu_QuadDraw& q : QuadsOf(rx))
    {
        // Texture coordinates to the screen, across the quad.
        const auto At = [](float f, float f0, float f1, float fFrom, float fSize) {
            return f1 != f0 ? fFrom + (f - f0) / (f1 - f0) * fSize : fFrom;
        };
        const float fX0 = At(xShown.fLeft, q.xUV0.u, q.xUV1.u, q.fX, q.fWidth);
        const float fX1 = At(xShown.fRight, q.xUV0.u, q.xUV1.u, q.fX, q.fWidth);
        const float fY0 = At(xShown.fTop, q.xUV0.v, q.xUV1.v, q.fY, q.fHeight);
        const float fY1 = At(xShown.fBottom, q.xUV0.v, q.xUV1.v, q.fY, q.fHeight);
        x.Add({std::min(fX0, fX1), std::min(fY0, fY1), std::max(fX0, fX1), std::max(fY0, fY1)});
    }
    return x;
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

// ---- the texts the game writes into elements ---------------------------------

using M = Dosk_Menus;
using OSK = Orvan_GUIMenu_OnScreenKeyboard;
using WLS = Dosk_Vela_LoadAndSave;
using LAS = Dosk_LoadAndSave;

i32 FontOf(const Orvan_GUIMenu_Element_Text& rx)
{
    return Orvan_GUIMenu_Draw::GetFontHandle(Name(rx.GetFontName()).c_str());
}

// How much room the text takes in the font: its lines' widths, each laid
// out unbroken, added up. A text of letters no narrower than another's is
// no narrower.
float Advance(const std::u16string& x, i32 iFont)
{
    using OFS = Orvan_Font_System;
    OFS::SetFont(iFont);
    float fAdvance = 0.0f;
    for (const Orvan_WChar* p = x.c_str(); *p != 0;)
    {
        float fLine = 0.0f;
        bool bHyphen = false;
        const Orvan_WChar* pNext = OFS::FindSplitPoint_Unscaled(p, 1.0e30f, 1.0f, &fLine, nullptr, &bHyphen);
        fAdvance += fLine;
        p = pNext > p ? pNext : p + 1;
    }
    return fAdvance;
}

// The widest of the texts in the font; none of none.
std::vector<std::u16string> Widest(const std::vector<std::u16string>& axTexts, i32 iFont)
{
    const std::u16string* pxWidest = nullptr;
    for (const std::u16string& x : axTexts)
        if (!pxWidest || Advance(x, iFont) > Advance(*pxWidest, iFont))
            pxWidest = &x;
    return pxWidest ? std::vector<std::u16string>{*pxWidest} : std::vector<std::u16string>{};
}

// The values, each in its range, of which fnText makes the widest text in
// the font (the greatest of equals): each value tried through its range in
// turn, the others held, as a text's width is its letters' widths added up.
std::vector<int> WidestValues(const std::vector<std::pair<int, int>>& axRanges,
                              const std::function<std::u16string(const std::vector<int>&)>& fnText, i32 iFont)
{
    std::vector<int> aiValues;
    for (const auto& xRange : axRanges)
        aiValues.push_back(xRange.first);
    for (std::size_t i = 0; i < axRanges.size(); ++i)
    {
        int iBest = axRanges[i].first;
        float fBest = -1.0f;
        for (int v = axRanges[i].first; v <= axRanges[i].second; ++v)
        {
            aiValues[i] = v;
            const float f = Advance(fnText(aiValues), iFont);
            if (f >= fBest)
                fBest = f, iBest = v;
        }
        aiValues[i] = iBest;
    }
    return aiValues;
}

// Each name the on-screen keyboard types with one of its keys pressed until
// the name grows no longer, in small letters and in capitals: the keyboard
// is started as the game starts it for a new profile's name, and left
// running (its page shows the last name typed) until EndNameEntry.
std::vector<std::u16string> TypeNames()
{
    const bool bSaveAllowed = M::s_bSaveAllowed;
    const u32 uTitle = M::s_eTitleType, uCallout = M::s_eCalloutType, uTitleBackup = M::s_eProfTitleBackup;
    M::s_bSaveAllowed = true;
    M::StartProfileEditing(false);
    M::Profile_UpdateEditing();
    M::s_bSaveAllowed = bSaveAllowed;
    M::s_eTitleType = uTitle;
    M::s_eCalloutType = uCallout;
    M::s_eProfTitleBackup = uTitleBackup;
    std::vector<Orvan_GUIMenu_Widget_Button*> axKeys;
    if (Orvan_GUIMenu_Menu_Page* pxPage = GUISys::FindMenuPageByID(OSK::PAGE_ID))
        Walk(*pxPage, "", [&](Orvan_GUIMenu_Root& rx, const std::string&) {
            if (rx.GetType() != Orvan_GUIMenu_Root::TYPE_WIDGET_BUTTON)
                return;
            auto& rxButton = static_cast<Orvan_GUIMenu_Widget_Button&>(rx);
            for (u32 i = 0; i < rxButton.GetCommands().GetCount(); ++i)
                if (Name(rxButton.GetCommands().GetActionButtonCommandData(i)->xCommand.m_xCommand) ==
                    "Menu.OSK.ButtonClick")
                {
                    axKeys.push_back(&rxButton);
                    break;
                }
        });
    // The keyboard takes one press in a few frames.
    const u32 uFrame = Orvan_Timers::s_uFrameNumber;
    const auto Press = [](const std::function<void()>& fnPress) {
        Orvan_Timers::s_uFrameNumber += 6;
        fnPress();
    };
    std::vector<std::u16string> x;
    for (Orvan_GUIMenu_Widget_Button* pxKey : axKeys)
        for (bool bCapitals : {false, true})
        {
            while (OSK::GetText() && OSK::GetText()[0])
                Press([] { OSK::ConsoleCmd_OSKDeleteChar(false); });
            OSK::s_bUpperCaseOSK = bCapitals;
            std::u16string xTyped;
            for (int i = 0; i < 1000; ++i)
            {
                Press([pxKey] { pxKey->GetCommands().Execute(GUIINPUT_SELECT, false); });
                const std::u16string xNow = Copy(OSK::GetText());
                if (xNow == xTyped)
                    break;
                xTyped = xNow;
            }
            if (!xTyped.empty())
                x.push_back(xTyped);
        }
    Orvan_Timers::s_uFrameNumber = uFrame;
    return x;
}

void EndNameEntry()
{
    GUISys::Platform_EndTextInput();
    M::s_eEditProfileState = M::EDIT_IDLE;
    M::s_wszProfileEditName[0] = 0;
}

// What the load list's text of a slot shows of a save of each name: the
// file name the game gives it, as the list shows it.
std::vector<std::u16string> SlotTexts(const std::vector<std::u16string>& axNames, u32 uSlot)
{
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(WLS::PAGE_LOAD_LIST);
    Orvan_GUIMenu_Root* pxItem = pxPage ? pxPage->FindContainerObject(WLS::SlotTextID(uSlot)) : nullptr;
    if (!pxItem || pxItem->GetType() != Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT)
        return {};
    char aacFiles[WLS::SLOTS][WLS::FILE_NAME_SIZE];
    bool abExists[WLS::SLOTS];
    std::memcpy(aacFiles, WLS::s_aacSaveFilenames, sizeof aacFiles);
    std::memcpy(abExists, WLS::s_abSaveExists, sizeof abExists);
    std::vector<std::u16string> x;
    for (const std::u16string& xName : axNames)
    {
        WLS::MakeSaveFileName(xName.c_str(), uSlot, WLS::s_aacSaveFilenames[uSlot]);
        WLS::s_abSaveExists[uSlot] = true;
        WLS::ShowSlotTexts();
        x.push_back(Copy(static_cast<Orvan_GUIMenu_Element_Text*>(pxItem)->GetText()));
    }
    std::memcpy(WLS::s_aacSaveFilenames, aacFiles, sizeof aacFiles);
    std::memcpy(WLS::s_abSaveExists, abExists, sizeof abExists);
    return x;
}

// A profile slot's texts as the game keeps them.
std::u16string SlotName(const std::u16string& xName)
{
    LAS::SetProfileName(0, xName.c_str());
    const std::u16string x = Copy(LAS::GetProfileName(0));
    LAS::ClearProfileSlot(0);
    return x;
}

std::u16string SlotDate(const Orvan_Time& rxTime)
{
    LAS::SetProfileDateTime(0, rxTime);
    const std::u16string x = Copy(LAS::GetProfileDateTimeText(0));
    LAS::ClearProfileSlot(0);
    return x;
}

std::u16string SlotDescription(u32 uPlace, int iShare)
{
    Orvan_WChar awc[LAS::SLOT_TEXT_LENGTH + 1];
    LAS::FormatProfileDescription(uPlace, static_cast<f32>(iShare), awc);
    return Copy(awc);
}

// Every text the subtitle shows of the dialogue loaded: each line's
// subtitle, or each piece of one shown in pieces, as the dialogue system
// gives it out while the line plays.
std::vector<std::u16string> SubtitlesShown()
{
    using ODS = Orvan_Dialogue_System;
    std::vector<const Orvan_Dialogue_Line*> axLines;
    ODS::s_xStorageHandler.m_xLines.Traverse(
        [](unsigned int, Orvan_Dialogue_Line** ppx, void* p) {
            static_cast<std::vector<const Orvan_Dialogue_Line*>*>(p)->push_back(*ppx);
            return true;
        },
        &axLines);
    std::vector<std::u16string> x;
    for (const Orvan_Dialogue_Line* pxLine : axLines)
    {
        ODS::SetCurrentDialogueLine(pxLine, 0, 1.0f);
        for (u32 i = 0; i < ODS::s_iSubtitleLength; ++i)
        {
            ODS::s_fSubtitleTimer = static_cast<float>(i) / static_cast<float>(ODS::s_iSubtitleLength);
            Orvan_WChar awcPiece[ODS::SUBTITLE_PIECE_UNITS];
            const std::u16string xShown = Copy(ODS::GetSubtitleText(awcPiece, ODS::SUBTITLE_PIECE_UNITS));
            if (!xShown.empty() && std::find(x.begin(), x.end(), xShown) == x.end())
                x.push_back(xShown);
        }
        ODS::RemoveCurrentDialogueLine(pxLine);
    }
    return x;
}

// The most collectibles of one character that a level has, by the
// characters' tables.
int MostCollectiblesInALevel()
{
    int iMost = 0;
    const auto Count = [&iMost](int (*pfnBit)(int, int)) {
        for (int iRow = 0; iRow < static_cast<int>(Dosk_Player_HUD::CHARACTER_ROWS); ++iRow)
        {
            int n = 0;
            for (int iColumn = 0; iColumn < 16; ++iColumn)
                n += pfnBit(iRow, iColumn) != -1 ? 1 : 0;
            iMost = std::max(iMost, n);
        }
    };
    Count([](int r, int c) { return Dosk_Pimm_HUD::GetCollectibleBitIndex(r, c); });
    Count([](int r, int c) { return Dosk_Dorb_HUD::GetCollectibleBitIndex(r, c); });
    Count([](int r, int c) { return Dosk_Yela_HUD::GetCollectibleBitIndex(r, c); });
    Count([](int r, int c) { return Dosk_Trune_HUD::GetCollectibleBitIndex(r, c); });
    return iMost;
}

// The texts the game writes into an element, by the element's id: each
// text it can write there, at its widest; raxMissing gets what the disc
// lacks of them.
using TextsFor = std::function<std::vector<std::u16string>(Orvan_GUIMenu_Element_Text&, std::vector<std::string>&)>;

std::u16string Key(u32 uPage, const char* pszKey, std::vector<std::string>& raxMissing)
{
    const Orvan_WChar* psz = Orvan_HashedLocalisedText::GetString(uPage, Orvan_GetHashID(pszKey));
    if (psz == nullptr)
        raxMissing.push_back(pszKey);
    return Copy(psz);
}

std::map<u32, TextsFor> RunTimeTexts(const std::vector<std::u16string>& axTypedNames,
                                     const std::vector<std::u16string>& axSubtitles,
                                     const std::vector<std::u16string>& axLevels)
{
    std::map<u32, TextsFor> x;
    // The name of a level that could not be loaded: each level of the disc.
    x[Orvan_GetHashID("LevelNotLoaded/Level")] = [axLevels](Orvan_GUIMenu_Element_Text&,
                                                            std::vector<std::string>& raxMissing) {
        if (axLevels.empty())
            raxMissing.push_back("the disc's levels");
        return axLevels;
    };
    // The quit box's questions.
    x[M::QUIT_BOX_TEXT] = [](Orvan_GUIMenu_Element_Text&, std::vector<std::string>& raxMissing) {
        std::vector<std::u16string> ax;
        for (const char* pszKey : {"MENU_QUITBOX_QUITGAME", "MENU_QUITBOX_QUITNOSAVE", "MENU_QUITBOX_QUITEPISODE",
                                   "MENU_QUITBOX_PLAYER_DROPOUT"})
            ax.push_back(Key(M::TEXT_PAGE_FRONTEND, pszKey, raxMissing));
        return ax;
    };
    // The tutorial notice: any text of the objectives page.
    x[Dosk_Player_HUD::ELEMENT_TUTORIAL_TEXT] = [](Orvan_GUIMenu_Element_Text&, std::vector<std::string>& raxMissing) {
        std::vector<std::u16string> ax;
        Orvan_HashedLocalisedText_Page** ppxPage =
            Orvan_HashedLocalisedText::s_xPageTree.GetDataByHash(Dosk_Player_HUD::TEXT_PAGE_OBJECTIVES, true);
        for (u32 i = 0; ppxPage && *ppxPage && i < (*ppxPage)->m_uStringCount; ++i)
            ax.push_back(Copy((*ppxPage)->m_ppwszStrings[i]));
        if (ax.empty())
            raxMissing.push_back("the texts of its page");
        return ax;
    };
    // A line of dialogue spoken in play.
    x[Dosk_Player_HUD::ELEMENT_SUBTITLE] = [axSubtitles](Orvan_GUIMenu_Element_Text&,
                                                         std::vector<std::string>& raxMissing) {
        if (axSubtitles.empty())
            raxMissing.push_back("the subtitles of the dialogue");
        return axSubtitles;
    };
    // The name being typed on the keyboard.
    x[OSK::TEXT_ELEMENT_ID] = [axTypedNames](Orvan_GUIMenu_Element_Text& rx, std::vector<std::string>& raxMissing) {
        if (axTypedNames.empty())
            raxMissing.push_back("a name typed on its keyboard");
        return Widest(axTypedNames, FontOf(rx));
    };
    // A profile's name: as typed, or, for a save whose header cannot be
    // read, its file's name.
    const auto ProfileName = [axTypedNames](Orvan_GUIMenu_Element_Text& rx) {
        std::vector<std::u16string> axNames = axTypedNames;
        for (const std::u16string& xFile : SlotTexts(axTypedNames, 0))
            axNames.push_back(xFile);
        std::vector<std::u16string> ax;
        for (const std::u16string& xName : Widest(axNames, FontOf(rx)))
            ax.push_back(SlotName(xName));
        return ax;
    };
    x[M::PROFILE_DETAIL_NAME] = [ProfileName](Orvan_GUIMenu_Element_Text& rx, std::vector<std::string>&) {
        return ProfileName(rx);
    };
    for (u32 uLabel : M::PROFILE_SLOT_LABELS)
        x[uLabel] = [ProfileName](Orvan_GUIMenu_Element_Text& rx, std::vector<std::string>& raxMissing) {
            std::vector<std::u16string> ax = ProfileName(rx);
            ax.push_back(Key(M::TEXT_PAGE_FRONTEND, "MENU_PROFILE_LABEL_EMPTY", raxMissing));
            return ax;
        };
    // The date of a save: each field through what the clock gives; and the
    // mark of a save without one.
    x[M::PROFILE_DETAIL_DATE] = [](Orvan_GUIMenu_Element_Text& rx, std::vector<std::string>&) {
        const auto Date = [](const std::vector<int>& ai) {
            Orvan_Time xTime = {};
            xTime.uYear = static_cast<u16>(ai[0]);
            xTime.uMonth = static_cast<u8>(ai[1] / 31 + 1);
            xTime.uDay = static_cast<u8>(ai[1] % 31 + 1);
            xTime.uHour = static_cast<u8>(ai[2]);
            xTime.uMinute = static_cast<u8>(ai[3]);
            return SlotDate(xTime);
        };
        const std::vector<int> aiWidest =
            WidestValues({{1, 0xFFFF}, {0, 12 * 31 - 1}, {0, 23}, {0, 59}}, Date, FontOf(rx));
        return std::vector<std::u16string>{Date(aiWidest), SlotDate(Orvan_Time{})};
    };
    // A save's place, each that a level can be named by (or none), and the
    // widest share complete (0 to 100).
    x[M::PROFILE_DETAIL_DESCRIPTION] = [](Orvan_GUIMenu_Element_Text& rx, std::vector<std::string>&) {
        const auto Share = [](const std::vector<int>& ai) { return SlotDescription(0, ai[0]); };
        const int iShare = WidestValues({{0, 100}}, Share, FontOf(rx))[0];
        std::vector<std::u16string> ax = {SlotDescription(0, iShare)};
        for (unsigned int uPlace = 0; uPlace < Dosk_Episode_Descriptions::GetPlaceCount(); ++uPlace)
            ax.push_back(SlotDescription(Dosk_Episode_Descriptions::GetPlaceDisplayName(uPlace), iShare));
        return ax;
    };
    // The load list's file names.
    for (u32 uSlot = 0; uSlot < WLS::SLOTS; ++uSlot)
        x[WLS::SlotTextID(uSlot)] = [axTypedNames, uSlot](Orvan_GUIMenu_Element_Text& rx, std::vector<std::string>&) {
            return Widest(SlotTexts(axTypedNames, uSlot), FontOf(rx));
        };
    // The episode's times: minutes, seconds and hundredths each through
    // their range.
    for (u32 uTime : {M::EPISODE_TIME_YOURS, M::EPISODE_TIME_TARGET, M::EPISODE_TIME_BEST})
        x[uTime] = [](Orvan_GUIMenu_Element_Text& rx, std::vector<std::string>&) {
            const auto Time = [](const std::vector<int>& ai) {
                Orvan_WChar awc[M::EPISODE_TIME_SIZE];
                M::GetEpisodeTimeText(static_cast<f32>(60 * ai[0] + ai[1]) + (static_cast<f32>(ai[2]) + 0.5f) / 100.0f,
                                      awc);
                return Copy(awc);
            };
            return std::vector<std::u16string>{Time(WidestValues({{0, 59}, {0, 59}, {0, 99}}, Time, FontOf(rx)))};
        };
    return x;
}

// The numeric fields the HUD posts counts to, with the most each shows:
// collectibles found and in the level.
std::map<u32, int> CountFields()
{
    const int iMost = MostCollectiblesInALevel();
    std::map<u32, int> x;
    for (u32 uField : {u32(Dosk_Player_HUD::ELEMENT_GLOBAL_FOUND), u32(Dosk_Player_HUD::ELEMENT_GLOBAL_TOTAL),
                       u32(Dosk_Player_HUD::ELEMENT_COLLECTIBLES_FOUND),
                       u32(Dosk_Player_HUD::ELEMENT_COLLECTIBLES_IN_LEVEL), u32(Dosk_Pimm_HUD::FOUND),
                       u32(Dosk_Pimm_HUD::TOTAL), u32(Dosk_Dorb_HUD::FOUND), u32(Dosk_Dorb_HUD::TOTAL),
                       u32(Dosk_Yela_HUD::FOUND), u32(Dosk_Yela_HUD::TOTAL), u32(Dosk_Trune_HUD::FOUND),
                       u32(Dosk_Trune_HUD::TOTAL)})
        x[uField] = iMost;
    return x;
}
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
        Orvan_GUIMenu_Draw::s_pfnQuadObserver = [](const Orvan_GUIMenu_QuadDraw& x) { g_xQuads.push_back(x); };
        Dosk_SpecialCharSystem::InstallFontHooks();
    }
    void TearDown() override
    {
        Orvan_GUIMenu_Draw::s_pfnTextObserver = nullptr;
        Orvan_GUIMenu_Draw::s_pfnQuadObserver = nullptr;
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
        EndNameEntry();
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

    // The pictures each page shows (by the page's name), and whether the
    // menu background shows behind it: behind every page but the HUD's and
    // those that cover the screen themselves (the loading pages). A picture
    // the game moves (the background's character, which rises from below
    // the screen and sinks again) is taken over the whole way.
    struct PagePictures
    {
        bool bOverBackground = true;
        std::vector<std::pair<std::string, Area>> axPictures;
    };
    std::map<std::string, PagePictures> Pictures()
    {
        std::map<std::string, PagePictures> x;
        const auto Measure = [&x](Orvan_GUIMenu_Root& rx, const std::string& szPage, const std::string& szPath) {
            if (rx.GetType() != Orvan_GUIMenu_Root::TYPE_ELEMENT_IMAGE)
                return;
            auto& rxImage = static_cast<Orvan_GUIMenu_Element_Image&>(rx);
            if (CoversTheScreen(rxImage))
                x[szPage].bOverBackground = false;
            const Area xNow = PictureOf(rxImage);
            if (xNow.Empty())
                return;
            auto& axPictures = x[szPage].axPictures;
            const auto it = std::find_if(axPictures.begin(), axPictures.end(),
                                         [&szPath](const auto& xPicture) { return xPicture.first == szPath; });
            if (it == axPictures.end())
                axPictures.emplace_back(szPath, xNow);
            else
                it->second.Add(xNow);
        };
        ForEachObject(Measure);
        M::InitBackgroundInfo();
        ForEachObject(Measure);
        M::ResetBackground();
        for (u32 uPage = 0; uPage < GUISys::GetPageCount(); ++uPage)
            if (Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetPage(uPage); pxPage && IsHUDPage(pxPage->GetID()))
                x[Name(pxPage->GetName())].bOverBackground = false;
        return x;
    }

    // Each text the element shows, as it draws it: what it holds, or every
    // text the game writes into it.
    std::vector<Drawn> TextsOf(Orvan_GUIMenu_Root& rx, const std::map<u32, TextsFor>& axRunTime,
                               const std::map<u32, int>& axCounts, std::vector<std::string>& raxMissing)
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
        const auto Show = [&](const std::u16string& xText) {
            rxText.SetText(xText.c_str());
            const std::vector<Drawn> xShown = DrawnBy(rxText);
            x.insert(x.end(), xShown.begin(), xShown.end());
        };
        if (const auto it = axRunTime.find(rx.GetID()); it != axRunTime.end())
        {
            for (const std::u16string& xText : it->second(rxText, raxMissing))
                Show(xText);
            return x;
        }
        // A numeric field's text: every count the game posts to it.
        Orvan_GUIMenu_Root* pxField = rx.GetParent();
        if (rxText.GetText() == nullptr && rxText.GetTextID() == 0 && pxField &&
            pxField->GetType() == Orvan_GUIMenu_Root::TYPE_WIDGET_NUMERIC)
        {
            auto& rxField = static_cast<Orvan_GUIMenu_Widget_Numeric&>(*pxField);
            const auto it = axCounts.find(rxField.GetID());
            for (int i = 0; it != axCounts.end() && i <= it->second; ++i)
            {
                rxField.SetValue(static_cast<float>(i));
                rxField.Update(0.0f);
                if (rxText.GetText() == nullptr)
                    break;
                const std::vector<Drawn> xShown = DrawnBy(rxText);
                x.insert(x.end(), xShown.begin(), xShown.end());
            }
            if (rxText.GetText() == nullptr)
                raxMissing.push_back("the count its field shows (no case here gives one)");
            return x;
        }
        if (rxText.GetText() == nullptr && rxText.GetTextID() == 0)
        {
            // The credits read only the text page of theirs.
            if (rx.GetID() != M::CREDITS_TEXT_FRONTEND && rx.GetID() != M::CREDITS_TEXT_GAME_END)
                raxMissing.push_back("the text the game fills in (no case here gives one)");
            return x;
        }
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
    const std::map<u32, int> axCounts = CountFields();
    for (const auto& [iLanguage, axLanguageFiles] : axLanguages)
    {
        const std::string szLanguage = g_aszTwoCharCodes[iLanguage];
        SCOPED_TRACE("language " + szLanguage);
        Load(iLanguage, axFiles, axLanguageFiles);
        std::vector<std::u16string> axLevels;
        for (const std::string& szFile : axFiles)
            if (szFile.rfind("envs\\", 0) == 0 && fs::path(szFile).extension() == ".vela")
                axLevels.emplace_back(szFile.begin(), szFile.end());
        const std::map<u32, TextsFor> axRunTime = RunTimeTexts(TypeNames(), SubtitlesShown(), axLevels);
        const std::map<std::string, PagePictures> axPictures = Pictures();
        const Orvan_GUIMenu_Menu_Page* pxBackground = GUISys::FindMenuPageByID(M::PAGE_BACKGROUND);
        ASSERT_NE(pxBackground, nullptr);
        const std::string szBackground = Name(pxBackground->GetName());
        ASSERT_TRUE(axPictures.count(szBackground)) << "the menu background shows no picture";
        std::size_t uChecked = 0;
        ForEachObject([&](Orvan_GUIMenu_Root& rx, const std::string& szPage, const std::string& szPath) {
            std::vector<std::string> axMissing;
            // The pictures shown with the page.
            std::vector<std::pair<std::string, Area>> axWith;
            const auto itPage = axPictures.find(szPage);
            for (const std::string& sz : {szPage, szBackground})
                if (const auto it = axPictures.find(sz); it != axPictures.end() &&
                                                         (sz == szPage || itPage == axPictures.end() ||
                                                          itPage->second.bOverBackground))
                    for (const auto& xPicture : it->second.axPictures)
                        axWith.emplace_back(xPicture.first, xPicture.second);
            for (const Drawn& d : TextsOf(rx, axRunTime, axCounts, axMissing))
            {
                ++uChecked;
                const std::string szWhy = Misfit(d);
                EXPECT_TRUE(szWhy.empty()) << "page " << szPage << ", widget " << szPath << ", language "
                                           << szLanguage << ": \"" << Utf8(d.xText) << "\" does not fit: " << szWhy;
                const Area xLines = LinesOf(d);
                for (const auto& [szPicture, xPicture] : axWith)
                    if (RunsInto(xLines, xPicture))
                    {
                        ADD_FAILURE() << "page " << szPage << ", widget " << szPath << ", language " << szLanguage
                                      << ": \"" << Utf8(d.xText) << "\" runs into the picture " << szPicture
                                      << ": its lines " << xLines << ", the picture " << xPicture;
                        break;
                    }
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
