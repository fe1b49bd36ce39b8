/*
 * Declares the text field and the state its methods share. The buffer, its size and the maximum
 * length belong together and must change together, because rendering and typing rely on them. A
 * maximum length of 0 turns off typing, display of the buffer and the exchange with the variable
 * in OnInit and OnDeInit.
 */
#pragma once
// A field holding a line typed by the player: selecting it starts text
// entry on its own buffer, and the text ends in a wide-string console
// variable. A child text element shows it, masked for a password.
#include "engine/gui/Orvan_GUIMenu_Widget.h"

class Orvan_GUIMenu_Element_Text;

class Orvan_GUIMenu_Widget_TextBox : public Orvan_GUIMenu_Widget_Base
{
public:
    // Render's local star array has one element more than this, for the terminator.
    static constexpr u32 MAX_SHOWN_STARS = 63;

    Orvan_GUIMenu_Widget_TextBox() { m_uType = TYPE_WIDGET_TEXTBOX; }
    ~Orvan_GUIMenu_Widget_TextBox() override { delete[] m_pszBuffer; }

    void Render(u32 uMode) override;
    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    u32 ProcessInputActivity(const Orvan_GUIMenu_Input& xInput) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    void TextInputEnded() override;
    u32 OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDeInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataChange(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnDataRequest(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnClicked(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnRollIn(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollIn(); }
    u32 OnRollOut(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollOut(); }
    u32 OnEnable(const Orvan_Message_GUIMenu_Notify* pxMessage) override { return StandardEnable(pxMessage); }

    bool SetActiveText(u32 uID);
    void BuildDisplayParams();
    const Orvan_WChar* GetBuffer() const { return m_pszBuffer; }
    u32 GetMaximumLength() const { return m_uMaximumLength; }

private:
    bool AllocateBuffer(u32 uCharacters);

    // Lowest Y offset of the text; negative once the text is taller than its element.
    float m_fScrollLimit = 0.0f;
    Orvan_GUIMenu_Element_Text* m_pxActiveText = nullptr;
    u32 m_uSavedFlags = 0;
    // Owned by the widget and freed in the destructor; null until a length is read or copied.
    Orvan_WChar* m_pszBuffer = nullptr;
    // Characters allocated, terminator room included, so larger than m_uMaximumLength.
    u32 m_uBufferSize = 0;
    u32 m_uMaximumLength = 0;
    bool m_bPassword = false;
    // When set, an empty field stays empty instead of falling back to the default text.
    bool m_bKeepEmpty = false;
    Orvan_GUIMenu_ConsoleVar m_xVar;
};
