/*
 * Fills and draws a list whose rows repeat one template entry. Update makes the entries when there
 * are none, then refills them in index order until a population command fails, which sets the
 * entry count for that frame; selection and scroll position are then fitted to that count. A fill
 * runs one command per template element, and the printed line comes back through static callbacks
 * that find their target in three statics, so just one entry can be filled at a time. Input moves
 * the selection using the frame time Update stored, and the next Update brings the scroll position
 * after it. The list draws a window of rows from the scroll position, while the carousel places
 * its rows around the selection.
 */
#include "engine/gui/Orvan_GUIMenu_Widget_ListBox.h"

#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Audio.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Element.h"
#include "engine/gui/Orvan_GUIMenu_Element_Animation.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"
#include "engine/gui/Orvan_GUIMenu_System.h"

#include <new>

// The callbacks receive nothing but the printed line, so the entry, the template and the element
// index they work on are held here during a fill.
Orvan_GUIMenu_Widget_ListBoxEntry* Orvan_GUIMenu_Widget_ListBoxEntry::s_pxPopulationEntry = nullptr;
const Orvan_GUIMenu_Widget_ListBoxEntry* Orvan_GUIMenu_Widget_ListBoxEntry::s_pxPopulationTemplate = nullptr;
u32 Orvan_GUIMenu_Widget_ListBoxEntry::s_uPopulationItem = 0;

namespace
{
// The length includes the terminator, so a word has at most 31 characters. Nine words are enough
// for the longest line, an image's texture and eight floats.
constexpr u32 MAX_WORD = 32;
constexpr u32 MAX_WORDS = 9;

// Splits a printed line at spaces into at most MAX_WORDS words; a word too
// long for a number ends the line there.
u32 SplitWords(const Orvan_WChar* pszLine, Orvan_WChar (&aawcWords)[MAX_WORDS][MAX_WORD])
{
    u32 uCount = 0;
    const Orvan_WChar* p = pszLine;
    // A null line gives zero words, the same as an empty one.
    while (p && *p && uCount < MAX_WORDS)
    {
        while (*p == ' ')
            ++p;
        // Trailing spaces end here; without this test they would add an empty word.
        if (!*p)
            break;
        u32 n = 0;
        while (*p && *p != ' ')
        {
            // One place is kept for the terminator. A word of 32 characters returns here
            // uncounted, and the words after it are dropped too.
            if (n + 1 >= MAX_WORD)
                return uCount;
            aawcWords[uCount][n++] = *p++;
        }
        aawcWords[uCount++][n] = 0;
    }
    return uCount;
}

// The leading words that parse as integers (decimal, or hex after 0x).
u32 ParseInts(const Orvan_WChar* pszLine, i32* piOut, u32 uMost)
{
    Orvan_WChar aawcWords[MAX_WORDS][MAX_WORD];
    const u32 uWords = SplitWords(pszLine, aawcWords);
    u32 i = 0;
    // Stops at the first word that does not parse, so "3 0x10 x 4" stores 3 and 16 and returns 2.
    for (; i < uWords && i < uMost; ++i)
        if (!Orvan_StringUtil::GetIntValue(aawcWords[i], &piOut[i], false))
            break;
    return i;
}
} // namespace

// ---------------------------------------------------------------------------
// Entry

void Orvan_GUIMenu_Widget_ListBoxEntry::CalculateWorldPos()
{
    // The list keeps its entries in an array of its own, so the owner's position is added by hand.
    // An entry at local y 40 in a list at y 100 lands at 140.
    if (!m_pxOwner)
    {
        Orvan_GUIMenu_Root::CalculateWorldPos();
        return;
    }
    const Orvan_Vector_3 xLocal = GetLocalPos();
    const Orvan_Vector_3 xOwner = m_pxOwner->GetWorldPos();
    m_xWorldPos = Orvan_Vector_3(xLocal.x + xOwner.x, xLocal.y + xOwner.y, xLocal.z + xOwner.z);
}

void Orvan_GUIMenu_Widget_ListBoxEntry::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream,
                                                            Orvan_GUIMenu_Root* pxContainer, u32 uVersion)
{
    Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    ReadAllChildObjects(rxStream, this);
}

bool Orvan_GUIMenu_Widget_ListBoxEntry::IsTemplateOfOwner() const
{
    // Every made entry has the same owner as the template, so only the address tells them apart.
    // The population commands follow the template's children alone.
    return m_pxOwner && &m_pxOwner->GetTemplate() == this;
}

u32 Orvan_GUIMenu_Widget_ListBoxEntry::AddToThisContainer(Orvan_GUIMenu_Root* pxChild)
{
    if (!Orvan_GUIMenu_Root::AddToThisContainer(pxChild))
        return 0;
    if (IsTemplateOfOwner())
    {
        // The ID is the key of the population command, so it has to be generated before the
        // lookup.
        pxChild->GenerateHashID();
        auto& rxCommands = m_pxOwner->GetPopulationCommands();
        // A command already stored under this ID is kept, not replaced by an empty one.
        if (!rxCommands.GetDataByHash(pxChild->GetID(), false))
            rxCommands.Insert(pxChild->GetID());
    }
    return 1;
}

bool Orvan_GUIMenu_Widget_ListBoxEntry::RemoveFromThisContainer(Orvan_GUIMenu_Root* pxChild)
{
    if (!Orvan_GUIMenu_Root::RemoveFromThisContainer(pxChild))
        return false;
    if (IsTemplateOfOwner())
        m_pxOwner->GetPopulationCommands().Remove(pxChild->GetID());
    return true;
}

void Orvan_GUIMenu_Widget_ListBoxEntry::ChildIDChanged(u32 uOld, u32 uNew)
{
    if (!IsTemplateOfOwner() || uOld == uNew)
        return;
    // Moves the command to the new key so a renamed element keeps it. Nothing moves when the old
    // ID has no command or the new ID already has one.
    auto& rxCommands = m_pxOwner->GetPopulationCommands();
    const Orvan_GUIMenu_ConsoleCmd* pxOld = rxCommands.GetDataByHash(uOld, false);
    if (!pxOld || rxCommands.GetDataByHash(uNew, false))
        return;
    if (Orvan_GUIMenu_ConsoleCmd* pxNew = rxCommands.Insert(uNew))
        pxNew->Copy(pxOld);
    // The old record goes last because the copy above reads from it.
    rxCommands.Remove(uOld);
}

Orvan_GUIMenu_Element_Base* Orvan_GUIMenu_Widget_ListBoxEntry::GetElementToPopulate(
    const Orvan_GUIMenu_Element_Base* pxTemplateElement)
{
    if (!pxTemplateElement)
        return nullptr;
    // A copy is found by position: item 2 of the template is matched with item 2 of this entry.
    Orvan_GUIMenu_Root* pxChild = GetContainerItem(s_uPopulationItem);
    if (pxChild && pxChild->GetType() == pxTemplateElement->GetType())
    {
        // An image line with eight floats may have moved the copy in an earlier fill, so each fill
        // starts again from the template's position.
        pxChild->SetLocalPos(pxTemplateElement->GetLocalPos());
        return static_cast<Orvan_GUIMenu_Element_Base*>(pxChild);
    }
    // An item of another type cannot be reused, as callers cast the result to the template
    // element's class. It is detached before it is deleted so the container holds no dead pointer.
    if (pxChild)
    {
        RemoveFromThisContainer(pxChild);
        delete pxChild;
    }
    Orvan_GUIMenu_Root* pxNew = Orvan_GUIMenu_System::Create(pxTemplateElement->GetType(), {});
    if (!pxNew)
        return nullptr;
    pxNew->Copy(pxTemplateElement);
    pxNew->CopyModifiers(*pxTemplateElement);
    pxNew->CopyAnimators(*pxTemplateElement);
    // Until the container accepts the new element it belongs to this function, which must delete
    // it on refusal.
    if (!AddToThisContainer(pxNew))
    {
        delete pxNew;
        return nullptr;
    }
    pxNew->SetLocalPos(pxTemplateElement->GetLocalPos());
    return static_cast<Orvan_GUIMenu_Element_Base*>(pxNew);
}

Orvan_GUIMenu_Element_Base* Orvan_GUIMenu_Widget_ListBoxEntry::ElementBeingFilled(u32 uType)
{
    if (!s_pxPopulationTemplate)
        return nullptr;
    // The type test is what makes the callers' downcasts valid: the copy returned has the template
    // child's type, and that has to be the type asked for.
    const Orvan_GUIMenu_Root* pxTemplateChild = s_pxPopulationTemplate->GetContainerItem(s_uPopulationItem);
    if (!pxTemplateChild || pxTemplateChild->GetType() != uType)
        return nullptr;
    return GetElementToPopulate(static_cast<const Orvan_GUIMenu_Element_Base*>(pxTemplateChild));
}

void Orvan_GUIMenu_Widget_ListBoxEntry::AddAnimElement(const Orvan_WChar* pszLine)
{
    auto* px = static_cast<Orvan_GUIMenu_Element_Animation*>(ElementBeingFilled(TYPE_ELEMENT_ANIMATION));
    if (!px)
        return;
    // The zeros stand in for missing words, so "5" selects skin 5 with animation 0 and flags 0.
    i32 ai[3] = {0, 0, 0};
    ParseInts(pszLine, ai, 3);
    px->SetSkin(static_cast<u32>(ai[0]));
    px->SetAnim(static_cast<u32>(ai[1]), static_cast<u32>(ai[2]));
}

void Orvan_GUIMenu_Widget_ListBoxEntry::AddImageElement(const Orvan_WChar* pszLine)
{
    auto* px = static_cast<Orvan_GUIMenu_Element_Image*>(ElementBeingFilled(TYPE_ELEMENT_IMAGE));
    if (!px)
        return;
    Orvan_WChar aawcWords[MAX_WORDS][MAX_WORD];
    const u32 uWords = SplitWords(pszLine, aawcWords);
    // Parsing stops at the first word that is no number.
    i32 iTexture = -1;
    // Word 0 is the texture and the floats start at word 1. "7 0 0 1 1" gives texture 7 and four
    // floats; a first word that is no integer gives texture -1 and no floats.
    float af[8] = {};
    u32 uFloats = 0;
    if (uWords > 0 && Orvan_StringUtil::GetIntValue(aawcWords[0], &iTexture, false))
        while (1 + uFloats < uWords && uFloats < 8 &&
               Orvan_StringUtil::GetFloatValue(aawcWords[1 + uFloats], &af[uFloats]))
            ++uFloats;
    else
        iTexture = -1;
    // Only whole groups apply: the UV corners, then the rectangle.
    px->SetTexture(iTexture);
    // With six floats, for instance, the corners apply and the two left over are ignored.
    if (uFloats >= 4)
    {
        px->SetUV(0, {af[0], af[1]});
        px->SetUV(1, {af[2], af[3]});
    }
    if (uFloats >= 8)
    {
        // The line carries no depth, so the copy keeps its z.
        px->SetLocalPos(af[4], af[5], px->GetLocalPos().z);
        px->SetDims(af[6], af[7]);
    }
}

void Orvan_GUIMenu_Widget_ListBoxEntry::AddTextElementCallback(const Orvan_WChar* pszLine)
{
    // Output that arrives while no fill is running has no target and is dropped. The two callbacks
    // below do the same.
    if (!s_pxPopulationEntry)
        return;
    if (auto* px = static_cast<Orvan_GUIMenu_Element_Text*>(s_pxPopulationEntry->ElementBeingFilled(TYPE_ELEMENT_TEXT)))
        px->SetText(pszLine ? pszLine : u"");
}

void Orvan_GUIMenu_Widget_ListBoxEntry::AddAnimElementCallback(const Orvan_WChar* pszLine)
{
    if (s_pxPopulationEntry)
        s_pxPopulationEntry->AddAnimElement(pszLine);
}

void Orvan_GUIMenu_Widget_ListBoxEntry::AddImageElementCallback(const Orvan_WChar* pszLine)
{
    if (s_pxPopulationEntry)
        s_pxPopulationEntry->AddImageElement(pszLine);
}

bool Orvan_GUIMenu_Widget_ListBoxEntry::PopulateElements(u32 uIndex, const Orvan_GUIMenu_Widget_ListBoxEntry& xTemplate)
{
    // Fills do not nest: the callbacks reach only the entry being filled.
    if (s_pxPopulationEntry || !m_pxOwner)
        return false;
    // The largest index, 4294967295, takes ten digits and a terminator, so twelve bytes hold any
    // u32.
    char acIndex[12];
    Orvan_PrintfToBfr(acIndex, "%u", sizeof acIndex, true, uIndex);
    // From here to the reset below there must be no early return: a pointer left set would make
    // every later fill refuse to start. Failure therefore travels through bOk, which ends the
    // loop.
    s_pxPopulationEntry = this;
    s_pxPopulationTemplate = &xTemplate;
    s_uPopulationItem = 0;
    bool bOk = true;
    const u32 uCount = xTemplate.GetContainerCount();
    for (u32 i = 0; i < uCount && bOk; ++i)
    {
        s_uPopulationItem = i;
        const Orvan_GUIMenu_Root* pxChild = xTemplate.GetContainerItem(i);
        // Commands are keyed by the template child's ID, not by the ID of this entry's copy.
        const Orvan_GUIMenu_ConsoleCmd* pxCommand = m_pxOwner->GetPopulationCommand(pxChild->GetID());
        const bool bCommand = pxCommand && !pxCommand->IsEmpty();
        switch (pxChild->GetType())
        {
        case TYPE_ELEMENT_TEXT:
            if (bCommand)
                bOk = pxCommand->Execute(acIndex, AddTextElementCallback);
            else if (auto* px = static_cast<Orvan_GUIMenu_Element_Text*>(ElementBeingFilled(TYPE_ELEMENT_TEXT)))
            {
                const auto* pxText = static_cast<const Orvan_GUIMenu_Element_Text*>(pxChild);
                // The element's own text comes first, then the text found by its ID, and an empty
                // string when both are null.
                const Orvan_WChar* psz = pxText->GetText() ? pxText->GetText() : pxText->GetTextUsingTextID();
                px->SetText(psz ? psz : u"");
            }
            break;
        case TYPE_ELEMENT_ANIMATION:
            if (bCommand)
                bOk = pxCommand->Execute(acIndex, AddAnimElementCallback);
            else if (auto* px = static_cast<Orvan_GUIMenu_Element_Animation*>(ElementBeingFilled(TYPE_ELEMENT_ANIMATION)))
            {
                const auto* pxAnim = static_cast<const Orvan_GUIMenu_Element_Animation*>(pxChild);
                // Without a command the template's skin, animation and flags are applied again on
                // every fill, so changes to the template show in all filled entries.
                px->SetSkin(pxAnim->GetSkin());
                px->SetAnim(pxAnim->GetAnim(), pxAnim->GetControllerFlags());
            }
            break;
        case TYPE_ELEMENT_IMAGE:
            if (bCommand)
                bOk = pxCommand->Execute(acIndex, AddImageElementCallback);
            else if (auto* px = static_cast<Orvan_GUIMenu_Element_Image*>(ElementBeingFilled(TYPE_ELEMENT_IMAGE)))
            {
                const auto* pxImage = static_cast<const Orvan_GUIMenu_Element_Image*>(pxChild);
                px->SetTexture(pxImage->GetTexture());
                px->SetUV(0, pxImage->GetUV(0));
                px->SetUV(1, pxImage->GetUV(1));
            }
            break;
        // Other element types are not filled, and no copy of them is made here.
        default:
            break;
        }
    }
    s_pxPopulationEntry = nullptr;
    s_pxPopulationTemplate = nullptr;
    s_uPopulationItem = 0;
    return bOk;
}

// ---------------------------------------------------------------------------
// List box

Orvan_GUIMenu_Widget_ListBox::Orvan_GUIMenu_Widget_ListBox()
{
    m_uType = TYPE_WIDGET_LISTBOX;
    // The template needs its owner before children are added, as that is how it finds the
    // population commands to keep in step.
    m_xTemplate.SetOwner(this);
}

Orvan_GUIMenu_Widget_ListBox::~Orvan_GUIMenu_Widget_ListBox()
{
    FreeEntries();
    // Members are destroyed in reverse order of declaration, so the population commands go before
    // the template. Clearing the owner keeps the template from reaching them after that.
    m_xTemplate.SetOwner(nullptr);
}

void Orvan_GUIMenu_Widget_ListBox::FreeEntries()
{
    // Walks the whole capacity, so m_uCapacity must still be the size the array was made with.
    // Slots never filled are null, and deleting null does nothing.
    if (m_ppxEntries)
        for (u32 i = 0; i < m_uCapacity; ++i)
            delete m_ppxEntries[i];
    delete[] m_ppxEntries;
    m_ppxEntries = nullptr;
    m_uEntryCount = 0;
}

bool Orvan_GUIMenu_Widget_ListBox::MakeEntries()
{
    FreeEntries();
    // A list of capacity zero succeeds without an array, and Update then counts no entries.
    if (m_uCapacity == 0)
        return true;
    // The trailing parentheses zero the array, which lets FreeEntries clean up after a failure
    // halfway through.
    m_ppxEntries = new (std::nothrow) Orvan_GUIMenu_Widget_ListBoxEntry*[m_uCapacity]();
    if (!m_ppxEntries)
        return false;
    for (u32 i = 0; i < m_uCapacity; ++i)
    {
        auto* px = new (std::nothrow) Orvan_GUIMenu_Widget_ListBoxEntry;
        if (!px)
        {
            FreeEntries();
            return false;
        }
        Orvan_GUIMenu_System::InitTypeInstance(TYPE_WIDGET_LISTBOXENTRY, px, {});
        px->SetOwner(this);
        // Only the template's modifiers and animators are taken here. Its child elements are
        // copied one by one during the first fill.
        px->CopyModifiers(m_xTemplate);
        px->CopyAnimators(m_xTemplate);
        m_ppxEntries[i] = px;
    }
    return true;
}

void Orvan_GUIMenu_Widget_ListBox::SetName(const char* pszName)
{
    Orvan_GUIMenu_Root::SetName(pszName);
    char acName[128];
    // A list named "Saves" names its template "Saves_Entry". If printing reports an error the
    // template keeps its former name.
    if (Orvan_PrintfToBfr(acName, "%s_Entry", sizeof acName, true, pszName ? pszName : "") >= 0)
        m_xTemplate.SetName(acName);
}

void Orvan_GUIMenu_Widget_ListBox::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                       u32 uVersion)
{
    Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    ReadAllChildObjects(rxStream, this);
    u32 uCapacity = 0;
    // Capacity goes into a local first because m_uCapacity still describes the array in use.
    rxStream >> m_fWidth >> m_fHeight >> uCapacity >> m_uVisibleEntries;
    m_xCommands.ReadFromChunkStream(rxStream);
    if (Orvan_GUIMenu_Reader::HasFailed())
        return;
    u32 uEntryType = 0;
    const u32 uEntryVersion = ReadLocalChunkHeader(rxStream, uEntryType);
    if (uEntryType != TYPE_WIDGET_LISTBOXENTRY)
    {
        Orvan_GUIMenu_Reader::Fail("a list box whose template is not a list box entry", uEntryType);
        return;
    }
    ++Orvan_GUIMenu_Reader::s_uDepth;
    // Must come before the commands below, which are matched with the elements this read adds to
    // the template.
    m_xTemplate.ReadFromChunkStream(rxStream, nullptr, uEntryVersion);
    --Orvan_GUIMenu_Reader::s_uDepth;
    // From version 1 there is one command per template element. Version 1 matches them by
    // position, while later versions store the element's ID in front of each.
    if (uVersion >= 1)
    {
        const u32 uCount = m_xTemplate.GetContainerCount();
        for (u32 i = 0; i < uCount && !Orvan_GUIMenu_Reader::HasFailed(); ++i)
        {
            u32 uID = m_xTemplate.GetContainerItem(i)->GetID();
            if (uVersion >= 2)
                rxStream >> uID;
            Orvan_GUIMenu_ConsoleCmd xCommand;
            if (!xCommand.ReadFromChunkStream(rxStream))
                return;
            // Commands carry no length: one for an element the template does
            // not have leaves the rest of the record unplaceable.
            Orvan_GUIMenu_ConsoleCmd* pxCommand = m_xPopulationCommands.GetDataByHash(uID, false);
            if (!pxCommand)
            {
                Orvan_GUIMenu_Reader::Fail("a list box command for an element its template does not have", uID);
                return;
            }
            // The record already exists, made when the element joined the template, so only its
            // contents are replaced.
            pxCommand->Copy(&xCommand);
        }
    }
    rxStream >> m_xRepeat.fFirstDelay >> m_xRepeat.fInterval;
    if (uVersion >= 3)
        rxStream >> m_bWrap;
    // The height test is negated so that NaN fails along with negative heights. A count of zero
    // must not reach the division below.
    if (m_uVisibleEntries == 0 || !(m_fHeight >= 0.0f))
    {
        Orvan_GUIMenu_Reader::Fail("a list box without visible entries", m_uVisibleEntries);
        m_uVisibleEntries = 1;
        return;
    }
    if (uCapacity > MAX_ENTRIES)
    {
        Orvan_GUIMenu_Reader::Fail("a list box too long", uCapacity);
        return;
    }
    // A carousel draws every visible row, whatever it holds.
    if (m_uVisibleEntries > MAX_ENTRIES)
    {
        Orvan_GUIMenu_Reader::Fail("a list box showing more entries than a list holds", m_uVisibleEntries);
        m_uVisibleEntries = 1;
        return;
    }
    // A height of 200 with 5 visible entries puts the rows 40 apart.
    m_fEntryPitch = m_fHeight / static_cast<float>(m_uVisibleEntries);
    // Entries not made yet are left to Update. Existing ones are freed before m_uCapacity changes,
    // because FreeEntries uses the old value to walk the array.
    const bool bRemake = m_ppxEntries && uCapacity != m_uCapacity;
    if (bRemake)
        FreeEntries();
    m_uCapacity = uCapacity;
    if (bRemake && !MakeEntries())
        Orvan_GUIMenu_Reader::Fail("no memory for a list box", uCapacity);
}

void Orvan_GUIMenu_Widget_ListBox::Update(float fFrameTime)
{
    // Kept for ProcessInputActivity, which is given no time of its own but needs it for the key
    // repeat.
    m_fFrameTime = fFrameTime;
    Orvan_GUIMenu_Widget_Base::Update(fFrameTime);
    if (!m_ppxEntries && !MakeEntries())
        return;
    m_uEntryCount = 0;
    for (u32 i = 0; i < m_uCapacity; ++i)
    {
        // The entry that fails is not counted. Entries after it keep their old contents, but
        // drawing stops at the count, so they stay out of sight.
        if (!m_ppxEntries[i]->PopulateElements(i, m_xTemplate))
            break;
        m_ppxEntries[i]->Update(fFrameTime);
        ++m_uEntryCount;
    }
    // With no entries the subtraction wraps to 0xFFFFFFFF, the value of NO_SELECTION. Once entries
    // return, that is past the end and becomes the last one: with 3 entries, index 2.
    if (m_uSelection >= m_uEntryCount)
        m_uSelection = m_uEntryCount - 1;
    if (m_uEntryCount)
        FocusOnSelected();
}

void Orvan_GUIMenu_Widget_ListBox::FocusOnSelected()
{
    m_fScrollTarget = static_cast<float>(m_uSelection);
    // Unsigned, as the list reckons it: a short list stays at the top.
    const u32 uLast = m_uEntryCount - m_uVisibleEntries;
    if (m_uSelection > uLast)
        m_fScrollTarget = static_cast<float>(uLast);
    // Comes second so that it overrides the limit above. With 5 entries and 4 visible, selection 3
    // first gives 1 and then 0, while selection 4 stays at 1. With 3 entries and 4 visible uLast
    // wraps to a huge number, and this test keeps the list at 0.
    if (m_uSelection < m_uVisibleEntries)
        m_fScrollTarget = 0.0f;
    m_fScrollPosition = m_fScrollTarget;
}

void Orvan_GUIMenu_Widget_ListBox::SetSelection(u32 uIndex)
{
    // The count is zero until the first Update has filled something, so a selection made before
    // that is ignored.
    if (uIndex >= m_uEntryCount)
        return;
    m_uSelection = uIndex;
    FocusOnSelected();
}

void Orvan_GUIMenu_Widget_ListBox::MoveSelection(bool bUp)
{
    // An empty list has nothing to move to.
    if (m_uEntryCount == 0)
    {
        Orvan_GUIMenu_Audio::Play(GUIAUDIO_REFUSED);
        return;
    }
    // The emptiness test above keeps this subtraction from wrapping.
    const u32 uEnd = bUp ? 0 : m_uEntryCount - 1;
    if (m_uSelection == uEnd)
    {
        if (!m_bWrap)
        {
            Orvan_GUIMenu_Audio::Play(GUIAUDIO_REFUSED);
            return;
        }
        // Wraps to the opposite end. A list of one entry lands on itself and still counts as a
        // move.
        m_uSelection = bUp ? m_uEntryCount - 1 : 0;
    }
    else if (bUp)
        --m_uSelection;
    else
        ++m_uSelection;
    Orvan_GUIMenu_Audio::Play(GUIAUDIO_FOCUS_MOVED);
    if (GetFlag(FLAG_REPORT_CHANGES))
        ReportSelection(m_uSelection);
}

u32 Orvan_GUIMenu_Widget_ListBox::ProcessInputActivity(const Orvan_GUIMenu_Input& xInput)
{
    const u32 uButtons = xInput.uButtons;
    const bool bUp = (uButtons & GUIINPUT_UP_HELD) != 0;
    const bool bDown = (uButtons & GUIINPUT_DOWN_HELD) != 0;
    const u32 uResult = uButtons & (GUIINPUT_UP_HELD | GUIINPUT_DOWN_HELD);
    // Called with neither direction held as well, so the repeat also sees the release.
    const bool bAct = m_xRepeat.Step(bUp || bDown, m_fFrameTime);
    if (bUp || bDown)
    {
        // Up wins when both directions are held.
        if (bAct)
            MoveSelection(bUp);
        // The direction bits are returned even on frames where the repeat does not act. The base
        // class sees the input only when neither is held.
        return uResult;
    }
    return uResult | Orvan_GUIMenu_Widget_Base::ProcessInputActivity(xInput);
}

void Orvan_GUIMenu_Widget_ListBox::RenderEntry(u32 uIndex, float fY, u32 uMode)
{
    Orvan_GUIMenu_Widget_ListBoxEntry* px = GetEntry(uIndex);
    if (!px)
        return;
    px->SetState(uIndex == m_uSelection ? WIDGET_FOCUSED : WIDGET_NORMAL);
    // An entry may be drawn in several places, so its position is set right before each draw. The
    // owner's position is added in CalculateWorldPos.
    px->SetLocalPos(0.0f, fY, 0.0f);
    px->Render(uMode);
}

void Orvan_GUIMenu_Widget_ListBox::Render(u32 uMode)
{
    if (IsHidden())
        return;
    Orvan_GUIMenu_Widget_Base::Render(uMode);
    // A negative float must not be converted to unsigned, so it is raised to zero first.
    const u32 uFirst = static_cast<u32>(m_fScrollPosition > 0.0f ? m_fScrollPosition : 0.0f);
    // Stops at the last filled entry: from row 6 with 4 visible and 8 entries, rows 6 and 7 are
    // drawn.
    const u32 uEnd = uFirst + m_uVisibleEntries < m_uEntryCount ? uFirst + m_uVisibleEntries : m_uEntryCount;
    float fY = 0.0f;
    for (u32 i = uFirst; i < uEnd; ++i, fY += m_fEntryPitch)
        RenderEntry(i, fY, uMode);
}

u32 Orvan_GUIMenu_Widget_ListBox::OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    // Skips the list's own messages and those of other widget types. A carousel accepts both list
    // box and carousel senders.
    if (pxMessage->uSenderID == m_uID ||
        (pxMessage->uSenderType != TYPE_WIDGET_LISTBOX && pxMessage->uSenderType != m_uType))
        return 1;
    // The operation sits in the upper 16 bits, so 0x00030000 is operation 3, which selects the
    // entry in uValue.
    switch (pxMessage->uType >> 16)
    {
    case 1:
        // Hides the rows until the next Update counts them again.
        m_uEntryCount = 0;
        break;
    case 2:
        ReportSelection(m_uSelection);
        break;
    case 3:
        SetSelection(pxMessage->uValue);
        break;
    default:
        break;
    }
    return 1;
}

u32 Orvan_GUIMenu_Widget_ListBox::OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    return ListDataRequest(pxMessage, m_uSelection);
}

u32 Orvan_GUIMenu_Widget_ListBox::OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    return ListInit(pxMessage);
}

u32 Orvan_GUIMenu_Widget_ListBox::OnDeInit(const Orvan_Message_GUIMenu_Notify*)
{
    return ListDeInit(m_uSelection);
}

u32 Orvan_GUIMenu_Widget_ListBox::OnClicked(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    return ListClicked(pxMessage, m_uSelection, m_xCommands);
}

void Orvan_GUIMenu_Widget_ListBox::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Widget_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Widget_ListBox>(pxSource);
    if (!px)
        return;
    m_fWidth = px->m_fWidth;
    m_fHeight = px->m_fHeight;
    m_uVisibleEntries = px->m_uVisibleEntries;
    m_fEntryPitch = px->m_fEntryPitch;
    const bool bRemake = m_ppxEntries && px->m_uCapacity != m_uCapacity;
    // Freed while m_uCapacity still matches the old array.
    if (bRemake)
        FreeEntries();
    m_uCapacity = px->m_uCapacity;
    // The result can be ignored: after a failure the array is null, and the next Update tries
    // again.
    if (bRemake)
        MakeEntries();
    m_xCommands.Copy(&px->m_xCommands);
    m_xTemplate.Copy(&px->m_xTemplate);
}

// ---------------------------------------------------------------------------
// Carousel

void Orvan_GUIMenu_Widget_Carousel::Render(u32 uMode)
{
    if (IsHidden() || m_uEntryCount == 0)
        return;
    Orvan_GUIMenu_Widget_Base::Render(uMode);
    // Without wrapping, the selection is held where the rows around it are filled. Capacity 10
    // with 3 visible allows 1 to 8, and selection 8 shows entries 7, 8 and 9.
    if (!m_bWrap && m_uVisibleEntries > 1 && m_uCapacity > 1)
    {
        if (m_uSelection < 1)
            m_uSelection = 1;
        // With more rows than entries this reaches zero or wraps: 11 visible of capacity 10 gives
        // 0, and the fallback below picks 1.
        const u32 uHighest = m_uCapacity - (m_uVisibleEntries - 1);
        if (m_uSelection > uHighest)
            m_uSelection = uHighest >= 1 && uHighest <= m_uCapacity ? uHighest : 1;
    }
    const i64 iCount = m_uEntryCount;
    for (u32 r = 0; r < m_uVisibleEntries; ++r)
    {
        // Row 0 holds the entry before the selection. Signed 64-bit arithmetic lets selection 0
        // give -1 here, which becomes entry 4 in a wrapping list of 5.
        i64 iEntry = static_cast<i64>(m_uSelection) + r - 1;
        if (iEntry < 0)
        {
            if (!m_bWrap)
                continue;
            iEntry += iCount;
        }
        else if (iEntry >= iCount)
        {
            if (!m_bWrap)
                continue;
            iEntry -= iCount;
        }
        // The index is shifted by one list length at most, so surplus rows stay empty. With 2
        // entries, selection 1 and row 5, the index 5 becomes 3 and is skipped.
        if (iEntry >= 0 && iEntry < iCount)
            RenderEntry(static_cast<u32>(iEntry), static_cast<float>(r) * m_fEntryPitch, uMode);
    }
}
