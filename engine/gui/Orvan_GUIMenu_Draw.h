#pragma once
// Everything the GUI asks of the renderer, in one place: the overlay quad,
// the font system, display flushes and the widescreen offset. Tests watch
// the draws through the observers.
#include "engine/core/Orvan_Types.h"
#include "engine/gui/Orvan_GUIMenu_Types.h"

struct Orvan_GUIMenu_QuadDraw
{
    f32 fX, fY, fWidth, fHeight; // the quad's corners start at (fX, fY)
    Orvan_GUIMenu_UV xUV0, xUV1;
    u32 uColour;
    i32 iTexture;
    u32 uTranslucencyMode;
};

struct Orvan_GUIMenu_TextDraw
{
    Orvan_Bounding_Rectangle xRect;
    f32 fXOffset, fYOffset, fLineSpacing, fScale;
    u32 uColour;
    u32 uFlags;
    i32 iFont;
    const Orvan_WChar* pszText;
};

class Orvan_GUIMenu_Draw
{
public:
    // Font print flags the GUI sets itself.
    enum : u32
    {
        TEXT_CENTRE = 0x4,
        TEXT_WRAP = 0x80,
        TEXT_FROM_TOP_LEFT = 0x100,
        TEXT_FORMAT = 0x1000,
    };

    static void FlushDisplay();
    static void AllowFullScreenRendering();
    static void Quad(const Orvan_GUIMenu_QuadDraw& xQuad);
    // The text is drawn as it stands, never as a format.
    static void Text(const Orvan_GUIMenu_TextDraw& xText);
    static float GetWidthOfString(const Orvan_WChar* pszText, float fScale);
    // The height of the text wrapped at fWidth in the font, at scale 1.
    static float GetHeightOfText(const Orvan_WChar* pszText, float fWidth, int iFont);
    static int GetFontHandle(const char* pszName);
    // The font system's translucency mode; returns the previous one.
    static u32 SetFontTranslucencyMode(u32 uMode);

    // The renderer shifts 2D drawing for widescreen while this is set.
    static bool s_bOffsetForWidescreen;

    static void (*s_pfnQuadObserver)(const Orvan_GUIMenu_QuadDraw&);
    static void (*s_pfnTextObserver)(const Orvan_GUIMenu_TextDraw&);
    static u32 s_uFullScreenRequests;

private:
    static u32 s_uFontTranslucencyMode;
};

// Switches the widescreen offset off for what is drawn while it lives (when
// asked and the offset is on), flushing what was drawn before, and puts it
// back afterwards.
class Orvan_GUIMenu_WidescreenOff
{
public:
    explicit Orvan_GUIMenu_WidescreenOff(bool bSwitchOff) : m_bRemembered(Orvan_GUIMenu_Draw::s_bOffsetForWidescreen)
    {
        if (bSwitchOff && m_bRemembered)
        {
            Orvan_GUIMenu_Draw::FlushDisplay();
            Orvan_GUIMenu_Draw::s_bOffsetForWidescreen = false;
        }
    }
    ~Orvan_GUIMenu_WidescreenOff()
    {
        if (Orvan_GUIMenu_Draw::s_bOffsetForWidescreen != m_bRemembered)
        {
            Orvan_GUIMenu_Draw::FlushDisplay();
            Orvan_GUIMenu_Draw::s_bOffsetForWidescreen = m_bRemembered;
        }
    }
    Orvan_GUIMenu_WidescreenOff(const Orvan_GUIMenu_WidescreenOff&) = delete;
    Orvan_GUIMenu_WidescreenOff& operator=(const Orvan_GUIMenu_WidescreenOff&) = delete;

private:
    bool m_bRemembered;
};
