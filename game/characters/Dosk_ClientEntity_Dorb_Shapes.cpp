// The helium balloon's and the gummi form's frames, with the rows their
// bodies play.
#include "game/characters/Dosk_ClientEntity_Dorb.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"
#include "game/objects/Dosk_ServerEntity_Updraft.h"

#include <cmath>
#include <new>

// Moves the player as a floating balloon or as a driving, shooting body, once per frame. Both
// updates turn the world input direction into a velocity for the physics body, hand the new pose
// to the drawn entity, copy it from there to the shape instance, and pick an animation row last,
// since the row depends on the speeds just worked out. Both share m_uAltBodyRow and
// m_uAltBodyAnimID, and a running one-shot holds back ordinary rows but not movement. Meter costs
// are only sent from here; the meters are not lowered in place. Up is negative y throughout.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr float PI = 3.14159265358979f;
// Charged for a puff and for a dash alike; the meter must be strictly above it.
constexpr float PUFF_COST = 0.01f;
constexpr float PUFF_SPEED = 5.0f;
// Above this horizontal speed the balloon steers by heading instead of by push; it is also the
// floor speed at which bumps may repeat.
constexpr float FAST_SPEED = 5.0f;
constexpr float HEADING_RATE = 5.0f;
constexpr float DASH_SPEED = 30.0f;
constexpr float BODY_TURN_RATE = 3.5f;
constexpr float UPDRAFT_LIFT = 0.5f;
// In radians, about 15 degrees.
constexpr float LEAN = 0.262f;
constexpr float LEAN_RATE = 5.0f;
constexpr float BUMP_COOLDOWN = 0.2f;
constexpr u32 HELIUM_ROW_DASH = 6;
constexpr float GUMMI_DEAD_ZONE = 0.2f;
constexpr float GUMMI_SUPPORT_DROP = 1.5f;
constexpr u32 GUMMI_ROW_LANDING = 6;
constexpr u32 GUMMI_ROW_UNSUPPORTED = 7;
constexpr float GUMMI_SHOT_RAISE = 0.25f;

// A NaN comes out as lo, because fmax prefers its numeric argument.
float Clamp(float x, float lo, float hi) { return std::fmin(std::fmax(x, lo), hi); }

// Zero gives 0 rather than a side, which the gummi's choice between accelerating and braking
// relies on.
float Sign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

Orvan_Euler_3 AnglesOf(const Orvan_Matrix_3x3& M)
{
    Orvan_Euler_3 x(0.0f, 0.0f, 0.0f);
    x.FromMatrix(M);
    return x;
}

Orvan_Matrix_3x3 MatrixOf(float fPitch, float fYaw, float fRoll)
{
    Orvan_Matrix_3x3 M;
    Orvan_Euler_3(fPitch, fYaw, fRoll).ToMatrix(M);
    return M;
}
} // namespace

void Dosk_ClientEntity_Dorb::UpdateHeliumballDynamics()
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxBody == nullptr)
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    const Orvan_Euler_3 xBody = AnglesOf(pxBody->GetOrientation());
    float a = xBody.y;
    Orvan_Vector_3 v, w;
    pxBody->GetVelocities(v, w);
    // Tested every frame the flag is up, so each such frame costs one puff and adds 5 units of
    // upward speed.
    if ((m_uActorFlags & FLAG_JUMP_REQUESTED) && m_fHelium > PUFF_COST)
    {
        SendMeterSpend(PUFF_COST);
        v.y -= PUFF_SPEED;
    }
    const float K = 5.0f * pxBody->GetDrag() / Orvan_Physics_System::s_fPhysicsTime;
    // A body at rest horizontally keeps its own yaw as heading; atan2(0, 0) would swing it round
    // to 0.
    if (v.x != 0.0f || v.z != 0.0f)
        a = std::atan2(v.x, v.z);
    const Orvan_Vector_3& d = m_xWorldInputDirection;
    const float m = m_fMovementSpeed;
    bool bFast = v.x * v.x + v.z * v.z > FAST_SPEED * FAST_SPEED;
    // When fast, input only bends the path: horizontal speed is kept and the heading closes a
    // share of the gap each frame, 5 * 0.02 = 10% at a 0.02 s step. Downward speed is dropped, so
    // a fast balloon can rise but not sink.
    if (bFast)
    {
        const float fVertical = std::fmin(v.y, 0.0f);
        const float t = (d.x != 0.0f || d.z != 0.0f) ? std::atan2(d.x, d.z) : a;
        a += HEADING_RATE * WrapAngle(t - a) * dt;
        const float s = std::sqrt(v.x * v.x + v.z * v.z);
        v = Orvan_Vector_3(std::sin(a) * s, fVertical, std::cos(a) * s);
    }
    else
    {
        v.x += K * (d.x * m) * dt;
        v.z += K * (d.z * m) * dt;
    }
    bool bDash = false;
    // Barred while fast, so the 30 units just added block another dash until the balloon has
    // slowed to 5 or less. With no movement input the dash follows the current heading.
    if ((m_uDorbFlags & FLAG_CHARGE_INPUT) && !bFast && m_fHelium > PUFF_COST)
    {
        if (m != 0.0f)
        {
            v.x += DASH_SPEED * d.x;
            v.z += DASH_SPEED * d.z;
        }
        else
        {
            v.x += DASH_SPEED * std::sin(a);
            v.z += DASH_SPEED * std::cos(a);
        }
        bDash = true;
        // Keeps the forward lean out of the dash frame too.
        bFast = true;
        AttachRootEffect(m_pxAltBodyAnim, HELIUM_DASH_PFX, HELIUM_DASH_ID);
        SendMeterSpend(PUFF_COST);
    }
    // Limits the body's turn to 3.5 radians per second, so at a 0.02 s step it follows the heading
    // by at most 0.07 radians.
    const float fTurn = Clamp(WrapAngle(a - xBody.y), -BODY_TURN_RATE * dt, BODY_TURN_RATE * dt);
    const float fBodyYaw = xBody.y + fTurn;
    pxBody->SetOrientation(MatrixOf(xBody.x, fBodyYaw, xBody.z));
    v.y -= UPDRAFT_LIFT * Dosk_ServerEntity_Updraft::GetTotalInfluence(pxBody->GetPosition()) * dt;
    // Spin is zeroed because the yaw is set by hand above; leftover angular velocity would turn
    // the body away from it.
    pxBody->SetVelocities(v, Orvan_Vector_3(0.0f, 0.0f, 0.0f));

    // The drawn balloon leans into its motion.
    Orvan_Euler_3 xDrawn = AnglesOf(Orvan_Entity_Renderable::GetCurrentOrientation());
    xDrawn.y = fBodyYaw;
    const float s = std::sqrt(v.x * v.x + v.z * v.z);
    // The guard avoids dividing by zero; a still balloon gets 0 for both shares and so no lean.
    const float nx = s > 0.0f ? v.x / s : 0.0f, nz = s > 0.0f ? v.z / s : 0.0f;
    // Forward and sideways shares of the motion, from -1 to 1 relative to the body. At yaw 0,
    // moving along +x gives 0 forward and 1 lateral.
    const float fForward = nx * std::sin(fBodyYaw) + nz * std::cos(fBodyYaw);
    const float fLateral = nx * std::sin(fBodyYaw + PI / 2) + nz * std::cos(fBodyYaw + PI / 2);
    const float s5 = std::fmin(s, 5.0f);
    // The lean grows with speed up to 5: straight ahead at 2.5 it aims for -0.262 * 0.5 = -0.131
    // radians. Only the drawn pose takes it; the physics body keeps its own pitch.
    const float fTargetPitch = bFast ? 0.0f : -LEAN * fForward * s5 / 5.0f;
    xDrawn.x += LEAN_RATE * (fTargetPitch - xDrawn.x) * dt;
    xDrawn.z += LEAN_RATE * (0.0f - xDrawn.z) * dt;
    Orvan_Quat q;
    q.FromMatrix(MatrixOf(xDrawn.x, xDrawn.y, xDrawn.z));
    ProcessNewPositionAndOrientationData(pxBody->GetPosition(), q, Orvan_Timers::s_fServerAbsoluteTime);
    // Reads the pose back from the entity, so it has to come after the call above.
    m_xShapeInstance.SetNewPosAndOri(Orvan_Entity_Renderable::GetCurrentPosition(),
                                     Orvan_Entity_Renderable::GetCurrentOrientation());

    u32 uRow;
    if (bDash)
        uRow = HELIUM_ROW_DASH;
    else if (fForward > 0.2f && s5 > 1.0f)
        uRow = fLateral > 0.2f ? 9 : fLateral < -0.2f ? 8 : v.y > 1.0f ? 7 : v.y < -1.0f ? 10 : 5;
    else
        uRow = fLateral > 0.2f ? 4 : fLateral < -0.2f ? 3 : v.y > 1.0f ? 2 : v.y < -1.0f ? 1 : 0;
    m_uAltBodyRow = uRow;

    m_fHeliumBumpTimer -= dt;
    const float fSpeed = v.Length();
    // The first touch sounds at once. While the bumped flag stays up, further sounds need floor
    // contact and more than 5 units of speed, and come at least 0.2 s apart.
    if (pxBody->HasHitSomething() && m_fHeliumBumpTimer <= 0.0f &&
        (!(m_uDorbFlags & FLAG_HELIUM_BUMPED) || (pxBody->IsInContactWithFloor() && fSpeed > FAST_SPEED)))
    {
        if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_HELIUM_BUMP, false))
        {
            const Orvan_Vector_3 xAt = GetCurrentPosition();
            Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xAt, Clamp(fSpeed, 0.1f, 1.0f));
        }
        m_uDorbFlags |= FLAG_HELIUM_BUMPED;
        m_fHeliumBumpTimer = BUMP_COOLDOWN;
    }
    // Only a frame free of both hits and floor contact re-arms the first-touch sound, so resting
    // on something doesn't repeat it.
    if ((m_uDorbFlags & FLAG_HELIUM_BUMPED) && !pxBody->HasHitSomething() && !pxBody->IsInContactWithFloor())
        m_uDorbFlags &= ~FLAG_HELIUM_BUMPED;

    // A dash's one-shot holds the other rows until it ends; a new dash cuts it.
    if (!bDash && IsAltBodyOneShotRunning())
        return;
    m_uAltBodyAnimID = 0;
    PlayAltBodyRow(uRow, Orvan_AnimationController::FLAG_ROOT_VELOCITY, bDash);
}

void Dosk_ClientEntity_Dorb::UpdateGummiDynamics()
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxBody == nullptr)
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    UpdateGummiCannonAim();
    Orvan_Euler_3 xAngles = AnglesOf(Orvan_Entity_Renderable::GetCurrentOrientation());
    const Orvan_Vector_3& d = m_xWorldInputDirection;
    const float t = (d.x != 0.0f || d.z != 0.0f) ? std::atan2(d.x, d.z) : xAngles.y;
    const float rel = WrapAngle(t - xAngles.y);
    // Clamping to a quarter turn keeps the turn at full strength for targets behind; the plain
    // sine would fade to 0 at 180 degrees.
    float fTurn = std::sin(Clamp(rel, -PI / 2, PI / 2));
    float fForward = std::cos(rel);
    // From rest, input behind the body only turns it on the spot. While it still rolls forward the
    // negative value stays and acts as a brake.
    if (fForward < 0.0f && m_fGummiSpeed <= 0.0f)
        fForward = 0.0f;
    fTurn *= m_fMovementSpeed;
    fForward *= m_fMovementSpeed;
    // At full input a heading error under about 11.5 degrees (sine 0.2) isn't corrected, and
    // beyond about 78 degrees the body turns without driving.
    if (std::fabs(fTurn) < GUMMI_DEAD_ZONE)
        fTurn = 0.0f;
    if (std::fabs(fForward) < GUMMI_DEAD_ZONE)
        fForward = 0.0f;
    // A rate compared with a speed difference: as the original tuning has it.
    const float fTarget = s_fGummiSpeed * fForward;
    const float fDiff = fTarget - m_fGummiSpeed;
    // Releasing the input makes the target 0, whose sign differs from that of any moving speed, so
    // the body brakes rather than coasts.
    float fAcc = (m_fGummiSpeed == 0.0f || Sign(fTarget) == Sign(m_fGummiSpeed)) ? Sign(fDiff) * s_fGummiAcceleration
                                                                                 : Sign(fDiff) * s_fGummiBraking;
    // Near the target the rate shrinks to the remaining difference, easing the speed in: 0.5 short
    // at a 0.02 s step gains 0.01.
    if (std::fabs(fAcc) > std::fabs(fDiff) && Sign(fAcc) == Sign(fDiff))
        fAcc = fDiff;
    bool bHasRow = false;
    bool bOneShot = false;
    bool bBlast = false;
    u32 uRow = 0;
    float fDrop = 0.0f;
    // The drop is measured only when neither contact test holds. If that call leaves fDrop alone,
    // its starting 0 counts as supported.
    const bool bSupported = pxBody->IsInContactWithFloor() || pxBody->IsSupported() ||
                            (GetShadowYPosition(&fDrop, 0.0f), fDrop < GUMMI_SUPPORT_DROP);
    if (!bSupported)
    {
        uRow = GUMMI_ROW_UNSUPPORTED;
        bHasRow = true;
        m_fGummiSpeed = 0.0f;
    }
    else if (!(m_uDorbFlags & FLAG_GUMMI_SUPPORTED) && m_uAltBodyAnimID == 0)
    {
        uRow = GUMMI_ROW_LANDING;
        bHasRow = true;
        bOneShot = true;
    }
    m_uDorbFlags = bSupported ? (m_uDorbFlags | FLAG_GUMMI_SUPPORTED) : (m_uDorbFlags & ~FLAG_GUMMI_SUPPORTED);
    m_fGummiSpeed = Clamp(m_fGummiSpeed + fAcc * dt, -s_fGummiSpeed, s_fGummiSpeed);
    const float w = s_fGummiTurnRate * fTurn * dt;
    xAngles.y += w;
    m_fYOrientation = xAngles.y;
    const Orvan_Matrix_3x3 M = MatrixOf(xAngles.x, xAngles.y, xAngles.z);
    Orvan_Quat q;
    q.FromMatrix(M);
    ProcessNewPositionAndOrientationData(pxBody->GetPosition(), q, Orvan_Timers::s_fServerAbsoluteTime);
    m_xShapeInstance.SetNewPosAndOri(Orvan_Entity_Renderable::GetCurrentPosition(),
                                     Orvan_Entity_Renderable::GetCurrentOrientation());
    pxBody->SetLinVelocity(M * Orvan_Vector_3(0.0f, 0.0f, m_fGummiSpeed));

    // A running one-shot holds the cannon, unless it is a hit reaction.
    const bool bMayShoot = m_uAltBodyAnimID == 0 || (m_uDorbFlags & FLAG_GUMMI_HIT_REACTION);
    // Blast is tested first and wins when both inputs are held. Either shot replaces a landing or
    // unsupported row chosen above.
    if (bMayShoot && (m_uDorbFlags & FLAG_GUMMI_BLAST_INPUT) && m_fGummiCalories >= s_fGummiBlastCost)
    {
        uRow = m_fGummiSpeed > 0.1f ? 11 : 10;
        bHasRow = true;
        bOneShot = true;
        bBlast = true;
        Orvan_PFX_Entity_Effect::Create(GetCurrentPosition() + Orvan_Vector_3(0.0f, -1.0f, 0.0f),
                                        Orvan_Vector_3(0.0f, -1.0f, 0.0f), GUMMI_BLAST_PFX, nullptr, 15);
        m_uDorbFlags |= FLAG_GUMMI_BLAST_REQUEST;
    }
    else if (bMayShoot && (m_uDorbFlags & FLAG_GUMMI_SHOT_INPUT) && m_fGummiCalories >= s_fGummiShotCost)
    {
        uRow = m_fGummiSpeed > 0.1f ? 13 : 12;
        bHasRow = true;
        bOneShot = true;
        // From the cannon, raised; without the body from the middle of its box.
        Orvan_Vector_3 xStart = pxBody->GetPosition();
        bool bFromCannon = false;
        if (m_pxAltBodyAnim != nullptr && m_pxAltBodyAnim->GetAttachmentByID(GUMMI_CANNON_ID) != nullptr)
        {
            // The body gets this frame's place before the marker is read, so the shot starts from
            // where the cannon is now.
            m_pxAltBodyAnim->StorePlace(GetCurrentPosition(), GetCurrentOrientation());
            bFromCannon = m_pxAltBodyAnim->GetMarkerLocationFromHash(GUMMI_CANNON_MARKER, &xStart, nullptr, true, -1);
        }
        if (!bFromCannon)
        {
            // Starts again from the body's position, so nothing a failed marker lookup wrote
            // survives. A box from -1.8 to 0 would then move the start by -0.9.
            xStart = pxBody->GetPosition();
            if (const Orvan_Collision_Object* pxObject = pxBody->GetCollisionObject())
                xStart.y += 0.5f * (pxObject->GetBoundingBox().fMinY + pxObject->GetBoundingBox().fMaxY);
        }
        xStart.y -= GUMMI_SHOT_RAISE;
        // The shot follows the aim yaw, not the body's facing, and is level and of unit length.
        const Orvan_Vector_3 xDirection(std::sin(m_fTargetYaw), 0.0f, std::cos(m_fTargetYaw));
        if (Orvan_Message* pxShot = Orvan_Network::CreateMessage(Dosk_ServerEntity_PhysicalObject::MSG_PROJECTILE_REQUEST,
                                                                 40, 0, nullptr))
        {
            if (u8* p = pxShot->GetData())
            {
                // Ten four-byte fields fill the 40 bytes requested above; a new field needs a
                // larger size, and the reader must agree on the order.
                Orvan_BE_WriteU32(p, GUMMI_PROJECTILE);
                Orvan_BE_WriteU32(p + 4, m_uTargetGuid);
                Orvan_BE_WriteF32(p + 8, xStart.x);
                Orvan_BE_WriteF32(p + 12, xStart.y);
                Orvan_BE_WriteF32(p + 16, xStart.z);
                Orvan_BE_WriteF32(p + 20, xDirection.x);
                Orvan_BE_WriteF32(p + 24, xDirection.y);
                Orvan_BE_WriteF32(p + 28, xDirection.z);
                Orvan_BE_WriteF32(p + 32, 1.0f);
                Orvan_BE_WriteF32(p + 36, 1.0f);
                Orvan_PFX_Entity_Effect::Create(xStart, xDirection, GUMMI_MUZZLE_PFX, nullptr, 15);
            }
            Send(pxShot, GetGUID());
        }
        SendMeterSpend(s_fGummiShotCost);
    }
    // Driving rows outrank turning ones: above 3 gives 4, above 0.5 gives 3, and only slower than
    // that does the sign of the turn choose 2 or 1.
    if (!bHasRow)
        uRow = std::fabs(m_fGummiSpeed) > 3.0f ? 4 : std::fabs(m_fGummiSpeed) > 0.5f ? 3 : w > 0.0f ? 2 : w < 0.0f ? 1 : 0;
    m_uAltBodyRow = uRow;

    // Movement and m_uAltBodyRow are already updated by now; only the change of animation waits. A
    // new one-shot cuts the running one.
    if (!bOneShot && IsAltBodyOneShotRunning())
        return;
    if (m_uAltBodyAnimID != 0)
    {
        m_uAltBodyAnimID = 0;
        // Cleared along with the animation it belonged to; left up, it would let the cannon fire
        // through later one-shots.
        m_uDorbFlags &= ~FLAG_GUMMI_HIT_REACTION;
    }
    Orvan_AnimationController_Animation* pxController =
        PlayAltBodyRow(uRow, bBlast ? Orvan_AnimationController::FLAG_ROOT_MOVEMENT_OFFSET : 0, bOneShot);
    if (pxController == nullptr)
        return;
    // The flag is set or cleared each time, so a controller that played backwards turns forwards
    // again once the speed does.
    if (uRow == 3 || uRow == 4)
    {
        // Driving backwards plays the move backwards.
        if (m_fGummiSpeed < 0.0f)
            pxController->m_uFlags |= Orvan_AnimationController::FLAG_BACKWARDS;
        else
            pxController->m_uFlags &= ~Orvan_AnimationController::FLAG_BACKWARDS;
    }
}
