/*
 * Runs a one-line entry field whose typed text lives in m_pszBuffer and is shown through a child
 * text element. Reading the stream sizes the buffer and picks that child; OnInit then resizes the
 * buffer to suit the console variable and loads its value. A select or pointer press hands the
 * buffer to the GUI system for typing, and TextInputEnded writes the result back to the variable.
 * Render pushes the buffer into the child on each call, so the buffer, not the child, is the
 * source of the text.
 */
#include "engine/gui/Orvan_GUIMenu_Widget_TextBox.h"

#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Audio.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"
#include "engine/gui/Orvan_GUIMenu_System.h"

#include <new>

namespace
{
// Held select with up or down scrolls a long text.
constexpr u32 SELECT_HELD = 1u << 19;
} // namespace

// The new block is made before the old one is freed, so a failed allocation returns false with the
// old buffer and size intact. The characters start zeroed, which makes a fresh buffer an empty
// string. A count of 0 just frees the buffer.
bool Orvan_GUIMenu_Widget_TextBox::AllocateBuffer(u32 uCharacters)
{
    Orvan_WChar* pszNew = uCharacters ? new (std::nothrow) Orvan_WChar[uCharacters]() : nullptr;
    if (uCharacters && !pszNew)
        return false;
    delete[] m_pszBuffer;
    m_pszBuffer = pszNew;
    m_uBufferSize = uCharacters;
    return true;
}

// The fields must be read in stream order, which is not version order: the flags of versions 3 and
// 4 come before the variable of version 2. Both early returns leave m_uMaximumLength as it was and
// no active text chosen by this read.
void Orvan_GUIMenu_Widget_TextBox::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                       u32 uVersion)
{
    Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    ReadAllChildObjects(rxStream, this);
    u32 uActive = 0;
    rxStream >> uActive;
    if (uVersion >= 1)
    {
        u32 uLength = 0;
        rxStream >> uLength;
        // The length sizes a buffer: a few thousand characters at most.
        if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uLength, 0, Orvan_GUIMenu_Reader::MAX_KEYS,
                                             "a text box too long"))
            return;
        // The two extra characters leave room for a terminator after uLength typed ones: a length
        // of 20 gives a buffer of 22.
        if (!AllocateBuffer(uLength + 2))
        {
            Orvan_GUIMenu_Reader::Fail("no memory for a text box", uLength);
            return;
        }
        m_uMaximumLength = uLength;
    }
    if (uVersion >= 3)
        rxStream >> m_bPassword;
    if (uVersion >= 4)
        rxStream >> m_bKeepEmpty;
    if (uVersion >= 2)
        m_xVar.ReadFromChunkStream(rxStream);
    SetActiveText(uActive);
}

// Takes the first child with this ID. If there is none, or it is not a text element, the present
// active text stays in use and the result is false.
bool Orvan_GUIMenu_Widget_TextBox::SetActiveText(u32 uID)
{
    Orvan_GUIMenu_Root* pxFound = nullptr;
    for (u32 i = 0; i < m_uChildCount && !pxFound; ++i)
        if (m_ppxChildren[i]->GetID() == uID)
            pxFound = m_ppxChildren[i];
    // Only a text element can show the text.
    if (!pxFound || pxFound->GetType() != TYPE_ELEMENT_TEXT)
        return false;
    if (m_pxActiveText)
        m_pxActiveText->ChangeFlag(m_uSavedFlags, false);
    m_pxActiveText = static_cast<Orvan_GUIMenu_Element_Text*>(pxFound);
    m_uSavedFlags = m_pxActiveText->GetFlags();
    m_pxActiveText->ChangeFlag(0x443F, true);
    BuildDisplayParams();
    return true;
}

// Works out the lowest Y offset that scrolling may reach: an element 40 high with text 100 high
// gives 40 - 100 = -60. Text of zero height leaves the limit at 0. Without a text or a font the
// old limit stands.
void Orvan_GUIMenu_Widget_TextBox::BuildDisplayParams()
{
    if (!m_pxActiveText)
        return;
    const Orvan_GUIMenu_Dims xDims = m_pxActiveText->GetDims();
    const Orvan_WChar* pszText =
        m_pxActiveText->GetTextID() ? m_pxActiveText->GetTextUsingTextID() : m_pxActiveText->GetText();
    if (!pszText || m_pxActiveText->GetFontID() == -1)
        return;
    const float fHeight = Orvan_GUIMenu_Draw::GetHeightOfText(pszText, xDims.fWidth, m_pxActiveText->GetFontID());
    m_fScrollLimit = -fHeight;
    if (m_fScrollLimit != 0.0f)
        m_fScrollLimit = xDims.fHeight - fHeight;
}

void Orvan_GUIMenu_Widget_TextBox::Update(float fFrameTime)
{
    Orvan_GUIMenu_Widget_Base::Update(fFrameTime);
    // Measuring is repeated until the text proves taller than its element; once the limit is
    // negative, Update leaves it alone.
    if (m_fScrollLimit >= 0.0f)
        BuildDisplayParams();
}

u32 Orvan_GUIMenu_Widget_TextBox::ProcessInputActivity(const Orvan_GUIMenu_Input& xInput)
{
    if (!m_pxActiveText)
        return 0;
    const u32 uButtons = xInput.uButtons;
    // A held select without a fresh one means scrolling, one unit a call between m_fScrollLimit
    // and 0. With a limit of -60, an offset of -59.5 moves down to -60, not -60.5. This branch
    // returns before navigation, so up and down do not also move the focus.
    if ((uButtons & SELECT_HELD) && !(uButtons & GUIINPUT_SELECT))
    {
        if (m_uState == WIDGET_DISABLED)
            return 0;
        float fY = m_pxActiveText->GetYOffset();
        if (uButtons & GUIINPUT_UP_HELD)
        {
            fY = fY + 1.0f > 0.0f ? 0.0f : fY + 1.0f;
            m_pxActiveText->SetOffsets(m_pxActiveText->GetXOffset(), fY);
            return GUIINPUT_UP_HELD;
        }
        if (uButtons & GUIINPUT_DOWN_HELD)
        {
            fY = fY - 1.0f < m_fScrollLimit ? m_fScrollLimit : fY - 1.0f;
            m_pxActiveText->SetOffsets(m_pxActiveText->GetXOffset(), fY);
            return GUIINPUT_DOWN_HELD;
        }
        return 0;
    }
    u32 uResult = 0;
    u32 uStarted = 0;
    if (uButtons & GUIINPUT_SELECT)
        uStarted = GUIINPUT_SELECT;
    else if ((uButtons & GUIINPUT_POINTER_PRESS) && xInput.bPointerValid && ContainsPos(xInput.xPointer))
        uStarted = GUIINPUT_POINTER_PRESS;
    if (uStarted)
    {
        uResult |= uStarted;
        Orvan_GUIMenu_Audio::Play(GUIAUDIO_ACCEPT);
        // A field with no maximum length still plays the sound and reports the press, but starts
        // no typing. TextInputEnded later reads this same buffer.
        if (m_uMaximumLength != 0 && m_pszBuffer)
            Orvan_GUIMenu_System::StartTextInput(m_uID, m_pszBuffer, m_uMaximumLength,
                                                 m_pxActiveText->GetTextUsingTextID());
    }
    return uResult | ProcessNavigationInput(uButtons);
}

void Orvan_GUIMenu_Widget_TextBox::TextInputEnded()
{
    if (m_pszBuffer)
        m_xVar.SetStringValue(m_pszBuffer);
}

void Orvan_GUIMenu_Widget_TextBox::Render(u32 uMode)
{
    if (m_uMaximumLength != 0 && m_pszBuffer && m_pxActiveText)
    {
        // The count stops at the buffer's size even if no terminator is found.
        u32 uLength = 0;
        while (uLength < m_uBufferSize && m_pszBuffer[uLength])
            ++uLength;
        if (m_bPassword)
        {
            Orvan_WChar awcStars[MAX_SHOWN_STARS + 1] = {};
            const bool bEditing = Orvan_GUIMenu_System::s_uTextInputID == m_uID;
            // While typing, the stars follow the length, up to 63; otherwise any text shows as 8,
            // which hides its real length. A password of 12 characters shows 12 stars, then 8. An
            // empty one shows none, and never the default text, because this branch comes first.
            const u32 uStars = bEditing ? (uLength < MAX_SHOWN_STARS ? uLength : MAX_SHOWN_STARS) : (uLength ? 8 : 0);
            for (u32 i = 0; i < uStars; ++i)
                awcStars[i] = u'*';
            m_pxActiveText->SetText(awcStars);
        }
        else if (uLength == 0 && !m_bKeepEmpty)
            m_pxActiveText->SetTextID(m_pxActiveText->GetTextID());
        else
            m_pxActiveText->SetText(m_pszBuffer);
    }
    Orvan_GUIMenu_Widget_Base::Render(uMode);
}

// The console variable's size replaces the length from the stream: a size of 32 gives a buffer of
// 33 and a maximum of 31. A size outside 2 to 65535, or a failed allocation, keeps the buffer
// already there. The value is loaded last, since a new buffer starts empty.
u32 Orvan_GUIMenu_Widget_TextBox::OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (m_uMaximumLength != 0)
    {
        const u32 uSize = m_xVar.GetStringBufferSize();
        if (uSize > 1 && uSize < 0x10000 && AllocateBuffer(uSize + 1))
            m_uMaximumLength = uSize - 1;
        if (m_pszBuffer)
            m_xVar.GetStringValue(m_pszBuffer, m_uMaximumLength);
    }
    Orvan_GUIMenu_Widget_Base::OnInit(pxMessage);
    return 1;
}

// A field left empty stores the element's default text in the variable, unless m_bKeepEmpty lets
// the empty value stand.
u32 Orvan_GUIMenu_Widget_TextBox::OnDeInit(const Orvan_Message_GUIMenu_Notify*)
{
    if (m_uMaximumLength != 0 && !m_bKeepEmpty && m_pszBuffer && m_pszBuffer[0] == 0 && m_pxActiveText)
        if (const Orvan_WChar* pszDefault = m_pxActiveText->GetTextUsingTextID())
            m_xVar.SetStringValue(pszDefault);
    return 1;
}

// Copies the length but not the typed text, as the new buffer starts zeroed. The length changes
// only if the allocation worked, so it never exceeds the buffer.
void Orvan_GUIMenu_Widget_TextBox::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Widget_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Widget_TextBox>(pxSource);
    if (!px)
        return;
    if (AllocateBuffer(px->m_uMaximumLength + 2))
        m_uMaximumLength = px->m_uMaximumLength;
    m_bPassword = px->m_uMaximumLength != 0 && px->m_bPassword;
    m_xVar.Copy(&px->m_xVar);
}
