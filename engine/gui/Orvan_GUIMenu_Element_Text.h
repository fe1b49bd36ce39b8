#pragma once
// A block of text in a rectangle: the element's own text or a localised
// string by id, in a font, with offsets, scale and the font system's print
// flags; a text too wide for its rectangle can scroll like a ticker.
#include "engine/gui/Orvan_GUIMenu_Element.h"

// One draw's values of a text element or a status text.
struct Orvan_GUIMenu_TextValues
{
    Orvan_Bounding_Rectangle xRect;
    float fScrollSpeed, fXOffset, fYOffset, fScale;
    u32 uColour;
    u32 uTranslucency;
    u32 uFlags;
    const Orvan_WChar* pszText;
    i32 iFont;
};

// What modifiers and animators change of a text. The status text honours
// fewer of them (no scrolling, no scale animation): bTextElement tells
// which. uTextPage is the page that text-id modifiers look in.
void Orvan_GUIMenu_ApplyTextModifier(const Orvan_GUIMenu_Modifier& xModifier, Orvan_GUIMenu_TextValues& rx,
                                     u32 uTextPage, bool bTextElement);
void Orvan_GUIMenu_ApplyTextAnimator(Orvan_GUIMenu_Animator& rxAnimator, Orvan_GUIMenu_TextValues& rx,
                                     bool bTextElement);

class Orvan_GUIMenu_Element_Text : public Orvan_GUIMenu_Element_Base
{
public:
    static constexpr u32 MENU_TEXT_PAGE = 0x0033155F; // name hash of "Menu"
    static constexpr u32 MAX_TEXT = 1024;

    Orvan_GUIMenu_Element_Text() { m_uType = TYPE_ELEMENT_TEXT; }
    ~Orvan_GUIMenu_Element_Text() override;

    using Orvan_GUIMenu_Element_Base::Render;
    void Render(u32 uMode, float fLeft, float fTop, float fRight, float fLower) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;

    void SetText(const Orvan_WChar* pszText);
    void SetText(const char* pszText);
    void ClearText();
    const Orvan_WChar* GetText() const { return m_pszText; }
    u32 GetTextID() const { return m_uTextID; }
    void SetTextID(u32 uID);
    void SetTextPage(u32 uPage) { m_uTextPage = uPage; }
    u32 GetTextPage() const { return m_uTextPage; }
    const Orvan_WChar* GetTextUsingTextID() const;
    void SetFontByName(const char* pszName);
    const Orvan_String& GetFontName() const { return m_xFontName; }
    i32 GetFontID() const { return m_iFont; }
    void SetTextRenderFlag(u32 uFlags, bool bSet) { m_uRenderFlags = bSet ? (m_uRenderFlags | uFlags) : (m_uRenderFlags & ~uFlags); }
    u32 GetRenderFlags() const { return m_uRenderFlags; }
    float GetScale() const { return m_fScale; }
    void SetOffsets(float fX, float fY)
    {
        m_fXOffset = fX;
        m_fYOffset = fY;
    }
    float GetXOffset() const { return m_fXOffset; }
    float GetYOffset() const { return m_fYOffset; }
    void SetScrollSpeed(float f) { m_fScrollSpeed = f; }
    float GetScrollPosition() const { return m_fScrollPosition; }

    using RenderValues = Orvan_GUIMenu_TextValues;
    void ApplyModifierChanges(u32 uMode, RenderValues& rx) { Orvan_GUIMenu_ApplyChanges(*this, uMode, rx); }
    void ApplyModifier(const Orvan_GUIMenu_Modifier& xModifier, RenderValues& rx)
    {
        Orvan_GUIMenu_ApplyTextModifier(xModifier, rx, m_uTextPage, true);
    }
    void ApplyAnimator(Orvan_GUIMenu_Animator& rxAnimator, RenderValues& rx)
    {
        Orvan_GUIMenu_ApplyTextAnimator(rxAnimator, rx, true);
    }

private:
    Orvan_WChar* m_pszText = nullptr;
    u32 m_uTextCapacity = 0;
    i32 m_iFont = -1;
    Orvan_String m_xFontName;
    u32 m_uTextID = 0;
    u32 m_uTextPage = MENU_TEXT_PAGE;
    f32 m_fXOffset = 0.0f;
    f32 m_fYOffset = 0.0f;
    f32 m_fScale = 1.0f;
    u32 m_uRenderFlags = 0x80;
    f32 m_fScrollSpeed = 0.0f;
    f32 m_fScrollPosition = 0.0f;
    f32 m_fLineSpacing = 1.0f;
};
