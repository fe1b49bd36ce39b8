/*
 * Gives GUI elements a size on top of the shared root object and draws the image kind as a
 * textured quad. Reading goes from the root part through the element part to the image's own
 * fields, and only then to the child objects, following the stream. Drawing finds the element's
 * place, copies its values into a RenderValues, lets modifiers and animators change that copy and
 * sends it to Orvan_GUIMenu_Draw.
 */
#include "engine/gui/Orvan_GUIMenu_Element.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"

// ---------------------------------------------------------------------------
// Element base

void Orvan_GUIMenu_Element_Base::Render(u32 uMode)
{
    if (IsHidden())
        return;
    float x = 0.0f, y = 0.0f;
    GetWorldPos(&x, &y, nullptr);
    Render(uMode, x, y, x + m_fWidth, y + m_fHeight);
}

void Orvan_GUIMenu_Element_Base::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Root::Copy(pxSource);
    if (const auto* px = dynamic_cast<const Orvan_GUIMenu_Element_Base*>(pxSource))
        SetDims(px->m_fWidth, px->m_fHeight);
}

// The edges count as inside, so a point on the border between two touching elements lies in both.
// The place is m_xWorldPos as it is stored, without asking GetWorldPos.
bool Orvan_GUIMenu_Element_Base::ContainsPos(const Orvan_Vector_2& xPos) const
{
    if (IsHidden())
        return false;
    return xPos.x >= m_xWorldPos.x && xPos.x <= m_xWorldPos.x + m_fWidth && xPos.y >= m_xWorldPos.y &&
           xPos.y <= m_xWorldPos.y + m_fHeight;
}

void Orvan_GUIMenu_Element_Base::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                     u32 uVersion)
{
    Orvan_GUIMenu_Root::ReadFromChunkStream(rxStream, pxContainer, 0xFFFFFFFF);
    const u32 uPart = ReadVersionNumber(rxStream);
    if (!CheckVersionNumber(uPart, PART_ELEMENT_BASE))
    {
        Orvan_GUIMenu_Reader::Fail("an element part of a version too new", uPart);
        return;
    }
    rxStream >> m_fWidth >> m_fHeight;
    (void)uVersion;
}

// Asks the children in order until one returns 1. Otherwise the last child's answer stands, so
// results of 2 and then 0 give 0, and no children give 0 as well.
u32 Orvan_GUIMenu_Element_Base::Whisper(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    u32 uResult = 0;
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        uResult = m_ppxChildren[i]->Whisper(pxMessage);
        if (uResult == 1)
            break;
    }
    return uResult;
}

// ---------------------------------------------------------------------------
// Image

void Orvan_GUIMenu_Element_Image::SetTextureByName(const char* pszName)
{
    m_xTextureName.Set(pszName);
    // A null or empty name registers no texture and gives -1, while the hash is still set, from an
    // empty string.
    m_iTexture = (pszName && *pszName) ? Orvan_GUIMenu_Modifier::AddGUITexture(pszName) : -1;
    m_uTextureNameHash = Orvan_GetHashID_IgnoreExtension(pszName ? pszName : "");
}

void Orvan_GUIMenu_Element_Image::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                      u32 uVersion)
{
    Orvan_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    // The stored hash is read only to get past it; SetTextureByName works the hash out from the
    // name.
    u32 uHash = 0;
    rxStream >> m_xUV0.u >> m_xUV0.v >> m_xUV1.u >> m_xUV1.v >> uHash;
    Orvan_String xName;
    Orvan_GUIMenu_Reader::ReadString(rxStream, xName, 256);
    SetTextureByName(xName.GetText());
    ReadAllChildObjects(rxStream, this);
}

void Orvan_GUIMenu_Element_Image::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Element_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Element_Image>(pxSource);
    if (!px)
        return;
    SetTextureByName(px->m_xTextureName.GetText());
    m_xUV0 = px->m_xUV0;
    m_xUV1 = px->m_xUV1;
}

Orvan_GUIMenu_UV Orvan_GUIMenu_Element_Image::GetUV(u32 uIndex) const
{
    return uIndex == 0 ? m_xUV0 : (uIndex == 1 ? m_xUV1 : Orvan_GUIMenu_UV{});
}

void Orvan_GUIMenu_Element_Image::SetUV(u32 uIndex, const Orvan_GUIMenu_UV& xUV)
{
    if (uIndex == 0)
        m_xUV0 = xUV;
    else if (uIndex == 1)
        m_xUV1 = xUV;
}

void Orvan_GUIMenu_Element_Image::Render(u32 uMode, float fLeft, float fTop, float fRight, float fLower)
{
    // A copy on the stack takes the changes, so the element keeps its own values and every draw
    // starts from them afresh. Corners turn into a size here: left 10 and right 74 give a width of
    // 64.
    RenderValues x = {fLeft,       fTop,     fRight - fLeft, fLower - fTop, Orvan_GUIMenu_PackColour(GetColour()),
                      GetTranslucencyMode(), m_iTexture,    m_xUV0,        m_xUV1};
    ApplyModifierChanges(uMode, x);
    // The half unit is taken off after the changes, so modifiers work in the element's own
    // coordinates: x 10 is drawn at 9.5.
    Orvan_GUIMenu_Draw::Quad({x.x - 0.5f, x.y - 0.5f, x.fWidth, x.fHeight, x.xUV0, x.xUV1, x.uColour, x.iTexture,
                              x.uTranslucency});
}

void Orvan_GUIMenu_Element_Image::ApplyModifierChanges(u32 uMode, RenderValues& rx)
{
    Orvan_GUIMenu_ApplyChanges(*this, uMode, rx);
}

// Positions add up and alpha scales the colour held so far, while the other kinds handled here
// replace the value. The order therefore matters: a colour applied after an alpha puts a whole new
// packed colour in place of the scaled one.
void Orvan_GUIMenu_Element_Image::ApplyModifier(const Orvan_GUIMenu_Modifier& xModifier, RenderValues& rx)
{
    switch (xModifier.GetModifyType())
    {
    case GUIMODIFY_POSITION:
    {
        const Orvan_Vector_3 v = xModifier.GetVector3Data();
        rx.x += v.x;
        rx.y += v.y;
        break;
    }
    case GUIMODIFY_COLOUR:
        rx.uColour = Orvan_GUIMenu_PackColour(xModifier.GetColourData());
        break;
    case GUIMODIFY_TRANSLUCENCY:
        rx.uTranslucency = static_cast<u32>(xModifier.GetIntData());
        break;
    case GUIMODIFY_WIDTH:
        rx.fWidth = xModifier.GetFloatData();
        break;
    case GUIMODIFY_HEIGHT:
        rx.fHeight = xModifier.GetFloatData();
        break;
    case GUIMODIFY_TEXTURE:
        rx.iTexture = xModifier.GetTextureIndexData();
        break;
    case GUIMODIFY_UV_SET:
        if (const f32* pf = xModifier.GetUVSetData())
        {
            rx.xUV0 = {pf[0], pf[1]};
            rx.xUV1 = {pf[2], pf[3]};
        }
        break;
    case GUIMODIFY_ALPHA:
        rx.uColour = Orvan_GUIMenu_ScaleAlpha(rx.uColour, xModifier.GetFloatData());
        break;
    default:
        break;
    }
}

// Unlike a modifier's, an animated width or height is a factor, so 0.5 on a width of 64 gives 32
// and a second 0.5 gives 16. An animated colour is worked into the colour held so far instead of
// being packed anew. Kinds without a case change nothing.
void Orvan_GUIMenu_Element_Image::ApplyAnimator(Orvan_GUIMenu_Animator& rxAnimator, RenderValues& rx)
{
    Orvan_GUIMenu_Animator* pxAnimator = &rxAnimator;
    switch (pxAnimator->GetModifyType())
    {
    case GUIMODIFY_POSITION:
    {
        const Orvan_Vector_2 v = pxAnimator->GetVector2Data();
        rx.x += v.x;
        rx.y += v.y;
        break;
    }
    case GUIMODIFY_COLOUR:
        rx.uColour = Orvan_GUIMenu_ReplaceRGB(rx.uColour, pxAnimator->GetRGBAData());
        break;
    case GUIMODIFY_UV_SET:
    {
        float af[4];
        pxAnimator->GetUVSetData(af);
        rx.xUV0 = {af[0], af[1]};
        rx.xUV1 = {af[2], af[3]};
        break;
    }
    case GUIMODIFY_ALPHA:
        rx.uColour = Orvan_GUIMenu_ScaleAlpha(rx.uColour, pxAnimator->GetFloatData());
        break;
    case GUIMODIFY_WIDTH_SCALE:
        rx.fWidth *= pxAnimator->GetFloatData();
        break;
    case GUIMODIFY_HEIGHT_SCALE:
        rx.fHeight *= pxAnimator->GetFloatData();
        break;
    default:
        break;
    }
}
