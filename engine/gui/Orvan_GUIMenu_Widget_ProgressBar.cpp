/*
 * Shows a value within a range by shortening image children along an axis. SetValue turns an
 * accepted value into a fraction, Update derives each overlay's rectangle and texture corners from
 * stored full-size ones, and Render draws those in place of the images they belong to. Overlays
 * name their image by ID, so the children have to exist before an overlay is set. Messages carry
 * the value as an integer in hundredths.
 */
#include "engine/gui/Orvan_GUIMenu_Widget_ProgressBar.h"

#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Element.h"
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"
#include "engine/gui/Orvan_GUIMenu_Modifier.h"

#include <cmath>

namespace
{
using Pump = Orvan_GUIMenu_MessagePump;

u32 Nearest(float f)
{
    // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The step through i32 is needed
    // because converting a negative float straight to unsigned is undefined.
    return static_cast<u32>(static_cast<i32>(f > 0.0f ? f + 0.5f : f - 0.5f));
}
} // namespace

void Orvan_GUIMenu_Widget_ProgressBar::SetRange(float fMinimum, float fMaximum, float fStep)
{
    // Starting from 0 to 1 and taking each bound only if it fits keeps the minimum below the
    // maximum. For a minimum of 10 and a maximum of 5, the 5 is taken and the minimum stays 0. NaN
    // fails both tests.
    m_fMinimum = 0.0f;
    m_fMaximum = 1.0f;
    if (fMaximum > m_fMinimum)
        m_fMaximum = fMaximum;
    if (fMinimum < m_fMaximum)
        m_fMinimum = fMinimum;
    // A step wider than the range is refused and the previous one stays.
    if (fStep <= m_fMaximum - m_fMinimum)
        m_fStep = fStep;
}

void Orvan_GUIMenu_Widget_ProgressBar::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream,
                                                           Orvan_GUIMenu_Root* pxContainer, u32 uVersion)
{
    Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    ReadAllChildObjects(rxStream, this);
    float fFirst = 0.0f, fSecond = 0.0f, fThird = 0.0f;
    rxStream >> fFirst >> fSecond >> fThird;
    // The stream stores the maximum first, then the minimum and the step.
    SetRange(fSecond, fFirst, fThird);
    for (u32 k = 0; k < NUM_OVERLAYS; ++k)
    {
        u32 uID = 0, uAxis = 0, uFlags = 0;
        rxStream >> uID >> uAxis >> uFlags;
        SetActiveOverlayImageData(k, uID, uAxis, uFlags);
    }
}

void Orvan_GUIMenu_Widget_ProgressBar::SetActiveOverlayImageData(u32 uIndex, u32 uElementID, u32 eAxis, u32 uFlags)
{
    if (uIndex >= NUM_OVERLAYS)
        return;
    Orvan_GUIMenu_Root* px = FindContainerItemByID(uElementID);
    Overlay& rx = m_axOverlays[uIndex];
    // An ID without a child empties the slot, whereas a child that is no image leaves the slot as
    // it was.
    if (!px)
    {
        rx = Overlay{};
        return;
    }
    if (px->GetType() != TYPE_ELEMENT_IMAGE)
        return;
    const auto* pxImage = static_cast<const Orvan_GUIMenu_Element_Image*>(px);
    rx.uElementID = uElementID;
    // Axes outside the table fill nothing.
    rx.uAxis = eAxis <= PROGRESS_AXIS_LEFT ? eAxis : PROGRESS_AXIS_NONE;
    rx.uFlags = uFlags;
    const Orvan_Vector_3 xPos = pxImage->GetLocalPos();
    const Orvan_GUIMenu_Dims xDims = pxImage->GetDims();
    const float afRect[4] = {xPos.x, xPos.y, xDims.fWidth, xDims.fHeight};
    const Orvan_GUIMenu_UV xUV0 = pxImage->GetUV(0), xUV1 = pxImage->GetUV(1);
    const float afUV[4] = {xUV0.u, xUV0.v, xUV1.u, xUV1.v};
    for (u32 i = 0; i < 4; ++i)
    {
        // The base copy is a snapshot of the full bar. Later changes to the image's position, size
        // or UVs do not reach the overlay until it is set again.
        rx.afBaseRect[i] = rx.afRect[i] = afRect[i];
        rx.afBaseUV[i] = rx.afUV[i] = afUV[i];
    }
}

void Orvan_GUIMenu_Widget_ProgressBar::UpdateProgressBarElementInfo()
{
    const float f = m_fFraction;
    for (Overlay& rx : m_axOverlays)
    {
        if (rx.uElementID == 0)
            continue;
        // Each pass starts from the full-size values, so shortening never builds on an already
        // shortened rectangle.
        for (u32 i = 0; i < 4; ++i)
        {
            rx.afRect[i] = rx.afBaseRect[i];
            rx.afUV[i] = rx.afBaseUV[i];
        }
        const float x = rx.afBaseRect[0], y = rx.afBaseRect[1], w = rx.afBaseRect[2], h = rx.afBaseRect[3];
        const float u0 = rx.afBaseUV[0], v0 = rx.afBaseUV[1], u1 = rx.afBaseUV[2], v1 = rx.afBaseUV[3];
        const bool bCrop = (rx.uFlags & OVERLAY_CROP) != 0;
        switch (rx.uAxis)
        {
        case PROGRESS_AXIS_UP:
            // The bottom edge stays put: y 10, height 40 and fraction 0.25 give a top of 40 and a
            // height of 10. Cropping moves the top texture corner likewise, so the picture is cut
            // instead of squeezed.
            rx.afRect[1] = y + h - h * f;
            rx.afRect[3] = h * f;
            if (bCrop)
                rx.afUV[1] = v1 - (v1 - v0) * f;
            break;
        case PROGRESS_AXIS_RIGHT:
            rx.afRect[2] = w * f;
            if (bCrop)
                rx.afUV[2] = u0 + (u1 - u0) * f;
            break;
        case PROGRESS_AXIS_DOWN:
            rx.afRect[3] = h * f;
            if (bCrop)
                rx.afUV[3] = v0 + (v1 - v0) * f;
            break;
        case PROGRESS_AXIS_LEFT:
            // The right edge stays put: x 10, width 80 and fraction 0.25 give x 70 and width 20.
            rx.afRect[0] = x + w - w * f;
            rx.afRect[2] = w * f;
            if (bCrop)
                rx.afUV[0] = u1 - (u1 - u0) * f;
            break;
        default:
            break;
        }
    }
}

void Orvan_GUIMenu_Widget_ProgressBar::Update(float fFrameTime)
{
    // Goes past the widget base to the root class; state stepping and the children's updates are
    // done here.
    Orvan_GUIMenu_Root::Update(fFrameTime);
    // A new fraction becomes visible only through this call, so a value set after it shows from
    // the next Update on.
    UpdateProgressBarElementInfo();
    StepStates(true);
    for (u32 i = 0; i < m_uChildCount; ++i)
        m_ppxChildren[i]->Update(fFrameTime);
}

void Orvan_GUIMenu_Widget_ProgressBar::RenderImageOverlay(u32 uIndex)
{
    const Overlay& rx = m_axOverlays[uIndex];
    // Looked up by ID on each draw, so an overlay whose image has been removed draws nothing
    // instead of using a stale pointer.
    Orvan_GUIMenu_Root* px = FindContainerItemByID(rx.uElementID);
    if (!px || px->GetType() != TYPE_ELEMENT_IMAGE)
        return;
    float fX = 0.0f, fY = 0.0f;
    if (Orvan_GUIMenu_Root* pxParent = px->GetParent())
        pxParent->GetWorldPos(&fX, &fY, nullptr);
    const auto* pxImage = static_cast<const Orvan_GUIMenu_Element_Image*>(px);
    Orvan_GUIMenu_Draw::Quad({fX + rx.afRect[0] - 0.5f, fY + rx.afRect[1] - 0.5f, rx.afRect[2], rx.afRect[3],
                              {rx.afUV[0], rx.afUV[1]}, {rx.afUV[2], rx.afUV[3]},
                              Orvan_GUIMenu_PackColour(px->GetColour()), pxImage->GetTexture(),
                              px->GetTranslucencyMode()});
}

void Orvan_GUIMenu_Widget_ProgressBar::Render(u32 uMode)
{
    if (IsHidden())
        return;
    const Orvan_GUIMenu_WidescreenOff xWidescreen(GetFlag(FLAG_NO_WIDESCREEN_OFFSET));
    const float fValue = GetValue();
    // Converting NaN or a float beyond the range of int is undefined, so such values test the
    // display conditions as 0.
    const int d = std::isfinite(fValue) && std::fabs(fValue) < 2.0e9f ? static_cast<int>(fValue) : 0;
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        Orvan_GUIMenu_Root* px = m_ppxChildren[i];
        if (!px->IsActionEnabled(m_uState) || !px->IsDisplayConditionMet(d))
            continue;
        u32 k = 0;
        // The zero test keeps a child whose ID is 0 from matching an empty slot. Overlays are
        // drawn at their image's place among the children, which preserves the drawing order.
        while (k < NUM_OVERLAYS && (m_axOverlays[k].uElementID == 0 || m_axOverlays[k].uElementID != px->GetID()))
            ++k;
        if (k < NUM_OVERLAYS)
            RenderImageOverlay(k);
        else
            px->Render(uMode);
    }
}

void Orvan_GUIMenu_Widget_ProgressBar::SetValue(float fValue)
{
    // A bar without a range has no fraction to set.
    const float fRange = m_fMaximum - m_fMinimum;
    // Values outside the range are ignored, not clamped. The negated tests also turn away NaN.
    if (!(fRange > 0.0f) || !(fValue >= m_fMinimum && fValue <= m_fMaximum))
        return;
    // In a range of 20 to 60, the value 30 gives 0.25.
    const float f = (fValue - m_fMinimum) / fRange;
    m_fFraction = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

u32 Orvan_GUIMenu_Widget_ProgressBar::OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (pxMessage->uSenderID == m_uID)
        return 0;
    if (pxMessage->uSenderType != TYPE_WIDGET_PROGRESSBAR)
        return 1;
    switch (pxMessage->uType >> 16)
    {
    case 1:
        // Hundredths on the wire: 75 sets 0.75.
        SetValue(static_cast<float>(pxMessage->uValue) / 100.0f);
        break;
    case 2:
        Pump::PostMessage(pxMessage->uSenderID, m_uID, GUIMSG_DATA_CHANGE, m_uType, Nearest(GetValue() * 100.0f));
        break;
    case 3:
        // A step past either end is refused as a whole. At 0.9 in a range of 0 to 1, a step of
        // 0.25 leaves the value at 0.9.
        SetValue(GetValue() + m_fStep);
        break;
    case 4:
        SetValue(GetValue() - m_fStep);
        break;
    default:
        break;
    }
    return 1;
}

u32 Orvan_GUIMenu_Widget_ProgressBar::OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (pxMessage->uSenderID == m_uID)
        return 0;
    Pump::PostMessage(pxMessage->uSenderID, m_uID, GUIMSG_DATA_CHANGE, m_uType, Nearest(GetValue() * 100.0f));
    return 1;
}

u32 Orvan_GUIMenu_Widget_ProgressBar::OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    Orvan_GUIMenu_Widget_Base::OnInit(pxMessage);
    // Asks the game for the starting value. The answer comes back through OnDataChange, which only
    // heeds messages with the progress bar sender type.
    Pump::PostMessage(GUIMENU_TARGET_GAME, m_uID, GUIMSG_DATA_REQUEST, m_uType, 0);
    return 1;
}

u32 Orvan_GUIMenu_Widget_ProgressBar::OnDeInit(const Orvan_Message_GUIMenu_Notify*)
{
    if (GetFlag(FLAG_REPORT_CHANGES))
        Pump::PostMessage(GUIMENU_TARGET_GAME, m_uID, GUIMSG_DATA_CHANGE, m_uType, Nearest(m_fFraction * 100.0f));
    return 1;
}

void Orvan_GUIMenu_Widget_ProgressBar::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Widget_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Widget_ProgressBar>(pxSource);
    if (!px)
        return;
    // Takes the smaller bound as the minimum, whichever way round the source holds them.
    m_fMinimum = px->m_fMinimum < px->m_fMaximum ? px->m_fMinimum : px->m_fMaximum;
    m_fMaximum = px->m_fMinimum < px->m_fMaximum ? px->m_fMaximum : px->m_fMinimum;
    if (px->m_fStep <= m_fMaximum - m_fMinimum)
        m_fStep = px->m_fStep;
    CopyOverlayInfo(px);
}

void Orvan_GUIMenu_Widget_ProgressBar::CopyOverlayInfo(const Orvan_GUIMenu_Widget_ProgressBar* pxSource)
{
    for (u32 k = 0; k < NUM_OVERLAYS; ++k)
    {
        const Overlay& rx = pxSource->m_axOverlays[k];
        if (rx.uElementID == 0)
            continue;
        // The two bars' images can have different IDs, so the source's image is found by ID and
        // its counterpart here by local name. A slot without a counterpart is left alone.
        const Orvan_GUIMenu_Root* pxElement = nullptr;
        for (u32 i = 0; i < pxSource->GetContainerCount(); ++i)
            if (pxSource->GetContainerItem(i)->GetID() == rx.uElementID)
                pxElement = pxSource->GetContainerItem(i);
        if (!pxElement)
            continue;
        // Passing through the setter takes the base rectangle and UVs from this bar's own image,
        // not from the source's.
        if (Orvan_GUIMenu_Root* pxMine = FindContainerItemByLocalName(pxElement->GetName().GetText()))
            SetActiveOverlayImageData(k, pxMine->GetID(), rx.uAxis, rx.uFlags);
    }
}
