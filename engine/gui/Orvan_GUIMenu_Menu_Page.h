/*
 * Extends the general GUI root with page state: a display state and its timer, the focused widget
 * held both as a pointer and as an ID, a word of flag bits, a size, and two console commands
 * handed out by reference. The inherited drawing, update, input, message and stream hooks are
 * overridden, so code holding a root pointer reaches the page's own handling through virtual
 * calls. The inline setters store their value and do nothing else.
 */
#pragma once
// A menu page: the root of one tree of GUI objects, with its opening and
// closing transitions, its focused widget, its back link and back button,
// and the console commands it runs when it opens and closes.
#include "engine/gui/Orvan_GUIMenu_Root.h"

class Orvan_GUIMenu_Widget_Base;
class Orvan_GUIMenu_Widget_Button;

// Closed is zero and the other three are separate single bits. A mask test can therefore find
// opening, closing or open, but closed has to be tested by comparing for equality.
enum Orvan_GUIMenu_Display_State : u32
{
    PAGE_CLOSED = 0,
    PAGE_OPENING = 2048,
    PAGE_CLOSING = 4096,
    PAGE_OPEN = 8192,
};

class Orvan_GUIMenu_Menu_Page : public Orvan_GUIMenu_Root
{
public:
    // Bits of m_uPageFlags, each a separate power of two, so they combine with OR and are tested
    // with AND, as in CanBackOutOfThisMenu.
    enum : u32
    {
        PAGE_FLAG_BACK_TARGET = 1,
        PAGE_FLAG_CAN_BACK_OUT = 2,
        PAGE_FLAG_CLOSE_ON_BACK = 4,
        PAGE_FLAG_CENTRE = 8,
        PAGE_FLAG_DATA = 16,
        PAGE_FLAG_FULL_SCREEN = 32,
        PAGE_FLAG_PAUSES = 64,
    };
    static constexpr u32 ELEMENT_MODE = 0x443F;

    Orvan_GUIMenu_Menu_Page() { m_uType = TYPE_MENU_PAGE; }

    void Render(u32 uMode) override;
    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    u32 ProcessInputActivity(const Orvan_GUIMenu_Input& xInput) override;
    u32 HandleMessage(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    bool ContainsPos(const Orvan_Vector_2& xPos) const override;
    // Reads the page's record; true when it was read whole (the caller then
    // registers the page).
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    u32 Whisper(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 AddToThisContainer(Orvan_GUIMenu_Root* pxChild) override;
    float GetLongestAnimatorDuration(u32 uMask) const override;

    bool IsWidgetOnMenu(u32 uID);
    Orvan_GUIMenu_Dims GetDims() const { return {m_fWidth, m_fHeight}; }
    void SetDims(float fWidth, float fHeight)
    {
        m_fWidth = fWidth;
        m_fHeight = fHeight;
    }
    Orvan_Bounding_Rectangle GetBoundingRectangle() const;
    u32 OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage);
    u32 OnDeInit(const Orvan_Message_GUIMenu_Notify* pxMessage);
    u32 OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage);

    u32 GetMenuPageFlags() const { return m_uPageFlags; }
    // Replaces the whole word, so a caller that changes one bit must start from GetMenuPageFlags
    // to keep the others. ApplyFlagSettings is a separate call.
    void SetMenuPageFlags(u32 u) { m_uPageFlags = u; }
    void ApplyFlagSettings();
    Orvan_GUIMenu_Widget_Base* FindBestWidget() const;
    Orvan_GUIMenu_Widget_Base* FindWidget(u32 uID) const;
    Orvan_GUIMenu_Root* SetStartupOverrideWidgetID(u32 uID);
    void SetStartupWidgetID(u32 uID) { m_uStartupWidgetID = uID; }
    bool CanBackOutOfThisMenu() const { return (m_uPageFlags & PAGE_FLAG_CAN_BACK_OUT) != 0; }
    void SetBackButton(Orvan_GUIMenu_Widget_Button* px) { m_pxBackButton = px; }
    void ClearBackButton(Orvan_GUIMenu_Widget_Button*) { m_pxBackButton = nullptr; }
    u32 GetBackMenuHash(bool bRaw);
    void SetBackMenuHash(u32 u) { m_uBackMenuHash = u; }
    // The timer is reported in the open state alone. While the page is closed, opening or closing
    // the result is 0, whatever m_fStateTimer holds, so transition time is not taken for active
    // time.
    float GetTimeActive() const { return m_uDisplayState == PAGE_OPEN ? m_fStateTimer : 0.0f; }
    u32 GetDisplayState() const { return m_uDisplayState; }
    Orvan_GUIMenu_Widget_Base* GetFocusedWidget() const { return m_pxFocusedWidget; }
    u32 GetFocusedWidgetID() const { return m_uFocusedWidgetID; }
    void SetFocusedWidget(Orvan_GUIMenu_Widget_Base* px);
    Orvan_GUIMenu_ConsoleCmd& GetInitCommand() { return m_xInitCommand; }
    Orvan_GUIMenu_ConsoleCmd& GetDeInitCommand() { return m_xDeInitCommand; }
    u32 m_uReferenceCount = 0;

private:
    void Focus(Orvan_GUIMenu_Widget_Base* px);

    Orvan_GUIMenu_Widget_Base* m_pxFocusedWidget = nullptr;
    u32 m_uFocusedWidgetID = 0;
    u32 m_uStartupWidgetID = 0;
    u32 m_uStartupOverrideID = 0;
    Orvan_GUIMenu_Widget_Button* m_pxBackButton = nullptr;
    u32 m_uBackMenuHash = 0;
    // 7 is 1 + 2 + 4: a new page is a back target, can be backed out of and closes on back.
    u32 m_uPageFlags = 7;
    f32 m_fWidth = 0.0f;
    f32 m_fHeight = 0.0f;
    Orvan_GUIMenu_ConsoleCmd m_xInitCommand;
    Orvan_GUIMenu_ConsoleCmd m_xDeInitCommand;
    u32 m_uDisplayState = PAGE_CLOSED;
    f32 m_fStateTimer = 0.0f;
};
