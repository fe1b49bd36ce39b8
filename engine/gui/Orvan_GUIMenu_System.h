#pragma once
// The GUI menu system: the table of loaded menu pages, which are open, which
// has the focus and which fade out; the per-frame delivery of GUI messages,
// page updates and drawing; text entry; run-time creation; the "GUIMenu.*"
// console entries.
#include "engine/core/Orvan_Mutex.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/gui/Orvan_GUIMenu_Types.h"

class Orvan_Chunk_Stream;
class Orvan_ControlMap;
class Orvan_GUIMenu_Root;
class Orvan_GUIMenu_Menu_Page;
class Orvan_GUIMenu_Widget_Base;

struct Orvan_GUIMenu_Menu_Widget_Match
{
    const Orvan_GUIMenu_Menu_Page* pxPage;
    Orvan_GUIMenu_Widget_Base* pxWidget;
};

class Orvan_GUIMenu_System
{
public:
    static constexpr u32 MAX_PAGES = 160;
    static constexpr u32 MAX_FADING = 4;
    static constexpr u32 NUM_CONTROL_MAPS = 4;
    static constexpr u32 NUM_MENU_CONTROLS = 33;
    enum : u8
    {
        USAGE_OPEN = 1,
        USAGE_DATA_PAGE = 2,
    };

    // Held for the whole GUI update and render and by the page table's and
    // the animator store's writers: GUI files may be read on the loading
    // thread while the main thread runs the menus.
    class GuiLock
    {
    public:
        GuiLock() { s_xLock.Lock(); }
        ~GuiLock() { s_xLock.Unlock(); }
        GuiLock(const GuiLock&) = delete;
        GuiLock& operator=(const GuiLock&) = delete;
    };

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update();
    static void Render();
    static void RegisterExternalMessageCallback(void (*pfnCallback)(const Orvan_Message_GUIMenu_Notify*));
    // A page asked to open with the focus is not loaded (its file could not
    // be read): whoever asked (a button's link, GUIMenu.OpenPage or
    // ChangePage, the game's own moves), the opener calls this with its id.
    // The page the player was on stays; the callback tells the player.
    static void RegisterPageNotLoadedCallback(void (*pfnCallback)(u32 uID));
    static bool ShouldPause();
    static void SetControlMapIndexToUse(unsigned int uIndex);
    static bool LoadMenuText(const char* szName, unsigned int uUnused, int iLanguage, bool bUnused);
    static void StartTextInput(unsigned int uID, Orvan_WChar* pszBuffer, unsigned int uSize,
                               const Orvan_WChar* pszPrompt);

    static u32 AddToMenuList(Orvan_GUIMenu_Menu_Page* pxPage);
    static u32 RemoveFromMenuList(Orvan_GUIMenu_Menu_Page* pxPage);
    // A page to be opened with the focus that is not loaded is reported to
    // the callback above (id 0, no page, is not); the open fails.
    static u32 OpenMenuPage(unsigned int uID, bool bFocus, bool bSetBackLink);
    static u32 OpenMenuPageOnWidget(unsigned int uID, unsigned int uWidgetID, bool bFocus, bool bSetBackLink);
    // As OpenMenuPage, for a page the game shows only when a disc has it:
    // one that is not loaded is not reported.
    static u32 OpenMenuPageIfPresent(unsigned int uID, bool bFocus, bool bSetBackLink);
    // Opens, with the focus, a page the player goes back to: a page that is
    // closed opens on the widget that had the focus when it was left (while
    // that is still one of its widgets), else as OpenMenuPage does.
    static u32 ReturnToMenuPage(unsigned int uID, bool bSetBackLink);
    static u32 CloseMenuPage(unsigned int uID);
    static u32 InitMenuPageData(unsigned int uID, bool bFocus);
    static u32 DeInitMenuPageData(unsigned int uID);
    static u32 DestroyMenuPage(unsigned int uID, bool bForce);
    static u32 DestroyMenuPage(Orvan_GUIMenu_Menu_Page* pxPage, bool bForce);
    static void ReleaseAllMenuPages();
    static void DestroyAllMenuPages();
    static i32 SetFocusedMenuByID(unsigned int uID);
    static u32 GetFocusedMenuByID();
    // The page that last had the focus, though it may have closed since.
    static u32 GetLastFocusedMenuByID() { return s_uLastFocusedMenuID; }
    static void StartMenuFadingOut(Orvan_GUIMenu_Menu_Page* pxPage);
    static void EndMenuFadingOut(const Orvan_GUIMenu_Menu_Page* pxPage);
    static bool IsMenuPageFadingOut(const Orvan_GUIMenu_Menu_Page* pxPage);
    static u32 GetNumMenusFadingOut() { return s_uNumMenusFadingOut; }

    static bool IsMenuPageHashActive(unsigned int uID);
    static bool DoesMenuPageExist(unsigned int uID);
    static Orvan_GUIMenu_Menu_Page* FindMenuPageByID(unsigned int uID);
    static Orvan_GUIMenu_Menu_Page* GetMenuPageByID(unsigned int uID);
    static Orvan_GUIMenu_Root* FindRootObjectByID(unsigned int uID);
    static Orvan_GUIMenu_Widget_Base* FindWidgetObjectByID(unsigned int uID);
    static Orvan_GUIMenu_Menu_Page* FindParentMenuOfObjectID(unsigned int uID);
    static Orvan_GUIMenu_Menu_Widget_Match* FastSearchForWidget(unsigned int uID);
    static void AddWidgetToSearchCache(Orvan_GUIMenu_Widget_Base* pxWidget, const Orvan_GUIMenu_Menu_Page* pxPage);
    static void EmptySearchCache() { s_xFastWidgetLookUpTree.Reset(); }

    static Orvan_GUIMenu_Root* Create(unsigned int uType, const Orvan_Bounding_Rectangle& xRect);
    static void InitTypeInstance(unsigned int uType, Orvan_GUIMenu_Root* pxObject, const Orvan_Bounding_Rectangle& xRect);
    static void GenerateUniqueWidgetName(unsigned int uType);
    static void GenerateUniqueElementName(unsigned int uType);

    static bool ConsoleCmd_OpenMenuPage(const char* pszName, bool bNoParameter, bool bHelp);
    static bool ConsoleCmd_ChangeMenuPage(const char* pszName, bool bNoParameter, bool bHelp);
    // "GUIMenu.ClosePage NAME" or "GUIMenu.ClosePage ID": a box's B closes
    // the box with it, as the box's OK does.
    static bool ConsoleCmd_CloseMenuPage(const char* pszPage, bool bNoParameter, bool bHelp);
    // "GUIMenu.ShowFocusedPage": what the focused page shows, one line each:
    // its name, its highlighted widget, whether it is open (and how many
    // pages still fade out), each widget that can take the focus and each
    // text it draws, then an end line. For programs that walk the menus.
    static bool ConsoleCmd_ShowFocusedPage(bool bHelp);

    // The console's half (menu control maps, back control, text entry).
    static void Platform_InitInputMappings();
    static void Platform_ShutdownInputMappings();
    static u32 Platform_GetNumControlMaps() { return NUM_CONTROL_MAPS; }
    static bool Platform_ShouldUpdateControls() { return true; }
    static bool Platform_ShouldRenderMenuPages() { return true; }
    static bool Platform_ProcessMenuBackControls(u32 uButtons, u32 uSuppressed);
    static void Platform_BeginTextInput(const Orvan_WChar* pszPrompt, Orvan_WChar* pszBuffer, u32 uSize);
    static void Platform_UpdateTextInput();
    static void Platform_RenderTextInput() {}
    static bool Platform_IsTextInputFinished();
    static bool Platform_IsTextInputCancelled();
    static void Platform_EndTextInput();

    static Orvan_GUIMenu_Menu_Page* GetPage(u32 uIndex) { return uIndex < s_uMenuPageCount ? s_apxMenuPages[uIndex] : nullptr; }
    static u32 GetPageCount() { return s_uMenuPageCount; }
    static u8 GetUsage(u32 uIndex) { return uIndex < MAX_PAGES ? s_aucMenuPageUsageFlags[uIndex] : 0; }

    static u32 s_uButtonInput;
    static bool s_bShouldUpdateControls;
    static u32 s_uTextInputID;
    static i32 s_iConsoleVar_ActiveWidget;
    // "GUIMenu.FocusedPage": the name of the page that has the focus (empty
    // for none), as its GUI file names it; read only.
    static Orvan_WChar s_awcConsoleVar_FocusedPage[64];
    // "GUIMenu.FocusedWidget": the name of the widget the focused page shows
    // highlighted (empty for none); read only.
    static Orvan_WChar s_awcConsoleVar_FocusedWidget[64];
    static bool s_bRenderDebugInfo;
    static i32 s_iLanguage;
    static char s_xUniqueName[64];
    static Orvan_ControlMap* s_pxMenuControlMaps;
    static u32 s_uControlMapIndexInUse;
    static bool s_bControlMapOnStack;

    // One frame of the menus with a button mask (Update reads it from the
    // menu control map).
    static void Handle_MenuPageUpdate(u32 uMask);

private:
    static void ReportPageNotLoaded(u32 uID);
    static u32 Handle_ControllerInput();
    static void DeliverToGame(const Orvan_Message_GUIMenu_Notify& xMessage);
    static i32 FindIndexByID(u32 uID, bool bLast);

    static Orvan_GUIMenu_Menu_Page* s_apxMenuPages[MAX_PAGES];
    static u8 s_aucMenuPageUsageFlags[MAX_PAGES];
    static u32 s_uMenuPageCount;
    static i32 s_iSelectedMenuIndex;
    static Orvan_GUIMenu_Menu_Page* s_apxMenuPagesFadingOut[MAX_FADING];
    static u32 s_uNumMenusFadingOut;
    static Orvan_TemplateHashTree<Orvan_GUIMenu_Menu_Widget_Match> s_xFastWidgetLookUpTree;
    static void (*s_pfMessageCallback)(const Orvan_Message_GUIMenu_Notify*);
    static void (*s_pfnPageNotLoaded)(u32 uID);
    static u32 s_uLastFocusedMenuID;
    static u32 s_uUniqueMenuNumber;
    static u32 s_uUniqueWidgetNumber;
    static u32 s_uUniqueElementNumber;
    static Orvan_Mutex s_xLock;
};

// Chunk "UIAN": GUI animator sequences. iFile as for "UIMP" below.
class Orvan_Chunk_GUIMenu_AnimatorSequences : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream, int iFile = -1) const;
};

// Chunk "UIMP": a GUI page.
class Orvan_Chunk_GUIMenu : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
    // iFile: the disc file the stream reads, which a refusal names (see
    // Orvan_ChunkLoading_System::Refuse); -1 for a stream of memory.
    int Process(Orvan_Chunk_Stream& rxStream, int iFile = -1) const;
};

// Chunk "UIAU": GUI sounds.
class Orvan_Chunk_GUIMenu_Audio : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
