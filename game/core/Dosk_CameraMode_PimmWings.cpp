/*
 * Builds a flight camera from two swept segments laid end to end: an arm from a pivot near the top
 * of the player's box to an aim point behind, then a trail straight back from the arm's end.
 * Update settles pitch and yaw first, since both segments depend on them, then sweeps the arm,
 * then the trail from wherever the arm stopped. Both lengths persist between frames, so each
 * sweep's result is the next frame's starting length. Up is negative y, so the top of a box is its
 * fMinY.
 */
#include "game/core/Dosk_CameraMode_PimmWings.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_CameraAngles.h"
#include "game/core/Dosk_CameraSweep.h"
#include "game/core/Dosk_GameCamera.h"

#include <algorithm>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr float FOLLOW_RATE = 2.0f;
// Radians: the pitch range runs from -60 to +30 degrees.
constexpr float LOWEST_PITCH = -1.0471976f;
constexpr float HIGHEST_PITCH = 0.5235988f;
constexpr float TRAVEL_THRESHOLD = 0.1f;
constexpr float TRAVEL_GAIN = 0.3f;
constexpr float PIVOT_LIFT = 0.25f;
constexpr float AIM_DROP = 0.75f;
constexpr float EXTENSION_RATE = 8.0f;
// The arm passes faces flagged 0x200 as well as the usual ones.
constexpr Dosk_CameraSweep::Settings ARM_SWEEP = Dosk_CameraSweep::Chase(Dosk_CameraSweep::DEFAULT_POLY_FLAGS | 0x200);
constexpr Dosk_CameraSweep::Settings TRAIL_SWEEP = Dosk_CameraSweep::Chase(Dosk_CameraSweep::DEFAULT_POLY_FLAGS);
} // namespace

Dosk_CameraMode_PimmWings::Dosk_CameraMode_PimmWings(const Dosk_GameCamera& rxCamera, bool bFromHeading)
    : Dosk_CameraMode_Shared(rxCamera), m_fTrailingDistance(GetDesiredDistance() - ARM_REACH)
{
    m_xShared.iType = Dosk_CameraVolumeData::TYPE_PIMM_WINGS;
    m_xShared.uFlags = 0;
    m_xShared.fLookAtOffset = 1.7f;
    // Update averages all four entries from the first frame, so they must start at zero; a first
    // velocity of 8 then counts as 2.
    for (Orvan_Vector_3& x : m_axVelocityHistory)
        x = Orvan_Maths::ZeroVector3;
    if (bFromHeading)
    {
        m_fYaw = GetPlayer().GetYOrientation();
        return;
    }
    Orvan_Euler_3 xAngles;
    xAngles.FromMatrix(rxCamera.GetOrientation());
    m_fPitch = xAngles.x;
    m_fYaw = xAngles.y;
}

void Dosk_CameraMode_PimmWings::Update()
{
    using namespace Dosk_CameraAngles;
    const Dosk_ClientEntity_Player& rxPlayer = GetPlayer();
    const float dt = Orvan_Timers::GetGameTimeSlice();
    const Orvan_Vector_3 P = rxPlayer.GetPlayerPosition();

    // Closes the share dt * 2 of the remaining gap, so a 0.05 s frame covers a tenth of it.
    m_fYaw += dt * FOLLOW_RATE * Wrap(rxPlayer.GetYOrientation() - m_fYaw);
    m_fPitch += dt * FOLLOW_RATE * Wrap(-m_fPitch);
    m_fPitch = Orvan_Maths::ClampToRange(m_fPitch, LOWEST_PITCH, HIGHEST_PITCH);

    // The direction of travel, averaged over the last four frames.
    m_axVelocityHistory[m_uVelocityHistoryIndex] = rxPlayer.GetVelocity();
    m_uVelocityHistoryIndex = (m_uVelocityHistoryIndex + 1) % 4;
    Orvan_Vector_3 xAverage =
        (m_axVelocityHistory[0] + m_axVelocityHistory[1] + m_axVelocityHistory[2] + m_axVelocityHistory[3]) * 0.25f;
    // The speed has to be read before Normalise discards the length.
    const float fSpeed = xAverage.Length();
    xAverage.Normalise();
    if (fSpeed > TRAVEL_THRESHOLD)
    {
        Orvan_Matrix_3x3 xTravel;
        Orvan_Maths::OrientationFromDirection(xTravel, xAverage);
        Orvan_Euler_3 xAngles;
        xAngles.FromMatrix(xTravel);
        // Faster travel turns the camera harder: at speed 10 and a 0.02 s frame, k is 0.06.
        const float k = dt * TRAVEL_GAIN * fSpeed;
        m_fYaw += MirroredBehind(Wrap(xAngles.y - m_fYaw)) * k;
        m_fPitch += Wrap(xAngles.x - m_fPitch) * k;
    }
    const float fBias = rxPlayer.GetCameraPitchBias();
    if (fBias != 0.0f)
        m_fPitch += dt * FOLLOW_RATE * Wrap(fBias - m_fPitch);

    Orvan_Euler_3(m_fPitch, m_fYaw, 0.0f).ToMatrix(m_xOrientation);
    const Orvan_Vector_3 xBack = -m_xOrientation.GetForward();

    // The pivot: just below the top of the player's box (without a body,
    // the player's height stands for the box).
    const Orvan_Physics_Object* pxBody = rxPlayer.GetPhysicsObject();
    const Orvan_Collision_Object* pxShape = pxBody ? pxBody->GetCollisionObject() : nullptr;
    // The shape's box is relative to the player's position, hence the added P.y below; the height
    // is negated because up is negative y.
    const float fBoxTop = pxShape ? pxShape->GetBoundingBox().fMinY : -rxPlayer.GetHeightForCamera();
    const Orvan_Vector_3 Q(P.x, P.y + fBoxTop + PIVOT_LIFT, P.z);
    m_xPosition = Q;

    const Orvan_Vector_3 G = P + Orvan_Vector_3(0.0f, -AIM_DROP, 0.0f) + xBack * ARM_REACH;
    Orvan_Vector_3 xDirection = G - Q;
    const float fDist = xDirection.Length();
    xDirection.Normalise();

    // Kept from before the growth and the sweep, to measure below how much arm this frame took
    // away.
    const float fOldArm = m_fArmLength;
    if (fOldArm < fDist)
        m_fArmLength = Orvan_Maths::ClampToRange(fOldArm + EXTENSION_RATE * dt, 0.0f, fDist);
    const Orvan_Vector_3 E1 =
        Dosk_CameraSweep::Sweep(Q, xDirection * m_fArmLength, ARM_SWEEP).xEnd;
    m_xPosition = E1;
    m_fArmLength = Orvan_Maths::ClampToRange((E1 - Q).Length(), 0.0f, fDist);

    // A zero-length arm (the player standing on the aim point) keeps its
    // trail: the limit's share of the arm is then nothing.
    const float fArmShare = fDist > 0.0f ? ARM_REACH * m_fArmLength / fDist : 0.0f;
    // Arm and trail share the desired distance: at 6, a full arm leaves the trail 2 and a half arm
    // leaves it 4.
    const float fTrailMax = GetDesiredDistance() - fArmShare;
    // Length the arm has just lost passes to the trail at once, not at the growth rate, up to the
    // limit. With fDist 4, an arm cut from 4 to 3 hands over 1 unit.
    if (fOldArm > m_fArmLength && m_fTrailingDistance < fTrailMax && fDist > 0.0f)
        m_fTrailingDistance = std::min(m_fTrailingDistance + ARM_REACH * (fOldArm - m_fArmLength) / fDist, fTrailMax);
    if (m_fTrailingDistance < fTrailMax)
        m_fTrailingDistance = Orvan_Maths::ClampToRange(m_fTrailingDistance + EXTENSION_RATE * dt, 0.0f, fTrailMax);
    m_xPosition = Dosk_CameraSweep::Sweep(E1, xBack * m_fTrailingDistance, TRAIL_SWEEP).xEnd;
    m_fTrailingDistance = Orvan_Maths::ClampToRange((m_xPosition - E1).Length(), 0.0f, fTrailMax);

    if (pxBody && Contains(pxBody->GetBoundingBox(), m_xPosition))
    {
        // Inside the player's box the camera moves to its top, and the trail grows again from
        // zero.
        m_xPosition.y = pxBody->GetBoundingBox().fMinY;
        m_fTrailingDistance = 0.0f;
    }
    m_xTargetPosition = m_xPosition - xBack * (m_fTrailingDistance + m_fArmLength);
}
