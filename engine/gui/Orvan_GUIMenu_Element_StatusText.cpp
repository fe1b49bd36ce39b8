/*
 * Shows the text of the first entry whose comparison holds for a console variable's integer value.
 * The stream supplies the font name, the variable and an ordered table of entries. Update reads
 * the variable and records the winning page, text id and colour, and Render looks up that string
 * and draws it. The order of the table matters, since the search stops at the first match.
 */
#include "engine/gui/Orvan_GUIMenu_Element_StatusText.h"

#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"

#include <cmath>
#include <new>

namespace
{
bool Holds(i32 iCurrent, i32 iValue, u32 uComparison)
{
    switch (uComparison)
    {
    case 1:
        return iCurrent == iValue;
    case 2:
        return iCurrent > iValue;
    case 3:
        return iCurrent >= iValue;
    case 4:
        return iCurrent < iValue;
    case 5:
        return iCurrent <= iValue;
    default:
        // Codes outside 1 to 5, 0 included, hold for every value, so such an entry is a catch-all
        // and hides those after it.
        return true;
    }
}
} // namespace

bool Orvan_GUIMenu_Element_StatusText::AddEntry(const Orvan_GUIMenu_StatusText_Info& xEntry)
{
    if (m_uEntryCount == m_uEntryCapacity)
    {
        // The table grows by five when full: a sixth entry moves the first five into room for ten.
        // The old table is deleted only after the copy, so a failed allocation returns false with
        // the entries intact.
        auto* pxNew = new (std::nothrow) Orvan_GUIMenu_StatusText_Info[m_uEntryCapacity + 5];
        if (!pxNew)
            return false;
        for (u32 i = 0; i < m_uEntryCount; ++i)
            pxNew[i] = m_pxEntries[i];
        delete[] m_pxEntries;
        m_pxEntries = pxNew;
        m_uEntryCapacity += 5;
    }
    m_pxEntries[m_uEntryCount++] = xEntry;
    return true;
}

void Orvan_GUIMenu_Element_StatusText::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream,
                                                           Orvan_GUIMenu_Root* pxContainer, u32 uVersion)
{
    Orvan_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    Orvan_GUIMenu_Reader::ReadString(rxStream, m_xFontName, Orvan_GUIMenu_Element_Text::MAX_TEXT);
    // Makes Render look up the handle again, for the name just read.
    m_iFont = -1;
    rxStream >> m_fScale >> m_uRenderFlags;
    m_xVar.ReadFromChunkStream(rxStream);
    u32 uCount = 0;
    rxStream >> uCount;
    // An entry is eight four-byte values: comparison, value, page, text id and four colour parts.
    // Version 0 has no page, which leaves 28 bytes.
    const u32 uEntryBytes = uVersion >= 1 ? 32 : 28;
    if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, uEntryBytes, Orvan_GUIMenu_Reader::MAX_ENTRIES,
                                         "too many status entries"))
        return;
    // Reserves the whole table at once. If that fails, the capacity stays 0 and AddEntry tries
    // again in steps of five.
    if (uCount && !m_pxEntries)
    {
        m_pxEntries = new (std::nothrow) Orvan_GUIMenu_StatusText_Info[uCount];
        m_uEntryCapacity = m_pxEntries ? uCount : 0;
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_GUIMenu_StatusText_Info x;
        // Entries of version 0 keep this page, as the stream gives them none.
        x.uTextPage = Orvan_GUIMenu_Element_Text::MENU_TEXT_PAGE;
        rxStream >> x.uComparison >> x.iValue;
        if (uVersion >= 1)
            rxStream >> x.uTextPage;
        rxStream >> x.uTextID >> x.xColour.r >> x.xColour.g >> x.xColour.b >> x.xColour.a;
        if (!AddEntry(x))
        {
            Orvan_GUIMenu_Reader::Fail("no memory for status entries", i);
            return;
        }
    }
    ReadAllChildObjects(rxStream, this);
}

void Orvan_GUIMenu_Element_StatusText::Update(float fFrameTime)
{
    Orvan_GUIMenu_Element_Base::Update(fFrameTime);
    m_xVar.GetIntValue(m_iCurrentValue);
    // Cleared first, so that without a match Render finds no page or id and has no string to look
    // up. The colour keeps its last value.
    m_uSelectedTextPage = 0;
    m_uSelectedTextID = 0;
    // With entries "at least 10" and then "at least 5", a value of 12 takes the first and 7 the
    // second; in the reverse order 12 would stop at "at least 5".
    for (u32 i = 0; i < m_uEntryCount; ++i)
        if (Holds(m_iCurrentValue, m_pxEntries[i].iValue, m_pxEntries[i].uComparison))
        {
            m_uSelectedTextPage = m_pxEntries[i].uTextPage;
            m_uSelectedTextID = m_pxEntries[i].uTextID;
            m_xSelectedColour = m_pxEntries[i].xColour;
            break;
        }
}

void Orvan_GUIMenu_Element_StatusText::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Element_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Element_StatusText>(pxSource);
    if (!px)
        return;
    m_xFontName = px->m_xFontName;
    m_iFont = -1;
    m_fScale = px->m_fScale;
    m_uRenderFlags = px->m_uRenderFlags;
    m_xVar.Copy(&px->m_xVar);
    for (u32 i = 0; i < px->m_uEntryCount; ++i)
        AddEntry(px->m_pxEntries[i]);
}

void Orvan_GUIMenu_Element_StatusText::Render(u32 uMode, float fLeft, float fTop, float fRight, float fLower)
{
    using Draw = Orvan_GUIMenu_Draw;
    // A handle still at -1 after this is asked for again at the next draw.
    if (m_iFont == -1 && m_xFontName.GetLength() != 0)
        m_iFont = Draw::GetFontHandle(m_xFontName.GetText());
    RenderValues x;
    // Only the left and top are cut to whole numbers, 10.7 to 10; the right and lower edges keep
    // their fractions.
    x.xRect = {std::trunc(fLeft), std::trunc(fTop), fRight, fLower};
    x.fScrollSpeed = 0.0f;
    x.fXOffset = m_fXOffset;
    x.fYOffset = m_fYOffset;
    x.fScale = m_fScale;
    x.uColour = Orvan_GUIMenu_PackColour(m_xSelectedColour);
    x.uTranslucency = GetTranslucencyMode();
    x.uFlags = m_uRenderFlags;
    x.pszText = (m_uSelectedTextPage && m_uSelectedTextID)
                    ? Orvan_HashedLocalisedText::GetString(m_uSelectedTextPage, m_uSelectedTextID)
                    : nullptr;
    x.iFont = m_iFont;
    // Runs even without a text, because animators outside their states are restarted in here.
    ApplyModifierChanges(uMode, x);
    const u32 uPrevious = Draw::SetFontTranslucencyMode(x.uTranslucency);
    if (x.pszText)
    {
        u32 uFlags = x.uFlags | Draw::TEXT_FROM_TOP_LEFT;
        // Tested after the modifiers and animators, so the text wraps only if the final x offset
        // is exactly 0.
        if (x.fXOffset == 0.0f)
            uFlags |= Draw::TEXT_WRAP;
        Draw::Text({x.xRect, x.fXOffset, x.fYOffset, 1.0f, x.fScale, x.uColour, uFlags, x.iFont, x.pszText});
    }
    // Puts back the mode that was set before this draw, so the change does not carry over to later
    // text.
    Draw::SetFontTranslucencyMode(uPrevious);
}

