// The controlled character's reading of its local player's control data:
// switch, use, jump and attack requests, the analogue movement input turned
// by the camera, and the automatic targeting and lock-on.
#include "game/actors/Dosk_ClientEntity_Player.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_Player.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/frontend/Dosk_ThoughtBubble.h"
#include "game/objects/Dosk_ClientEntity_DestructibleObject.h"
#include "game/objects/Dosk_ClientEntity_Interactive.h"
#include "game/objects/Dosk_ClientEntity_UsableObject.h"

#include <algorithm>
#include <cmath>

// Reads the owning player's control data and leaves behind the request flags, headings, input
// vectors and target guids that the rest of the character goes by. UpdatePlayerCommandData drives
// a pass: the switch and use requests come first, then UpdateTargetGuid, then the jump and attack
// requests and finally the stick. Targeting therefore works with the look input and movement
// heading stored by the pass before. The target, the lock and the melee target are held in
// separate guids, and a held lock is checked before deciding whether to scan for candidates.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 2.0f * PI;
constexpr float DEGREES = 0.017453292f;
constexpr u32 MOVE_USE = 0x916B6B1F;
constexpr u32 MOVE_REVIVE = 0xF262D429;

// [0, 2*pi).
float Wrapped(float a)
{
    a = std::fmod(a, TWO_PI);
    if (a < 0.0f)
        a += TWO_PI;
    return a;
}

float Sign(float f) { return f > 0.0f ? 1.0f : (f < 0.0f ? -1.0f : 0.0f); }

// A target's aim point: its place plus the lowest y of its skin's box.
Orvan_Vector_3 AimPoint(const Dosk_ClientEntity_PhysicalObject* pxObject, float* pfRadius, Orvan_Vector_3* pxCentre)
{
    Orvan_Vector_3 xAt = pxObject->GetCurrentPosition();
    *pfRadius = 0.0f;
    *pxCentre = xAt;
    if (const Orvan_Animation* pxAnimation = pxObject->GetShapeInstance().GetAnimation())
        if (const Orvan_Hierarchy_Skin* pxSkin = pxAnimation->GetSkin())
        {
            const Orvan_Bounding_Box& b = pxSkin->GetCollisionBB();
            *pfRadius = pxSkin->m_fRadius;
            *pxCentre = xAt + Orvan_Vector_3(0.5f * (b.fMinX + b.fMaxX), 0.5f * (b.fMinY + b.fMaxY),
                                             0.5f * (b.fMinZ + b.fMaxZ));
            // The aim point takes the box's fMaxY and the centre lies halfway along each axis:
            // with fMinY 0 and fMaxY 1.8 they are 1.8 and 0.9 from the object's y. Without a skin
            // both are the plain position, and the radius is 0.
            xAt.y += b.fMaxY;
        }
    return xAt;
}

// One row of the cycling table, which is kept in falling order of fScore; NO_GUID marks an empty
// row.
struct CycleEntry
{
    u32 uGUID;
    float fScore, fYaw, fPitch;
};
} // namespace

// The metric is in degrees, so 90 becomes about 1.571 radians. The movement code takes a true
// result as still turning.
bool Dosk_ClientEntity_Player::TurnMovementHeading(float fTarget)
{
    return ClampRotationSpeed(m_fMovementHeading, fTarget, m_afMetrics[METRIC_GROUND_TURN_RATE] * DEGREES, nullptr);
}

void Dosk_ClientEntity_Player::GetInputMovement(Orvan_Vector_3* pxWorld, Orvan_Vector_2* pxInput, float* pfSpeed) const
{
    if (pxWorld != nullptr)
        *pxWorld = m_xWorldInputDirection;
    if (pxInput != nullptr)
        *pxInput = m_xInputDirection;
    if (pfSpeed != nullptr)
        *pfSpeed = m_fMovementSpeed;
}

void Dosk_ClientEntity_Player::UpdatePlayerCommandData(bool bUseTilt)
{
    const Dosk_Player* pxPlayer = m_uOwnerGuid == NO_GUID ? nullptr : Dosk_Player::s_xList.FindLive(m_uOwnerGuid);
    if (pxPlayer == nullptr)
        return;
    const Dosk_Player_ControlData& d = *pxPlayer->GetControlData();
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;

    // Character switch.
    if (d.m_uButtons & Dosk_Player::BUTTON_SWITCH)
    {
        // The flag is rewritten on each pass, so a request lasts as long as the button is held and
        // switching is possible. A refused press shows the icon instead, with a sound if the event
        // is found.
        if (CanSwitch())
            m_uActorFlags |= FLAG_SWITCH_REQUESTED;
        else
        {
            m_uActorFlags &= ~FLAG_SWITCH_REQUESTED;
            Dosk_Player_HUD::s_bShowNoSwitchIcon = true;
            if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_NO_SWITCH, false))
            {
                const Orvan_Vector_3 xAt = GetCurrentPosition();
                Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xAt, 1.0f);
            }
        }
    }
    else
        m_uActorFlags &= ~FLAG_SWITCH_REQUESTED;

    // Use or revive.
    m_uRequestedUseGuid = NO_GUID;
    if (!s_bFlyCamera && m_uUseTargetGuid != NO_GUID)
    {
        const u32 uTarget = m_uUseTargetGuid;
        const bool bPressed = (d.m_uButtons & (Dosk_Player::BUTTON_USE | Dosk_Player::BUTTON_USE_2)) != 0;
        const Dosk_ClientEntity_UsableObject* pxUsable = Dosk_ClientEntity_UsableObject::s_xList.FindLive(uTarget);
        const Dosk_ClientEntity_Actor* pxActor = Dosk_ClientEntity_Actor::s_xList.FindLive(uTarget);
        const bool bBusy = pxMove != nullptr && pxMove->GetHash() == MOVE_USE;
        // An auto-use object needs no press, but it is held off while MOVE_USE runs, or it would
        // ask to be used again during its own use. Taking the request also clears the candidate
        // guid, so it has to be set anew before another request.
        if (pxUsable != nullptr && (bPressed || (pxUsable->GetAutoUse() && !bBusy)))
        {
            m_uRequestedUseGuid = uTarget;
            m_uUseTargetGuid = NO_GUID;
        }
        else if (pxActor != nullptr && bPressed)
        {
            if (pxMove == nullptr || pxMove->GetHash() != MOVE_REVIVE)
            {
                m_uRequestedUseGuid = pxActor->GetGUID();
                m_uUseTargetGuid = NO_GUID;
            }
        }
        else if ((Dosk_ClientEntity_Interactive::s_xList.FindLive(uTarget) != nullptr || pxActor != nullptr) &&
                 (pxUsable == nullptr || !pxUsable->GetAutoUse()))
        {
            m_iThoughtBubbleImage = USE_HINT_PICTURE;
            m_uRequestFlags |= REQUEST_THOUGHT_BUBBLE_WANTED;
            UpdateThoughtBubble();
        }
    }
    else if (m_pxThoughtBubble != nullptr &&
             m_pxThoughtBubble->GetBubbleTextureIndex(m_uOwnerGuid) == static_cast<int>(USE_HINT_PICTURE))
    {
        m_uRequestFlags &= ~REQUEST_THOUGHT_BUBBLE_WANTED;
        UpdateThoughtBubble();
    }

    if (d.m_uButtons2 & Dosk_Player::BUTTON2_CAMERA_RESET)
        SetDefaultCameraOrient(0.0f, m_fYOrientation, false);

    UpdateTargetGuid((d.m_uButtons & Dosk_Player::BUTTON_LOCK) != 0);
    if (m_uRequestedUseGuid == NO_GUID)
        UpdateJumpRequest(&d);

    SetRequestFlags(REQUEST_PUNCH_1 | REQUEST_PUNCH_2, (d.m_uButtons & Dosk_Player::BUTTON_PUNCH) != 0);
    SetRequestFlags(REQUEST_PUNCH_3, (d.m_uButtons & Dosk_Player::BUTTON_PUNCH_3) != 0);
    SetRequestFlags(REQUEST_RADIAL_ATTACK, (d.m_uButtons & Dosk_Player::BUTTON_RADIAL) != 0);
    SetRequestFlags(REQUEST_BERSERK, (d.m_uButtons & Dosk_Player::BUTTON_BERSERK) != 0);
    SetRequestFlags(REQUEST_RADIAL_CHARGING, (d.m_uButtons2 & Dosk_Player::BUTTON2_RADIAL_CHARGE) != 0);

    m_xRawStick = Orvan_Vector_2(d.m_fMoveX, d.m_fMoveY);
    const Orvan_Vector_2 xRead = bUseTilt ? Orvan_Vector_2(d.m_fTilt1, d.m_fTilt2) : Orvan_Vector_2(d.m_fMoveCopyX, d.m_fMoveCopyY);
    Orvan_Vector_2 i = s_bFlyCamera ? Orvan_Vector_2(0.0f, 0.0f) : xRead;
    float s = std::sqrt(i.x * i.x + i.y * i.y);
    // Input that is not a number moves nothing; a stick pushed past its
    // rim (a square source, rounding) moves no faster than full speed.
    if (!std::isfinite(s))
    {
        i = Orvan_Vector_2(0.0f, 0.0f);
        s = 0.0f;
    }
    s = std::min(s, 1.0f);
    Orvan_Vector_3 w(0.0f, 0.0f, 0.0f);
    // While an override waits, the stick gives no direction and turns nothing until its forward
    // part drops below 0.8; both flags then go together and steering returns.
    if ((m_uRequestFlags & REQUEST_OVERRIDE_WAITS) && i.y < 0.8f)
        m_uRequestFlags &= ~(REQUEST_OVERRIDE_WAITS | REQUEST_AIRBORNE_OVERRIDE);
    if (s > 0.0f && !(m_uRequestFlags & REQUEST_OVERRIDE_WAITS))
    {
        m_uRequestFlags &= ~REQUEST_AIRBORNE_OVERRIDE;
        Orvan_Matrix_3x3 M;
        GetFlatCameraOri(M);
        // The stick is split into direction and speed: (0.3, 0.4) has s = 0.5 and direction (0.6,
        // 0, 0.8) before the camera turns it. Flattening can shorten the turned vector, so it is
        // brought back to length 1. With atan2(x, z), yaw 0 points along z.
        w = M * Orvan_Vector_3(i.x / s, 0.0f, i.y / s);
        w.y = 0.0f;
        const float fLength = w.Length();
        if (fLength > 0.0f)
            w = w * (1.0f / fLength);
        // m_fMovementSpeed still holds the previous pass's speed here, so a character already
        // moving keeps going and turns on the way.
        if (TurnMovementHeading(std::atan2(w.x, w.z)) && m_fMovementSpeed == 0.0f)
        {
            // Still turning from a standstill: turn on the spot.
            s = 0.0f;
            w = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
        }
    }

    if (pxMove != nullptr && pxMove->IsVelocityBased())
    {
        if (m_uRequestFlags & REQUEST_AIRBORNE_OVERRIDE)
        {
            // The override replaces the stick as the direction, while its length is put back for
            // the air control: (3, 4) gives w = (0.6, 0, 0.8) and a control of (3, 4).
            Orvan_Vector_3 o(m_xAirbourneControlOverride.x, 0.0f, m_xAirbourneControlOverride.y);
            const float m = o.Length();
            if (m > 0.0f)
                o = o * (1.0f / m);
            const float h = std::atan2(o.x, o.z);
            TurnMovementHeading(h);
            m_xAirControl = Orvan_Vector_2(o.x * m, o.z * m);
            m_fAirControlHeading = h;
            w = o;
        }
        else
        {
            m_xAirControl = Orvan_Vector_2(0.0f, 0.0f);
            if (m_xRawStick.x * m_xRawStick.x + m_xRawStick.y * m_xRawStick.y > 0.001f)
            {
                Orvan_Matrix_3x3 M;
                GetFlatCameraOri(M);
                Orvan_Vector_3 dir = M * Orvan_Vector_3(m_xRawStick.x, 0.0f, m_xRawStick.y);
                dir.y = 0.0f;
                const float m = dir.Length();
                if (m > 0.0f && std::isfinite(m))
                {
                    dir = dir * (1.0f / m);
                    const float c = std::min(std::max(m, 0.0f), 1.0f);
                    m_xAirControl = Orvan_Vector_2(dir.x * c, dir.z * c);
                }
            }
            m_fAirControlHeading = m_fMovementHeading;
        }
    }
    m_xWorldInputDirection = w;

    if (pxMove != nullptr && pxMove->HasFlag(Dosk_Move::FLAG_DRIVES_PLAYER_INPUT))
    {
        // The move's own horizontal velocity replaces the stick, so m_fMovementSpeed holds a real
        // speed here rather than a value from 0 to 1. At a standstill the last direction is kept.
        Orvan_Vector_3 v;
        pxMove->GetVelocity(v);
        const float h = std::sqrt(v.x * v.x + v.z * v.z);
        if (h > 0.0f)
            m_xInputDirection = Orvan_Vector_2(v.x / h, v.z / h);
        m_fMovementSpeed = h;
    }
    else
    {
        m_fMovementSpeed = s;
        m_xInputDirection = std::isfinite(xRead.x) && std::isfinite(xRead.y) ? xRead : Orvan_Vector_2(0.0f, 0.0f);
    }
    m_fControlLookHorizontal = std::isfinite(d.m_fLookHorizontal) ? d.m_fLookHorizontal : 0.0f;
    m_fControlLookVertical = std::isfinite(d.m_fLookVertical) ? d.m_fLookVertical : 0.0f;
}

// Aim defaults are set first, then a held lock is checked and followed. Candidates are scanned
// when the lock is not held, or when a look flick or a quick second press asks for another target.
// The defaults stay in place where no target replaces them.
void Dosk_ClientEntity_Player::UpdateTargetGuid(bool bLockHeld)
{
    float fCameraYaw = 0.0f;
    if (TargetOnCamera())
    {
        Orvan_Matrix_3x3 M;
        GetFinalCameraOri(M);
        Orvan_Euler_3 xAngles(0.0f, 0.0f, 0.0f);
        xAngles.FromMatrix(M);
        fCameraYaw = xAngles.y;
        m_fTargetYaw = m_fMeleeTargetYaw = fCameraYaw;
        m_fTargetPitch = xAngles.x;
    }
    else
    {
        m_fTargetYaw = m_fMeleeTargetYaw = m_fYOrientation;
        m_fTargetPitch = 0.0f;
    }
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    if (pxMove != nullptr && pxMove->HasFlag(Dosk_Move::FLAG_NO_TARGETING))
    {
        m_uMeleeTargetGuid = m_uTargetGuid = m_uLockedGuid = NO_GUID;
        return;
    }
    const float fRange = GetTargetRange();
    const float fKeep = fRange + TARGET_KEEP_EXTRA;
    const bool bMeleeing = IsMeleeing();
    // With this flag set, the scan below refreshes the present target's yaw and takes no other, so
    // an attack under way does not change its aim to someone else.
    if (bMeleeing && m_uMeleeTargetGuid != NO_GUID)
        m_uRequestFlags |= REQUEST_MELEE_TARGET_HELD;

    const Dosk_Player* pxPlayer = Dosk_Player::s_xList.FindLive(m_uOwnerGuid);
    const unsigned int uMultiplier = pxPlayer != nullptr && pxPlayer->GetLocalPlayerIndex() == 1 ? 2 : 1;
    // Just the sign of the camera setting is used, so an inverted look also swaps the flick sides,
    // while 0.5 stays a threshold on the look input itself.
    const float f = m_fControlLookHorizontal * Sign(Dosk_Menus::GetCameraHorzMultiplier(uMultiplier));
    const float fNow = Orvan_Timers::s_fLocalScaledTime;
    const Orvan_Vector_3 xMe = GetCurrentPosition();

    bool bFlickRight = false, bFlickLeft = false, bCycle = false;
    if (bLockHeld)
    {
        bool bClose = false;
        if (m_uLockedGuid == NO_GUID)
        {
            m_uLockedGuid = m_uTargetGuid;
            // Pressing the lock again within TARGET_SWITCH_TIME of letting go returns to the
            // former lock and steps on from it. The test has to precede the look check below,
            // which can overwrite the shared time.
            if (m_uLockedGuid != NO_GUID && fNow - m_fTargetSwitchTime < TARGET_SWITCH_TIME)
            {
                m_uLockedGuid = m_uPreviousLockedGuid;
                bCycle = true;
            }
        }
        // Centring the look clears the time, so the next flick need not wait; a look held over
        // repeats after TARGET_SWITCH_TIME.
        if (std::fabs(f) <= 0.5f)
            m_fTargetSwitchTime = 0.0f;
        else if (fNow - m_fTargetSwitchTime > TARGET_SWITCH_TIME)
        {
            bFlickRight = f > 0.0f;
            bFlickLeft = !bFlickRight;
            m_fTargetSwitchTime = fNow;
        }
        if (m_uLockedGuid != NO_GUID)
        {
            const Dosk_ClientEntity_PhysicalObject* pxLocked =
                Dosk_ClientEntity_PhysicalObject::s_xTargetList.FindLive(m_uLockedGuid);
            bool bLost = pxLocked == nullptr;
            if (!bLost)
            {
                const Orvan_Vector_3 xTo = pxLocked->GetCurrentPosition() - xMe;
                const float fSq = xTo.x * xTo.x + xTo.y * xTo.y + xTo.z * xTo.z;
                bLost = fSq > fKeep * fKeep || pxLocked->GetHealth() <= 0.0f;
                bClose = fSq <= 9.0f;
            }
            if (!bLost)
            {
                m_uTargetGuid = m_uLockedGuid;
                float fRadius;
                Orvan_Vector_3 xCentre;
                const Orvan_Vector_3 dv = AimPoint(pxLocked, &fRadius, &xCentre) - xMe;
                if (dv.x != 0.0f || dv.z != 0.0f)
                    m_fTargetYaw = m_fMeleeTargetYaw = std::atan2(dv.x, dv.z);
                // The sign is turned so that a target with a larger y gives a negative pitch: an
                // offset of (0, 3, 4) gives about -0.64.
                if (dv.x != 0.0f || dv.y != 0.0f || dv.z != 0.0f)
                    m_fTargetPitch = -std::atan2(dv.y, std::sqrt(dv.x * dv.x + dv.z * dv.z));
            }
            else
            {
                // A lost lock is not replaced just because the button stays down: both guids are
                // cleared, and the pass returns below unless a flick or a cycle starts a scan.
                m_fTargetYaw = m_fMovementHeading;
                m_uTargetGuid = m_uLockedGuid = NO_GUID;
            }
        }
        m_uPreviousLockedGuid = m_uLockedGuid;
        if (m_uPreviousLockedGuid == NO_GUID)
            m_uTargetGuid = NO_GUID;
        if (bClose)
        {
            if (m_uMeleeTargetGuid != m_uLockedGuid)
            {
                m_uMeleeTargetGuid = m_uLockedGuid;
                m_uRequestFlags &= ~REQUEST_MELEE_TARGET_HELD;
            }
        }
        else
        {
            m_uMeleeTargetGuid = NO_GUID;
            m_uRequestFlags &= ~REQUEST_MELEE_TARGET_HELD;
        }
    }
    else
    {
        if (m_uLockedGuid != NO_GUID)
            m_fTargetSwitchTime = fNow;
        m_uLockedGuid = NO_GUID;
    }
    if (bLockHeld && !bFlickRight && !bFlickLeft && !bCycle)
        return;

    // Candidates are judged against r: the movement heading when roaming free, the body's facing
    // during a steady lock or an attack, and the camera's yaw over both where targeting follows
    // the camera.
    float r = m_fMovementHeading;
    if ((bLockHeld && !bCycle) || bMeleeing || (m_uRequestFlags & REQUEST_LOCK_CAMERA_BEHIND))
        r = m_fYOrientation;
    if (TargetOnCamera())
        r = fCameraYaw;
    const Orvan_Vector_3 xFacing(std::sin(r), 0.0f, std::cos(r));

    CycleEntry axTable[CYCLE_ENTRIES];
    if (bCycle)
        for (CycleEntry& e : axTable)
            e = {NO_GUID, 0.0f, r, 0.0f};
    float fBest = 0.0f, fBestMeleeDot = 0.0f;
    u32 uBest = NO_GUID, uMelee = NO_GUID;
    const u32 uDamageTypes = GetTargettingDamageTypes();
    const Orvan_Vector_3 xCamera = GetCameraPosition();

    Dosk_ClientEntity_PhysicalObject::s_xTargetList.ForEach([&](Dosk_ClientEntity_PhysicalObject* c) {
        if (c->IsDestroyed() || c == this || c->GetHealth() <= 0.1f)
            return;
        // A candidate drops out if it is immune to everything this character can deal: against
        // types 0b101, immunity 0b001 stays in and 0b101 is skipped. With no damage types at all
        // the test holds for every candidate.
        if ((c->GetDamageImmunityMask() & uDamageTypes) == uDamageTypes)
            return;
        if (const Dosk_ClientEntity_Actor* pxActor = Dosk_ClientEntity_Actor::s_xList.FindLive(c->GetGUID()))
            if (pxActor->GetActorFlags() & FLAG_DOWNED)
                return;
        float fRadius;
        Orvan_Vector_3 xCentre;
        const Orvan_Vector_3 dv = AimPoint(c, &fRadius, &xCentre) - xMe;
        const float fDist = dv.Length();
        const bool bYaw = dv.x != 0.0f || dv.z != 0.0f;
        const float fYaw = bYaw ? std::atan2(dv.x, dv.z) : r;
        const bool bPitch = fDist > 0.0f;
        const float fPitch = bPitch ? -std::atan2(dv.y, std::sqrt(dv.x * dv.x + dv.z * dv.z)) : 0.0f;
        if (std::fabs(dv.y) < 10.0f && fDist * fDist < fRange * fRange && fDist > 0.0f)
        {
            const float fDot = (dv * (1.0f / fDist)).Dot(xFacing);
            // A held lock accepts targets up to 120 degrees off the facing, so flicks and cycling
            // reach those behind the shoulder; otherwise the limit is 90 degrees.
            bool bSeen = fDot > (bLockHeld ? -0.5f : 0.0f);
            if (bSeen)
            {
                // Sight is tested from the camera to the middle of the box, so a target hidden
                // from the camera can be refused even if the character stands right in front of
                // it.
                Orvan_Vector_3 xRay = xCentre - xCamera;
                const float fLength = xRay.Length();
                if (fLength > 0.0f)
                {
                    Orvan_LOS_InputData xInput;
                    xInput.Initialise(xCamera, xRay * (1.0f / fLength), NO_GUID, fLength, false);
                    const Orvan_LOS_OutputData* pxHit = Orvan_LOS::TestAgainstEnvironment(&xInput);
                    bSeen = pxHit == nullptr || pxHit->m_fFraction >= fLength;
                    if (!bSeen)
                        if (const Dosk_ClientEntity_DestructibleObject* pxDestructible =
                                Dosk_ClientEntity_DestructibleObject::s_xList.FindLive(c->GetGUID()))
                            bSeen = pxDestructible->ShowsHealthBar();
                }
            }
            if (bSeen)
            {
                // Nearness can outweigh angle: a target dead ahead at 4 scores 2 / 5 = 0.4, while
                // one at 60 degrees and distance 2 scores 1.5 / 3 = 0.5 and wins.
                float fScore = (1.0f + fDot) / (1.0f + fDist);
                if (bFlickLeft || bFlickRight)
                {
                    // For a flick, the highest score is the nearest on the wanted side. With r =
                    // 1.0, a left flick gives yaw 0.8 about 6.08, yaw 0.3 about 5.58 and yaw 1.3
                    // just 0.3. The current lock scores 0 and cannot win, as a winner must exceed
                    // 0.
                    fScore = bFlickLeft ? Wrapped(fYaw - r) : Wrapped(r - fYaw);
                    if (c->GetGUID() == m_uLockedGuid || !bYaw)
                        fScore = 0.0f;
                }
                if (bCycle)
                {
                    if (fScore > axTable[CYCLE_ENTRIES - 1].fScore)
                    {
                        u32 k = 0;
                        while (k < CYCLE_ENTRIES && axTable[k].fScore >= fScore)
                            ++k;
                        // Rows shift from the bottom up so that none is overwritten before it is
                        // copied, and the last one falls out. Putting 0.45 into 0.5, 0.4, 0.2
                        // makes it second. Having beaten the last row, the new score is sure of a
                        // place inside the table.
                        for (u32 j = CYCLE_ENTRIES - 1; j > k; --j)
                            axTable[j] = axTable[j - 1];
                        axTable[k] = {c->GetGUID(), fScore, bYaw ? fYaw : r, bPitch ? fPitch : 0.0f};
                    }
                }
                else if (fScore > fBest)
                {
                    fBest = fScore;
                    uBest = c->GetGUID();
                    if (bYaw)
                        m_fTargetYaw = fYaw;
                    if (bPitch)
                        m_fTargetPitch = fPitch;
                }
            }
        }
        // The melee choice.
        if (bLockHeld || (c->GetDamageImmunityMask() & 1u))
            return;
        // Distances are reduced by the target's radius, so one 4 away with a radius of 1.6 counts
        // as 2.4. The zero-length test below also guards the division that follows it.
        float h = std::sqrt(dv.x * dv.x + dv.z * dv.z);
        float v = std::fabs(dv.y + 1.0f);
        const float fHorizontalLength = h;
        h -= fRadius;
        v -= fRadius;
        if (h >= 3.0f || v >= 1.0f || fHorizontalLength <= 0.0f)
            return;
        const float fHDot = (dv.x * std::sin(r) + dv.z * std::cos(r)) / fHorizontalLength;
        if (fHDot <= 0.0f)
            return;
        // A held target stays valid up to a gap of 3 across the front half, while a fresh one must
        // be within 2.5 and about 45 degrees of r.
        if (m_uRequestFlags & REQUEST_MELEE_TARGET_HELD)
        {
            if (c->GetGUID() == m_uMeleeTargetGuid)
            {
                uMelee = c->GetGUID();
                m_fMeleeTargetYaw = std::atan2(dv.x, dv.z);
            }
        }
        else if (!(bMeleeing && m_uMeleeTargetGuid != NO_GUID) && h < 2.5f && fHDot > 0.707f && fHDot > fBestMeleeDot)
        {
            fBestMeleeDot = fHDot;
            uMelee = c->GetGUID();
            m_fMeleeTargetYaw = std::atan2(dv.x, dv.z);
        }
    });

    u32 uChoice = uBest;
    if (bCycle)
    {
        u32 k = 0;
        while (k < CYCLE_ENTRIES && axTable[k].uGUID != m_uTargetGuid)
            ++k;
        // Stepping past the last filled row, or not finding the current target, starts again at
        // the top: with A, B and C listed, B leads to C and C to A. The test on k comes first so
        // that no row beyond the table is read.
        const u32 uNext = (k >= CYCLE_ENTRIES - 1 || axTable[k + 1].uGUID == NO_GUID) ? 0 : k + 1;
        uChoice = axTable[uNext].uGUID;
        m_fTargetYaw = axTable[uNext].fYaw;
        m_fTargetPitch = axTable[uNext].fPitch;
    }
    // With the lock held, an empty scan keeps the present target; without it, the target is
    // cleared.
    if (!(bLockHeld && uChoice == NO_GUID))
    {
        m_uTargetGuid = uChoice;
        if (bLockHeld)
            m_uLockedGuid = uChoice;
    }
    // Outside an attack the scan's melee choice is taken over, and a change of target releases the
    // hold. During an attack the earlier choice stands, and a lock has set its own above.
    if (!bMeleeing && !bLockHeld)
    {
        if (uMelee != m_uMeleeTargetGuid)
            m_uRequestFlags &= ~REQUEST_MELEE_TARGET_HELD;
        m_uMeleeTargetGuid = uMelee;
    }
}
