#pragma once
// Elements show something and take no input: the base adds a size and the
// rectangle the element draws in; the image draws one textured, coloured
// rectangle.
#include "engine/gui/Orvan_GUIMenu_Animator.h"
#include "engine/gui/Orvan_GUIMenu_Modifier.h"
#include "engine/gui/Orvan_GUIMenu_Root.h"

class Orvan_GUIMenu_Element_Base : public Orvan_GUIMenu_Root
{
public:
    static constexpr u32 ELEMENT_FLAGS = 0x443F;

    Orvan_GUIMenu_Element_Base() { m_uFlags = ELEMENT_FLAGS; }

    void Render(u32 uMode) override;
    // Draws into the rectangle (left, top, right, lower); nothing here.
    virtual void Render(u32, float, float, float, float) {}
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    bool ContainsPos(const Orvan_Vector_2& xPos) const override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    u32 Whisper(const Orvan_Message_GUIMenu_Notify* pxMessage) override;

    Orvan_GUIMenu_Dims GetDims() const { return {m_fWidth, m_fHeight}; }
    void SetDims(float fWidth, float fHeight)
    {
        m_fWidth = fWidth;
        m_fHeight = fHeight;
    }

protected:
    f32 m_fWidth = 0.0f;
    f32 m_fHeight = 0.0f;
};

class Orvan_GUIMenu_Element_Image : public Orvan_GUIMenu_Element_Base
{
public:
    Orvan_GUIMenu_Element_Image() { m_uType = TYPE_ELEMENT_IMAGE; }

    using Orvan_GUIMenu_Element_Base::Render;
    void Render(u32 uMode, float fLeft, float fTop, float fRight, float fLower) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;

    i32 GetTexture() const { return m_iTexture; }
    // A texture by its index (-1 for none); the name is kept.
    void SetTexture(i32 iTexture) { m_iTexture = iTexture; }
    void SetTextureByName(const char* pszName);
    const Orvan_String& GetTextureName() const { return m_xTextureName; }
    u32 GetTextureNameHash() const { return m_uTextureNameHash; }
    Orvan_GUIMenu_UV GetUV(u32 uIndex) const;
    // Only indices 0 and 1.
    void SetUV(u32 uIndex, const Orvan_GUIMenu_UV& xUV);

    // One draw's values.
    struct RenderValues
    {
        float x, y, fWidth, fHeight;
        u32 uColour;
        u32 uTranslucency;
        i32 iTexture;
        Orvan_GUIMenu_UV xUV0, xUV1;
    };
    void ApplyModifierChanges(u32 uMode, RenderValues& rx);
    void ApplyModifier(const Orvan_GUIMenu_Modifier& xModifier, RenderValues& rx);
    void ApplyAnimator(Orvan_GUIMenu_Animator& rxAnimator, RenderValues& rx);

private:
    i32 m_iTexture = -1;
    u32 m_uTextureNameHash = 0;
    Orvan_String m_xTextureName;
    Orvan_GUIMenu_UV m_xUV0 = {0.0f, 0.0f};
    Orvan_GUIMenu_UV m_xUV1 = {1.0f, 1.0f};
};

// The common order of applying: the element's modifiers, its own animators,
// then its parent's animators. A modifier acts when its states hold the
// render mode and its data is of the kind it needs; an animator outside its
// states restarts instead, so its animation plays from the start each time
// they are entered.
template <typename Element, typename Values>
void Orvan_GUIMenu_ApplyChanges(Element& rxElement, u32 uMode, Values& rxValues)
{
    for (u32 i = 0; i < rxElement.GetModifierCount(); ++i)
    {
        const Orvan_GUIMenu_Modifier* px = rxElement.GetModifier(i);
        if (px && px->AppliesIn(uMode) && px->HoldsDataForItsType())
            rxElement.ApplyModifier(*px, rxValues);
    }
    auto Animate = [&](Orvan_GUIMenu_Animator* px) {
        if (!px)
            return;
        if (!px->ShouldUseAnimator(uMode))
            px->Restart();
        else
            rxElement.ApplyAnimator(*px, rxValues);
    };
    for (u32 i = 0; i < rxElement.GetAnimatorCount(); ++i)
        Animate(rxElement.GetAnimator(i));
    if (Orvan_GUIMenu_Root* pxParent = rxElement.GetParent())
        for (u32 i = 0; i < pxParent->GetAnimatorCount(); ++i)
            Animate(pxParent->GetAnimator(i));
}
