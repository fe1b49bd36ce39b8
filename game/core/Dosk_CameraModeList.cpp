/*
 * Keeps the active camera modes and blends between them. Slot 0 is the current mode and the later
 * slots hold modes that are fading out; AddNewMode pushes a mode in at the front, and
 * UpdateInterpolation then moves weight to it as game time passes. The getters add up the modes'
 * values by weight without dividing, so the weights must sum to 1. A Hand of Oshan mode in the
 * first two slots is not mixed: the view cuts from one mode to the other under a fade. The list
 * owns its modes and deletes them.
 */
#include "game/core/Dosk_CameraModeList.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_Module_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_CameraMode.h"
#include "game/core/Dosk_CameraMode_DebugFlyCam.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Game_Core.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr float HAND_OF_OSHAN_FADE_TIME = 0.5f;

bool IsHandOfOshan(const Dosk_CameraMode* pxMode)
{
    return pxMode && pxMode->GetType() == Dosk_CameraVolumeData::TYPE_HAND_OF_OSHAN;
}
} // namespace

Dosk_CameraModeList::~Dosk_CameraModeList() { Reset(); }

// Leaves m_iCount as it was, so the caller must set it to match the slots that remain.
void Dosk_CameraModeList::DeleteSlots(int iFirst)
{
    for (int i = iFirst; i < MAX_MODES; ++i)
    {
        delete m_apxModes[i];
        m_apxModes[i] = nullptr;
    }
}

void Dosk_CameraModeList::Reset()
{
    DeleteSlots(0);
    delete m_pxDebugFlyCam;
    m_pxDebugFlyCam = nullptr;
    m_iCount = 0;
    // A Hand of Oshan mode may have switched this off, and with the modes gone nothing else here
    // would switch it back on.
    Orvan_Module_System::UseModLinks = true;
}

void Dosk_CameraModeList::ResetBlended(bool bKeepCurrent)
{
    DeleteSlots(bKeepCurrent ? 1 : 0);
    m_iCount = m_apxModes[0] ? 1 : 0;
    if (m_apxModes[0])
        m_apxModes[0]->SetWeight(1.0f);
}

void Dosk_CameraModeList::Update()
{
    // Modes that are fading out are updated too, so they keep following their targets while they
    // still have weight. The target comes first because Update works from it.
    for (Dosk_CameraMode* pxMode : m_apxModes)
    {
        if (pxMode)
        {
            pxMode->UpdateTargetPosOrient();
            pxMode->Update();
        }
    }
    if (m_pxDebugFlyCam)
    {
        m_pxDebugFlyCam->UpdateTargetPosOrient();
        m_pxDebugFlyCam->Update();
    }
}

void Dosk_CameraModeList::ToggleDebugFlyCam()
{
    if (m_pxDebugFlyCam)
    {
        delete m_pxDebugFlyCam;
        m_pxDebugFlyCam = nullptr;
    }
    else if (m_pxOwner)
        m_pxDebugFlyCam = new (std::nothrow) Dosk_CameraMode_DebugFlyCam(*m_pxOwner);
}

// Takes ownership of the mode. Without interpolation, or with nothing to blend from, it replaces
// all the others and keeps the weight it came with, which is 1 for a newly made mode.
void Dosk_CameraModeList::AddNewMode(Dosk_CameraMode* pxMode, bool bInterpolate)
{
    if (!pxMode)
        return;
    if (!bInterpolate || m_iCount == 0 || !m_apxModes[0])
    {
        DeleteSlots(0);
        m_apxModes[0] = pxMode;
        m_iCount = 1;
        return;
    }
    float fWeight = 0.0f;
    // A full list drops its last mode and hands that weight to the new one, so the sum is
    // unchanged: if the dropped mode held 0.1, the new one starts at 0.1 instead of 0.
    if (m_iCount >= MAX_MODES)
    {
        fWeight = m_apxModes[MAX_MODES - 1]->GetWeight();
        delete m_apxModes[MAX_MODES - 1];
        m_apxModes[MAX_MODES - 1] = nullptr;
        m_iCount = MAX_MODES - 1;
    }
    // Runs from the back so that no pointer is overwritten before it has been moved.
    for (int i = MAX_MODES - 1; i > 0; --i)
        m_apxModes[i] = m_apxModes[i - 1];
    m_apxModes[0] = pxMode;
    pxMode->SetWeight(fWeight);
    ++m_iCount;
}

// Returning to a volume whose mode is still fading out reuses that mode instead of needing a new
// one. False means nothing was changed.
bool Dosk_CameraModeList::TrySwapModes(unsigned int uVolumeGUID, bool bInterpolate)
{
    if (!bInterpolate || m_iCount <= 1 || !m_apxModes[0])
        return false;
    for (int i = 1; i < m_iCount && i < MAX_MODES; ++i)
    {
        Dosk_CameraMode* pxFound = m_apxModes[i];
        if (!pxFound || pxFound->GetCameraVolumeGuid() != uVolumeGUID)
            continue;
        Dosk_CameraMode* pxOld = m_apxModes[0];
        // Only the pointers change places and each mode keeps its weight, so a blend doesn't jump:
        // a mode found at 0.3 becomes current at 0.3 and rises from there.
        m_apxModes[0] = pxFound;
        m_apxModes[i] = pxOld;
        if (IsHandOfOshan(pxFound) || IsHandOfOshan(pxOld))
            FadeInAroundHandOfOshan(IsHandOfOshan(pxFound));
        return true;
    }
    return false;
}

void Dosk_CameraModeList::UpdateInterpolation(float fBlendTime)
{
    Dosk_CameraMode* pxCurrent = m_apxModes[0];
    if (!pxCurrent)
        return;
    const float fWeight = pxCurrent->GetWeight();
    if (fWeight >= 1.0f)
        return;
    const float fNewWeight = fWeight + Orvan_Timers::s_fGameTime / fBlendTime;
    // Fires in the one step that carries the weight to a half, around which GetUnmixedMode changes
    // modes. It has to come before ResetBlended, which may delete the Hand of Oshan mode this test
    // looks for.
    if (IsHandOfOshanInvolved() && fWeight < 0.5f && fNewWeight >= 0.5f)
        FadeInAroundHandOfOshan(IsHandOfOshan(pxCurrent));
    if (fNewWeight >= 1.0f)
    {
        ResetBlended(true);
        return;
    }
    // Shrinks the others to fill what the current mode leaves. Going from 0.6 to 0.8 gives 0.2 /
    // 0.4 = 0.5, so weights of 0.3 and 0.1 become 0.15 and 0.05 and the sum stays 1. The early
    // return at full weight keeps the divisor above zero.
    const float fScale = (1.0f - fNewWeight) / (1.0f - fWeight);
    for (int i = 1; i < MAX_MODES; ++i)
        if (m_apxModes[i])
            m_apxModes[i]->SetWeight(m_apxModes[i]->GetWeight() * fScale);
    pxCurrent->SetWeight(fNewWeight);
}

bool Dosk_CameraModeList::IsHandOfOshanInvolved() const
{
    return IsHandOfOshan(m_apxModes[0]) || IsHandOfOshan(m_apxModes[1]);
}

// Chooses the single mode to show when mixing is ruled out: slot 0 once it is above a half or
// alone, otherwise slot 1. At a weight of 0.3 the view is still slot 1's.
const Dosk_CameraMode* Dosk_CameraModeList::GetUnmixedMode() const
{
    if (!m_apxModes[1] || (m_apxModes[0] && m_apxModes[0]->GetWeight() > 0.5f))
        return m_apxModes[0];
    return m_apxModes[1];
}

void Dosk_CameraModeList::FadeInAroundHandOfOshan(bool bHandOfOshanShown) const
{
    if (m_pxOwner)
        Dosk_Game_Core::FadeIn(Dosk_Game_Core::GetCameraIDFromGuid(m_pxOwner->GetPlayer().GetGUID()),
                               HAND_OF_OSHAN_FADE_TIME);
    Orvan_Module_System::UseModLinks = !bHandOfOshanShown;
}

// With no modes the result is the zero vector.
template <class F> Orvan_Vector_3 Dosk_CameraModeList::Blend(F fnValue) const
{
    Orvan_Vector_3 xSum(0.0f, 0.0f, 0.0f);
    if (IsHandOfOshanInvolved())
    {
        if (const Dosk_CameraMode* pxMode = GetUnmixedMode())
            xSum = fnValue(*pxMode);
        return xSum;
    }
    for (const Dosk_CameraMode* pxMode : m_apxModes)
        if (pxMode)
            xSum += fnValue(*pxMode) * pxMode->GetWeight();
    return xSum;
}

void Dosk_CameraModeList::GetInterpolatedPosition(Orvan_Vector_3& rxOut) const
{
    rxOut = Blend([](const Dosk_CameraMode& rxMode) { return rxMode.GetPosition(); });
}

void Dosk_CameraModeList::GetInterpolatedLookAtPosition(Orvan_Vector_3& rxOut) const
{
    rxOut = Blend([](const Dosk_CameraMode& rxMode) { return rxMode.GetLookAtPoint(); });
}

void Dosk_CameraModeList::GetInterpolatedFOV(float& rfFOV, bool& rbChanging) const
{
    rfFOV = 0.0f;
    rbChanging = false;
    if (IsHandOfOshanInvolved())
    {
        if (const Dosk_CameraMode* pxMode = GetUnmixedMode())
            rfFOV = pxMode->GetFOV();
        return;
    }
    const float fCurrentFOV = m_apxModes[0] ? m_apxModes[0]->GetFOV() : 0.0f;
    for (const Dosk_CameraMode* pxMode : m_apxModes)
    {
        if (!pxMode)
            continue;
        const float fFOV = pxMode->GetFOV();
        rfFOV += fFOV * pxMode->GetWeight();
        // Reports a change only if a mode that has weight differs from slot 0's field of view, so
        // blending modes with equal fields doesn't count. The Hand of Oshan path above returns
        // with it false.
        if (pxMode->GetWeight() > 0.0f && fFOV != fCurrentFOV)
            rbChanging = true;
    }
}
