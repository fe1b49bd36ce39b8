/*
 * Declares an element that holds a growable table of value tests, each with a text and a colour,
 * together with the result of the last search through it. Update stores that result and Render
 * reads it, so a text can appear only after an Update. The modifier and animator methods are
 * called back by the Orvan_GUIMenu_ApplyChanges template, and they hand the draw's values on to
 * the shared text functions.
 */
#pragma once
// One of several localised texts, each in its colour, chosen every frame by
// the integer value of a console variable.
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"

struct Orvan_GUIMenu_StatusText_Info
{
    i32 iValue = 0;
    // With the variable on the left: 1 equal, 2 greater, 3 greater or equal, 4 less, 5 less or
    // equal; other codes always hold.
    u32 uComparison = 0;
    // A winning entry with page or id 0 selects no string, and the search still stops at it.
    u32 uTextPage = 0;
    u32 uTextID = 0;
    Orvan_RGBA xColour = {0, 0, 0, 0};
};

class Orvan_GUIMenu_Element_StatusText : public Orvan_GUIMenu_Element_Base
{
public:
    Orvan_GUIMenu_Element_StatusText() { m_uType = TYPE_ELEMENT_STATUS_TEXT; }
    ~Orvan_GUIMenu_Element_StatusText() override { delete[] m_pxEntries; }

    using Orvan_GUIMenu_Element_Base::Render;
    void Render(u32 uMode, float fLeft, float fTop, float fRight, float fLower) override;
    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;

    bool AddEntry(const Orvan_GUIMenu_StatusText_Info& xEntry);
    u32 GetEntryCount() const { return m_uEntryCount; }
    // Null for an index past the last.
    const Orvan_GUIMenu_StatusText_Info* GetEntry(u32 uIndex) const
    {
        // The pointer goes stale when AddEntry grows the table.
        return uIndex < m_uEntryCount ? &m_pxEntries[uIndex] : nullptr;
    }
    u32 GetSelectedTextID() const { return m_uSelectedTextID; }
    const Orvan_RGBA& GetSelectedColour() const { return m_xSelectedColour; }
    Orvan_GUIMenu_ConsoleVar& GetVar() { return m_xVar; }
    const Orvan_String& GetFontName() const { return m_xFontName; }

    using RenderValues = Orvan_GUIMenu_TextValues;
    void ApplyModifierChanges(u32 uMode, RenderValues& rx) { Orvan_GUIMenu_ApplyChanges(*this, uMode, rx); }
    // Must stay public, since the template calls it from outside the class.
    void ApplyModifier(const Orvan_GUIMenu_Modifier& xModifier, RenderValues& rx)
    {
        Orvan_GUIMenu_ApplyTextModifier(xModifier, rx, m_uSelectedTextPage, false);
    }
    void ApplyAnimator(Orvan_GUIMenu_Animator& rxAnimator, RenderValues& rx)
    {
        Orvan_GUIMenu_ApplyTextAnimator(rxAnimator, rx, false);
    }

private:
    Orvan_GUIMenu_ConsoleVar m_xVar;
    i32 m_iCurrentValue = 0;
    // -1 until Render has looked up the font by name.
    i32 m_iFont = -1;
    Orvan_String m_xFontName;
    f32 m_fXOffset = 0.0f;
    f32 m_fYOffset = 0.0f;
    f32 m_fScale = 1.0f;
    u32 m_uRenderFlags = 0;
    u32 m_uEntryCount = 0;
    // Slots allocated, never fewer than m_uEntryCount.
    u32 m_uEntryCapacity = 0;
    Orvan_GUIMenu_StatusText_Info* m_pxEntries = nullptr;
    u32 m_uSelectedTextPage = 0;
    u32 m_uSelectedTextID = 0;
    Orvan_RGBA m_xSelectedColour = {0, 0, 0, 0};
};
