/*
 * Slides the console's lower edge between hidden and open, and draws the background, the input
 * line and the recent output above that edge. SetDown and SetPartiallyDown choose a target edge,
 * Update moves the current edge towards it frame by frame and runs the cursor's blink, and Render
 * draws what the current edge uncovers. The font and the texture are fetched late, when first
 * needed, and Reset marks them to be fetched again. The output lines and the typed text belong to
 * Orvan_CommandConsole, so Render copies them under its lock before it draws.
 */
#include "engine/core/Orvan_CommandConsole_IO_Default.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <cstring>
#include <string>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
const float LINE_GAP = 2.0f;
const unsigned int TEXT_COLOUR = 0xFFFFFFFF;
const unsigned int CURSOR_COLOUR = 0xFFEF2222;
const unsigned int PRINT_FLAGS = 2;

float ScreenHeight() { return static_cast<float>(Orvan_Viewport::Height); }
} // namespace

void Orvan_CommandConsole_IO_Default::SelectFont()
{
    // The name is looked up once and the handle is kept until Reset or a SetFont call replaces it.
    // With no name, or a name that yields a negative handle, font 0 is used.
    if (m_iFont == FONT_UNRESOLVED)
    {
        m_iFont = m_szFontName != nullptr ? Orvan_Font_System::GetFontHandle(m_szFontName) : -1;
        if (m_iFont < 0)
            m_iFont = 0;
    }
    Orvan_Font_System::SetFont(m_iFont);
}

void Orvan_CommandConsole_IO_Default::Reset()
{
    // Level resets free textures: load it again when next drawn.
    if (m_iTexture != TEXTURE_NONE)
        m_iTexture = TEXTURE_LOAD;
    // This also drops a handle chosen with SetFont(int): the next SelectFont goes back to the
    // stored name.
    m_iFont = FONT_UNRESOLVED;
    m_bDown = false;
    m_fCurrentEdge = 0.0f;
    m_fTargetEdge = 0.0f;
}

void Orvan_CommandConsole_IO_Default::SetDown(bool bDown, bool bImmediate)
{
    m_bDown = bDown;
    const float fHeight = ScreenHeight();
    // A screen lower than the drop-down height is covered whole: a height of 300 gives an edge of
    // 300, a height of 1080 gives 400.
    m_fTargetEdge = bDown ? (fHeight < DROP_DOWN_HEIGHT ? fHeight : DROP_DOWN_HEIGHT) : 0.0f;
    if (bImmediate)
        m_fCurrentEdge = m_fTargetEdge;
    if (bDown)
        m_bInputLineShown = true;
}

void Orvan_CommandConsole_IO_Default::SetPartiallyDown(unsigned int uLines, bool bImmediate)
{
    SelectFont();
    // Without a font there is no line height to measure, so the target and the flags keep their
    // old state.
    if (Orvan_Font_System::GetFont(m_iFont) == nullptr)
        return;
    m_bDown = false;
    // Three lines of a font 20 high at scale 0.75 give 0.75 * 3 * 20 + 2 = 47 pixels. Zero lines
    // hide the console completely, without the gap.
    m_fTargetEdge =
        uLines != 0 ? m_fTextScale * static_cast<float>(uLines) * Orvan_Font_System::GetFontHeight() + LINE_GAP : 0.0f;
    if (bImmediate)
        m_fCurrentEdge = m_fTargetEdge;
    if (uLines != 0)
        m_bInputLineShown = false;
}

void Orvan_CommandConsole_IO_Default::Update()
{
    const float fHeight = ScreenHeight();
    // The viewport may have shrunk since the target was set, and SetPartiallyDown sets no upper
    // limit itself.
    if (m_fTargetEdge > fHeight)
        m_fTargetEdge = fHeight;
    const float fStep = EDGE_SPEED * Orvan_Timers::s_fFrameTime;
    // The step is cut at the target so the edge cannot swing around it: a frame of 0.05 seconds
    // moves 40 pixels, but from 380 towards 400 the edge lands on 400.
    if (m_fCurrentEdge < m_fTargetEdge)
        m_fCurrentEdge = m_fCurrentEdge + fStep < m_fTargetEdge ? m_fCurrentEdge + fStep : m_fTargetEdge;
    else if (m_fCurrentEdge > m_fTargetEdge)
        m_fCurrentEdge = m_fCurrentEdge - fStep > m_fTargetEdge ? m_fCurrentEdge - fStep : m_fTargetEdge;

    if (m_fCurrentEdge <= 0.0f)
        return;
    // One timer runs while the other rests at zero. An expired timer is set to exactly 0, which
    // makes this comparison reliable. The blink pauses while the console is hidden, because of the
    // return above.
    if (m_fCursorShownTimer == 0.0f)
    {
        m_fCursorHiddenTimer -= Orvan_Timers::s_fFrameTime;
        if (m_fCursorHiddenTimer <= 0.0f)
        {
            m_fCursorHiddenTimer = 0.0f;
            m_fCursorShownTimer = CURSOR_SHOWN_TIME;
        }
    }
    else
    {
        m_fCursorShownTimer -= Orvan_Timers::s_fFrameTime;
        if (m_fCursorShownTimer <= 0.0f)
        {
            m_fCursorShownTimer = 0.0f;
            m_fCursorHiddenTimer = CURSOR_HIDDEN_TIME;
        }
    }
}

void Orvan_CommandConsole_IO_Default::Scroll(bool bTowardsNewest, bool)
{
    unsigned int uCount = 0;
    Orvan_CommandConsole::GetOutputBfrInfo(nullptr, nullptr, &uCount);
    // With 40 lines kept the furthest position is 40 - 14 = 26. From 20 a scroll towards the
    // newest moves only the 6 lines left; scrolling back from 26 gives 16, 6 and 0.
    const unsigned int uMost = uCount > VISIBLE_LINES ? uCount - VISIBLE_LINES : 0;
    if (bTowardsNewest)
    {
        if (m_uScroll < uMost)
            m_uScroll += (uMost - m_uScroll) < SCROLL_STEP ? (uMost - m_uScroll) : SCROLL_STEP;
    }
    else
    {
        m_uScroll -= m_uScroll < SCROLL_STEP ? m_uScroll : SCROLL_STEP;
    }
    // The output may have shrunk since the last scroll, which leaves the old position past the new
    // limit.
    if (m_uScroll > uMost)
        m_uScroll = uMost;
}

void Orvan_CommandConsole_IO_Default::SetFont(const char* szName)
{
    // Only the pointer is kept, so the string must outlive its use here.
    m_szFontName = szName;
    m_iFont = FONT_UNRESOLVED;
}

bool Orvan_CommandConsole_IO_Default::SetFont(int iHandle)
{
    if (Orvan_Font_System::GetFont(iHandle) == nullptr)
        return false;
    m_iFont = iHandle;
    return true;
}

const Orvan_WChar* Orvan_CommandConsole_IO_Default::GetLineSplitPoint(const Orvan_WChar* pszText)
{
    SelectFont();
    const float fBorders = 2.0f * m_fBorderX * Orvan_Font_System::GetWidthOfChar(u' ', m_fTextScale);
    const float fWidth = static_cast<float>(Orvan_Viewport::Width) - fBorders;
    float fUsed = 0.0f;
    int iCount = 0;
    return Orvan_Font_System::FindSplitPoint(pszText, fWidth, m_fTextScale, fUsed, iCount);
}

void Orvan_CommandConsole_IO_Default::Render()
{
    // What to draw is taken under the console's lock; drawing happens
    // outside it, since the font and texture systems take locks of their own.
    enum
    {
        MOST_LINES = Orvan_CommandConsole::NUM_LINES
    };
    Orvan_WChar aawLines[MOST_LINES][Orvan_CommandConsole::LINE_LENGTH];
    unsigned int uLines = 0;
    std::u16string szInput;
    unsigned int uCursor = 0;
    float fEdge = 0.0f;
    bool bInputLineShown = false;
    bool bCursorShown = false;
    unsigned int uScroll = 0;
    {
        Orvan_CommandConsole::Lock xLock;
        fEdge = m_fCurrentEdge;
        if (!(fEdge > 0.0f))
            return;
        bInputLineShown = m_bInputLineShown;
        bCursorShown = m_fCursorShownTimer > 0.0f;
        uScroll = m_uScroll;
        const Orvan_WChar* pszInput = nullptr;
        Orvan_CommandConsole::GetInputBfrInfo(&pszInput, &uCursor);
        szInput = pszInput;
        if (uCursor > szInput.size())
            uCursor = static_cast<unsigned int>(szInput.size());

        // Newest drawn line first.
        const Orvan_WChar* const* ppLines = nullptr;
        unsigned int uFirst = 0, uCount = 0;
        Orvan_CommandConsole::GetOutputBfrInfo(&ppLines, &uFirst, &uCount);
        if (uCount > 0)
        {
            const unsigned int n = Orvan_CommandConsole::NUM_LINES;
            const unsigned int uShown = uCount < VISIBLE_LINES ? uCount : VISIBLE_LINES;
            // Starts at the newest line in view and walks back to the oldest kept one. In a ring
            // of 32 with uFirst 30, no scroll and 14 lines shown, the start is (30 + 0 + 13) % 32
            // = 11, and the walk goes down to 0, then 31, then 30. Adding n before subtracting 1
            // keeps the unsigned index from wrapping at 0.
            unsigned int uIndex = (uFirst + uScroll + uShown - 1) % n;
            for (;;)
            {
                std::memcpy(aawLines[uLines], ppLines[uIndex], sizeof(aawLines[uLines]));
                aawLines[uLines][Orvan_CommandConsole::LINE_LENGTH - 1] = 0;
                ++uLines;
                if (uIndex == uFirst || uLines == MOST_LINES)
                    break;
                uIndex = (uIndex + n - 1) % n;
            }
        }
    }

    if (m_iTexture == TEXTURE_LOAD)
    {
        bool bAdded = false;
        m_iTexture = Orvan_Texture_Management::AddTextureWithResetGroup(
            TEXTURE_FILE, Orvan_Texture_Management::s_uCurResetGroup, &bAdded);
        if (m_iTexture >= 0 && m_iTexture < Orvan_Texture_Management::MAX_TEXTURES)
        {
            if (bAdded)
                Orvan_Texture_Management::LoadTextures();
            // A texture that did not load is given up as TEXTURE_NONE, not left at TEXTURE_LOAD,
            // so the load is not tried again every frame. Reset leaves that state alone too.
            if (Orvan_Texture_Management::Loaded[m_iTexture] == 0)
            {
                Orvan_Texture_Management::DestroyTexture(m_iTexture);
                m_iTexture = TEXTURE_NONE;
            }
        }
        else
        {
            m_iTexture = TEXTURE_NONE;
        }
    }

    const float fHeight = ScreenHeight();
    // An edge of 200 on a screen of 800 gives 0.25, so V starts at 0.75 and the texture seems to
    // slide in with the console. A zero height must not be divided by.
    const float fShare = fHeight > 0.0f ? fEdge / fHeight : 1.0f;
    Orvan_Overlay_Quad& rxQuad = Orvan_Render::Overlay;
    rxQuad.SetColour(m_uBackgroundColour);
    rxQuad.SetTexture(m_iTexture);
    rxQuad.SetTranslucencyMode(1);
    rxQuad.SetRectXY(0.0f, 0.0f, static_cast<float>(Orvan_Viewport::Width), fEdge);
    rxQuad.SetRectUV(0.0f, 1.0f - fShare, 1.0f, fShare);
    rxQuad.Render(false);
    Orvan_Render::Platform_FlushDisplay();

    SelectFont();
    const float fSpaceWidth = Orvan_Font_System::GetWidthOfChar(u' ', m_fTextScale);
    const float fLineHeight = m_fTextScale * Orvan_Font_System::GetFontHeight();
    const float fX = m_fBorderX * fSpaceWidth;
    float fY = fEdge - (LINE_GAP + fLineHeight);
    if (fY + fLineHeight >= 0.0f)
    {
        if (bInputLineShown)
        {
            // A line wider than the screen shows the part that ends at the
            // cursor, or from the cursor on, so that the cursor stays in view.
            const float fRoom = static_cast<float>(Orvan_Viewport::Width) - 2.0f * fX -
                                Orvan_Font_System::GetWidthOfString(u"> ", m_fTextScale, 0xFFFFFFFF);
            // Walks left from the cursor until the next character no longer fits. With room for
            // 100 pixels, characters 10 wide without extra spacing and the cursor at 25, it stops
            // at 15, and characters 15 to 24 stay in view before the cursor.
            unsigned int uFirst = uCursor;
            for (float fUsed = 0.0f; uFirst > 0; --uFirst)
            {
                const Orvan_WChar c = szInput[uFirst - 1];
                fUsed += Orvan_Font_System::GetWidthOfChar(c, m_fTextScale);
                if (uFirst < uCursor)
                    fUsed += Orvan_Font_System::GetCharSpacing(c, szInput[uFirst], m_fTextScale);
                if (fUsed > fRoom)
                    break;
            }
            // The prompt turns into a mark that the line goes on to the left.
            const Orvan_WChar* pszPrompt = uFirst == 0 ? u"> " : u"< ";
            const float fPromptWidth = Orvan_Font_System::GetWidthOfString(pszPrompt, m_fTextScale, 0xFFFFFFFF);
            const Orvan_WChar* pszShown = szInput.c_str() + uFirst;
            Orvan_Font_System::Print(fX, fY, m_fTextScale, TEXT_COLOUR, Orvan_Font_System::PRINT_FORMAT | PRINT_FLAGS,
                                     u"%s%s", pszPrompt, pszShown);
            if (bCursorShown)
            {
                const float fCursorX =
                    fX + fPromptWidth + Orvan_Font_System::GetWidthOfString(pszShown, m_fTextScale, uCursor - uFirst);
                Orvan_Font_System::Print(fCursorX, fY, m_fTextScale, CURSOR_COLOUR, PRINT_FLAGS, u"|");
            }
            // Two line heights leave one blank line between the input and the newest output.
            fY -= 2.0f * fLineHeight;
        }
        // More lines may have been copied than fit; drawing ends at the first one that would start
        // above the screen.
        for (unsigned int i = 0; i < uLines && fY >= 0.0f; ++i)
        {
            Orvan_Font_System::Print(fX, fY, m_fTextScale, TEXT_COLOUR, PRINT_FLAGS, aawLines[i]);
            fY -= fLineHeight;
        }
    }
    Orvan_Render::Platform_FlushDisplay();
}
