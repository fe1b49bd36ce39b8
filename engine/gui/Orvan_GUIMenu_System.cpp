/*
 * Keeps the menu pages in a fixed table with a parallel array of usage flags, and opens, focuses,
 * closes and destroys them by ID. Opening or closing changes a flag at once and posts an init or
 * deinit message; Update later drains the queue into the pages, gives the focused page the button
 * mask and advances the open and fading ones, and Render draws them. Pages enter through the chunk
 * reader or Create, both by way of AddToMenuList. The focus is an index into the table, so a
 * removal must look it up again. Nested calls take GuiLock again on the same thread, so it has to
 * allow that.
 */
#include "engine/gui/Orvan_GUIMenu_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_Animator.h"
#include "engine/gui/Orvan_GUIMenu_Audio.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Element.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Factory.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"
#include "engine/gui/Orvan_GUIMenu_Widget.h"
#include "engine/gui/Orvan_GUIMenu_Widget_Slider.h"
#include "engine/input/Orvan_ControlManager.h"
#include "engine/input/Orvan_ControlMap.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

// Objects of one source file are constructed in the order of their definition, so any static below
// that needs run-time construction comes after this one.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using Pump = Orvan_GUIMenu_MessagePump;

// Entries 0 to s_uMenuPageCount - 1 are in use without gaps and share their index with the usage
// flags; a slot freed by a removal is set back to null.
Orvan_GUIMenu_Menu_Page* Orvan_GUIMenu_System::s_apxMenuPages[MAX_PAGES] = {};
u8 Orvan_GUIMenu_System::s_aucMenuPageUsageFlags[MAX_PAGES] = {};
u32 Orvan_GUIMenu_System::s_uMenuPageCount = 0;
// An index into the page table, not an ID; -1 means no focus. It goes stale when entries shift, so
// DestroyMenuPage finds it anew from the ID.
i32 Orvan_GUIMenu_System::s_iSelectedMenuIndex = -1;
// Borrowed pointers: the pages still belong to the table, so a page must leave this list before it
// is deleted.
Orvan_GUIMenu_Menu_Page* Orvan_GUIMenu_System::s_apxMenuPagesFadingOut[MAX_FADING] = {};
u32 Orvan_GUIMenu_System::s_uNumMenusFadingOut = 0;
// Maps a widget's ID to raw page and widget pointers, so it has to be emptied whenever pages are
// destroyed.
Orvan_TemplateHashTree<Orvan_GUIMenu_Menu_Widget_Match> Orvan_GUIMenu_System::s_xFastWidgetLookUpTree;
Orvan_ControlMap* Orvan_GUIMenu_System::s_pxMenuControlMaps = nullptr;
u32 Orvan_GUIMenu_System::s_uControlMapIndexInUse = 0;
// True while the menus' control map is pushed as an override; it pairs one push with one pop
// however often the focus moves.
bool Orvan_GUIMenu_System::s_bControlMapOnStack = false;
u32 Orvan_GUIMenu_System::s_uButtonInput = 0;
// Lasts a single frame: Update sets it back to true, so clearing it holds back the buttons of the
// next Update only.
bool Orvan_GUIMenu_System::s_bShouldUpdateControls = true;
// The object waiting for typed text; zero means that no text input is running.
u32 Orvan_GUIMenu_System::s_uTextInputID = 0;
void (*Orvan_GUIMenu_System::s_pfMessageCallback)(const Orvan_Message_GUIMenu_Notify*) = nullptr;
void (*Orvan_GUIMenu_System::s_pfnPageNotLoaded)(u32) = nullptr;
// Outlives the focus: SetFocusedMenuByID(0) leaves it alone, and ReleaseAllMenuPages clears it.
u32 Orvan_GUIMenu_System::s_uLastFocusedMenuID = 0;
u32 Orvan_GUIMenu_System::s_uUniqueMenuNumber = 0;
u32 Orvan_GUIMenu_System::s_uUniqueWidgetNumber = 0;
u32 Orvan_GUIMenu_System::s_uUniqueElementNumber = 0;
// Shared by the name generators, so each new name overwrites the last; copy it to an object before
// generating another.
char Orvan_GUIMenu_System::s_xUniqueName[64] = {};
i32 Orvan_GUIMenu_System::s_iConsoleVar_ActiveWidget = 0;
Orvan_WChar Orvan_GUIMenu_System::s_awcConsoleVar_FocusedPage[64] = {};
Orvan_WChar Orvan_GUIMenu_System::s_awcConsoleVar_FocusedWidget[64] = {};
bool Orvan_GUIMenu_System::s_bRenderDebugInfo = false;
i32 Orvan_GUIMenu_System::s_iLanguage = 0;
Orvan_Mutex Orvan_GUIMenu_System::s_xLock;

namespace
{
constexpr u32 MSG_GUI_NOTIFY = 0x87;

// Compares without regard to case. Null and empty count as the same name, so two unnamed things
// match here; callers that mind must test for a name first.
bool SameName(const char* a, const char* b)
{
    const bool bEmptyA = !a || !*a;
    const bool bEmptyB = !b || !*b;
    if (bEmptyA || bEmptyB)
        return bEmptyA == bEmptyB;
    return Orvan_StringUtil::CompareNoCase(a, b) == 0;
}

// Builds the file name from the menu text name and the language code: "Menu\Menu" with a code of
// "en" gives "Misc\Menu\Menu_en.orvBE". False means that no text was loaded.
bool LoadByLanguage(const char* pszName, int iLanguage)
{
    // The fixed parts take 12 characters and the terminator one, so with a two-character code the
    // name can have up to 35.
    char acFile[50];
    const char* pszCode = Orvan_LocalisedText::GetTwoCharCodeForLang(static_cast<Orvan_LocalisedText_Language>(iLanguage));
    const int iLength = Orvan_PrintfToBfr(acFile, "Misc\\%s_%s.orvBE", sizeof acFile, false, pszName ? pszName : "",
                                          pszCode ? pszCode : "");
    // A length of 50 or more leaves no room for the terminator. A name cut short could be that of
    // another file, so nothing is loaded.
    if (iLength < 0 || iLength >= static_cast<int>(sizeof acFile))
    {
        Orvan_CommandConsole::Printf("GUI: menu text name \"%s\" is too long", pszName ? pszName : "");
        return false;
    }
    return Orvan_ChunkLoading_System::LoadOrvanFileIfPresent(acFile);
}

// The name of the page's focused widget while it shows the focus (one the
// focus has left shows none); null for none.
const char* HighlightedWidgetName(const Orvan_GUIMenu_Menu_Page* pxPage)
{
    // A null page is accepted, so callers can hand on the result of a page search untested.
    const Orvan_GUIMenu_Widget_Base* pxWidget = pxPage ? pxPage->GetFocusedWidget() : nullptr;
    constexpr u32 HIGHLIGHTED = WIDGET_CLICKED | WIDGET_ROLLING_IN | WIDGET_FOCUSED | WIDGET_EDITING;
    return pxWidget && (pxWidget->GetState() & HIGHLIGHTED) != 0 ? pxWidget->GetName().GetText() : nullptr;
}

// A name for a read-only text variable: cut to fit, empty for none.
void CopyName(Orvan_WChar (&awcOut)[64], const char* pszName)
{
    u32 i = 0;
    // At most 63 characters are copied, which leaves room for the terminator. Going through
    // unsigned char keeps a byte such as 0xE9 as 0x00E9; a signed char would be widened to 0xFFE9.
    for (; pszName && pszName[i] && i + 1 < std::size(awcOut); ++i)
        awcOut[i] = static_cast<Orvan_WChar>(static_cast<unsigned char>(pszName[i]));
    awcOut[i] = 0;
}

// The console is given a pointer to the array itself, so the array must live as long as the
// variable does; the two passed in are static members.
void AddNameVar(const Orvan_WChar* pszName, Orvan_WChar (&awcValue)[64])
{
    using Var = Orvan_CommandConsole_VarRepository::Var;
    Var::Data xData{};
    xData.pValue = awcValue;
    // The limit is the size of the whole array, 64, with the terminator counted.
    xData.xMax.i = static_cast<i32>(std::size(awcValue));
    Orvan_CommandConsole_VarRepository::Add(pszName, Var::TYPE_STRING, xData, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN,
                                           true);
    // Update rewrites the text every frame, so a value typed at the console would not last.
    Orvan_CommandConsole::MakeVarReadOnly(pszName);
}

// A page destroyed while the menus' frame runs may own the widget whose
// commands destroyed it, still running: it is deleted once the frame ends.
u32 s_uFramesRunning = 0;
std::vector<Orvan_GUIMenu_Menu_Page*> s_axPagesToDelete;

// Whichever way the page goes, the caller must also drop it from the table: a page put on the list
// is still deleted when the frame ends.
void DeletePage(Orvan_GUIMenu_Menu_Page* pxPage)
{
    if (s_uFramesRunning != 0)
        s_axPagesToDelete.push_back(pxPage);
    else
        delete pxPage;
}

// Marks a menu frame for as long as the object lives. It counts rather than sets a flag, so a
// frame started inside another does not delete pages the outer one may still be using.
struct MenuFrame
{
    MenuFrame() { ++s_uFramesRunning; }
    ~MenuFrame()
    {
        if (--s_uFramesRunning != 0)
            return;
        // The list is moved out before the deletes, so a destructor that destroys further pages
        // cannot change the list being walked. The count is zero by now, so DeletePage deletes
        // those at once.
        std::vector<Orvan_GUIMenu_Menu_Page*> axPages;
        axPages.swap(s_axPagesToDelete);
        for (Orvan_GUIMenu_Menu_Page* pxPage : axPages)
            delete pxPage;
    }
};
} // namespace

// ---------------------------------------------------------------------------
// Life cycle

void Orvan_GUIMenu_System::Initialise()
{
    // Text, animators and audio are set up before the lock is taken; the menu state is then
    // cleared under it, so that calling this again starts from an empty table.
    const int iLanguage = Orvan_LocalisedText::GetCurrentLanguage();
    // The result is not looked at: the menus start up without the text file too.
    LoadByLanguage("Menu\\Menu", iLanguage);
    s_iLanguage = iLanguage;
    Orvan_GUIMenu_Animator_Storage::Initialise();
    Orvan_GUIMenu_Audio::Initialise();
    Orvan_ChunkLoading_System::LoadOrvanFileIfPresent("GUIMenu\\GUIAudio.orvBE");
    {
        GuiLock xLock;
        Pump::Reset();
        // Has to come before the loop that nulls the table, or the pages still in it would be lost
        // without being deleted.
        ReleaseAllMenuPages();
        Orvan_GUIMenu_Animator_Storage::Reset();
        EmptySearchCache();
        for (u32 i = 0; i < MAX_PAGES; ++i)
        {
            s_apxMenuPages[i] = nullptr;
            s_aucMenuPageUsageFlags[i] = 0;
        }
        s_uMenuPageCount = 0;
        s_iSelectedMenuIndex = -1;
        s_uNumMenusFadingOut = 0;
        // Both callbacks are forgotten here, so the game must register them after Initialise, not
        // before.
        s_pfMessageCallback = nullptr;
        s_pfnPageNotLoaded = nullptr;
        s_bControlMapOnStack = false;
        s_xUniqueName[0] = 0;
        s_uUniqueMenuNumber = s_uUniqueWidgetNumber = s_uUniqueElementNumber = 0;
        s_uButtonInput = 0;
        s_uControlMapIndexInUse = 0;
        s_uTextInputID = 0;
        Pump::Initialise();
        Platform_InitInputMappings();
    }
    using OCC = Orvan_CommandConsole;
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus sign is applied.
    OCC::AddVar(u"GUIMenu.ActiveWidget", &s_iConsoleVar_ActiveWidget, -2147483647 - 1, 2147483647,
                OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddVar(u"GUIMenu.RenderDebugInfo", &s_bRenderDebugInfo, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddCmd(u"GUIMenu.OpenPage", &ConsoleCmd_OpenMenuPage, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddCmd(u"GUIMenu.ChangePage", &ConsoleCmd_ChangeMenuPage, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddCmd(u"GUIMenu.ClosePage", &ConsoleCmd_CloseMenuPage, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddCmd(u"GUIMenu.ShowFocusedPage", &ConsoleCmd_ShowFocusedPage, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddVar(u"GUIMenu.Lang", &s_iLanguage, 0, 12, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::MakeVarReadOnly(u"GUIMenu.Lang");
    AddNameVar(u"GUIMenu.FocusedPage", s_awcConsoleVar_FocusedPage);
    AddNameVar(u"GUIMenu.FocusedWidget", s_awcConsoleVar_FocusedWidget);
    EmptySearchCache();
}

// Empties the menus but keeps the registered callbacks, the control map index and the counters for
// generated names, which Initialise would clear.
void Orvan_GUIMenu_System::Reset()
{
    GuiLock xLock;
    Pump::Reset();
    ReleaseAllMenuPages();
    Orvan_GUIMenu_Animator_Storage::Reset();
    EmptySearchCache();
}

// The order matters: the control map is popped before the input mappings go, and the pages are
// released while the message pump is still up, since releasing an open page posts to it.
void Orvan_GUIMenu_System::Shutdown()
{
    GuiLock xLock;
    if (s_uTextInputID != 0)
    {
        // The input is simply ended; unlike in the frame code, the object that asked for it gets
        // no TextInputEnded.
        Platform_EndTextInput();
        s_uTextInputID = 0;
    }
    EmptySearchCache();
    // Dropping the focus pops the override control map, which has to happen while the maps still
    // exist.
    SetFocusedMenuByID(0);
    Platform_ShutdownInputMappings();
    ReleaseAllMenuPages();
    Orvan_GUIMenu_Animator_Storage::Shutdown();
    Orvan_GUIMenu_Audio::Shutdown();
    Pump::Shutdown();
    using OCC = Orvan_CommandConsole;
    for (const Orvan_WChar* psz :
         {u"GUIMenu.ActiveWidget", u"GUIMenu.RenderDebugInfo", u"GUIMenu.Lang", u"GUIMenu.FocusedPage",
          u"GUIMenu.FocusedWidget"})
        OCC::RemoveVar(psz);
    OCC::RemoveCmd(u"GUIMenu.OpenPage");
    OCC::RemoveCmd(u"GUIMenu.ChangePage");
    OCC::RemoveCmd(u"GUIMenu.ShowFocusedPage");
}

// Null turns the reports off.
void Orvan_GUIMenu_System::RegisterPageNotLoadedCallback(void (*pfnCallback)(u32 uID))
{
    s_pfnPageNotLoaded = pfnCallback;
}

void Orvan_GUIMenu_System::ReportPageNotLoaded(u32 uID)
{
    // The callback's own box may be the page that is missing.
    static bool s_bReporting = false;
    // A callback that opens a box of its own comes back here through OpenMenuPageOnWidget when
    // that box is missing too. Without the flag the two would call each other without end.
    if (s_pfnPageNotLoaded && !s_bReporting)
    {
        s_bReporting = true;
        s_pfnPageNotLoaded(uID);
        s_bReporting = false;
    }
}

// While a callback is set, DeliverToGame hands it the notifications and sends no network message;
// null goes back to the network message.
void Orvan_GUIMenu_System::RegisterExternalMessageCallback(void (*pfnCallback)(const Orvan_Message_GUIMenu_Notify*))
{
    s_pfMessageCallback = pfnCallback;
}

bool Orvan_GUIMenu_System::ShouldPause()
{
    GuiLock xLock;
    // The focus plays no part: one open page with the flag is enough, even under another page. A
    // page that is closed but still fading no longer counts.
    for (u32 i = 0; i < s_uMenuPageCount; ++i)
        if ((s_aucMenuPageUsageFlags[i] & USAGE_OPEN) &&
            (s_apxMenuPages[i]->GetMenuPageFlags() & Orvan_GUIMenu_Menu_Page::PAGE_FLAG_PAUSES))
            return true;
    return false;
}

// An index out of range is ignored and the present map stays in use.
void Orvan_GUIMenu_System::SetControlMapIndexToUse(unsigned int uIndex)
{
    if (uIndex >= Platform_GetNumControlMaps())
        return;
    const bool bWasOnStack = s_bControlMapOnStack;
    // The pop must use the old index and the push the new one. Going from map 1 to map 2 while
    // pushed pops map 1 and pushes map 2; s_bControlMapOnStack stays true throughout.
    if (bWasOnStack && s_pxMenuControlMaps)
        Orvan_ControlManager::PopOverrideControls(&s_pxMenuControlMaps[s_uControlMapIndexInUse]);
    s_uControlMapIndexInUse = uIndex;
    if (bWasOnStack && s_pxMenuControlMaps)
        Orvan_ControlManager::PushOverrideControls(&s_pxMenuControlMaps[s_uControlMapIndexInUse]);
}

bool Orvan_GUIMenu_System::LoadMenuText(const char* szName, unsigned int, int iLanguage, bool)
{
    // Zero or a negative number stands for the current language.
    if (iLanguage <= 0)
        iLanguage = Orvan_LocalisedText::GetCurrentLanguage();
    const bool bLoaded = LoadByLanguage(szName, iLanguage);
    // Set whether or not a file was found, so GUIMenu.Lang shows the language last asked for.
    s_iLanguage = iLanguage;
    return bLoaded;
}

// The ID must not be zero, since that means no input is running. Until the input finishes the
// focused page gets no buttons; then the object with this ID is told through TextInputEnded.
void Orvan_GUIMenu_System::StartTextInput(unsigned int uID, Orvan_WChar* pszBuffer, unsigned int uSize,
                                          const Orvan_WChar* pszPrompt)
{
    s_uTextInputID = uID;
    Platform_BeginTextInput(pszPrompt ? pszPrompt : u"", pszBuffer, uSize);
}

// ---------------------------------------------------------------------------
// Frame

u32 Orvan_GUIMenu_System::Handle_ControllerInput()
{
    if (!s_pxMenuControlMaps)
        return 0;
    const Orvan_ControlMap& rxMap = s_pxMenuControlMaps[s_uControlMapIndexInUse];
    // Bit i is set while control i has a value other than zero, so controls 0 and 3 together give
    // 0x9. Thirty controls fit the 32-bit mask.
    u32 uMask = 0;
    for (u32 i = 0; i < 30; ++i)
        if (rxMap.GetValue(i) != 0.0f)
            uMask |= 1u << i;
    return uMask;
}

void Orvan_GUIMenu_System::Update()
{
    GuiLock xLock;
    // With either switch off the mask is zero, but the pages still receive their messages and are
    // updated.
    s_uButtonInput = (Platform_ShouldUpdateControls() && s_bShouldUpdateControls) ? Handle_ControllerInput() : 0;
    Handle_MenuPageUpdate(s_uButtonInput);
    s_bShouldUpdateControls = true;
    // The focused page's name for the console, and its widget that shows the
    // focus (one the focus has left shows none).
    const u32 uFocused = GetFocusedMenuByID();
    const Orvan_GUIMenu_Menu_Page* pxFocused = uFocused ? FindMenuPageByID(uFocused) : nullptr;
    // Done after the pages have run, so the console shows the focus as this frame left it.
    CopyName(s_awcConsoleVar_FocusedPage, pxFocused ? pxFocused->GetName().GetText() : nullptr);
    CopyName(s_awcConsoleVar_FocusedWidget, HighlightedWidgetName(pxFocused));
}

// A registered callback gets the message directly; otherwise it is packed into a network message
// for the local player. With neither a callback nor a message pool it is dropped.
void Orvan_GUIMenu_System::DeliverToGame(const Orvan_Message_GUIMenu_Notify& xMessage)
{
    if (s_pfMessageCallback)
    {
        s_pfMessageCallback(&xMessage);
        return;
    }
    if (!Orvan_Network::s_pxMessagePool)
        return;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_GUI_NOTIFY, 20, 0, nullptr);
    // A message without room for all 20 bytes is given back rather than filled in part.
    if (!pxMessage || !pxMessage->HasData(20))
    {
        if (pxMessage)
            Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    u8* puc = pxMessage->GetData();
    const u32 auWords[5] = {xMessage.uType, xMessage.uSenderType, xMessage.uTargetID, xMessage.uSenderID,
                            xMessage.uValue};
    // The five words go to offsets 0, 4, 8, 12 and 16, which fills the 20 bytes asked for above.
    for (u32 i = 0; i < 5; ++i)
        Orvan_BE_WriteU32(puc + 4 * i, auWords[i]);
    pxMessage->uDestination = Orvan_Message::TO_LOCAL_PLAYER;
    pxMessage->uSender = Orvan_Network::GetClientID();
    Orvan_Network::Send(pxMessage, true, true);
}

void Orvan_GUIMenu_System::Handle_MenuPageUpdate(u32 uMask)
{
    // Must outlive everything below: pages destroyed by a handler leave the table at once, but as
    // objects they last until this goes out of scope.
    const MenuFrame xFrame;
    const float fFrameTime = Orvan_Timers::s_fFrameTime;
    while (const Orvan_Message_GUIMenu_Notify* pxNext = Pump::GetNextMessage())
    {
        // A copy: handlers may post, and deleting a page's messages moves the queue.
        const Orvan_Message_GUIMenu_Notify xMessage = *pxNext;
        // Messages for the game go out through DeliverToGame and are not shown to the pages.
        if (xMessage.uTargetID == GUIMENU_TARGET_GAME)
        {
            DeliverToGame(xMessage);
            continue;
        }
        // A target of zero is a broadcast and goes round all the pages; any other message stops at
        // the first page that answers 1. The count is read again on each pass because a handler
        // may add or remove pages.
        for (u32 i = 0; i < s_uMenuPageCount; ++i)
            if (s_apxMenuPages[i]->Whisper(&xMessage) == 1 && xMessage.uTargetID != 0)
                break;
    }
    // Read once, after the messages and before any input. If page 1 handles a button by moving the
    // focus to page 3, page 3 does not get the same button in this frame.
    const i32 iFocused = s_iSelectedMenuIndex;
    for (u32 i = 0; i < s_uMenuPageCount; ++i)
    {
        // Held in a local because handling the input may take the page out of the table; the page
        // can still be updated, as its deletion waits for xFrame.
        Orvan_GUIMenu_Menu_Page* pxPage = s_apxMenuPages[i];
        // A closed page is updated as long as it is fading, so that its fade can run to the end.
        if (!(s_aucMenuPageUsageFlags[i] & USAGE_OPEN) && !IsMenuPageFadingOut(pxPage))
            continue;
        // Buttons are held back while text is being typed, so that keys meant for the text do not
        // also work the menu.
        if (static_cast<i32>(i) == iFocused && s_uTextInputID == 0)
        {
            Orvan_GUIMenu_Input xInput;
            xInput.uButtons = uMask;
            pxPage->ProcessInputActivity(xInput);
        }
        pxPage->Update(fFrameTime);
    }
    if (s_uTextInputID != 0)
    {
        Platform_UpdateTextInput();
        if (Platform_IsTextInputFinished())
        {
            Platform_EndTextInput();
            // Looked up by ID, since the page holding the object may have been destroyed while the
            // text was typed.
            if (Orvan_GUIMenu_Root* px = FindRootObjectByID(s_uTextInputID))
                px->TextInputEnded();
            s_uTextInputID = 0;
        }
    }
}

void Orvan_GUIMenu_System::Render()
{
    GuiLock xLock;
    if (Platform_ShouldRenderMenuPages())
    {
        for (u32 i = 0; i < s_uMenuPageCount; ++i)
        {
            Orvan_GUIMenu_Menu_Page* pxPage = s_apxMenuPages[i];
            // Open pages without the focus are drawn first, in table order, so that the focused
            // page ends up on top. Fading pages are left to the next step, or they would be drawn
            // twice.
            if ((s_aucMenuPageUsageFlags[i] & USAGE_OPEN) && !IsMenuPageFadingOut(pxPage) &&
                static_cast<i32>(i) != s_iSelectedMenuIndex)
            {
                pxPage->Render(0xFFFFFFFF);
                Orvan_GUIMenu_Draw::FlushDisplay();
            }
        }
        // While any page is fading, the fading pages are drawn in place of the focused one, which
        // shows once the last fade has ended.
        if (s_uNumMenusFadingOut != 0)
            for (u32 i = 0; i < s_uNumMenusFadingOut; ++i)
            {
                s_apxMenuPagesFadingOut[i]->Render(0xFFFFFFFF);
                Orvan_GUIMenu_Draw::FlushDisplay();
            }
        else if (s_iSelectedMenuIndex >= 0 && static_cast<u32>(s_iSelectedMenuIndex) < s_uMenuPageCount &&
                 (s_aucMenuPageUsageFlags[s_iSelectedMenuIndex] & USAGE_OPEN))
        {
            s_apxMenuPages[s_iSelectedMenuIndex]->Render(0xFFFFFFFF);
            Orvan_GUIMenu_Draw::FlushDisplay();
        }
    }
    // Drawn last so that it lies over the pages, and drawn even when the platform holds the pages
    // back.
    if (s_uTextInputID != 0)
        Platform_RenderTextInput();
}

// ---------------------------------------------------------------------------
// Page table

i32 Orvan_GUIMenu_System::FindIndexByID(u32 uID, bool bLast)
{
    // Stays -1 when nothing matches. With IDs A, B, A in the table, a search for A gives 0, or 2
    // with bLast set.
    i32 iFound = -1;
    for (u32 i = 0; i < s_uMenuPageCount; ++i)
        if (s_apxMenuPages[i]->GetID() == uID)
        {
            iFound = static_cast<i32>(i);
            if (!bLast)
                break;
        }
    return iFound;
}

// On success the table owns the page, and pxPage may already have been deleted as a duplicate, so
// the caller must not use it again. On a return of 0 the page still belongs to the caller.
u32 Orvan_GUIMenu_System::AddToMenuList(Orvan_GUIMenu_Menu_Page* pxPage)
{
    GuiLock xLock;
    if (!pxPage || s_uMenuPageCount >= MAX_PAGES)
        return 0;
    i32 iKept = -1;
    // Pages without a name are not compared: SameName takes two empty names as equal and would
    // merge unrelated pages.
    if (pxPage->GetName().GetLength() != 0)
        for (u32 i = 0; i < s_uMenuPageCount; ++i)
            if (SameName(s_apxMenuPages[i]->GetName().GetText(), pxPage->GetName().GetText()))
                iKept = static_cast<i32>(i);
    // When the name is already in the table, the page there is kept and the new one deleted.
    // Adding the same page twice thus leaves one entry whose reference count has gone up by two.
    if (iKept < 0)
    {
        iKept = static_cast<i32>(s_uMenuPageCount);
        s_apxMenuPages[s_uMenuPageCount] = pxPage;
        s_aucMenuPageUsageFlags[s_uMenuPageCount] = 0;
        ++s_uMenuPageCount;
    }
    else if (s_apxMenuPages[iKept] != pxPage)
        delete pxPage;
    Orvan_GUIMenu_Menu_Page* pxKept = s_apxMenuPages[iKept];
    ++pxKept->m_uReferenceCount;
    if (pxKept->GetMenuPageFlags() & Orvan_GUIMenu_Menu_Page::PAGE_FLAG_DATA)
        s_aucMenuPageUsageFlags[iKept] |= USAGE_DATA_PAGE;
    return 1;
}

// Closes the gap and keeps the order: removing entry 1 of 4 moves 2 to 1 and 3 to 2, then clears
// 3. The page is not deleted and the focus index is not adjusted; DestroyMenuPage does both.
u32 Orvan_GUIMenu_System::RemoveFromMenuList(Orvan_GUIMenu_Menu_Page* pxPage)
{
    for (u32 i = 0; i < s_uMenuPageCount; ++i)
    {
        if (s_apxMenuPages[i] != pxPage)
            continue;
        for (u32 j = i + 1; j < s_uMenuPageCount; ++j)
        {
            s_apxMenuPages[j - 1] = s_apxMenuPages[j];
            s_aucMenuPageUsageFlags[j - 1] = s_aucMenuPageUsageFlags[j];
        }
        --s_uMenuPageCount;
        s_apxMenuPages[s_uMenuPageCount] = nullptr;
        s_aucMenuPageUsageFlags[s_uMenuPageCount] = 0;
        return 1;
    }
    return 0;
}

u32 Orvan_GUIMenu_System::OpenMenuPage(unsigned int uID, bool bFocus, bool bSetBackLink)
{
    return OpenMenuPageOnWidget(uID, 0, bFocus, bSetBackLink);
}

// Opens a page, with the focus on a given widget if uWidgetID is not zero. The page and widget are
// checked before anything is changed. Returns 1 when the page was opened or, already being open,
// was given the focus.
u32 Orvan_GUIMenu_System::OpenMenuPageOnWidget(unsigned int uID, unsigned int uWidgetID, bool bFocus,
                                               bool bSetBackLink)
{
    GuiLock xLock;
    const i32 i = FindIndexByID(uID, false);
    if (i < 0)
    {
        // Said here, whoever asked; a page opened without the focus (a
        // backdrop, the page under another) is none the player moves to.
        if (bFocus && uID != 0)
            ReportPageNotLoaded(uID);
        return 0;
    }
    Orvan_GUIMenu_Menu_Page* pxPage = s_apxMenuPages[i];
    // Data pages are not opened this way; InitMenuPageData starts them.
    if (pxPage->GetMenuPageFlags() & Orvan_GUIMenu_Menu_Page::PAGE_FLAG_DATA)
        return 0;
    // The widget must exist and sit on this very page; one that belongs to another page makes the
    // call fail.
    if (uWidgetID != 0)
    {
        Orvan_GUIMenu_Root* pxWidget = FindRootObjectByID(uWidgetID);
        Orvan_GUIMenu_Root* pxOwner = pxWidget ? pxWidget->FindOwnerMenu() : nullptr;
        if (!pxWidget || !pxWidget->IsWidget() || !pxOwner || pxOwner->GetID() != uID)
            return 0;
    }
    // The link is to the page that has the focus now, so it must be set before the focus moves, or
    // the page would lead back to itself.
    if (bSetBackLink && pxPage->CanBackOutOfThisMenu())
        pxPage->SetBackMenuHash(GetFocusedMenuByID());
    // An open page gets no second init message and its start widget is not changed; at most it
    // takes the focus.
    if (s_aucMenuPageUsageFlags[i] & USAGE_OPEN)
    {
        if (!bFocus)
            return 0;
        SetFocusedMenuByID(uID);
        return 1;
    }
    s_aucMenuPageUsageFlags[i] |= USAGE_OPEN;
    Orvan_GUIMenu_Root* pxFound = FindRootObjectByID(uID);
    // The search covers all objects by ID, not just pages, so the type is checked before the cast.
    if (pxFound && pxFound->GetType() == Orvan_GUIMenu_Root::TYPE_MENU_PAGE)
        static_cast<Orvan_GUIMenu_Menu_Page*>(pxFound)->ApplyFlagSettings();
    // The message is only queued here. The page sees it when the queue is next drained, by which
    // time the start widget and the focus set below are in place.
    Pump::PostMessage(uID, 0, GUIMSG_INIT, 0, 0);
    if (uWidgetID != 0)
        pxPage->SetStartupOverrideWidgetID(uWidgetID);
    if (bFocus)
        SetFocusedMenuByID(uID);
    return 1;
}

// Stays quiet when the page is missing, where OpenMenuPage with the focus would report it.
u32 Orvan_GUIMenu_System::OpenMenuPageIfPresent(unsigned int uID, bool bFocus, bool bSetBackLink)
{
    GuiLock xLock;
    return DoesMenuPageExist(uID) ? OpenMenuPage(uID, bFocus, bSetBackLink) : 0;
}

u32 Orvan_GUIMenu_System::ReturnToMenuPage(unsigned int uID, bool bSetBackLink)
{
    GuiLock xLock;
    const i32 i = FindIndexByID(uID, false);
    // A closed page stays in the table and still knows its last focused widget. For a page that is
    // already open this is zero, and it only takes the focus.
    const u32 uLeft = i >= 0 && !(s_aucMenuPageUsageFlags[i] & USAGE_OPEN) ? s_apxMenuPages[i]->GetFocusedWidgetID() : 0;
    if (uLeft != 0 && OpenMenuPageOnWidget(uID, uLeft, true, bSetBackLink))
        return 1;
    // Also reached when the remembered widget can no longer be found, so the page then opens on
    // its usual start widget.
    return OpenMenuPage(uID, true, bSetBackLink);
}

// The page stays in the table and can be opened again. Returns 0 for an unknown page, a data page
// or one that is not open.
u32 Orvan_GUIMenu_System::CloseMenuPage(unsigned int uID)
{
    GuiLock xLock;
    const i32 i = FindIndexByID(uID, false);
    if (i < 0 || (s_apxMenuPages[i]->GetMenuPageFlags() & Orvan_GUIMenu_Menu_Page::PAGE_FLAG_DATA) ||
        !(s_aucMenuPageUsageFlags[i] & USAGE_OPEN))
        return 0;
    // Must be read before the open flag is cleared: GetFocusedMenuByID gives 0 for a closed page,
    // and then the focus and the control map would not be released.
    const u32 uFocused = GetFocusedMenuByID();
    Pump::PostMessage(uID, 0, GUIMSG_DEINIT, 0, 0);
    s_aucMenuPageUsageFlags[i] &= static_cast<u8>(~USAGE_OPEN);
    if (uFocused == uID)
        SetFocusedMenuByID(0);
    return 1;
}

u32 Orvan_GUIMenu_System::InitMenuPageData(unsigned int uID, bool bFocus)
{
    GuiLock xLock;
    const i32 i = FindIndexByID(uID, false);
    // The reverse of the test in OpenMenuPageOnWidget: only data pages are started here.
    if (i < 0 || !(s_apxMenuPages[i]->GetMenuPageFlags() & Orvan_GUIMenu_Menu_Page::PAGE_FLAG_DATA))
        return 0;
    Pump::PostMessage(uID, 0, GUIMSG_INIT, 0, 0);
    // Taking the focus also marks the data page as open; without bFocus its flags stay as they
    // are.
    if (bFocus)
        SetFocusedMenuByID(uID);
    return 1;
}

// The way to end a data page, since CloseMenuPage refuses those.
u32 Orvan_GUIMenu_System::DeInitMenuPageData(unsigned int uID)
{
    GuiLock xLock;
    const i32 i = FindIndexByID(uID, false);
    if (i < 0 || !(s_apxMenuPages[i]->GetMenuPageFlags() & Orvan_GUIMenu_Menu_Page::PAGE_FLAG_DATA))
        return 0;
    Pump::PostMessage(uID, 0, GUIMSG_DEINIT, 0, 0);
    if (GetFocusedMenuByID() == uID)
        SetFocusedMenuByID(0);
    return 1;
}

// If several pages share the ID, this takes the last of them, while opening and closing take the
// first.
u32 Orvan_GUIMenu_System::DestroyMenuPage(unsigned int uID, bool bForce)
{
    GuiLock xLock;
    Orvan_GUIMenu_Menu_Page* pxPage = GetMenuPageByID(uID);
    return pxPage ? DestroyMenuPage(pxPage, bForce) : 0;
}

// Drops one reference and deletes the page when none are left, or at once with bForce. Returns 1
// only if the page left the table.
u32 Orvan_GUIMenu_System::DestroyMenuPage(Orvan_GUIMenu_Menu_Page* pxPage, bool bForce)
{
    GuiLock xLock;
    EmptySearchCache();
    // Remembered as an ID because the index may point at another page after the removal.
    const u32 uFocused = GetFocusedMenuByID();
    u32 uResult = 0;
    bool bInTable = false;
    // Compares addresses only, so a pointer that is no longer in the table is never followed.
    for (u32 i = 0; i < s_uMenuPageCount; ++i)
        bInTable = bInTable || s_apxMenuPages[i] == pxPage;
    if (pxPage && bInTable)
    {
        EndMenuFadingOut(pxPage);
        // Queued messages go even when other references keep the page in the table.
        Pump::DeleteMessagesForMenu(pxPage->GetID());
        if (pxPage->m_uReferenceCount > 0)
            --pxPage->m_uReferenceCount;
        if (pxPage->m_uReferenceCount == 0 || bForce)
        {
            RemoveFromMenuList(pxPage);
            DeletePage(pxPage);
            uResult = 1;
        }
    }
    // If page 3 had the focus and page 1 was removed, the focused page now sits at 2. If the
    // focused page itself went, its ID is no longer found and this gives -1.
    s_iSelectedMenuIndex = uFocused != 0 ? FindIndexByID(uFocused, false) : -1;
    return uResult;
}

// Empties the table whatever the reference counts say.
void Orvan_GUIMenu_System::ReleaseAllMenuPages()
{
    GuiLock xLock;
    EmptySearchCache();
    SetFocusedMenuByID(0);
    for (u32 i = 0; i < s_uMenuPageCount; ++i)
        if ((s_aucMenuPageUsageFlags[i] & USAGE_OPEN) &&
            !(s_apxMenuPages[i]->GetMenuPageFlags() & Orvan_GUIMenu_Menu_Page::PAGE_FLAG_DATA))
        {
            Pump::PostMessage(s_apxMenuPages[i]->GetID(), 0, GUIMSG_DEINIT, 0, 0);
            s_aucMenuPageUsageFlags[i] &= static_cast<u8>(~USAGE_OPEN);
        }
    // Goes through DeletePage, so a handler may call this in the middle of a frame: the pages are
    // then only put on the list and deleted when the frame ends.
    for (u32 i = s_uMenuPageCount; i-- > 0;)
    {
        DeletePage(s_apxMenuPages[i]);
        s_apxMenuPages[i] = nullptr;
        s_aucMenuPageUsageFlags[i] = 0;
    }
    // This also ends the loops over the pages in Handle_MenuPageUpdate, which read the count again
    // on each pass.
    s_uMenuPageCount = 0;
    s_uNumMenusFadingOut = 0;
    s_iSelectedMenuIndex = -1;
    s_uLastFocusedMenuID = 0;
}

void Orvan_GUIMenu_System::DestroyAllMenuPages()
{
    GuiLock xLock;
    EmptySearchCache();
    SetFocusedMenuByID(0);
    ReleaseAllMenuPages();
}

// Gives the focus to a page, or takes it away with an ID of 0. Returns the previous index in the
// page table, not an ID, and -1 if there was none.
i32 Orvan_GUIMenu_System::SetFocusedMenuByID(unsigned int uID)
{
    GuiLock xLock;
    const i32 iPrevious = s_iSelectedMenuIndex;
    if (uID == 0)
    {
        s_iSelectedMenuIndex = -1;
        if (s_bControlMapOnStack)
        {
            if (s_pxMenuControlMaps)
                Orvan_ControlManager::PopOverrideControls(&s_pxMenuControlMaps[s_uControlMapIndexInUse]);
            s_bControlMapOnStack = false;
        }
        return iPrevious;
    }
    const i32 i = FindIndexByID(uID, false);
    // An unknown ID leaves the focus where it was.
    if (i < 0)
        return iPrevious;
    // GetFocusedMenuByID counts only open pages, so the focused page is marked open here. No init
    // message is posted; the functions that open pages do that.
    s_aucMenuPageUsageFlags[i] |= USAGE_OPEN;
    s_iSelectedMenuIndex = i;
    s_uLastFocusedMenuID = uID;
    // Pushed only on the way from no focus to some focus. Going from page A to page B and then to
    // none makes one push and one pop.
    if (!s_bControlMapOnStack && s_pxMenuControlMaps)
    {
        Orvan_ControlManager::PushOverrideControls(&s_pxMenuControlMaps[s_uControlMapIndexInUse]);
        s_bControlMapOnStack = true;
    }
    return iPrevious;
}

u32 Orvan_GUIMenu_System::GetFocusedMenuByID()
{
    const i32 i = s_iSelectedMenuIndex;
    // A focused page that has been closed counts as no focus.
    if (i < 0 || static_cast<u32>(i) >= MAX_PAGES || static_cast<u32>(i) >= s_uMenuPageCount ||
        !(s_aucMenuPageUsageFlags[i] & USAGE_OPEN))
        return 0;
    return s_apxMenuPages[i]->GetID();
}

void Orvan_GUIMenu_System::StartMenuFadingOut(Orvan_GUIMenu_Menu_Page* pxPage)
{
    // With the list full the page is not added, so once closed it is neither updated nor drawn.
    // Adding a page twice has no effect.
    if (s_uNumMenusFadingOut < MAX_FADING && !IsMenuPageFadingOut(pxPage))
        s_apxMenuPagesFadingOut[s_uNumMenusFadingOut++] = pxPage;
}

void Orvan_GUIMenu_System::EndMenuFadingOut(const Orvan_GUIMenu_Menu_Page* pxPage)
{
    for (u32 i = 0; i < s_uNumMenusFadingOut; ++i)
        if (s_apxMenuPagesFadingOut[i] == pxPage)
        {
            // The last entry fills the gap, so the order is not kept: removing the first of A, B,
            // C leaves C, B.
            s_apxMenuPagesFadingOut[i] = s_apxMenuPagesFadingOut[--s_uNumMenusFadingOut];
            return;
        }
}

bool Orvan_GUIMenu_System::IsMenuPageFadingOut(const Orvan_GUIMenu_Menu_Page* pxPage)
{
    for (u32 i = 0; i < s_uNumMenusFadingOut; ++i)
        if (s_apxMenuPagesFadingOut[i] == pxPage)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Lookups

bool Orvan_GUIMenu_System::IsMenuPageHashActive(unsigned int uID)
{
    // Active means open, with or without the focus; a page that is closed but still fading is not
    // active.
    const i32 i = FindIndexByID(uID, false);
    return i >= 0 && (s_aucMenuPageUsageFlags[i] & USAGE_OPEN);
}

bool Orvan_GUIMenu_System::DoesMenuPageExist(unsigned int uID)
{
    return FindIndexByID(uID, false) >= 0;
}

Orvan_GUIMenu_Menu_Page* Orvan_GUIMenu_System::FindMenuPageByID(unsigned int uID)
{
    const i32 i = FindIndexByID(uID, false);
    return i >= 0 ? s_apxMenuPages[i] : nullptr;
}

// Gives the last page with the ID, where FindMenuPageByID gives the first.
Orvan_GUIMenu_Menu_Page* Orvan_GUIMenu_System::GetMenuPageByID(unsigned int uID)
{
    const i32 i = FindIndexByID(uID, true);
    return i >= 0 ? s_apxMenuPages[i] : nullptr;
}

// Looks at each page in table order and then at what it contains, closed pages included; the first
// match wins.
Orvan_GUIMenu_Root* Orvan_GUIMenu_System::FindRootObjectByID(unsigned int uID)
{
    for (u32 i = 0; i < s_uMenuPageCount; ++i)
    {
        Orvan_GUIMenu_Menu_Page* pxPage = s_apxMenuPages[i];
        if (pxPage->GetID() == uID)
            return pxPage;
        if (Orvan_GUIMenu_Root* px = pxPage->FindContainerItemByID(uID))
            return px;
    }
    return nullptr;
}

Orvan_GUIMenu_Widget_Base* Orvan_GUIMenu_System::FindWidgetObjectByID(unsigned int uID)
{
    Orvan_GUIMenu_Root* px = FindRootObjectByID(uID);
    return px && px->IsWidget() ? static_cast<Orvan_GUIMenu_Widget_Base*>(px) : nullptr;
}

Orvan_GUIMenu_Menu_Page* Orvan_GUIMenu_System::FindParentMenuOfObjectID(unsigned int uID)
{
    // Climbs from the object to the page that holds it. The ID of a page gives that page itself.
    for (Orvan_GUIMenu_Root* px = FindRootObjectByID(uID); px; px = px->GetParent())
        if (px->GetType() == Orvan_GUIMenu_Root::TYPE_MENU_PAGE)
            return static_cast<Orvan_GUIMenu_Menu_Page*>(px);
    return nullptr;
}

// Looks only at widgets put in with AddWidgetToSearchCache; FindWidgetObjectByID searches the
// pages themselves.
Orvan_GUIMenu_Menu_Widget_Match* Orvan_GUIMenu_System::FastSearchForWidget(unsigned int uID)
{
    return s_xFastWidgetLookUpTree.GetDataByHash(uID, false);
}

void Orvan_GUIMenu_System::AddWidgetToSearchCache(Orvan_GUIMenu_Widget_Base* pxWidget,
                                                  const Orvan_GUIMenu_Menu_Page* pxPage)
{
    if (!pxWidget)
        return;
    if (Orvan_GUIMenu_Menu_Widget_Match* px = s_xFastWidgetLookUpTree.Insert(pxWidget->GetID()))
        *px = {pxPage, pxWidget};
}

// ---------------------------------------------------------------------------
// Run-time creation

Orvan_GUIMenu_Root* Orvan_GUIMenu_System::Create(unsigned int uType, const Orvan_Bounding_Rectangle& xRect)
{
    Orvan_GUIMenu_Root* px = Orvan_GUIMenu_Factory::Create(uType);
    InitTypeInstance(uType, px, xRect);
    return px;
}

// Gives a new object a generated name and its place from the rectangle. Pages are also added to
// the table, which then owns them.
void Orvan_GUIMenu_System::InitTypeInstance(unsigned int uType, Orvan_GUIMenu_Root* pxObject,
                                            const Orvan_Bounding_Rectangle& xRect)
{
    if (!pxObject)
        return;
    // Widgets take only their position from the rectangle; elements and pages take its width and
    // height as well.
    if (uType >= 2001 && uType <= 2998)
    {
        GenerateUniqueWidgetName(uType);
        pxObject->SetName(s_xUniqueName);
        pxObject->SetLocalPos(xRect.m_fLeft, xRect.m_fTop, 0.0f);
    }
    else if (uType >= 1001 && uType <= 1998)
    {
        GenerateUniqueElementName(uType);
        pxObject->SetName(s_xUniqueName);
        pxObject->SetLocalPos(xRect.m_fLeft, xRect.m_fTop, 0.0f);
        static_cast<Orvan_GUIMenu_Element_Base*>(pxObject)->SetDims(xRect.m_fRight - xRect.m_fLeft, xRect.m_fBottom - xRect.m_fTop);
    }
    else if (uType == Orvan_GUIMenu_Root::TYPE_MENU_PAGE)
    {
        Orvan_PrintfToBfr(s_xUniqueName, "MenuPage_%04d", sizeof s_xUniqueName, true, s_uUniqueMenuNumber++);
        auto* pxPage = static_cast<Orvan_GUIMenu_Menu_Page*>(pxObject);
        pxPage->SetName(s_xUniqueName);
        pxPage->SetLocalPos(xRect.m_fLeft, xRect.m_fTop, 0.0f);
        pxPage->SetDims(xRect.m_fRight - xRect.m_fLeft, xRect.m_fBottom - xRect.m_fTop);
        AddToMenuList(pxPage);
    }
}

void Orvan_GUIMenu_System::GenerateUniqueWidgetName(unsigned int uType)
{
    static const char* const s_apszKinds[] = {"Button",    "CheckBox",    "Slider",  "TextBox",
                                              "TextListBox", "Group",     "AnimImage", "ProgressBar",
                                              "Numeric",   "ListBox",     "ListBoxEntry", "Carousel"};
    const char* pszKind = "Unknown";
    // Type 2003 gives entry 2, "Slider". The counter is shared by all kinds, so after
    // "Widget_Slider_0000" a button becomes "Widget_Button_0001".
    if (uType >= 2001 && uType <= 2012)
        pszKind = s_apszKinds[uType - 2001];
    else if (uType >= 3000 && uType <= 4000)
        pszKind = "Project";
    char acName[255];
    Orvan_PrintfToBfr(acName, "Widget_%s_%04d", sizeof acName, true, pszKind, s_uUniqueWidgetNumber);
    Orvan_PrintfToBfr(s_xUniqueName, "%s", sizeof s_xUniqueName, true, acName);
    ++s_uUniqueWidgetNumber;
}

// Elements have a counter of their own: type 1002 as the first gives "Element_Text_0000". A type
// not listed is called "Unknown" but still gets its own number.
void Orvan_GUIMenu_System::GenerateUniqueElementName(unsigned int uType)
{
    const char* pszKind = "Unknown";
    switch (uType)
    {
    case 1001:
        pszKind = "Image";
        break;
    case 1002:
        pszKind = "Text";
        break;
    case 1003:
        pszKind = "Path";
        break;
    case 1005:
        pszKind = "StatusText";
        break;
    default:
        break;
    }
    char acName[255];
    Orvan_PrintfToBfr(acName, "Element_%s_%04d", sizeof acName, true, pszKind, s_uUniqueElementNumber);
    Orvan_PrintfToBfr(s_xUniqueName, "%s", sizeof s_xUniqueName, true, acName);
    ++s_uUniqueElementNumber;
}

// ---------------------------------------------------------------------------
// Console

bool Orvan_GUIMenu_System::ConsoleCmd_OpenMenuPage(const char* pszName, bool bNoParameter, bool bHelp)
{
    if (bNoParameter || bHelp)
    {
        Orvan_CommandConsole::Printf("Opens a menu page with the given name. Never sets back link");
        return true;
    }
    // The ID of a page is the hash of its name. The command returns true even when the page is
    // missing, which the opener reports.
    OpenMenuPageOnWidget(Orvan_GetHashID(pszName ? pszName : ""), 0, true, false);
    return true;
}

bool Orvan_GUIMenu_System::ConsoleCmd_ChangeMenuPage(const char* pszName, bool bNoParameter, bool bHelp)
{
    if (bNoParameter || bHelp)
    {
        Orvan_CommandConsole::Printf("Opens menu page with the given name and closes current one. Never sets back link");
        return true;
    }
    GuiLock xLock;
    const u32 uID = Orvan_GetHashID(pszName ? pszName : "");
    // The page left stays when there is none to go to (the opener says so).
    if (!DoesMenuPageExist(uID))
    {
        OpenMenuPageOnWidget(uID, 0, true, false);
        return true;
    }
    // Naming the page that already has the focus closes and reopens it, so it gets a deinit and
    // then an init message.
    const u32 uFocused = GetFocusedMenuByID();
    const Orvan_GUIMenu_Menu_Page* pxFocused = FindMenuPageByID(uFocused);
    // A data page is left alone, as CloseMenuPage would refuse it; it only loses the focus to the
    // new page.
    if (uFocused && pxFocused && !(pxFocused->GetMenuPageFlags() & Orvan_GUIMenu_Menu_Page::PAGE_FLAG_DATA))
        CloseMenuPage(uFocused);
    OpenMenuPageOnWidget(uID, 0, true, false);
    return true;
}

bool Orvan_GUIMenu_System::ConsoleCmd_CloseMenuPage(const char* pszPage, bool bNoParameter, bool bHelp)
{
    if (bNoParameter || bHelp)
    {
        Orvan_CommandConsole::Printf("Closes the menu page with the given name or id (a number, or 0x and hex digits)");
        return true;
    }
    // Pages the game opens by id may have been given another name.
    i64 iID = 0;
    // Only numbers that fit 32 bits count as an ID: 4294967295 does, while 4294967296 is hashed as
    // a name. A page whose name is itself a number cannot be closed by that name.
    const bool bID = Orvan_StringUtil::GetInt64Value(pszPage, &iID, false) && iID >= 0 && iID <= UINT32_MAX;
    CloseMenuPage(bID ? static_cast<u32>(iID) : Orvan_GetHashID(pszPage ? pszPage : ""));
    return true;
}

namespace
{
// The widgets that can take the focus and the texts of a container, as its
// drawing goes: nothing hidden, and of a widget's children only those its
// state draws.
void ShowContents(const Orvan_GUIMenu_Root& rxContainer)
{
    using Root = Orvan_GUIMenu_Root;
    // Only widgets have a state to filter their children by; everything in a page that is not
    // hidden is looked at.
    const u32 uState =
        rxContainer.IsWidget() ? static_cast<const Orvan_GUIMenu_Widget_Base&>(rxContainer).GetState() : 0;
    for (u32 i = 0; i < rxContainer.GetContainerCount(); ++i)
    {
        const Root* px = rxContainer.GetContainerItem(i);
        if (!px || px->IsHidden() || (rxContainer.IsWidget() && !px->IsActionEnabled(uState)))
            continue;
        if (px->IsWidget())
        {
            // Skips the widget together with everything inside it.
            if (!static_cast<const Orvan_GUIMenu_Widget_Base*>(px)->IsAvailable())
                continue;
            const char* pszName = px->GetName().GetText();
            Orvan_CommandConsole::Printf("GUIMenu.PageWidget: %s", pszName ? pszName : "");
            // A slider's knob and a check box's tick show their values.
            if (px->GetType() == Root::TYPE_WIDGET_SLIDER)
                Orvan_CommandConsole::Printf("GUIMenu.PageValue: %s %.2f", pszName ? pszName : "",
                                             static_cast<const Orvan_GUIMenu_Widget_Slider*>(px)->GetValue());
            else if (px->GetType() == Root::TYPE_WIDGET_CHECKBOX)
                Orvan_CommandConsole::Printf("GUIMenu.PageValue: %s %s", pszName ? pszName : "",
                                             static_cast<const Orvan_GUIMenu_Widget_CheckBox*>(px)->IsTicked() ? "on"
                                                                                                              : "off");
        }
        else if (px->GetType() == Root::TYPE_ELEMENT_TEXT)
        {
            const auto* pxText = static_cast<const Orvan_GUIMenu_Element_Text*>(px);
            // A text set directly comes before one looked up by its text ID.
            const Orvan_WChar* pwsz = pxText->GetText() ? pxText->GetText() : pxText->GetTextUsingTextID();
            // One line each: a text's own line breaks become spaces.
            std::u16string szLine;
            for (u32 c = 0; pwsz && pwsz[c]; ++c)
                szLine.push_back(pwsz[c] < u' ' ? u' ' : pwsz[c]);
            if (!szLine.empty())
                Orvan_CommandConsole::Printf(u"GUIMenu.PageText: %s", szLine.c_str());
        }
        ShowContents(*px);
    }
}
} // namespace

bool Orvan_GUIMenu_System::ConsoleCmd_ShowFocusedPage(bool bHelp)
{
    using OCC = Orvan_CommandConsole;
    if (bHelp)
    {
        OCC::Printf("Shows the focused page: its name, its highlighted widget, whether it is open, the widgets");
        OCC::Printf("that can take the focus and the texts it draws, a line each.");
        return true;
    }
    // Held to the end so that the page cannot be destroyed while its contents are printed.
    GuiLock xLock;
    const u32 uFocused = GetFocusedMenuByID();
    const Orvan_GUIMenu_Menu_Page* pxPage = uFocused ? FindMenuPageByID(uFocused) : nullptr;
    const char* pszWidget = HighlightedWidgetName(pxPage);
    const char* pszPage = pxPage ? pxPage->GetName().GetText() : nullptr;
    OCC::Printf("GUIMenu.FocusedPage: %s", pszPage ? pszPage : "");
    OCC::Printf("GUIMenu.FocusedWidget: %s", pszWidget ? pszWidget : "");
    // With no focused page the state is printed as closed.
    const u32 uState = pxPage ? pxPage->GetDisplayState() : PAGE_CLOSED;
    const char* pszState = uState == PAGE_OPEN      ? "open"
                           : uState == PAGE_OPENING ? "opening"
                           : uState == PAGE_CLOSING ? "closing"
                                                    : "closed";
    OCC::Printf("GUIMenu.PageState: %s, %u fading", pszState, s_uNumMenusFadingOut);
    if (pxPage)
        ShowContents(*pxPage);
    // Printed with or without a page, so that whoever reads the output can tell where it ends.
    OCC::Printf("GUIMenu.PageEnd");
    return true;
}

// ---------------------------------------------------------------------------
// The "UIMP" chunk

int Orvan_Chunk_GUIMenu::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    // Limits reading to the body of this chunk, so that faulty page data cannot run on into the
    // next one.
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(BASE_LENGTH));
    return Process(xBody, iFile);
}

// Reads one page and adds it to the table. Returns 0 when the chunk is turned down before its page
// is read, and 1 once it has been read, even if the page is then thrown away.
int Orvan_Chunk_GUIMenu::Process(Orvan_Chunk_Stream& rxStream, int iFile) const
{
    if (static_cast<i32>(m_uVersion) > 0)
    {
        Orvan_ChunkLoading_System::RefuseVersion(iFile, *this);
        return 0;
    }
    u32 uPageVersion = 0;
    u32 uType = 0;
    rxStream >> uPageVersion >> uType;
    // The rest of the data is read as a page, so any other type has to be refused before that.
    if (uType != Orvan_GUIMenu_Root::TYPE_MENU_PAGE)
    {
        Orvan_ChunkLoading_System::Refuse(iFile, "UIMP", "an object of type %u is not a page", uType);
        return 0;
    }
    Orvan_GUIMenu_System::GuiLock xLock;
    Orvan_GUIMenu_Menu_Page* pxPage = Orvan_GUIMenu_Factory::CreateMenuPage();
    if (!pxPage)
        return 0;
    Orvan_GUIMenu_Reader::Begin();
    {
        Orvan_GUIMenu_Reader::FromFile xFrom(iFile);
        pxPage->ReadFromChunkStream(rxStream, nullptr, uPageVersion);
    }
    // Reading past the chunk becomes a reader failure, so the one test below catches both kinds.
    // For any other kind of stream the cast gives null and there is no limit to check.
    const auto* pxBounded = dynamic_cast<const Orvan_Chunk_Bounded_Stream*>(&rxStream);
    if (pxBounded && pxBounded->HasFailed())
        Orvan_GUIMenu_Reader::Fail("a page runs past its chunk", uPageVersion);
    if (Orvan_GUIMenu_Reader::HasFailed())
    {
        Orvan_ChunkLoading_System::Refuse(iFile, "GUI", "%s; the page is not loaded",
                                          Orvan_GUIMenu_Reader::GetProblem());
        // The page has not reached the table and nothing else knows it, so it is deleted directly
        // rather than through DeletePage.
        delete pxPage;
        return 1;
    }
    // A return of 0 leaves the page with us to delete. After a success it must not be touched,
    // since it may have been dropped as a duplicate.
    if (!Orvan_GUIMenu_System::AddToMenuList(pxPage))
    {
        Orvan_CommandConsole::Printf("UIMP: the page table is full");
        delete pxPage;
    }
    return 1;
}
