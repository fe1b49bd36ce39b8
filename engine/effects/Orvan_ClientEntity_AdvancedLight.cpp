/*
 * Drives a light's photon and corona on the client from settings that arrive once in a creation
 * message, with later updates correcting its state. Each frame the flicker switches the photon,
 * two separate state machines animate colour and range, and the light is then moved to its parent.
 * The photon takes its position last, from the moved light. An animation that is running keeps the
 * server's colour or range out, so the two do not fight over the photon.
 */
#include "engine/effects/Orvan_ClientEntity_AdvancedLight.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_Corona_System.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ClientEntity_AdvancedLight> Orvan_ClientEntity_AdvancedLight::s_xList(32);

typedef Orvan_Message_DestructibleLight_ClientUpdate Update;
typedef Orvan_ServerEntity_AdvancedLight S;

Orvan_ClientEntity_AdvancedLight::Orvan_ClientEntity_AdvancedLight()
{
    SetClassification(CLASSIFICATION);
    s_xList.Insert(this);
}

Orvan_ClientEntity_AdvancedLight::~Orvan_ClientEntity_AdvancedLight() { s_xList.Remove(this); }

// Equal bounds return that bound exactly. Settings of -1 and -1 therefore give -1, which the
// flicker and the animations read as a time that never runs out.
f32 Orvan_ClientEntity_AdvancedLight::Draw(f32 a, f32 b)
{
    const f32 u = static_cast<f32>(Orvan_Random::s_xSharedGenerator.GetRandom31() / 2147483648.0);
    return a + (b - a) * u;
}

bool Orvan_ClientEntity_AdvancedLight::HandleAdvancedMessage(const Orvan_Message* pxMessage)
{
    // False passes the message on to the ordinary light handling in HandleMessage; true ends its
    // handling.
    if (!pxMessage || (pxMessage->uType != S::MSG_CLIENT_UPDATE && pxMessage->uType != S::MSG_CREATE))
        return false;
    const bool bCreate = pxMessage->uType == S::MSG_CREATE;
    // A message that is too short changes nothing but still counts as taken, so the base light
    // does not see it.
    if (!pxMessage->HasData(bCreate ? S::CREATE_SIZE : Update::SIZE))
        return true;
    const u8* p = pxMessage->GetData();
    Orvan_Message_PhysicalObject_ClientUpdate xObject;
    xObject.Read(p);
    ProcessClientUpdate(xObject, pxMessage->fTime, true);
    const f32 k = PhotonScale(p);
    f32 afColour[3];
    Update::Colour(p, afColour);
    if (!bCreate)
    {
        if (m_pxPhoton)
        {
            // State -1 means that no range animation runs, so the server's value may be used. In
            // the other states the next animation step would be working against it. The colour
            // below follows the same rule.
            if (m_xRange.iState == -1)
                m_pxPhoton->m_fRange = Update::Range(p);
            if (m_xColour.iState == -1)
                SetPhotonAndCoronaColour(afColour[0] * k, afColour[1] * k, afColour[2] * k);
        }
        m_uFlags = (p[Update::ON_BYTE] & Update::ON_BIT) ? (m_uFlags | S::FLAG_ON) : (m_uFlags & ~S::FLAG_ON);
        return true;
    }
    // The creation data follows the plain update: first the settings as floats, then 24 bytes with
    // the parent, offset, marker hash and flags. The loop leaves q at the parent.
    const u8* q = p + Update::SIZE;
    for (f32& f : m_afSettings)
        f = Orvan_BE_ReadF32(q), q += 4;
    // The animated colours get the same photon scale as the message's own colour, so brightness
    // does not jump when an animation takes over. The stored settings stay unscaled.
    for (int c = 0; c < 3; ++c)
    {
        m_afColour1[c] = m_afSettings[S::COLOUR1_R + c] * k;
        m_afColour2[c] = m_afSettings[S::COLOUR2_R + c] * k;
    }
    m_uParentGUID = Orvan_BE_ReadU32(q);
    m_xOffset = Orvan_Vector_3(Orvan_BE_ReadF32(q + 4), Orvan_BE_ReadF32(q + 8), Orvan_BE_ReadF32(q + 12));
    m_uMarkerHash = Orvan_BE_ReadU32(q + 16);
    // The carried mark is kept from the old flags because the client sets it; the rest is replaced
    // by the server's word.
    m_uFlags = (Orvan_BE_ReadU32(q + 20) & S::ALL_FLAGS) | (m_uFlags & FLAG_CARRIED_BY_CUTSCENE);
    // A repeated creation message reuses the photon it already has. Creation may also yield none,
    // hence the second test.
    if (!m_pxPhoton)
        m_pxPhoton = Orvan_Photon_System::CreatePhoton();
    if (m_pxPhoton)
    {
        m_pxPhoton->m_xPosition = xObject.xPosition;
        m_pxPhoton->m_fRange = Update::Range(p);
        for (int c = 0; c < 3; ++c)
            m_pxPhoton->m_afColour[c] = afColour[c] * k;
        // The update holds the top byte of the flag word, so the flag is shifted down by 24 bits:
        // 0x01000000 would be tested as 0x01.
        m_pxPhoton->SetFlag(Orvan_Photon::FLAG_BOX_LIMITED, (Update::Flags(p) & (S::FLAG_BOX_LIMITED >> 24)) != 0);
        m_pxPhoton->m_xBox = Update::Box(p);
        // IsOn reads the flags stored above, so they must be set before this.
        m_pxPhoton->SetFlag(Orvan_Photon::FLAG_ON, IsOn());
        m_pxPhoton->SetFlag(Orvan_Photon::FLAG_NO_WORLD_LIGHTING,
                            (Update::Flags(p) & (S::FLAG_NO_WORLD_LIGHTING >> 24)) != 0);
    }
    UpdateCorona(p);
    return true;
}

bool Orvan_ClientEntity_AdvancedLight::HandleMessage(const Orvan_Message* pxMessage)
{
    // The light update is the advanced light's alone: the destructible
    // light's handling would set the animated photon back to the server's
    // colour and range.
    return HandleAdvancedMessage(pxMessage) || HandleLightMessage(pxMessage);
}

void Orvan_ClientEntity_AdvancedLight::Update()
{
    UpdateAdvanced();
    UpdateLight();
}

// The photon must exist. The corona is optional and is looked up by its handle on each call; its
// flag is the reverse, hidden when the light is off.
void Orvan_ClientEntity_AdvancedLight::SetPhotonOn(bool bOn)
{
    m_pxPhoton->SetFlag(Orvan_Photon::FLAG_ON, bOn);
    if (Orvan_Corona* pxCorona = Orvan_Corona_System::s_xHandler.GetCorona(m_iCorona))
        pxCorona->SetFlag(Orvan_Corona::FLAG_HIDDEN, !bOn);
}

void Orvan_ClientEntity_AdvancedLight::UpdateAdvanced()
{
    if (GetHealth() <= 0.0f || IsDestroyed() || !m_pxPhoton)
        return;
    const f32 dt = Orvan_Timers::s_fGameTime;
    if (IsOn())
    {
        const bool bPhotonOn = (m_pxPhoton->m_uFlags & Orvan_Photon::FLAG_ON) != 0;
        // A period of -1 means steady light, so a photon left dark while the light was switched
        // off comes back at once.
        if (!bPhotonOn && m_fFlickerPeriod == -1.0f)
            SetPhotonOn(true);
        m_fFlickerTimer += dt;
        // The photon's current state decides which pair of times is drawn: a lit one goes dark for
        // an off time, a dark one is lit for an on time. The period starts at 0, so the first step
        // with any time already draws one.
        if (m_fFlickerTimer > m_fFlickerPeriod && m_fFlickerPeriod != -1.0f)
        {
            if (m_pxPhoton->m_uFlags & Orvan_Photon::FLAG_ON)
            {
                m_fFlickerPeriod = Draw(m_afSettings[S::OFF_MIN], m_afSettings[S::OFF_MAX]);
                SetPhotonOn(false);
            }
            else
            {
                m_fFlickerPeriod = Draw(m_afSettings[S::ON_MIN], m_afSettings[S::ON_MAX]);
                SetPhotonOn(true);
            }
            m_fFlickerTimer = 0.0f;
        }
        // If the off times are both -1, the branch above has just darkened the photon with a
        // period of -1. This lights it again in the same frame, and it stays lit.
        if (m_fFlickerPeriod == -1.0f)
            SetPhotonOn(true);
        AnimateColour(dt);
        AnimateRange(dt);
    }
    else
        SetPhotonOn(false);
    // Following comes before the copy below, so that the photon gets this frame's position. It
    // also runs for a light that is off, which is then in the right place when switched on.
    FollowParent();
    m_pxPhoton->m_xPosition = GetCurrentPosition();
    // The updates do not move the corona: it goes with the photon.
    MoveCorona(m_pxPhoton->m_xPosition);
}

// The shared step of both animations: the value of states 1 and 0, then
// the change of state when the duration has run out.
template <class Apply>
static void Animate(Orvan_ClientEntity_AdvancedLight::Animation& a, const f32* pfSettings, int iFadeOut, int iFadeBack,
                    int iHoldStart, int iHoldEnd, bool bLoop, f32 dt, f32 (*pfnDraw)(f32, f32), Apply fnApply)
{
    // Each index names a minimum, and its maximum is the next setting. With both holds at -1 there
    // is no animation, and state -1 lets the server's updates set the value.
    if (pfSettings[iHoldStart] == -1.0f && pfSettings[iHoldStart + 1] == -1.0f && pfSettings[iHoldEnd] == -1.0f &&
        pfSettings[iHoldEnd + 1] == -1.0f)
    {
        a.iState = -1;
        return;
    }
    // Hold settings that arrive after the animation was off start it again from the first hold.
    if (a.iState == -1)
        a.iState = 3;
    a.fTimer += dt;
    if ((a.iState == 1 || a.iState == 0) && a.fDuration > 0.0f)
    {
        // The value is applied before the state changes and t stops at 1, so a fade ends exactly
        // on its target: at timer 2.1 of duration 2, t is 1. A duration of 0 or -1 never reaches
        // the division.
        const f32 t = a.fTimer / a.fDuration < 1.0f ? a.fTimer / a.fDuration : 1.0f;
        fnApply(a.iState == 1, t);
    }
    if (a.fTimer > a.fDuration && a.fDuration != -1.0f)
    {
        // The states run 3, 1, 2, 0 and back to 3, and each change draws the length of the state
        // being entered.
        switch (a.iState)
        {
        case 0:
            a.iState = 3;
            a.fDuration = pfnDraw(pfSettings[iHoldStart], pfSettings[iHoldStart + 1]);
            break;
        case 3:
            a.iState = 1;
            a.fDuration = pfnDraw(pfSettings[iFadeOut], pfSettings[iFadeOut + 1]);
            break;
        case 1:
            a.iState = 2;
            a.fDuration = pfnDraw(pfSettings[iHoldEnd], pfSettings[iHoldEnd + 1]);
            break;
        case 2:
            // Without the loop flag the state stays 2 and the end value is held. Should the flag
            // be set later, the fade back starts when the current hold time next runs out.
            if (bLoop)
            {
                a.iState = 0;
                a.fDuration = pfnDraw(pfSettings[iFadeBack], pfSettings[iFadeBack + 1]);
            }
            break;
        default:
            break;
        }
        // Time beyond the duration is dropped, not carried into the next state.
        a.fTimer = 0.0f;
    }
}

void Orvan_ClientEntity_AdvancedLight::AnimateColour(f32 dt)
{
    // From colour 2 (the start) to colour 1 and back.
    Animate(m_xColour, m_afSettings, S::FADE_TO_1_MIN, S::FADE_TO_2_MIN, S::HOLD_2_MIN, S::HOLD_1_MIN,
            (m_uFlags & S::FLAG_COLOUR_LOOP) != 0, dt, Draw, [this](bool bOut, f32 t) {
                // On the way out a is colour 2 and b colour 1: red going from 1 to 0.2 at t 0.25
                // gives 1 + 0.25 * -0.8 = 0.8. On the way back the two change places.
                const f32* a = bOut ? m_afColour2 : m_afColour1;
                const f32* b = bOut ? m_afColour1 : m_afColour2;
                SetPhotonAndCoronaColour(a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]));
            });
}

void Orvan_ClientEntity_AdvancedLight::AnimateRange(f32 dt)
{
    // From range 1 (the start) to range 2 and back.
    Animate(m_xRange, m_afSettings, S::GROW_MIN, S::SHRINK_MIN, S::HOLD_RANGE1_MIN, S::HOLD_RANGE2_MIN,
            (m_uFlags & S::FLAG_RANGE_LOOP) != 0, dt, Draw, [this](bool bOut, f32 t) {
                // The range goes straight to the photon, as the corona has no part in it: from 4
                // to 10 at t 0.5 it is 7.
                const f32 a = bOut ? m_afSettings[S::RANGE1] : m_afSettings[S::RANGE2];
                const f32 b = bOut ? m_afSettings[S::RANGE2] : m_afSettings[S::RANGE1];
                m_pxPhoton->m_fRange = a + t * (b - a);
            });
}

void Orvan_ClientEntity_AdvancedLight::FollowParent()
{
    if (m_uParentGUID == NO_PARENT)
        return;
    // A parent that cannot be found leaves the light at its last place; the search is made again
    // on the next frame.
    const Orvan_ClientEntity_PhysicalObject* pxParent = FindParent(m_uParentGUID);
    if (!pxParent)
        return;
    // Both start from the light's own pose, so whatever the branches below leave unset stays as it
    // was.
    Orvan_Vector_3 p = GetCurrentPosition();
    Orvan_Matrix_3x3 O = GetCurrentOrientation();
    const bool bTurn = (m_uFlags & S::FLAG_FOLLOW_ORIENTATION) != 0;
    if (m_uMarkerHash != 0)
    {
        // A marker the model lacks leaves the light where it is.
        if (const Orvan_Animation* pxModel = pxParent->GetShapeInstance().GetAnimation())
            pxModel->GetMarkerLocationFromHash(m_uMarkerHash, &p, bTurn ? &O : nullptr, true, -1);
    }
    else if (bTurn)
    {
        const Orvan_Matrix_3x3& R = pxParent->GetCurrentOrientation();
        // When turning with the parent, the offset is in the parent's axes and the light takes its
        // orientation. Otherwise it is added along the world's axes: a parent at (10, 0, 0) and an
        // offset of (0, 2, 0) give (10, 2, 0), whichever way the parent faces.
        p = pxParent->GetCurrentPosition() + R * m_xOffset;
        O = R;
    }
    else
        p = pxParent->GetCurrentPosition() + m_xOffset;
    TeleportTo(p, O);
    m_xShapeInstance.SetNewPosAndOri(p, O);
    MoveCorona(p);
}

void Orvan_ClientEntity_AdvancedLight::ClientSideActivate(bool bOn)
{
    // The flag has to change along with the photon, or the next UpdateAdvanced would undo the
    // switch. A later light update from the server sets the flag anew.
    m_uFlags = bOn ? (m_uFlags | S::FLAG_ON) : (m_uFlags & ~S::FLAG_ON);
    if (m_pxPhoton)
        SetPhotonOn(bOn);
    else if (Orvan_Corona* pxCorona = Orvan_Corona_System::s_xHandler.GetCorona(m_iCorona))
        pxCorona->SetFlag(Orvan_Corona::FLAG_HIDDEN, !bOn);
}

void Orvan_ClientEntity_AdvancedLight::SetCarriedByCutscene(bool bCarried)
{
    m_uFlags = bCarried ? (m_uFlags | FLAG_CARRIED_BY_CUTSCENE) : (m_uFlags & ~FLAG_CARRIED_BY_CUTSCENE);
}

// Moves the body, its shape, the photon and the corona together, so that none lags until the next
// update. A light that follows a parent is placed again by FollowParent then.
void Orvan_ClientEntity_AdvancedLight::SetPositionAndOrientation(const Orvan_Vector_3& xPosition,
                                                                 const Orvan_Matrix_3x3& xOrientation)
{
    TeleportTo(xPosition, xOrientation);
    m_xShapeInstance.SetNewPosAndOri(xPosition, xOrientation);
    if (m_pxPhoton)
        m_pxPhoton->m_xPosition = xPosition;
    MoveCorona(xPosition);
}
