/*
 * Declares the common base of the menu controls and three concrete ones: a button, a tick box and
 * a group. The base holds the state, the enabled, selectable and rolled-in flags and the four
 * navigation exits; they are protected, so derived classes work on the same fields as the public
 * accessors. The On... handlers given a body in the base only return 0, so a concrete class gains
 * behaviour by overriding them, in places just by forwarding to the protected Standard helpers.
 * Each concrete class also sets m_uType in its constructor, a tag that can be checked before
 * casting a root pointer down.
 */
#pragma once
// Widgets take input: an interaction state (one bit, which also picks the
// children drawn), navigation exits that link a page's widgets into a focus
// graph, and one handler per GUI message type.
#include "engine/gui/Orvan_GUIMenu_Root.h"

class Orvan_GUIMenu_Menu_Page;

// Each state has a bit of its own, so a mask can stand for several: 34 is 2 + 32, normal or
// focused.
enum Orvan_GUIMenu_Widget_State : u32
{
    WIDGET_DISABLED = 1,
    WIDGET_NORMAL = 2,
    WIDGET_CLICKED = 4,
    WIDGET_ROLLING_IN = 8,
    WIDGET_ROLLING_OUT = 16,
    WIDGET_FOCUSED = 32,
    WIDGET_EDITING = 1024,
};

// These are subscripts into m_auNavExits, not bits. ProcessNavigationInput answers with bits
// instead, so its results must not be passed where an exit is expected: 2 is the up exit here but
// a single direction bit there.
enum Orvan_GUIMenu_Navigation_Exit : u32
{
    NAV_EXIT_LEFT = 0,
    NAV_EXIT_RIGHT = 1,
    NAV_EXIT_UP = 2,
    NAV_EXIT_DOWN = 3,
};

class Orvan_GUIMenu_Widget_Base : public Orvan_GUIMenu_Root
{
public:
    static constexpr u32 MAX_VISITED = 64;

    void Render(u32 uMode) override;
    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    u32 ProcessInputActivity(const Orvan_GUIMenu_Input& xInput) override;
    u32 HandleMessage(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    Orvan_GUIMenu_Root* FindSelectableWidgetAtPos(const Orvan_Vector_2& xPos) override;
    void SetHiddenByConditionVar(bool bHidden) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    u32 Whisper(const Orvan_Message_GUIMenu_Notify* pxMessage) override;

    virtual u32 OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage);
    // The defaults from here to OnEnable answer 0. An override that has nothing to do may still
    // answer 1, as the button does for both data messages, so leaving out an override is not the
    // same as writing an empty one.
    virtual u32 OnDeInit(const Orvan_Message_GUIMenu_Notify*) { return 0; }
    virtual u32 OnDataChange(const Orvan_Message_GUIMenu_Notify*) { return 0; }
    virtual u32 OnDataRequest(const Orvan_Message_GUIMenu_Notify*) { return 0; }
    virtual u32 OnClicked(const Orvan_Message_GUIMenu_Notify*) { return 0; }
    virtual u32 OnRollIn(const Orvan_Message_GUIMenu_Notify*) { return 0; }
    virtual u32 OnRollOut(const Orvan_Message_GUIMenu_Notify*) { return 0; }
    virtual u32 OnEnable(const Orvan_Message_GUIMenu_Notify*) { return 0; }
    virtual void SetupDefaultElements() {}

    // The direction bit taken (1, 2, 4 or 8) or 0.
    u32 ProcessNavigationInput(u32 uButtons);
    u32 GetNavExitID(u32 eExit) const;
    u32 GetNavExitID_Internal(u32 eExit, u32* puVisited, u32 uCount) const;
    // Exits hold widget IDs rather than pointers. An exit number of 4 or more would write past the
    // array, so it is dropped without any report to the caller.
    void SetNavExitID(u32 eExit, u32 uID)
    {
        if (eExit < 4)
            m_auNavExits[eExit] = uID;
    }
    u32 CountNavExits() const;

    bool IsAvailable() const { return m_bEnabled && m_bSelectable; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsSelectable() const { return m_bSelectable; }
    void SetSelectable(bool b) { m_bSelectable = b; }
    bool IsRolledIn() const { return m_bRolledIn; }
    u32 GetState() const { return m_uState; }
    // Stores the value unchecked and leaves m_bEnabled and m_bRolledIn alone, so a caller that
    // sets WIDGET_DISABLED this way has not changed what IsEnabled returns.
    void SetState(u32 uState) { m_uState = uState; }
    Orvan_GUIMenu_Menu_Page* GetOwnerPage() const;

    // The auto-repeat step of held directions: whether to act this frame.
    struct AutoRepeat
    {
        // The stage and the timer are kept from one Step call to the next, so an AutoRepeat must
        // outlive the frame; one made afresh each frame would start at stage 0 again.
        u32 uStage = 0;
        float fTimer = 0.0f;
        float fFirstDelay = 0.5f;
        float fInterval = 0.2f;
        bool Step(bool bHeld, float fFrameTime);
    };

protected:
    // The standard handlers most widget classes use.
    u32 StandardRollIn();
    u32 StandardRollOut();
    u32 StandardEnable(const Orvan_Message_GUIMenu_Notify* pxMessage);
    // RollingIn (and Clicked) become Focused, RollingOut Normal.
    void StepStates(bool bClickedToo);
    u32 Post(u32 uTarget, u32 uType, u32 uValue) const;
    // What the list widgets answer alike about their selection: it goes to
    // the game on a data request from another object and on closing with
    // flag 64; opening asks the game for data; a click (reported with flag
    // 128 when it is select alone) runs the commands with the selection.
    void ReportSelection(u32 uSelection) const { Post(GUIMENU_TARGET_GAME, GUIMSG_DATA_CHANGE, uSelection); }
    // The base has no selection field, so these helpers take the selection as an argument and a
    // derived class passes its own. The const ones leave the widget itself unchanged; ListInit is
    // the one that may alter it.
    u32 ListDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage, u32 uSelection) const;
    u32 ListInit(const Orvan_Message_GUIMenu_Notify* pxMessage);
    u32 ListDeInit(u32 uSelection) const;
    u32 ListClicked(const Orvan_Message_GUIMenu_Notify* pxMessage, u32 uSelection,
                    const Orvan_GUIMenu_CommandManager& xCommands) const;
    // Draws each child whose flags share a bit with the state and bCondition.
    void RenderChildren(u32 uMode, int iDisplayValue, bool bTestDisplay);

    bool m_bEnabled = true;
    bool m_bSelectable = true;
    bool m_bRolledIn = false;
    u32 m_uState = WIDGET_NORMAL;
    u32 m_auNavExits[4] = {};
};

class Orvan_GUIMenu_Widget_Button : public Orvan_GUIMenu_Widget_Base
{
public:
    enum : u32
    {
        BUTTON_CLOSE = 1,
        BUTTON_AUTO = 2,
        BUTTON_NO_BACK_LINK = 4,
        BUTTON_BACK = 8,
        BUTTON_HOTKEY = 16,
    };

    Orvan_GUIMenu_Widget_Button() { m_uType = TYPE_WIDGET_BUTTON; }

    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    u32 OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDeInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataChange(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnDataRequest(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnClicked(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnRollIn(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollIn(); }
    u32 OnRollOut(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollOut(); }
    u32 OnEnable(const Orvan_Message_GUIMenu_Notify* pxMessage) override { return StandardEnable(pxMessage); }

    void DoClickActions(u32 uBits);
    // True when the button's own page is to close.
    bool UseHotLink(bool& rbOpened);
    u32 GetLinkToHash() const { return m_uHotLink; }
    void SetHotLink(u32 uID) { m_uHotLink = uID; }
    u32 GetButtonFlags() const { return m_uButtonFlags; }
    // Replaces the whole set. m_uButtonFlags starts at 1, BUTTON_CLOSE, so passing BUTTON_AUTO
    // alone drops that bit; to keep both, pass 1 + 2 = 3.
    void SetButtonFlags(u32 u) { m_uButtonFlags = u; }
    void SetTimes(float fAppearDelay, float fAutoTime)
    {
        m_fAppearDelay = fAppearDelay;
        m_fAutoTime = fAutoTime;
    }
    Orvan_GUIMenu_CommandManager& GetCommands() { return m_xCommands; }

private:
    void PlayLinkSound() const;

    u32 m_uButtonFlags = 1;
    u32 m_uHotLink = 0;
    Orvan_GUIMenu_CommandManager m_xCommands;
    f32 m_fAppearDelay = 0.0f;
    f32 m_fAutoTime = 0.0f;
};

class Orvan_GUIMenu_Widget_CheckBox : public Orvan_GUIMenu_Widget_Base
{
public:
    static constexpr u32 CHECKBOX_DIRECTIONAL = 1;

    Orvan_GUIMenu_Widget_CheckBox() { m_uType = TYPE_WIDGET_CHECKBOX; }

    void Render(u32 uMode) override;
    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    u32 ProcessInputActivity(const Orvan_GUIMenu_Input& xInput) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    u32 OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDeInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnClicked(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnRollIn(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollIn(); }
    u32 OnRollOut(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollOut(); }
    u32 OnEnable(const Orvan_Message_GUIMenu_Notify* pxMessage) override { return StandardEnable(pxMessage); }

    // There is no setter: m_bTicked is private, so outside code can read the tick but only this
    // class's own methods write it.
    bool IsTicked() const { return m_bTicked; }
    Orvan_GUIMenu_ConsoleVar& GetVar() { return m_xVar; }
    void SetCheckBoxFlags(u32 u) { m_uCheckBoxFlags = u; }

private:
    void Report();
    void Toggle();

    bool m_bTicked = false;
    Orvan_GUIMenu_ConsoleVar m_xVar;
    u32 m_uCheckBoxFlags = 0;
};

class Orvan_GUIMenu_Widget_Group : public Orvan_GUIMenu_Widget_Base
{
public:
    Orvan_GUIMenu_Widget_Group()
    {
        m_uType = TYPE_WIDGET_GROUP;
        // Makes IsAvailable false for a group while IsEnabled stays true; a later
        // SetSelectable(true) would undo it.
        m_bSelectable = false;
    }

    void Render(u32 uMode) override;
    Orvan_GUIMenu_Root* FindSelectableWidgetAtPos(const Orvan_Vector_2& xPos) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    u32 OnDeInit(const Orvan_Message_GUIMenu_Notify*) override { return 0; }
};
