/*
 * Passes the GUI's quads and texts on to the overlay quad and the font system, and answers text
 * measurements. An observer, when set, is given each draw before the renderer is, so it sees what
 * was asked for. The rest is shared static state: the widescreen flag, a count of full screen
 * requests and the font translucency mode.
 */
#include "engine/gui/Orvan_GUIMenu_Draw.h"

#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Overlay_Quad.h"
#include "engine/render/Orvan_Render.h"

bool Orvan_GUIMenu_Draw::s_bOffsetForWidescreen = false;
void (*Orvan_GUIMenu_Draw::s_pfnQuadObserver)(const Orvan_GUIMenu_QuadDraw&) = nullptr;
void (*Orvan_GUIMenu_Draw::s_pfnTextObserver)(const Orvan_GUIMenu_TextDraw&) = nullptr;
u32 Orvan_GUIMenu_Draw::s_uFullScreenRequests = 0;
u32 Orvan_GUIMenu_Draw::s_uFontTranslucencyMode = 1;

void Orvan_GUIMenu_Draw::FlushDisplay()
{
    Orvan_Render::Platform_FlushDisplay();
}

void Orvan_GUIMenu_Draw::AllowFullScreenRendering()
{
    ++s_uFullScreenRequests;
}

void Orvan_GUIMenu_Draw::Quad(const Orvan_GUIMenu_QuadDraw& x)
{
    if (s_pfnQuadObserver)
        s_pfnQuadObserver(x);
    Orvan_Overlay_Quad& rxQuad = Orvan_Render::Overlay;
    rxQuad.SetColour(x.uColour);
    rxQuad.SetTexture(x.iTexture);
    rxQuad.SetTranslucencyMode(static_cast<int>(x.uTranslucencyMode));
    rxQuad.SetRectXY(x.fX, x.fY, x.fWidth, x.fHeight);
    // The rectangle takes a corner and a size where the draw holds two corners: u from 0.25 to
    // 0.75 goes in as 0.25 and 0.5.
    rxQuad.SetRectUV(x.xUV0.u, x.xUV0.v, x.xUV1.u - x.xUV0.u, x.xUV1.v - x.xUV0.v);
    rxQuad.Render(true);
}

void Orvan_GUIMenu_Draw::Text(const Orvan_GUIMenu_TextDraw& x)
{
    if (s_pfnTextObserver)
        s_pfnTextObserver(x);
    if (!x.pszText)
        return;
    Orvan_Font_System::SetFont(x.iFont);
    // Laid out in the element's rectangle: centring, wrapping and clipping
    // are the rectangle's, the offsets measured from its corner.
    Orvan_Font_System::Print(x.xRect, x.fXOffset, x.fYOffset, x.fLineSpacing, x.fScale, x.uColour,
                             x.uFlags & ~static_cast<u32>(TEXT_FORMAT), x.pszText);
}

float Orvan_GUIMenu_Draw::GetWidthOfString(const Orvan_WChar* pszText, float fScale)
{
    return pszText ? Orvan_Font_System::GetWidthOfString(pszText, fScale, 0xFFFFFFFF) : 0.0f;
}

// Counts the lines the font system splits the text into and multiplies by the font's height, so
// three lines of height 20 give 60. The font stays selected afterwards.
float Orvan_GUIMenu_Draw::GetHeightOfText(const Orvan_WChar* pszText, float fWidth, int iFont)
{
    if (!pszText)
        return 0.0f;
    Orvan_Font_System::SetFont(iFont);
    u32 uLines = 0;
    // Each pass moves p on by at least one character, which is what ends the loop when the split
    // point does not move.
    for (const Orvan_WChar* p = pszText; *p;)
    {
        float fUsed = 0.0f;
        int iCount = 0;
        const Orvan_WChar* pNext = Orvan_Font_System::FindSplitPoint(p, fWidth, 1.0f, fUsed, iCount);
        // A character wider than the line still takes a line of its own.
        p = pNext == p ? p + 1 : pNext;
        ++uLines;
    }
    return static_cast<float>(uLines) * Orvan_Font_System::GetFontHeight();
}

int Orvan_GUIMenu_Draw::GetFontHandle(const char* pszName)
{
    return pszName ? Orvan_Font_System::GetFontHandle(pszName) : -1;
}

u32 Orvan_GUIMenu_Draw::SetFontTranslucencyMode(u32 uMode)
{
    const u32 uPrevious = s_uFontTranslucencyMode;
    s_uFontTranslucencyMode = uMode;
    return uPrevious;
}
