/*
 * Turns menu input and GUI messages into focus moves, clicks and value changes for buttons, check
 * boxes and groups, with base helpers for widgets that hold a selection. Input mostly becomes
 * messages: a widget posts a click to itself or a roll-in to its neighbour, and Whisper carries
 * each message down the tree to HandleMessage, which picks the handler. Handlers set m_uState,
 * Update turns its passing states into lasting ones, and the base rendering chooses children by
 * it. Init resets the state and, for check boxes and selections, asks the game for the current
 * value; back buttons register with their page there and leave it on de-init.
 */
#include "engine/gui/Orvan_GUIMenu_Widget.h"

#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Audio.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"
#include "engine/gui/Orvan_GUIMenu_System.h"

using Pump = Orvan_GUIMenu_MessagePump;

// ---------------------------------------------------------------------------
// Widget base

u32 Orvan_GUIMenu_Widget_Base::Post(u32 uTarget, u32 uType, u32 uValue) const
{
    return Pump::PostMessage(uTarget, m_uID, uType, m_uType, uValue);
}

// The widget's own request gets no report, but it still counts as handled.
u32 Orvan_GUIMenu_Widget_Base::ListDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage, u32 uSelection) const
{
    if (pxMessage->uSenderID != m_uID)
        ReportSelection(uSelection);
    return 1;
}

// The base init runs first to reset the state and start the child widgets. Its result of 0 is
// replaced by 1, which stops Whisper searching further for a targeted message.
u32 Orvan_GUIMenu_Widget_Base::ListInit(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    Orvan_GUIMenu_Widget_Base::OnInit(pxMessage);
    Post(GUIMENU_TARGET_GAME, GUIMSG_DATA_REQUEST, 0);
    return 1;
}

u32 Orvan_GUIMenu_Widget_Base::ListDeInit(u32 uSelection) const
{
    if (GetFlag(FLAG_REPORT_ON_DEINIT))
        ReportSelection(uSelection);
    return 1;
}

u32 Orvan_GUIMenu_Widget_Base::ListClicked(const Orvan_Message_GUIMenu_Notify* pxMessage, u32 uSelection,
                                           const Orvan_GUIMenu_CommandManager& xCommands) const
{
    // The comparison is exact: the report and sound need select alone, while the commands below
    // receive whatever mask came with the click.
    if (GetFlag(FLAG_REPORT_CHANGES) && pxMessage->uValue == GUIINPUT_SELECT)
    {
        ReportSelection(uSelection);
        Orvan_GUIMenu_Audio::Play(GUIAUDIO_FOCUS_MOVED);
    }
    xCommands.Execute(pxMessage->uValue, static_cast<int>(uSelection), true);
    return 1;
}

Orvan_GUIMenu_Menu_Page* Orvan_GUIMenu_Widget_Base::GetOwnerPage() const
{
    // The owner found may be something other than a page, so the type is checked before the cast.
    // Callers have to allow for null.
    Orvan_GUIMenu_Root* px = FindOwnerMenu();
    return px && px->GetType() == TYPE_MENU_PAGE ? static_cast<Orvan_GUIMenu_Menu_Page*>(px) : nullptr;
}

// A child is drawn when its action is enabled for the widget's present state and, with
// bTestDisplay, when its display condition accepts iDisplayValue. A ticked check box passes 1 and
// an unticked one 0, which lets different children show for each.
void Orvan_GUIMenu_Widget_Base::RenderChildren(u32 uMode, int iDisplayValue, bool bTestDisplay)
{
    if (IsHidden())
        return;
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        Orvan_GUIMenu_Root* px = m_ppxChildren[i];
        if (!px->IsActionEnabled(m_uState) || (bTestDisplay && !px->IsDisplayConditionMet(iDisplayValue)))
            continue;
        px->Render(uMode | m_uState);
        Orvan_GUIMenu_Draw::FlushDisplay();
    }
}

void Orvan_GUIMenu_Widget_Base::Render(u32 uMode)
{
    RenderChildren(uMode, 0, false);
}

// Rolling in and rolling out last until the next step, then become focused and normal. Clicked is
// left alone unless bClickedToo is set, so a class that uses the base Update has to leave that
// state by other means.
void Orvan_GUIMenu_Widget_Base::StepStates(bool bClickedToo)
{
    if (m_uState == WIDGET_ROLLING_IN || (bClickedToo && m_uState == WIDGET_CLICKED))
        m_uState = WIDGET_FOCUSED;
    else if (m_uState == WIDGET_ROLLING_OUT)
        m_uState = WIDGET_NORMAL;
}

void Orvan_GUIMenu_Widget_Base::Update(float fFrameTime)
{
    Orvan_GUIMenu_Root::Update(fFrameTime);
    StepStates(false);
}

void Orvan_GUIMenu_Widget_Base::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Root::Copy(pxSource);
    if (pxSource && pxSource->IsWidget())
        m_bSelectable = static_cast<const Orvan_GUIMenu_Widget_Base*>(pxSource)->m_bSelectable;
}

// A successful focus move takes the place of button clicks in the same frame; a refused one gives
// 0 and lets them through. Select together with the "any" bit is 0x2010, which passes the 0x3FF0
// mask whole. A pointer press inside the widget is added separately, and everything goes out as
// one click message.
u32 Orvan_GUIMenu_Widget_Base::ProcessInputActivity(const Orvan_GUIMenu_Input& xInput)
{
    u32 uResult = ProcessNavigationInput(xInput.uButtons);
    bool bClick = false;
    if (uResult == 0 && (xInput.uButtons & GUIINPUT_CLICK_BITS))
    {
        uResult |= xInput.uButtons & GUIINPUT_CLICK_BITS;
        bClick = true;
    }
    if (xInput.bPointerValid && ContainsPos(xInput.xPointer) && (xInput.uButtons & GUIINPUT_POINTER_PRESS))
    {
        uResult |= GUIINPUT_POINTER_PRESS;
        bClick = true;
    }
    if (bClick)
        Post(m_uID, GUIMSG_CLICKED, uResult);
    return uResult;
}

u32 Orvan_GUIMenu_Widget_Base::ProcessNavigationInput(u32 uButtons)
{
    // The order must match bits 0 to 3 of the button mask, because the loop index serves as both
    // the bit number and the place in this table.
    static const u32 s_auExit[4] = {NAV_EXIT_UP, NAV_EXIT_DOWN, NAV_EXIT_LEFT, NAV_EXIT_RIGHT};
    for (u32 i = 0; i < 4; ++i)
    {
        const u32 uBit = 1u << i;
        if ((uButtons & uBit) == 0)
            continue;
        // An exit that comes back round to this widget (past widgets that
        // cannot take the focus) leads nowhere.
        u32 uID = GetNavExitID(s_auExit[i]);
        if (uID == m_uID)
            uID = 0;
        if (uID != 0)
        {
            Pump::PostMessage(uID, m_uID, GUIMSG_ROLL_IN, m_uType, 0);
            Post(m_uID, GUIMSG_ROLL_OUT, 0);
        }
        Orvan_GUIMenu_Audio::Play(uID != 0 ? GUIAUDIO_FOCUS_MOVED : GUIAUDIO_REFUSED);
        // The first direction held decides, in the order up, down, left, right. With up and left
        // together and no exit upwards, the refusal sounds and left is not tried.
        return uID != 0 ? uBit : 0;
    }
    return 0;
}

u32 Orvan_GUIMenu_Widget_Base::GetNavExitID(u32 eExit) const
{
    u32 auVisited[MAX_VISITED];
    return GetNavExitID_Internal(eExit, auVisited, 0);
}

// Follows the same direction from widget to widget until one is available. If down leads from A to
// B and from B to C, and B is unavailable, the result is C; if C is unavailable too and leads back
// to B, B is already in the list and the result is 0. An ID with no widget behind it, or one met
// when the list is full, is returned as it stands. puVisited needs room for MAX_VISITED entries.
u32 Orvan_GUIMenu_Widget_Base::GetNavExitID_Internal(u32 eExit, u32* puVisited, u32 uCount) const
{
    // Unavailable widgets are skipped by following their own exit; the walk
    // is a loop over a bounded list rather than a recursion.
    const Orvan_GUIMenu_Widget_Base* pxAt = this;
    for (;;)
    {
        if (eExit >= 4)
            return 0;
        const u32 uID = pxAt->m_auNavExits[eExit];
        if (uID == 0)
            return 0;
        for (u32 i = 0; i < uCount; ++i)
            if (puVisited[i] == uID)
                return 0;
        const Orvan_GUIMenu_Widget_Base* pxNext = Orvan_GUIMenu_System::FindWidgetObjectByID(uID);
        if (!pxNext || pxNext->IsAvailable() || uCount >= MAX_VISITED)
            return uID;
        puVisited[uCount++] = uID;
        pxAt = pxNext;
    }
}

// Counts directions, not destinations: two exits that end at the same widget count as two.
u32 Orvan_GUIMenu_Widget_Base::CountNavExits() const
{
    u32 n = 0;
    for (u32 e = 0; e < 4; ++e)
        if (GetNavExitID(e) != 0)
            ++n;
    return n;
}

u32 Orvan_GUIMenu_Widget_Base::HandleMessage(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    // A disabled widget ignores clicks and rolls but still takes data, enable, init and de-init
    // messages, so its value stays current and it can be enabled again.
    const bool bDisabled = m_uState == WIDGET_DISABLED;
    switch (pxMessage->uType & 0xFFFF)
    {
    case GUIMSG_DATA_CHANGE:
        return OnDataChange(pxMessage);
    case GUIMSG_DATA_REQUEST:
        return OnDataRequest(pxMessage);
    case GUIMSG_CLICKED:
        return bDisabled ? 0 : OnClicked(pxMessage);
    case GUIMSG_ROLL_IN:
        // Recorded even while disabled, so that StandardEnable can bring the widget back as
        // focused if the focus arrived in the meantime.
        m_bRolledIn = true;
        return bDisabled ? 0 : OnRollIn(pxMessage);
    case GUIMSG_ROLL_OUT:
        m_bRolledIn = false;
        return bDisabled ? 0 : OnRollOut(pxMessage);
    case GUIMSG_ENABLE:
        return OnEnable(pxMessage);
    case GUIMSG_INIT:
        return OnInit(pxMessage);
    case GUIMSG_DEINIT:
        return OnDeInit(pxMessage);
    default:
        return 0;
    }
}

// A message for one target stops at the first object that handles it; a result of 0 sends the
// search on into the children. A message to target 0 visits this widget and all its children
// whatever they return, and the result is then that of the last child, or the widget's own if it
// has none.
u32 Orvan_GUIMenu_Widget_Base::Whisper(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    u32 uResult = 0;
    if (pxMessage->uTargetID == m_uID || pxMessage->uTargetID == GUIMENU_TARGET_ALL)
        uResult = HandleMessage(pxMessage);
    if (uResult != 0 && pxMessage->uTargetID != 0)
        return uResult;
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        uResult = m_ppxChildren[i]->Whisper(pxMessage);
        if (uResult == 1 && pxMessage->uTargetID != 0)
            return 1;
    }
    return uResult;
}

// The widget itself is tried before its children, so an available widget under the position hides
// those inside it from the search.
Orvan_GUIMenu_Root* Orvan_GUIMenu_Widget_Base::FindSelectableWidgetAtPos(const Orvan_Vector_2& xPos)
{
    if (IsAvailable() && ContainsPos(xPos))
        return this;
    return Orvan_GUIMenu_Root::FindSelectableWidgetAtPos(xPos);
}

void Orvan_GUIMenu_Widget_Base::SetHiddenByConditionVar(bool bHidden)
{
    ChangeFlag(FLAG_HIDDEN_BY_CONDITION, bHidden);
    // Showing the widget again sets m_bEnabled to true whatever it was before it was hidden.
    m_bEnabled = !bHidden;
}

void Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                    u32)
{
    // The widget part carries its own version number, read next, so the caller's version is not
    // passed on. The reads below must keep the order of the stream.
    Orvan_GUIMenu_Root::ReadFromChunkStream(rxStream, pxContainer, 0xFFFFFFFF);
    const u32 uPart = ReadVersionNumber(rxStream);
    if (!CheckVersionNumber(uPart, PART_WIDGET_BASE))
    {
        Orvan_GUIMenu_Reader::Fail("a widget part of a version too new", uPart);
        return;
    }
    for (u32& u : m_auNavExits)
        rxStream >> u;
    // The selectable flag is in the stream for part version 1 alone; for other accepted versions
    // the member keeps its value.
    if (uPart == 1)
        rxStream >> m_bSelectable;
}

u32 Orvan_GUIMenu_Widget_Base::OnInit(const Orvan_Message_GUIMenu_Notify*)
{
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        const u32 uType = m_ppxChildren[i]->GetType();
        // Types 2000 to 2999 get their own init message; other children are passed over. The state
        // reset below also ends a disabled state left from before.
        if (uType >= 2000 && uType <= 2999)
            Post(m_ppxChildren[i]->GetID(), GUIMSG_INIT, 0);
    }
    m_uState = WIDGET_NORMAL;
    return 0;
}

u32 Orvan_GUIMenu_Widget_Base::StandardRollIn()
{
    m_uState = WIDGET_ROLLING_IN;
    return 1;
}

u32 Orvan_GUIMenu_Widget_Base::StandardRollOut()
{
    m_uState = WIDGET_ROLLING_OUT;
    return 1;
}

u32 Orvan_GUIMenu_Widget_Base::StandardEnable(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (pxMessage->uValue != 0)
        m_uState = m_bRolledIn ? WIDGET_FOCUSED : WIDGET_NORMAL;
    else
        m_uState = WIDGET_DISABLED;
    return 1;
}

// Tells whether a held button acts in this frame. With a first delay of 0.5 and an interval of
// 0.1, it acts at once, again when just over 0.5 has passed, then about every 0.1. Releasing the
// button resets it, so the next press acts at once again.
bool Orvan_GUIMenu_Widget_Base::AutoRepeat::Step(bool bHeld, float fFrameTime)
{
    if (!bHeld)
    {
        uStage = 0;
        fTimer = 0.0f;
        return false;
    }
    if (uStage == 0)
    {
        uStage = 1;
        fTimer = fFirstDelay;
        return true;
    }
    fTimer -= fFrameTime;
    if (fTimer >= 0.0f)
        return false;
    uStage = 2;
    // Adding the interval instead of setting it keeps the overshoot: a timer at -0.02 becomes
    // 0.08, so the average rate does not depend on the frame time. One call gives at most one
    // step.
    fTimer += fInterval;
    return true;
}

// ---------------------------------------------------------------------------
// Button

void Orvan_GUIMenu_Widget_Button::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                      u32 uVersion)
{
    Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    ReadAllChildObjects(rxStream, this);
    rxStream >> m_uHotLink >> m_uButtonFlags;
    // Version 1 stores a single command, which is bound to select; from version 2 a whole command
    // set is stored instead, and version 3 adds the two times. Version 0 has none of these.
    if (uVersion == 1)
    {
        Orvan_GUIMenu_ConsoleCmd xCommand;
        if (xCommand.ReadFromChunkStream(rxStream))
            m_xCommands.SetSingle(xCommand, GUIINPUT_SELECT);
    }
    else if (uVersion >= 2)
        m_xCommands.ReadFromChunkStream(rxStream);
    if (uVersion >= 3)
        rxStream >> m_fAppearDelay >> m_fAutoTime;
}

void Orvan_GUIMenu_Widget_Button::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Widget_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Widget_Button>(pxSource);
    if (!px)
        return;
    m_uButtonFlags = px->m_uButtonFlags;
    m_uHotLink = px->m_uHotLink;
    m_xCommands.Copy(&px->m_xCommands);
    m_fAppearDelay = px->m_fAppearDelay;
    m_fAutoTime = px->m_fAutoTime;
}

void Orvan_GUIMenu_Widget_Button::Update(float fFrameTime)
{
    Orvan_GUIMenu_Menu_Page* pxPage = GetOwnerPage();
    if (!pxPage)
        return;
    const float t = pxPage->GetTimeActive();
    // Renewed at each update from the page's active time: with a delay of 2.0 it is set at 1.5 and
    // clear at 2.0.
    m_xConditionVars.m_bForcedFalse = t < m_fAppearDelay;
    Orvan_GUIMenu_Root::Update(fFrameTime);
    const bool bPageFocused = Orvan_GUIMenu_System::GetFocusedMenuByID() == pxPage->GetID() &&
                              Orvan_GUIMenu_System::GetFocusedMenuByID() != 0;
    if (IsAvailable() && (m_uButtonFlags & BUTTON_AUTO) && t >= m_fAutoTime && bPageFocused)
    {
        // The return below skips StepStates, so the button stays clicked and this test keeps it
        // from pressing itself again in each following frame.
        if (m_uState != WIDGET_CLICKED)
            DoClickActions(GUIINPUT_SELECT);
        return;
    }
    // The focused button is left out because it receives the same buttons as a click message and
    // would otherwise act twice.
    if (IsAvailable() && (m_uButtonFlags & BUTTON_HOTKEY) && bPageFocused && pxPage->GetFocusedWidget() != this)
    {
        const u32 uBits = Orvan_GUIMenu_System::s_uButtonInput & GUIINPUT_CLICK_BITS;
        if (uBits)
        {
            DoClickActions(uBits);
            return;
        }
    }
    StepStates(true);
    // A button that loses its availability while focused hands the focus to the first exit that
    // leads somewhere, tried up, down, left, right. The break matters: without it several widgets
    // could be rolled in. With no exit it keeps the focus.
    if (m_uState == WIDGET_FOCUSED && !IsAvailable())
        for (u32 e = 0; e < 4; ++e)
            if (const u32 uID = GetNavExitID(e))
            {
                Pump::PostMessage(uID, m_uID, GUIMSG_ROLL_IN, m_uType, 0);
                Post(m_uID, GUIMSG_ROLL_OUT, 0);
                break;
            }
}

void Orvan_GUIMenu_Widget_Button::PlayLinkSound() const
{
    if (m_uButtonFlags & BUTTON_AUTO)
        return;
    Orvan_GUIMenu_Audio::Play((m_uButtonFlags & BUTTON_BACK) ? GUIAUDIO_BACK : GUIAUDIO_ACCEPT);
}

// Returns whether the caller should close the button's own page. rbOpened tells that the link
// sound step has been done, which also happens for a closing button without a link.
bool Orvan_GUIMenu_Widget_Button::UseHotLink(bool& rbOpened)
{
    rbOpened = false;
    Orvan_GUIMenu_Menu_Page* pxOwn = GetOwnerPage();
    const bool bCloses = (m_uButtonFlags & BUTTON_CLOSE) && pxOwn;
    if (m_uHotLink == 0)
    {
        if (!bCloses)
            return false;
        PlayLinkSound();
        rbOpened = true;
        return true;
    }
    Orvan_GUIMenu_Root* pxTarget = Orvan_GUIMenu_System::FindRootObjectByID(m_uHotLink);
    if (!pxTarget)
    {
        // A link the player chose to a page whose file could not be read:
        // the opener says so. One that presses itself would say it again
        // each time its page came back.
        if (!(m_uButtonFlags & BUTTON_AUTO))
            Orvan_GUIMenu_System::OpenMenuPage(m_uHotLink, true, false);
        return false;
    }
    const bool bBackLink = (m_uButtonFlags & BUTTON_NO_BACK_LINK) == 0;
    if (pxTarget->GetType() == TYPE_MENU_PAGE)
    {
        // A link to the button's own page does nothing, and the page stays open even with
        // BUTTON_CLOSE.
        if (pxTarget == pxOwn)
            return false;
        PlayLinkSound();
        rbOpened = true;
        // A way back (a back button, or a link to the page this page was
        // opened from) finds the page as the player left it.
        if ((m_uButtonFlags & BUTTON_BACK) || (pxOwn && pxOwn->GetBackMenuHash(true) == m_uHotLink))
            Orvan_GUIMenu_System::ReturnToMenuPage(m_uHotLink, bBackLink);
        else
            Orvan_GUIMenu_System::OpenMenuPage(m_uHotLink, true, bBackLink);
    }
    else
    {
        // A link to a widget on the same page just moves the focus there, so the page is not
        // closed either. A widget on another page opens that page on it instead.
        if (pxOwn && pxTarget->FindOwnerMenu() == pxOwn)
        {
            Pump::PostMessage(m_uHotLink, m_uID, GUIMSG_ROLL_IN, m_uType, 0);
            Post(m_uID, GUIMSG_ROLL_OUT, 0);
            return false;
        }
        Orvan_GUIMenu_Root* pxTargetPage = pxTarget->FindOwnerMenu();
        PlayLinkSound();
        rbOpened = true;
        if (pxTargetPage)
            Orvan_GUIMenu_System::OpenMenuPageOnWidget(pxTargetPage->GetID(), m_uHotLink, true, bBackLink);
    }
    return bCloses;
}

// The order is link, report to the game, commands, then closing. A linked page is therefore asked
// to open before the button's own page closes.
void Orvan_GUIMenu_Widget_Button::DoClickActions(u32 uBits)
{
    m_uState = WIDGET_CLICKED;
    // A pointer press on its own acts as select. Other click bits without select run commands but
    // neither follow the link nor report.
    if (uBits == GUIINPUT_POINTER_PRESS)
        uBits = GUIINPUT_SELECT;
    bool bOpened = false;
    bool bClose = false;
    if (uBits & GUIINPUT_SELECT)
        bClose = UseHotLink(bOpened);
    if (GetFlag(FLAG_REPORT_CHANGES) && (uBits & GUIINPUT_SELECT))
        Pump::PostMessage(GUIMENU_TARGET_GAME, m_uID, GUIMSG_CLICKED, m_uType, 0);
    m_xCommands.Execute(uBits, !bOpened);
    if (bClose)
        if (Orvan_GUIMenu_Menu_Page* pxPage = Orvan_GUIMenu_System::FindParentMenuOfObjectID(m_uID))
            Orvan_GUIMenu_System::CloseMenuPage(pxPage->GetID());
}

u32 Orvan_GUIMenu_Widget_Button::OnClicked(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (!IsAvailable())
        return 0;
    DoClickActions(pxMessage->uValue);
    return 1;
}

u32 Orvan_GUIMenu_Widget_Button::OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    Orvan_GUIMenu_Widget_Base::OnInit(pxMessage);
    // The page keeps a pointer to its back button from here until OnDeInit clears it, so the two
    // must stay paired.
    if (m_uButtonFlags & BUTTON_BACK)
        if (Orvan_GUIMenu_Menu_Page* pxPage = GetOwnerPage())
            pxPage->SetBackButton(this);
    m_xConditionVars.m_bForcedFalse = false;
    return 1;
}

u32 Orvan_GUIMenu_Widget_Button::OnDeInit(const Orvan_Message_GUIMenu_Notify*)
{
    if (m_uButtonFlags & BUTTON_BACK)
        if (Orvan_GUIMenu_Menu_Page* pxPage = GetOwnerPage())
            pxPage->ClearBackButton(this);
    m_xConditionVars.m_bForcedFalse = false;
    return 1;
}

// ---------------------------------------------------------------------------
// Check box

void Orvan_GUIMenu_Widget_CheckBox::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                        u32 uVersion)
{
    Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    ReadAllChildObjects(rxStream, this);
    if (uVersion >= 1)
        m_xVar.ReadFromChunkStream(rxStream);
    if (uVersion >= 2)
        rxStream >> m_uCheckBoxFlags;
}

void Orvan_GUIMenu_Widget_CheckBox::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Widget_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Widget_CheckBox>(pxSource);
    if (!px)
        return;
    m_xVar.Copy(&px->m_xVar);
    m_uCheckBoxFlags = px->m_uCheckBoxFlags;
}

void Orvan_GUIMenu_Widget_CheckBox::Report()
{
    // The flag is set here, not tested, so a check box that has reported once keeps it on.
    ChangeFlag(FLAG_REPORT_CHANGES, true);
    Pump::PostMessage(GUIMENU_TARGET_GAME, m_uID, GUIMSG_DATA_CHANGE, m_uType, m_bTicked ? 1 : 0);
    m_xVar.SetBoolValue(m_bTicked);
}

// The tick changes before Report, which sends the new value to the game and then stores it in the
// bound variable.
void Orvan_GUIMenu_Widget_CheckBox::Toggle()
{
    m_bTicked = !m_bTicked;
    Orvan_GUIMenu_Audio::Play(GUIAUDIO_TOGGLE);
    Report();
}

u32 Orvan_GUIMenu_Widget_CheckBox::ProcessInputActivity(const Orvan_GUIMenu_Input& xInput)
{
    // A directional check box toggles at once instead of posting a click. Left and right both flip
    // the tick; neither stands for a fixed value. Up and down come first when held together with
    // them.
    if ((m_uCheckBoxFlags & CHECKBOX_DIRECTIONAL) == 0)
        return Orvan_GUIMenu_Widget_Base::ProcessInputActivity(xInput);
    u32 uResult = 0;
    const u32 uButtons = xInput.uButtons;
    if (uButtons & (GUIINPUT_UP | GUIINPUT_DOWN))
    {
        // Up and down move the focus as any widget does.
        uResult = ProcessNavigationInput(uButtons & (GUIINPUT_UP | GUIINPUT_DOWN));
    }
    else if (uButtons & (GUIINPUT_LEFT | GUIINPUT_RIGHT))
    {
        uResult = (uButtons & GUIINPUT_LEFT) ? GUIINPUT_LEFT : GUIINPUT_RIGHT;
        Toggle();
    }
    if (xInput.bPointerValid && (uButtons & GUIINPUT_POINTER_PRESS) && ContainsPos(xInput.xPointer))
    {
        uResult |= GUIINPUT_POINTER_PRESS;
        Toggle();
    }
    return uResult;
}

u32 Orvan_GUIMenu_Widget_CheckBox::OnClicked(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    const bool bSelect = pxMessage->uValue == GUIINPUT_SELECT && (m_uCheckBoxFlags & CHECKBOX_DIRECTIONAL) == 0;
    if (bSelect || pxMessage->uValue == GUIINPUT_POINTER_PRESS)
    {
        m_bTicked = !m_bTicked;
        Orvan_GUIMenu_Audio::Play(GUIAUDIO_ACCEPT);
    }
    // Runs even when the tick did not change: a click by another button still sends the present
    // value.
    Report();
    return 1;
}

u32 Orvan_GUIMenu_Widget_CheckBox::OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    Orvan_GUIMenu_Widget_Base::OnInit(pxMessage);
    // The bound variable gives the starting tick; a later data change message can replace it.
    m_xVar.GetBoolValue(m_bTicked);
    Pump::PostMessage(GUIMENU_TARGET_GAME, m_uID, GUIMSG_DATA_REQUEST, m_uType, 0);
    return 1;
}

u32 Orvan_GUIMenu_Widget_CheckBox::OnDeInit(const Orvan_Message_GUIMenu_Notify*)
{
    if (GetFlag(FLAG_REPORT_ON_DEINIT))
    {
        Pump::PostMessage(GUIMENU_TARGET_GAME, m_uID, GUIMSG_DATA_CHANGE, m_uType, m_bTicked ? 1 : 0);
        m_xVar.SetBoolValue(m_bTicked);
    }
    return 1;
}

u32 Orvan_GUIMenu_Widget_CheckBox::OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    // The widget's own messages are ignored, and changes from senders of another type are accepted
    // without effect. An accepted value goes to the variable but is not reported, so two linked
    // check boxes do not keep answering each other.
    if (pxMessage->uSenderID == m_uID)
        return 0;
    if (pxMessage->uSenderType != TYPE_WIDGET_CHECKBOX)
        return 1;
    m_bTicked = pxMessage->uValue != 0;
    m_xVar.SetBoolValue(m_bTicked);
    return 1;
}

u32 Orvan_GUIMenu_Widget_CheckBox::OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (pxMessage->uSenderID == m_uID)
        return 0;
    Pump::PostMessage(pxMessage->uSenderID, m_uID, GUIMSG_DATA_CHANGE, m_uType, m_bTicked ? 1 : 0);
    return 1;
}

void Orvan_GUIMenu_Widget_CheckBox::Update(float fFrameTime)
{
    // Calls the root's update, not the widget base's, because the base steps the states without
    // ending clicked.
    Orvan_GUIMenu_Root::Update(fFrameTime);
    StepStates(true);
}

void Orvan_GUIMenu_Widget_CheckBox::Render(u32 uMode)
{
    RenderChildren(uMode, m_bTicked ? 1 : 0, true);
}

// ---------------------------------------------------------------------------
// Group

void Orvan_GUIMenu_Widget_Group::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                     u32 uVersion)
{
    Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    // Set after the base read, which may have loaded another value from the stream.
    m_bSelectable = false;
    ReadAllChildObjects(rxStream, this);
}

// Leaves out the base's test of the widget itself, so a position inside the group can find its
// children but not the group.
Orvan_GUIMenu_Root* Orvan_GUIMenu_Widget_Group::FindSelectableWidgetAtPos(const Orvan_Vector_2& xPos)
{
    return Orvan_GUIMenu_Root::FindSelectableWidgetAtPos(xPos);
}

void Orvan_GUIMenu_Widget_Group::Render(u32 uMode)
{
    if (IsHidden())
        return;
    // The object is named so that it lives until the method ends and covers the drawing of all the
    // children.
    const Orvan_GUIMenu_WidescreenOff xWidescreen(GetFlag(FLAG_NO_WIDESCREEN_OFFSET));
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        Orvan_GUIMenu_Root* px = m_ppxChildren[i];
        // Child widgets get the mode unchanged, while other children are drawn with the normal
        // state added, since the group's own state plays no part here.
        px->Render(px->IsWidget() ? uMode : (uMode | WIDGET_NORMAL));
        Orvan_GUIMenu_Draw::FlushDisplay();
    }
}
