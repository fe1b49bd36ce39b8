/*
 * Runs one menu page: loads it, opens and closes it on a timer, tracks the focused widget and
 * passes input and messages to its children. GUIMSG_INIT starts the opening and GUIMSG_DEINIT the
 * closing; Update then counts the timer down and moves the page to open or closed. Focus is held
 * as a pointer and an id that must agree, and widgets learn of changes through roll-in and
 * roll-out messages posted to the pump. Widget lookups go through a search cache in the GUI
 * system, which FindWidget fills and Whisper consults first.
 */
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Audio.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/gui/Orvan_GUIMenu_Widget.h"

using Pump = Orvan_GUIMenu_MessagePump;
using GUISys = Orvan_GUIMenu_System;

namespace
{
// Both ends count. Update uses this to drop the focus from an object whose type lies outside the
// range; OnInit and FindWidget test the narrower 2000 to 2999.
bool IsWidgetType(u32 uType)
{
    return uType >= 2000 && uType <= 3999;
}
} // namespace

void Orvan_GUIMenu_Menu_Page::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                  u32 uVersion)
{
    // The base reader gets 0xFFFFFFFF in place of uVersion, so the page's version number gates the
    // fields of this method alone.
    Orvan_GUIMenu_Root::ReadFromChunkStream(rxStream, pxContainer, 0xFFFFFFFF);
    rxStream >> m_fWidth >> m_fHeight;
    ReadAllChildObjects(rxStream, this);
    u32 uStartup = 0;
    rxStream >> uStartup;
    // The children must have been read by now, as the id is looked up among them. An id that names
    // no widget becomes 0, which OnInit takes as no startup widget.
    Orvan_GUIMenu_Root* pxStartup = FindContainerItemByID(uStartup);
    m_uStartupWidgetID = (pxStartup && pxStartup->IsWidget()) ? uStartup : 0;
    if (uVersion >= 1)
    {
        // This string and the integer after it are read and dropped, to bring the stream to the
        // commands that follow.
        Orvan_String xIgnored;
        Orvan_GUIMenu_Reader::ReadString(rxStream, xIgnored, 512);
    }
    if (uVersion >= 2)
    {
        i32 iIgnored = 0;
        rxStream >> iIgnored;
    }
    if (uVersion >= 3)
    {
        m_xInitCommand.ReadFromChunkStream(rxStream);
        m_xDeInitCommand.ReadFromChunkStream(rxStream);
    }
    if (uVersion >= 4)
        rxStream >> m_uPageFlags;
}

void Orvan_GUIMenu_Menu_Page::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Root::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Menu_Page>(pxSource);
    if (!px)
        return;
    m_fWidth = px->m_fWidth;
    m_fHeight = px->m_fHeight;
    // The id is looked up on this page, not on the source, so it is taken over only if a widget
    // here answers to it.
    if (FindWidget(px->m_uStartupWidgetID))
        m_uStartupWidgetID = px->m_uStartupWidgetID;
    m_xInitCommand.Copy(&px->m_xInitCommand);
    m_xDeInitCommand.Copy(&px->m_xDeInitCommand);
    m_uPageFlags = px->m_uPageFlags;
}

u32 Orvan_GUIMenu_Menu_Page::AddToThisContainer(Orvan_GUIMenu_Root* pxChild)
{
    if (!AppendChild(pxChild))
        return 0;
    // Setting the position to its own value runs SetLocalPos again now that the child belongs to
    // this page, so it has to follow AppendChild.
    pxChild->SetLocalPos(pxChild->GetLocalPos());
    return 1;
}

float Orvan_GUIMenu_Menu_Page::GetLongestAnimatorDuration(u32 uMask) const
{
    return Orvan_GUIMenu_Root::GetLongestAnimatorDuration(uMask);
}

Orvan_Bounding_Rectangle Orvan_GUIMenu_Menu_Page::GetBoundingRectangle() const
{
    return {m_xWorldPos.x, m_xWorldPos.y, m_xWorldPos.x + m_fWidth, m_xWorldPos.y + m_fHeight};
}

bool Orvan_GUIMenu_Menu_Page::ContainsPos(const Orvan_Vector_2& xPos) const
{
    const Orvan_Bounding_Rectangle x = GetBoundingRectangle();
    // Points on the edges count as inside: a page at 0 with a width of 640 contains x = 640.
    return x.m_fLeft <= xPos.x && xPos.x <= x.m_fRight && x.m_fTop <= xPos.y && xPos.y <= x.m_fBottom;
}

void Orvan_GUIMenu_Menu_Page::ApplyFlagSettings()
{
    // With a centre of 320 and a width of 200 the left edge goes to 220. OnInit calls this at each
    // opening, which replaces a position set before.
    if (m_uPageFlags & PAGE_FLAG_CENTRE)
        SetLocalPos(Orvan_Viewport::CentreX - 0.5f * m_fWidth, Orvan_Viewport::CentreY - 0.5f * m_fHeight, 0.0f);
}

// Changes pointer and id together but sends no message. A caller that wants the old widget rolled
// out has to post that first, while the old id is still held.
void Orvan_GUIMenu_Menu_Page::Focus(Orvan_GUIMenu_Widget_Base* px)
{
    m_pxFocusedWidget = px;
    m_uFocusedWidgetID = px ? px->GetID() : 0;
}

void Orvan_GUIMenu_Menu_Page::SetFocusedWidget(Orvan_GUIMenu_Widget_Base* px)
{
    Focus(px);
}

u32 Orvan_GUIMenu_Menu_Page::OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (pxMessage->uTargetID != m_uID)
        return 0;
    // A page reopened while it closes must end its own fade here. Its state is about to leave
    // PAGE_CLOSING, so Update would not do it, and opening waits until no page is fading.
    if (m_uDisplayState == PAGE_CLOSING)
        GUISys::EndMenuFadingOut(this);
    RecurseRestartAnimators();
    const float fOpening = GetLongestAnimatorDuration(PAGE_OPENING);
    // The wait is capped at 1: an animator of 2.5 gives 1, one of 0.3 gives 0.3.
    m_fStateTimer = fOpening < 1.0f ? fOpening : 1.0f;
    m_uDisplayState = PAGE_OPENING;
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        const u32 uType = m_ppxChildren[i]->GetType();
        if (uType >= 2000 && uType <= 2999)
            Pump::PostMessage(m_ppxChildren[i]->GetID(), m_uID, GUIMSG_INIT, 0, 0);
    }
    m_xInitCommand.Execute(nullptr, nullptr);
    u32 uID = m_uStartupWidgetID;
    // The override replaces the startup widget for one opening and is then used up.
    if (m_uStartupOverrideID != 0)
    {
        uID = m_uStartupOverrideID;
        m_uStartupOverrideID = 0;
    }
    // No widget is kept from the last opening: one left with the id 0 would
    // later be rolled out under that id, which every page's widgets take as
    // theirs (the entry lit on the page under this one went dark).
    Focus(nullptr);
    if (uID != 0)
    {
        Focus(FindWidget(uID));
        Orvan_GUIMenu_Widget_Base* pxBest = FindBestWidget();
        // A startup widget with no navigation exits gives way to the best widget if that one has
        // some, so the player does not start on a dead end.
        if (m_pxFocusedWidget && pxBest && m_pxFocusedWidget->CountNavExits() == 0 && pxBest->CountNavExits() > 0)
            Focus(pxBest);
        if (!m_pxFocusedWidget)
            Focus(pxBest);
        if (m_pxFocusedWidget)
            Pump::PostMessage(m_uFocusedWidgetID, m_uID, GUIMSG_ROLL_IN, 0, 0);
    }
    ApplyFlagSettings();
    return 1;
}

u32 Orvan_GUIMenu_Menu_Page::OnDeInit(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (pxMessage->uTargetID != m_uID)
        return 0;
    const float fClosing = GetLongestAnimatorDuration(PAGE_CLOSING);
    m_fStateTimer = fClosing < 1.0f ? fClosing : 1.0f;
    m_uDisplayState = PAGE_CLOSING;
    // Other pages that are opening hold their timers from here until Update ends this fade.
    GUISys::StartMenuFadingOut(this);
    m_xDeInitCommand.Execute(nullptr, nullptr);
    for (u32 i = 0; i < m_uChildCount; ++i)
        Pump::PostMessage(m_ppxChildren[i]->GetID(), m_uID, GUIMSG_DEINIT, 0, 0);
    return 1;
}

u32 Orvan_GUIMenu_Menu_Page::OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (pxMessage->uTargetID != m_uID)
        return 0;
    // The request goes out again to all targets under the original sender's id, not this page's.
    Pump::PostMessage(GUIMENU_TARGET_ALL, pxMessage->uSenderID, GUIMSG_DATA_REQUEST, 0, 0);
    return 1;
}

// Advances the page state by one frame, then checks that the focused widget can still hold the
// focus. Children are not updated while the page is closing. In the open state the timer counts
// up, so it tells how long the page has been open.
void Orvan_GUIMenu_Menu_Page::Update(float fFrameTime)
{
    if (GUISys::GetFocusedMenuByID() == m_uID && m_uID != 0)
        GUISys::s_iConsoleVar_ActiveWidget = static_cast<i32>(m_uFocusedWidgetID);
    if (m_uDisplayState != PAGE_CLOSING)
        Orvan_GUIMenu_Root::Update(fFrameTime);
    switch (m_uDisplayState)
    {
    case PAGE_OPENING:
        // The countdown does not start until the pages that are fading out have finished.
        if (GUISys::GetNumMenusFadingOut() != 0)
            break;
        m_fStateTimer -= fFrameTime;
        if (m_fStateTimer <= 0.0f)
        {
            m_fStateTimer = 0.0f;
            m_uDisplayState = PAGE_OPEN;
        }
        break;
    case PAGE_CLOSING:
        m_fStateTimer -= fFrameTime;
        if (m_fStateTimer <= 0.0f)
        {
            GUISys::EndMenuFadingOut(this);
            m_fStateTimer = 0.0f;
            m_uDisplayState = PAGE_CLOSED;
        }
        break;
    case PAGE_OPEN:
        m_fStateTimer += fFrameTime;
        break;
    default:
        break;
    }
    if (m_pxFocusedWidget)
    {
        if (!IsWidgetType(m_pxFocusedWidget->GetType()))
            Focus(nullptr);
        else if (!m_pxFocusedWidget->IsAvailable())
        {
            // The roll-out is posted before Focus clears the id it is addressed to.
            if (m_uFocusedWidgetID != 0)
                Pump::PostMessage(m_uFocusedWidgetID, m_uID, GUIMSG_ROLL_OUT, 0, 0);
            Focus(nullptr);
        }
    }
}

// Moves the focus by pointer, makes sure some widget has it, then hands the input to that widget
// or treats it as a back request. A call that first has to find a focus ends there, and its input
// goes no further.
u32 Orvan_GUIMenu_Menu_Page::ProcessInputActivity(const Orvan_GUIMenu_Input& xInput)
{
    // A button held since an earlier frame blocks the pointer from moving the focus, so a drag
    // stays with its widget. In the frame of the press both flags may be set, and the focus can
    // still move.
    if (xInput.bPointerValid && !((xInput.uButtons & GUIINPUT_POINTER_HELD) && !(xInput.uButtons & GUIINPUT_POINTER_PRESS)))
    {
        Orvan_GUIMenu_Root* px = FindSelectableWidgetAtPos(xInput.xPointer);
        if (px && px != m_pxFocusedWidget && px->IsWidget())
        {
            Pump::PostMessage(px->GetID(), m_uID, GUIMSG_ROLL_IN, 0, 0);
            if (m_pxFocusedWidget)
                Pump::PostMessage(m_uFocusedWidgetID, m_uID, GUIMSG_ROLL_OUT, 0, 0);
            Orvan_GUIMenu_Audio::Play(GUIAUDIO_POINTER_FOCUS);
            Focus(static_cast<Orvan_GUIMenu_Widget_Base*>(px));
        }
    }
    if (!m_pxFocusedWidget)
    {
        Orvan_GUIMenu_Widget_Base* pxBest = FindBestWidget();
        if (!pxBest)
        {
            m_uFocusedWidgetID = 0;
            return 0;
        }
        Focus(pxBest);
        Pump::PostMessage(m_uFocusedWidgetID, m_uID, GUIMSG_ROLL_IN, 0, 0);
        return 0;
    }
    if (!GUISys::Platform_ProcessMenuBackControls(xInput.uButtons, 0))
        return m_pxFocusedWidget->ProcessInputActivity(xInput);
    // A usable back button with a link takes over the back request: it is sent a select, and
    // neither the back chain nor the page flags below are consulted.
    if (m_pxBackButton && m_pxBackButton->IsAvailable() && m_pxBackButton->GetLinkToHash() != 0)
    {
        Orvan_GUIMenu_Input xSelect;
        xSelect.uButtons = GUIINPUT_SELECT;
        m_pxBackButton->ProcessInputActivity(xSelect);
        return 0x4000;
    }
    if (!(m_uPageFlags & PAGE_FLAG_CAN_BACK_OUT))
        return 0;
    Orvan_GUIMenu_Audio::Play(GUIAUDIO_BACK);
    // Called once and stored, because the walk clears links on its way.
    const u32 uBack = GetBackMenuHash(false);
    const Orvan_GUIMenu_Menu_Page* pxBack = GUISys::GetMenuPageByID(uBack);
    if (pxBack && (pxBack->m_uPageFlags & PAGE_FLAG_DATA))
        GUISys::InitMenuPageData(uBack, true);
    else
        GUISys::ReturnToMenuPage(uBack, false);
    m_uBackMenuHash = 0;
    if (m_uPageFlags & PAGE_FLAG_CLOSE_ON_BACK)
    {
        if (m_uPageFlags & PAGE_FLAG_DATA)
            GUISys::DeInitMenuPageData(m_uID);
        else
            GUISys::CloseMenuPage(m_uID);
    }
    return 0x4000;
}

// Follows the back links to the first page flagged as a back target, or to an id that has no page.
// Links of pages passed over are cleared. If this page leads to B, B to C, and only C is flagged,
// the result is C and B's link becomes 0, so a second call cannot go through B to C. With bRaw the
// own link is returned and nothing changes.
u32 Orvan_GUIMenu_Menu_Page::GetBackMenuHash(bool bRaw)
{
    if (bRaw)
        return m_uBackMenuHash;
    u32 uHash = m_uBackMenuHash;
    // A chain that comes back on itself ends where it repeats.
    for (u32 uSteps = 0; uSteps <= GUISys::MAX_PAGES; ++uSteps)
    {
        Orvan_GUIMenu_Menu_Page* px = GUISys::FindMenuPageByID(uHash);
        if (!px || (px->m_uPageFlags & PAGE_FLAG_BACK_TARGET))
            return uHash;
        const u32 uNext = px->m_uBackMenuHash;
        px->m_uBackMenuHash = 0;
        uHash = uNext;
    }
    return uHash;
}

// Picks among the available direct children. The first one is the starting choice, and after that
// only buttons can replace it: a button beats another type whatever its exits, and beats a button
// with strictly more. A slider with 3 exits, then buttons with 1, 2 and 2, gives the second
// button. The scan stops early when the choice is the startup or override widget.
Orvan_GUIMenu_Widget_Base* Orvan_GUIMenu_Menu_Page::FindBestWidget() const
{
    Orvan_GUIMenu_Widget_Base* pxBest = nullptr;
    u32 uBestExits = 0;
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        Orvan_GUIMenu_Root* px = m_ppxChildren[i];
        if (!px->IsWidget())
            continue;
        auto* pxWidget = static_cast<Orvan_GUIMenu_Widget_Base*>(px);
        if (!pxWidget->IsAvailable())
            continue;
        if (!pxBest)
        {
            pxBest = pxWidget;
            uBestExits = pxBest->CountNavExits();
        }
        else if (pxWidget->GetType() == TYPE_WIDGET_BUTTON)
        {
            const u32 uExits = pxWidget->CountNavExits();
            if (pxBest->GetType() != TYPE_WIDGET_BUTTON || uExits > uBestExits)
            {
                pxBest = pxWidget;
                uBestExits = uExits;
            }
        }
        if (pxBest->GetID() == m_uStartupWidgetID || pxBest->GetID() == m_uStartupOverrideID)
            return pxBest;
    }
    return pxBest;
}

Orvan_GUIMenu_Widget_Base* Orvan_GUIMenu_Menu_Page::FindWidget(u32 uID) const
{
    // A cache entry counts only if page, pointer and id all match; otherwise the children are
    // searched.
    if (const Orvan_GUIMenu_Menu_Widget_Match* pxMatch = GUISys::FastSearchForWidget(uID))
        if (pxMatch->pxPage == this && pxMatch->pxWidget && pxMatch->pxWidget->GetID() == uID)
            return pxMatch->pxWidget;
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        Orvan_GUIMenu_Root* px = m_ppxChildren[i];
        if (px->GetID() == uID)
        {
            if (!px->IsWidget())
                return nullptr;
            auto* pxWidget = static_cast<Orvan_GUIMenu_Widget_Base*>(px);
            GUISys::AddWidgetToSearchCache(pxWidget, this);
            return pxWidget;
        }
        Orvan_GUIMenu_Root* pxFound = px->FindContainerItemByID(uID);
        if (pxFound && pxFound->GetType() >= 2000 && pxFound->GetType() <= 2999)
        {
            auto* pxWidget = static_cast<Orvan_GUIMenu_Widget_Base*>(pxFound);
            GUISys::AddWidgetToSearchCache(pxWidget, this);
            return pxWidget;
        }
    }
    return nullptr;
}

// Null means the object is not on this page, and an override set earlier then stays.
Orvan_GUIMenu_Root* Orvan_GUIMenu_Menu_Page::SetStartupOverrideWidgetID(u32 uID)
{
    Orvan_GUIMenu_Root* px = FindContainerObject(uID);
    if (px)
        m_uStartupOverrideID = uID;
    return px;
}

bool Orvan_GUIMenu_Menu_Page::IsWidgetOnMenu(u32 uID)
{
    // Any cache entry for the id settles the answer, so a widget cached for another page gives
    // false without a search here.
    if (const Orvan_GUIMenu_Menu_Widget_Match* pxMatch = GUISys::FastSearchForWidget(uID))
        return pxMatch->pxPage == this && pxMatch->pxWidget && pxMatch->pxWidget->GetID() == uID;
    return FindWidget(uID) != nullptr;
}

u32 Orvan_GUIMenu_Menu_Page::HandleMessage(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    // Only the low 16 bits choose the case.
    switch (pxMessage->uType & 0xFFFF)
    {
    case GUIMSG_DATA_REQUEST:
        return OnDataRequest(pxMessage);
    case GUIMSG_ROLL_IN:
        if (pxMessage->uTargetID != 0 && pxMessage->uTargetID != m_uID)
        {
            m_uFocusedWidgetID = pxMessage->uTargetID;
            m_pxFocusedWidget = FindWidget(pxMessage->uTargetID);
            if (!m_pxFocusedWidget)
                m_uFocusedWidgetID = 0;
        }
        // Returning 0 leaves the message open, so Whisper still carries it to the widget being
        // rolled in.
        return 0;
    case GUIMSG_INIT:
        return OnInit(pxMessage);
    case GUIMSG_DEINIT:
        return OnDeInit(pxMessage);
    default:
        return 0;
    }
}

// Routes one message. The page's own id stops at the page; 0 goes to the page and, unless it
// answers non-zero, on to the children; another id must belong to a widget here or the result is
// 0.
u32 Orvan_GUIMenu_Menu_Page::Whisper(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    const u32 uTarget = pxMessage->uTargetID;
    u32 uResult = 0;
    if (uTarget == m_uID || uTarget == 0)
    {
        uResult = HandleMessage(pxMessage);
        if (uTarget == m_uID)
            return uResult;
        if (uResult != 0)
            return uResult;
    }
    else
    {
        if (const Orvan_GUIMenu_Menu_Widget_Match* pxMatch = GUISys::FastSearchForWidget(uTarget))
        {
            if (pxMatch->pxPage != this || !pxMatch->pxWidget || pxMatch->pxWidget->GetID() != uTarget)
                return 0;
            // The page sees the message before the widget does, so a roll-in updates the focus
            // first.
            HandleMessage(pxMessage);
            return pxMatch->pxWidget->Whisper(pxMessage);
        }
        if (!IsWidgetOnMenu(uTarget))
            return 0;
        HandleMessage(pxMessage);
    }
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        uResult = m_ppxChildren[i]->Whisper(pxMessage);
        // A targeted message ends at the child that answers 1. One for target 0 visits every
        // child, and the last child's answer is returned.
        if (uResult == 1 && uTarget != 0)
            return 1;
    }
    return uResult;
}

// Draws the children in list order, so later ones come after earlier ones. Widgets get the page's
// display state as their mode, while other children get ELEMENT_MODE and a flush after each.
void Orvan_GUIMenu_Menu_Page::Render(u32)
{
    if (IsHidden())
        return;
    if (m_uPageFlags & PAGE_FLAG_FULL_SCREEN)
        Orvan_GUIMenu_Draw::AllowFullScreenRendering();
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        Orvan_GUIMenu_Root* px = m_ppxChildren[i];
        if (px->IsHidden())
            continue;
        if (px->IsWidget())
            px->Render(m_uDisplayState);
        else
        {
            px->Render(ELEMENT_MODE);
            Orvan_GUIMenu_Draw::FlushDisplay();
        }
    }
}
