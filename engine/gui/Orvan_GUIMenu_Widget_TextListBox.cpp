/*
 * Keeps a fixed pool of text elements, of which the first m_uLineCount are in use. Update empties
 * and refills the pool through the fill command, restores the selection, recomputes the clipped
 * line rectangles and moves the scroll position towards its target. Input changes only the
 * selection, the target and the direction, so the movement itself happens in later updates. Render
 * draws each used line within the rectangle found by UpdateEntryObjectBounds. Whatever changes the
 * lines or the scroll position must set m_bBoundsDirty, or old rectangles are drawn.
 */
#include "engine/gui/Orvan_GUIMenu_Widget_TextListBox.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Audio.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"
#include "engine/gui/Orvan_GUIMenu_System.h"

#include <new>

using Pump = Orvan_GUIMenu_MessagePump;

// The list being filled, or null outside a fill. The callback is static and gets only the text, so
// it finds its list here.
Orvan_GUIMenu_Widget_TextListBox* Orvan_GUIMenu_Widget_TextListBox::s_pxThis = nullptr;

namespace
{
constexpr float SCROLL_SPEED = 7.0f; // lines a second
constexpr u32 MAX_FONT_NAME = 256;

// Rounds halves away from zero, since the cast cuts towards zero: 2.5 gives 3 and -2.5 gives -3.
float Nearest(float f)
{
    return static_cast<float>(static_cast<int>(f > 0.0f ? f + 0.5f : f - 0.5f));
}

// Clamps to 0..1 and snaps to steps of 1/255: 0.5 becomes 128/255, about 0.502.
float Quantise(float f)
{
    const float fClamped = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    return static_cast<float>(static_cast<u32>(fClamped * 255.0f + 0.5f)) / 255.0f;
}
} // namespace

// Relies on m_uCapacity still matching the array, so callers change the capacity only after this
// call. Slots not yet filled are null, and deleting null does nothing.
void Orvan_GUIMenu_Widget_TextListBox::FreeLines()
{
    if (m_ppxLines)
        for (u32 i = 0; i < m_uCapacity; ++i)
            delete m_ppxLines[i];
    delete[] m_ppxLines;
    delete[] m_pxBounds;
    m_ppxLines = nullptr;
    m_pxBounds = nullptr;
}

// Replaces the whole pool and drops the selection and lines of an old one. Each element takes its
// font, flags, colour, size and scroll speed from the widget's fields here, so those must be set
// before the call. On failure the list is left with no pool and a capacity of 0.
bool Orvan_GUIMenu_Widget_TextListBox::AllocateEntryList(u32 uCount)
{
    if (m_ppxLines)
    {
        m_uSelection = NO_SELECTION;
        m_uLineCount = 0;
    }
    FreeLines();
    m_uCapacity = 0;
    if (uCount == 0)
        return true;
    m_ppxLines = new (std::nothrow) Orvan_GUIMenu_Element_Text*[uCount]();
    m_pxBounds = new (std::nothrow) Orvan_Bounding_Rectangle[uCount]();
    if (!m_ppxLines || !m_pxBounds)
    {
        FreeLines();
        return false;
    }
    // Set before the loop so that FreeLines, after a failure part of the way through, frees the
    // elements already made.
    m_uCapacity = uCount;
    const Orvan_Bounding_Rectangle xEmpty = {};
    for (u32 i = 0; i < uCount; ++i)
    {
        auto* px = new (std::nothrow) Orvan_GUIMenu_Element_Text;
        if (!px)
        {
            FreeLines();
            m_uCapacity = 0;
            return false;
        }
        Orvan_GUIMenu_System::InitTypeInstance(TYPE_ELEMENT_TEXT, px, xEmpty);
        px->SetFontByName(m_xFontName.GetText());
        // Clearing every flag first leaves exactly those in m_uTextFlags set.
        px->SetTextRenderFlag(~0u, false);
        px->SetTextRenderFlag(m_uTextFlags, true);
        px->SetColour(GetColour());
        px->SetDims(m_fLineWidth, m_fLineHeight);
        px->SetScrollSpeed(m_fLineScrollSpeed);
        m_ppxLines[i] = px;
    }
    m_bBoundsDirty = true;
    return true;
}

// Each version adds its fields at the end, so the checks must stay in this order. The pool is made
// last, once the font, flags and scroll speed it copies are known.
void Orvan_GUIMenu_Widget_TextListBox::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream,
                                                           Orvan_GUIMenu_Root* pxContainer, u32 uVersion)
{
    Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    ReadAllChildObjects(rxStream, this);
    u32 uCapacity = 0;
    rxStream >> m_fLineWidth >> m_fListHeight >> uCapacity >> m_uVisibleLines;
    Orvan_GUIMenu_Reader::ReadString(rxStream, m_xFontName, MAX_FONT_NAME);
    if (uVersion >= 1)
        rxStream >> m_uTextFlags;
    if (uVersion >= 2)
        m_xCommands.ReadFromChunkStream(rxStream);
    if (uVersion >= 3)
        m_xFillCommand.ReadFromChunkStream(rxStream);
    if (uVersion >= 4)
    {
        u32 uUp = 0, uDown = 0;
        rxStream >> uUp >> uDown;
        m_pxUpArrow = FindContainerItemByID(uUp);
        m_pxDownArrow = FindContainerItemByID(uDown);
        rxStream >> m_xFlashColour.r >> m_xFlashColour.g >> m_xFlashColour.b >> m_xFlashColour.a >> m_fFlashTime;
    }
    if (uVersion >= 5)
        rxStream >> m_xRepeat.fFirstDelay >> m_xRepeat.fInterval;
    if (uVersion >= 6)
        rxStream >> m_fLineScrollSpeed;
    // A list without a visible line has no line height to lay out with.
    if (m_uVisibleLines == 0 || !(m_fListHeight >= 0.0f))
    {
        Orvan_GUIMenu_Reader::Fail("a text list box without visible lines", m_uVisibleLines);
        m_uVisibleLines = 1;
        return;
    }
    // The capacity is also the number of times the fill command runs in an update, so the cap
    // bounds more than memory.
    if (uCapacity > MAX_LINES)
    {
        Orvan_GUIMenu_Reader::Fail("a text list box too long", uCapacity);
        return;
    }
    m_fLineHeight = m_fListHeight / static_cast<float>(m_uVisibleLines);
    if (!AllocateEntryList(uCapacity))
        Orvan_GUIMenu_Reader::Fail("no memory for a text list box", uCapacity);
    m_bBoundsDirty = true;
}

void Orvan_GUIMenu_Widget_TextListBox::AddLine(const Orvan_WChar* pszLine)
{
    if (m_uLineCount >= m_uCapacity || !m_ppxLines)
        return;
    // A null text still takes a line, shown empty.
    m_ppxLines[m_uLineCount++]->SetText(pszLine ? pszLine : u"");
    if (m_uSelection == NO_SELECTION)
        m_uSelection = 0;
    m_bBoundsDirty = true;
}

// Text that arrives while no list is being filled is dropped.
void Orvan_GUIMenu_Widget_TextListBox::AddTextElementCallback(const Orvan_WChar* pszLine)
{
    if (s_pxThis)
        s_pxThis->AddLine(pszLine);
}

void Orvan_GUIMenu_Widget_TextListBox::Update(float fFrameTime)
{
    // Kept for ProcessInputActivity, which gets no frame time of its own but needs one for the
    // auto-repeat.
    m_fFrameTime = fFrameTime;
    Orvan_GUIMenu_Widget_Base::Update(fFrameTime);
    // A list without a fill command keeps the lines sent to it until it is
    // cleared: the messages are delivered before the update would empty it.
    const bool bRefill = !m_xFillCommand.IsEmpty();
    m_uPreviousSelection = m_uSelection;
    if (bRefill)
    {
        m_uSelection = NO_SELECTION;
        m_uLineCount = 0;
    }
    // Fills do not nest: the callback reaches only the list being filled.
    if (bRefill && !s_pxThis)
    {
        s_pxThis = this;
        // The command gets each index as text. Lines are stored in the order they arrive, not by
        // index, so an index that prints nothing leaves no gap.
        for (u32 i = 0; i < m_uCapacity; ++i)
        {
            char acIndex[12];
            Orvan_PrintfToBfr(acIndex, "%u", sizeof acIndex, true, i);
            m_xFillCommand.Execute(acIndex, AddTextElementCallback);
        }
        s_pxThis = nullptr;
    }
    if (m_uLineCount && m_uPreviousSelection != NO_SELECTION)
        m_uSelection = m_uPreviousSelection < m_uLineCount ? m_uPreviousSelection : m_uLineCount - 1;
    if (m_uState != WIDGET_DISABLED)
    {
        // Runs before the scroll step, so a position changed below reaches the rectangles in the
        // next update through the dirty flag.
        UpdateEntryObjectBounds();
        if (m_fScrollDirection > 0.0f)
        {
            m_fScrollPosition += SCROLL_SPEED * fFrameTime;
            // Stops exactly on the target: from 2.95 towards 3, a frame of 0.016 s adds 0.112 and
            // would give 3.062, so the position becomes 3.
            if (m_fScrollPosition >= m_fScrollTarget)
            {
                m_fScrollPosition = m_fScrollTarget;
                m_fScrollDirection = 0.0f;
            }
            m_bBoundsDirty = true;
        }
        else if (m_fScrollDirection < 0.0f)
        {
            m_fScrollPosition -= SCROLL_SPEED * fFrameTime;
            if (m_fScrollPosition <= m_fScrollTarget)
            {
                m_fScrollPosition = m_fScrollTarget;
                m_fScrollDirection = 0.0f;
            }
            m_bBoundsDirty = true;
        }
    }
    if (m_pxUpArrow)
        m_pxUpArrow->ChangeFlag(FLAG_HIDDEN, m_uSelection == 0);
    if (m_pxDownArrow)
        m_pxDownArrow->ChangeFlag(FLAG_HIDDEN, m_uCapacity == 0 || m_uSelection >= m_uCapacity - 1);
    if (m_fUpFlash > 0.0f)
        m_fUpFlash -= fFrameTime;
    if (m_fDownFlash > 0.0f)
        m_fDownFlash -= fFrameTime;
}

void Orvan_GUIMenu_Widget_TextListBox::UpdateEntryObjectBounds()
{
    if (!m_bBoundsDirty || !m_ppxLines)
        return;
    const Orvan_Vector_3 xPos = GetWorldPos();
    const Orvan_Bounding_Rectangle xList = {xPos.x, xPos.y, xPos.x + m_fLineWidth, xPos.y + m_fListHeight};
    float fTop = xPos.y - m_fScrollPosition * m_fLineHeight;
    for (u32 i = 0; i < m_uCapacity; ++i)
    {
        Orvan_GUIMenu_Element_Text* px = m_ppxLines[i];
        const Orvan_GUIMenu_Dims xDims = px->GetDims();
        const Orvan_Bounding_Rectangle xLine = {xPos.x, fTop, xPos.x + xDims.fWidth, fTop + xDims.fHeight};
        px->SetTextRenderFlag(0x20 | 0x40, false);
        px->SetOffsets(px->GetXOffset(), fTop < xList.m_fTop ? fTop - xList.m_fTop : 0.0f);
        const bool bOverlaps = xLine.m_fRight > xList.m_fLeft && xLine.m_fLeft < xList.m_fRight &&
                               xLine.m_fBottom > xList.m_fTop && xLine.m_fTop < xList.m_fBottom;
        if (bOverlaps)
            m_pxBounds[i] = {xLine.m_fLeft > xList.m_fLeft ? xLine.m_fLeft : xList.m_fLeft,
                             xLine.m_fTop > xList.m_fTop ? xLine.m_fTop : xList.m_fTop,
                             xLine.m_fRight < xList.m_fRight ? xLine.m_fRight : xList.m_fRight,
                             xLine.m_fBottom < xList.m_fBottom ? xLine.m_fBottom : xList.m_fBottom};
        else
            m_pxBounds[i] = {};
        fTop += xDims.fHeight;
    }
    m_bBoundsDirty = false;
}

// Up and down are reported as handled for as long as they are held, even on frames when the
// auto-repeat does not act, and the base class then sees none of the input. Up wins if both are
// held. A move that cannot be made plays the refused sound.
u32 Orvan_GUIMenu_Widget_TextListBox::ProcessInputActivity(const Orvan_GUIMenu_Input& xInput)
{
    const u32 uButtons = xInput.uButtons;
    const bool bUp = (uButtons & GUIINPUT_UP_HELD) != 0;
    const bool bDown = (uButtons & GUIINPUT_DOWN_HELD) != 0;
    const u32 uResult = uButtons & (GUIINPUT_UP_HELD | GUIINPUT_DOWN_HELD);
    const bool bAct = m_xRepeat.Step(bUp || bDown, m_fFrameTime);
    if (bUp)
    {
        if (!bAct)
            return uResult;
        // NO_SELECTION is the largest u32 and would pass the second test, so it is ruled out
        // first.
        if (m_uSelection != NO_SELECTION && m_uSelection > 0)
        {
            --m_uSelection;
            Orvan_GUIMenu_Audio::Play(GUIAUDIO_FOCUS_MOVED);
            m_fUpFlash = m_fFlashTime;
            if (GetFlag(FLAG_REPORT_CHANGES))
                ReportSelection(m_uSelection);
            if (static_cast<float>(m_uSelection) < Nearest(m_fScrollTarget))
            {
                m_fScrollTarget -= 1.0f;
                m_fScrollDirection = -1.0f;
                if (m_fScrollTarget < 0.0f)
                {
                    m_fScrollTarget = 0.0f;
                    m_fScrollDirection = 0.0f;
                }
            }
        }
        else
            Orvan_GUIMenu_Audio::Play(GUIAUDIO_REFUSED);
        return uResult;
    }
    if (bDown)
    {
        if (!bAct)
            return uResult;
        // NO_SELECTION + 1 wraps to 0 and would look like a valid move, hence the first test.
        if (m_uSelection != NO_SELECTION && m_uSelection + 1 < m_uLineCount)
        {
            ++m_uSelection;
            Orvan_GUIMenu_Audio::Play(GUIAUDIO_FOCUS_MOVED);
            m_fDownFlash = m_fFlashTime;
            if (GetFlag(FLAG_REPORT_CHANGES))
                ReportSelection(m_uSelection);
            if (static_cast<float>(m_uSelection) >= Nearest(m_fScrollTarget) + static_cast<float>(m_uVisibleLines))
            {
                m_fScrollTarget += 1.0f;
                m_fScrollDirection = 1.0f;
                const float fLast = static_cast<float>(m_uCapacity) - static_cast<float>(m_uVisibleLines);
                if (m_fScrollTarget > fLast)
                {
                    m_fScrollTarget = fLast;
                    m_fScrollDirection = 0.0f;
                }
            }
        }
        else
            Orvan_GUIMenu_Audio::Play(GUIAUDIO_REFUSED);
        return uResult;
    }
    return uResult | Orvan_GUIMenu_Widget_Base::ProcessInputActivity(xInput);
}

// Jumps to the selection without animating. With 10 lines and 4 visible, the last top line is 6:
// selection 8 scrolls to 6, 5 to 5, and 2 to 0. With 3 lines and 5 visible the subtraction wraps
// to a huge number, the first test fails and the second sets 0.
void Orvan_GUIMenu_Widget_TextListBox::FocusOnSelected()
{
    m_fScrollTarget = static_cast<float>(m_uSelection);
    // Unsigned, as the list reckons it: a short list stays at the top.
    const u32 uLast = m_uLineCount - m_uVisibleLines;
    if (m_uSelection > uLast)
        m_fScrollTarget = static_cast<float>(uLast);
    if (m_uSelection < m_uVisibleLines)
        m_fScrollTarget = 0.0f;
    m_fScrollPosition = m_fScrollTarget;
    m_fScrollDirection = 0.0f;
    m_bBoundsDirty = true;
}

void Orvan_GUIMenu_Widget_TextListBox::Render(u32 uMode)
{
    if (IsHidden())
        return;
    Orvan_GUIMenu_Root* apxArrows[2] = {m_pxUpArrow, m_pxDownArrow};
    // Copies of the timers, so that both loops pick the same arrows and only a colour that was
    // saved is put back.
    const float afFlash[2] = {m_fUpFlash, m_fDownFlash};
    Orvan_RGBA axSaved[2];
    for (u32 i = 0; i < 2; ++i)
        if (apxArrows[i] && afFlash[i] > 0.0f)
        {
            axSaved[i] = apxArrows[i]->GetColour();
            apxArrows[i]->SetColour(m_xFlashColour);
        }
    Orvan_GUIMenu_Widget_Base::Render(uMode);
    // The flush comes before the arrows get their own colours back and before the lines are drawn.
    Orvan_GUIMenu_Draw::FlushDisplay();
    for (u32 i = 0; i < 2; ++i)
        if (apxArrows[i] && afFlash[i] > 0.0f)
            apxArrows[i]->SetColour({Quantise(axSaved[i].r), Quantise(axSaved[i].g), Quantise(axSaved[i].b),
                                     Quantise(axSaved[i].a)});
    if (!m_ppxLines)
        return;
    for (u32 i = 0; i < m_uLineCount; ++i)
    {
        const Orvan_Bounding_Rectangle& xB = m_pxBounds[i];
        Orvan_GUIMenu_Element_Text* px = m_ppxLines[i];
        // Only a focused list shows its selection. The line borrows the flash colour with the
        // pulsing alpha and gets its own colour back after drawing.
        const bool bHighlight = i == m_uSelection && m_uState == WIDGET_FOCUSED;
        const Orvan_RGBA xOwn = px->GetColour();
        if (bHighlight)
        {
            px->SetColour({m_xFlashColour.r, m_xFlashColour.g, m_xFlashColour.b, m_fHighlightAlpha});
            // The alpha swings between 1 and 0.5 at 0.5 a second, so a full pulse takes about two
            // seconds. It turns only after reaching a bound, so it may pass it by one step.
            const float fStep = 0.5f * Orvan_Timers::s_fFrameTime;
            if (m_bHighlightRising)
            {
                m_fHighlightAlpha += fStep;
                if (m_fHighlightAlpha >= 1.0f)
                    m_bHighlightRising = false;
            }
            else
            {
                m_fHighlightAlpha -= fStep;
                if (m_fHighlightAlpha <= 0.5f)
                    m_bHighlightRising = true;
            }
        }
        px->Render(uMode, xB.m_fLeft, xB.m_fTop, xB.m_fRight, xB.m_fBottom);
        if (bHighlight)
            px->SetColour(xOwn);
    }
}

// The upper 16 bits of the type choose the action, so 0x00030000 is case 3, which selects a line.
// The list ignores its own messages and those whose sender type is not a text list box.
u32 Orvan_GUIMenu_Widget_TextListBox::OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (pxMessage->uSenderID == m_uID || pxMessage->uSenderType != TYPE_WIDGET_TEXTLISTBOX)
        return 1;
    switch (pxMessage->uType >> 16)
    {
    case 1:
        m_uSelection = NO_SELECTION;
        m_uLineCount = 0;
        break;
    case 2:
        ReportSelection(m_uSelection);
        break;
    case 3:
        // An index past the last line is ignored and the selection stays.
        if (pxMessage->uValue < m_uLineCount)
        {
            m_uSelection = pxMessage->uValue;
            FocusOnSelected();
        }
        break;
    case 4:
        // The value is a handle to a text stored with the message pump.
        if (const Orvan_WChar* pszLine = Pump::FindText(pxMessage->uValue))
            AddLine(pszLine);
        else
            Orvan_CommandConsole::Printf("GUI: a text list box was sent a line it cannot find (%u)", pxMessage->uValue);
        break;
    default:
        break;
    }
    return 1;
}

// This handler and the next three pass the selection to list helpers that keep no copy of it in
// this class.
u32 Orvan_GUIMenu_Widget_TextListBox::OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    return ListDataRequest(pxMessage, m_uSelection);
}

u32 Orvan_GUIMenu_Widget_TextListBox::OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    return ListInit(pxMessage);
}

u32 Orvan_GUIMenu_Widget_TextListBox::OnDeInit(const Orvan_Message_GUIMenu_Notify*)
{
    return ListDeInit(m_uSelection);
}

u32 Orvan_GUIMenu_Widget_TextListBox::OnClicked(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    return ListClicked(pxMessage, m_uSelection, m_xCommands);
}

// Restarts the pulse at full alpha and falling, so the highlight begins at its brightest.
u32 Orvan_GUIMenu_Widget_TextListBox::OnRollIn(const Orvan_Message_GUIMenu_Notify*)
{
    m_fHighlightAlpha = 1.0f;
    m_bHighlightRising = false;
    m_uState = WIDGET_ROLLING_IN;
    return 1;
}

u32 Orvan_GUIMenu_Widget_TextListBox::OnRollOut(const Orvan_Message_GUIMenu_Notify*)
{
    m_fHighlightAlpha = 1.0f;
    m_bHighlightRising = false;
    m_uState = WIDGET_ROLLING_OUT;
    return 1;
}

// Copies the layout and the commands run on a click, not the lines: the new pool starts empty. The
// font, flags and line size are set before AllocateEntryList because the elements take them from
// this widget.
void Orvan_GUIMenu_Widget_TextListBox::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Widget_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Widget_TextListBox>(pxSource);
    if (!px)
        return;
    m_fLineWidth = px->m_fLineWidth;
    m_fListHeight = px->m_fListHeight;
    m_uVisibleLines = px->m_uVisibleLines;
    m_fLineHeight = m_uVisibleLines ? m_fListHeight / static_cast<float>(m_uVisibleLines) : 0.0f;
    m_xFontName = px->m_xFontName;
    m_uTextFlags = px->m_uTextFlags;
    AllocateEntryList(px->m_uCapacity);
    m_xCommands.Copy(&px->m_xCommands);
    m_xFlashColour = {Quantise(px->m_xFlashColour.r), Quantise(px->m_xFlashColour.g), Quantise(px->m_xFlashColour.b),
                      Quantise(px->m_xFlashColour.a)};
    m_fFlashTime = px->m_fFlashTime;
}
