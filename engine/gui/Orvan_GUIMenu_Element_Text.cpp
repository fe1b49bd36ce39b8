/*
 * Draws a block of menu text and keeps the state behind it: an own string or a localised string
 * id, a font, print settings and a scroll position. Render copies the settings into a struct for
 * one draw, lets modifiers and animators change that copy through the two free functions at the
 * end, then prints once, or three times when the text scrolls. An own string takes precedence over
 * the id, so SetTextID drops the string. The font handle is looked up by name in Render, after
 * SetFontByName has reset it.
 */
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"

#include "engine/core/Orvan_StringUtil.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"

#include <cmath>
#include <new>

static const Orvan_WChar g_wszScrollPadText[] = u"  ---  ";

Orvan_GUIMenu_Element_Text::~Orvan_GUIMenu_Element_Text()
{
    delete[] m_pszText;
}

// Copies the string into a buffer this element owns. A null leaves the old text in place;
// ClearText is the way to remove it. An empty string still gets a buffer of one character, which
// makes m_pszText non-null and so hides the text id from Render.
void Orvan_GUIMenu_Element_Text::SetText(const Orvan_WChar* pszText)
{
    if (!pszText)
        return;
    const u32 uLength = Orvan_StringUtil::Length(pszText);
    // The capacity counts the terminator, and the buffer is reused while it is large enough. A
    // text of 7 characters makes it 8, a later one of 2 fits, and one of 8 needs 9 and
    // reallocates.
    if (uLength + 1 > m_uTextCapacity)
    {
        // The new buffer is taken before the old one is freed, so a failed allocation leaves the
        // old text intact.
        Orvan_WChar* pszNew = new (std::nothrow) Orvan_WChar[uLength + 1];
        if (!pszNew)
            return;
        delete[] m_pszText;
        m_pszText = pszNew;
        m_uTextCapacity = uLength + 1;
    }
    for (u32 i = 0; i <= uLength; ++i)
        m_pszText[i] = pszText[i];
}

void Orvan_GUIMenu_Element_Text::SetText(const char* pszText)
{
    if (!pszText)
        return;
    u32 n = 0;
    while (pszText[n])
        ++n;
    Orvan_WChar* psz = new (std::nothrow) Orvan_WChar[n + 1];
    if (!psz)
        return;
    // Going through u8 keeps bytes above 127 positive: 0xE9 becomes 0x00E9, where a signed char
    // would be sign-extended to 0xFFE9.
    for (u32 i = 0; i <= n; ++i)
        psz[i] = static_cast<u8>(pszText[i]);
    SetText(psz);
    delete[] psz;
}

// Pointer and capacity are reset together. A capacity left above zero would let the next SetText
// skip its allocation and write through null.
void Orvan_GUIMenu_Element_Text::ClearText()
{
    delete[] m_pszText;
    m_pszText = nullptr;
    m_uTextCapacity = 0;
}

void Orvan_GUIMenu_Element_Text::SetTextID(u32 uID)
{
    m_uTextID = uID;
    ClearText();
}

const Orvan_WChar* Orvan_GUIMenu_Element_Text::GetTextUsingTextID() const
{
    return Orvan_HashedLocalisedText::GetString(m_uTextPage, m_uTextID);
}

void Orvan_GUIMenu_Element_Text::SetFontByName(const char* pszName)
{
    m_xFontName.Set(pszName);
    m_iFont = -1;
}

// The fields are read in stored order, with uVersion deciding which are present; a field that is
// absent keeps the value it had. Version 3 holds a string read by ReadString, version 5 a counted
// 16-bit one, and version 6 a text page in place of a string.
void Orvan_GUIMenu_Element_Text::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                     u32 uVersion)
{
    Orvan_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    if (uVersion < 4)
    {
        Orvan_String xText;
        Orvan_GUIMenu_Reader::ReadString(rxStream, xText, MAX_TEXT);
        if (xText.GetLength() != 0)
            SetText(xText.GetText());
    }
    else if (uVersion < 6)
    {
        u32 uCount = 0;
        rxStream >> uCount;
        if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, 2, 0xFFFFFFFFu, "a text runs past the chunk"))
            return;
        // The first 1023 characters are kept; all are read.
        Orvan_WChar awcText[MAX_TEXT] = {};
        // Reading goes on past the kept part so that the stream stands at the text id afterwards.
        // With a count of 1500, 1023 characters are stored and 477 dropped; the last slot stays
        // zero from the initialiser and ends the string.
        for (u32 i = 0; i < uCount; ++i)
        {
            Orvan_WChar c = 0;
            rxStream >> c;
            if (i < MAX_TEXT - 1)
                awcText[i] = c;
        }
        if (awcText[0] != 0)
            SetText(awcText);
    }
    else
        rxStream >> m_uTextPage;
    if (uVersion >= 2)
    {
        u32 uID = 0;
        rxStream >> uID;
        // A non-zero id discards the string read just above.
        if (uID != 0)
            SetTextID(uID);
    }
    Orvan_String xFont;
    Orvan_GUIMenu_Reader::ReadString(rxStream, xFont, MAX_TEXT);
    SetFontByName(xFont.GetText());
    if (uVersion >= 1)
        rxStream >> m_fScale;
    if (uVersion >= 3)
        rxStream >> m_uRenderFlags;
    if (uVersion < 5)
        m_uRenderFlags |= Orvan_GUIMenu_Draw::TEXT_WRAP;
    if (uVersion >= 5)
        rxStream >> m_fScrollSpeed;
    if (uVersion >= 7)
        rxStream >> m_fLineSpacing;
    ReadAllChildObjects(rxStream, this);
}

void Orvan_GUIMenu_Element_Text::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Element_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Element_Text>(pxSource);
    if (!px)
        return;
    SetFontByName(px->m_xFontName.GetText());
    m_uTextPage = px->m_uTextPage;
    if (px->m_pszText)
        SetText(px->m_pszText);
    else
        SetTextID(px->m_uTextID);
    m_fXOffset = px->m_fXOffset;
    m_fYOffset = px->m_fYOffset;
    m_fScale = px->m_fScale;
    m_uRenderFlags = px->m_uRenderFlags;
    m_fScrollSpeed = px->m_fScrollSpeed;
    m_fLineSpacing = px->m_fLineSpacing;
    // The copy starts its ticker from the beginning, however far the source had scrolled.
    m_fScrollPosition = 0.0f;
}

void Orvan_GUIMenu_Element_Text::Render(u32 uMode, float fLeft, float fTop, float fRight, float fLower)
{
    using Draw = Orvan_GUIMenu_Draw;
    // A text across the middle of the screen is not shifted for widescreen.
    const Orvan_GUIMenu_WidescreenOff xWidescreen(m_xWorldPos.x < Orvan_Viewport::CentreX &&
                                                  m_xWorldPos.x + m_fWidth > Orvan_Viewport::CentreX);
    if (m_iFont == -1 && m_xFontName.GetLength() != 0)
        m_iFont = Draw::GetFontHandle(m_xFontName.GetText());

    RenderValues x;
    // The top left corner is cut to whole units but the other two edges are not, so the width can
    // change by less than one: 10.7 to 110.7 becomes 10 to 110.7.
    x.xRect = {std::trunc(fLeft), std::trunc(fTop), fRight, fLower};
    x.fScrollSpeed = m_fScrollSpeed;
    x.fXOffset = m_fXOffset;
    x.fYOffset = m_fYOffset;
    x.fScale = m_fScale;
    x.uColour = Orvan_GUIMenu_PackColour(GetColour());
    x.uTranslucency = GetTranslucencyMode();
    x.uFlags = m_uRenderFlags;
    x.pszText = m_pszText ? m_pszText : (m_uTextID ? GetTextUsingTextID() : nullptr);
    x.iFont = m_iFont;
    ApplyModifierChanges(uMode, x);

    const u32 uPreviousMode = Draw::SetFontTranslucencyMode(x.uTranslucency);
    if (x.pszText)
    {
        Orvan_GUIMenu_TextDraw xPrint = {x.xRect,  x.fXOffset, x.fYOffset, m_fLineSpacing,
                                         x.fScale, x.uColour,  x.uFlags,   x.iFont,
                                         x.pszText};
        const float fRectWidth = x.xRect.m_fRight - x.xRect.m_fLeft;
        bool bScrolled = false;
        // The position is tested as well as the speed, so a ticker whose speed drops to zero stays
        // where it stopped instead of jumping back.
        if (x.fScrollSpeed != 0.0f || m_fScrollPosition != 0.0f)
        {
            const float fTextWidth = Draw::GetWidthOfString(x.pszText, x.fScale);
            if (fTextWidth <= fRectWidth || fRectWidth < 1.0f)
                m_fScrollPosition = 0.0f;
            else
            {
                m_fScrollPosition += x.fScrollSpeed * Orvan_Timers::s_fFrameTime;
                const float fGapWidth = Draw::GetWidthOfString(g_wszScrollPadText, x.fScale);
                const float fCycle = fTextWidth + fGapWidth;
                // Wrapping at text plus gap hides the jump. With a text of 300, a gap of 40 and a
                // rectangle of 200, position 330 puts the text at -330, the gap at -30 and the
                // second copy at 10. At 340 the second copy would reach 0, just where the first is
                // drawn once the position wraps.
                m_fScrollPosition = fCycle > 0.0f ? std::fmod(m_fScrollPosition, fCycle) : 0.0f;
                // The position feeds the next frame, so an infinite or NaN value would otherwise
                // stay for good.
                if (!std::isfinite(m_fScrollPosition))
                    m_fScrollPosition = 0.0f;
                xPrint.uFlags = (x.uFlags | Draw::TEXT_FROM_TOP_LEFT) & ~static_cast<u32>(Draw::TEXT_CENTRE);
                xPrint.fXOffset = -m_fScrollPosition;
                Draw::Text(xPrint);
                xPrint.fXOffset = -m_fScrollPosition + fTextWidth;
                xPrint.pszText = g_wszScrollPadText;
                Draw::Text(xPrint);
                xPrint.fXOffset = -m_fScrollPosition + fTextWidth + fGapWidth;
                xPrint.pszText = x.pszText;
                Draw::Text(xPrint);
                bScrolled = true;
            }
        }
        if (!bScrolled)
        {
            xPrint.uFlags |= Draw::TEXT_FROM_TOP_LEFT;
            if (x.fXOffset != 0.0f)
                xPrint.uFlags &= ~static_cast<u32>(Draw::TEXT_WRAP);
            Draw::Text(xPrint);
        }
    }
    Draw::SetFontTranslucencyMode(uPreviousMode);
}

// Writes one modifier into the values of this draw. Position shifts the rectangle and alpha scales
// the colour already there, while the other cases replace a value, so order counts: a colour set
// after an alpha discards that scaling. The text cases store a pointer, not a copy, so the string
// must outlive the draw.
void Orvan_GUIMenu_ApplyTextModifier(const Orvan_GUIMenu_Modifier& xModifier, Orvan_GUIMenu_TextValues& rx,
                                     u32 uTextPage, bool bTextElement)
{
    switch (xModifier.GetModifyType())
    {
    case GUIMODIFY_POSITION:
    {
        const Orvan_Vector_3 v = xModifier.GetVector3Data();
        rx.xRect = {rx.xRect.m_fLeft + v.x, rx.xRect.m_fTop + v.y, rx.xRect.m_fRight + v.x, rx.xRect.m_fBottom + v.y};
        break;
    }
    case GUIMODIFY_COLOUR:
        rx.uColour = Orvan_GUIMenu_PackColour(xModifier.GetColourData());
        break;
    case GUIMODIFY_TRANSLUCENCY:
        rx.uTranslucency = static_cast<u32>(xModifier.GetIntData());
        break;
    case GUIMODIFY_WIDTH:
        rx.xRect.m_fRight = rx.xRect.m_fLeft + xModifier.GetFloatData();
        break;
    case GUIMODIFY_HEIGHT:
        rx.xRect.m_fBottom = rx.xRect.m_fTop + xModifier.GetFloatData();
        break;
    case GUIMODIFY_TEXT:
        rx.pszText = xModifier.GetUnicodeCharStringData();
        break;
    case GUIMODIFY_TEXT_X_OFFSET:
        rx.fXOffset = xModifier.GetFloatData();
        break;
    case GUIMODIFY_TEXT_Y_OFFSET:
        rx.fYOffset = xModifier.GetFloatData();
        break;
    case GUIMODIFY_TEXT_FLAGS:
        rx.uFlags = xModifier.GetUIntData();
        break;
    case GUIMODIFY_TEXT_ID:
        rx.pszText = Orvan_HashedLocalisedText::GetString(uTextPage, xModifier.GetUIntData());
        break;
    case GUIMODIFY_TEXT_SCALE:
        rx.fScale = xModifier.GetFloatData();
        break;
    case GUIMODIFY_FONT:
        rx.iFont = Orvan_GUIMenu_Draw::GetFontHandle(xModifier.GetCharStringData());
        break;
    case GUIMODIFY_ALPHA:
        rx.uColour = Orvan_GUIMenu_ScaleAlpha(rx.uColour, xModifier.GetFloatData());
        break;
    case GUIMODIFY_SCROLL_SPEED:
        if (bTextElement)
            rx.fScrollSpeed = xModifier.GetFloatData();
        break;
    default:
        break;
    }
}

// Writes one animator's current value into the same struct. Unlike a modifier it multiplies the
// text scale: 2.0 animated by 0.5 draws at 1.0, where a modifier of 0.5 gives 0.5.
void Orvan_GUIMenu_ApplyTextAnimator(Orvan_GUIMenu_Animator& rxAnimator, Orvan_GUIMenu_TextValues& rx,
                                     bool bTextElement)
{
    switch (rxAnimator.GetModifyType())
    {
    case GUIMODIFY_POSITION:
    {
        const Orvan_Vector_2 v = rxAnimator.GetVector2Data();
        rx.xRect = {rx.xRect.m_fLeft + v.x, rx.xRect.m_fTop + v.y, rx.xRect.m_fRight + v.x, rx.xRect.m_fBottom + v.y};
        break;
    }
    case GUIMODIFY_COLOUR:
        rx.uColour = Orvan_GUIMenu_ReplaceRGB(rx.uColour, rxAnimator.GetRGBAData());
        break;
    case GUIMODIFY_TEXT_X_OFFSET:
        rx.fXOffset = rxAnimator.GetFloatData();
        break;
    case GUIMODIFY_TEXT_Y_OFFSET:
        rx.fYOffset = rxAnimator.GetFloatData();
        break;
    case GUIMODIFY_TEXT_SCALE:
        if (bTextElement)
            rx.fScale *= rxAnimator.GetFloatData();
        break;
    case GUIMODIFY_ALPHA:
        rx.uColour = Orvan_GUIMenu_ScaleAlpha(rx.uColour, rxAnimator.GetFloatData());
        break;
    case GUIMODIFY_WIDTH_SCALE:
        // The left edge stays put, so 100 to 300 scaled by 0.5 becomes 100 to 200.
        rx.xRect.m_fRight = rx.xRect.m_fLeft + (rx.xRect.m_fRight - rx.xRect.m_fLeft) * rxAnimator.GetFloatData();
        break;
    case GUIMODIFY_HEIGHT_SCALE:
        rx.xRect.m_fBottom = rx.xRect.m_fTop + (rx.xRect.m_fBottom - rx.xRect.m_fTop) * rxAnimator.GetFloatData();
        break;
    case GUIMODIFY_SCROLL_SPEED:
        if (bTextElement)
            rx.fScrollSpeed = rxAnimator.GetFloatData();
        break;
    default:
        break;
    }
}
