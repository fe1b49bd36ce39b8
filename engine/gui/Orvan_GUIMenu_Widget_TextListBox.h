#pragma once
// A vertical list of text lines with a selection, refilled every frame by
// running a console command once per line index and collecting what it
// prints. Scrolls to keep the selection in view, clips the lines to its
// rectangle and pulses the highlight of the selected line.
#include "engine/gui/Orvan_GUIMenu_ConsoleBindings.h"
#include "engine/gui/Orvan_GUIMenu_Widget.h"
#include "engine/render/Orvan_Camera.h"

class Orvan_GUIMenu_Element_Text;

class Orvan_GUIMenu_Widget_TextListBox : public Orvan_GUIMenu_Widget_Base
{
public:
    static constexpr u32 NO_SELECTION = 0xFFFFFFFF;
    // Lines are made up front, one text element each.
    static constexpr u32 MAX_LINES = 256;

    Orvan_GUIMenu_Widget_TextListBox() { m_uType = TYPE_WIDGET_TEXTLISTBOX; }
    ~Orvan_GUIMenu_Widget_TextListBox() override { FreeLines(); }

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
    u32 OnRollIn(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnRollOut(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnEnable(const Orvan_Message_GUIMenu_Notify* pxMessage) override { return StandardEnable(pxMessage); }
    virtual void FocusOnSelected();

    void UpdateEntryObjectBounds();
    bool AllocateEntryList(u32 uCount);
    Orvan_String GetFontName() const { return m_xFontName; }
    static void AddTextElementCallback(const Orvan_WChar* pszLine);
    // Adds a line while there is room; a list without a selection selects
    // line 0. Lines last until the next refill.
    void AddLine(const Orvan_WChar* pszLine);

    u32 GetLineCount() const { return m_uLineCount; }
    u32 GetSelection() const { return m_uSelection; }
    float GetScrollTarget() const { return m_fScrollTarget; }
    float GetScrollPosition() const { return m_fScrollPosition; }
    float GetLineHeight() const { return m_fLineHeight; }
    const Orvan_GUIMenu_Element_Text* GetLine(u32 u) const { return u < m_uCapacity && m_ppxLines ? m_ppxLines[u] : nullptr; }
    const Orvan_Bounding_Rectangle* GetLineBounds(u32 u) const { return u < m_uCapacity && m_pxBounds ? &m_pxBounds[u] : nullptr; }

    static Orvan_GUIMenu_Widget_TextListBox* s_pxThis;

private:
    void FreeLines();

    float m_fFrameTime = 0.0f;
    AutoRepeat m_xRepeat;
    Orvan_GUIMenu_Element_Text** m_ppxLines = nullptr;
    Orvan_Bounding_Rectangle* m_pxBounds = nullptr;
    Orvan_GUIMenu_Root* m_pxUpArrow = nullptr;
    Orvan_GUIMenu_Root* m_pxDownArrow = nullptr;
    Orvan_RGBA m_xFlashColour = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_fUpFlash = 0.0f;
    float m_fDownFlash = 0.0f;
    float m_fFlashTime = 0.1f;
    u32 m_uLineCount = 0;
    float m_fLineWidth = 0.0f;
    float m_fListHeight = 0.0f;
    u32 m_uSelection = NO_SELECTION;
    u32 m_uPreviousSelection = NO_SELECTION;
    float m_fScrollTarget = 0.0f;
    float m_fScrollPosition = 0.0f;
    float m_fScrollDirection = 0.0f;
    u32 m_uCapacity = 0;
    u32 m_uVisibleLines = 1;
    float m_fLineHeight = 0.0f;
    Orvan_String m_xFontName;
    float m_fLineScrollSpeed = 0.0f;
    u32 m_uTextFlags = 0;
    bool m_bBoundsDirty = false;
    bool m_bHighlightRising = false;
    float m_fHighlightAlpha = 1.0f;
    Orvan_GUIMenu_CommandManager m_xCommands;
    Orvan_GUIMenu_ConsoleCmd m_xFillCommand;
};
