/*
 * Keeps a chase camera behind the player. Each update opens a Frame with the feet, the old place
 * and the old angles, then steers the angles, moves the point looked at, sweeps the camera to a
 * place that fits them, and last probes both sides, adds free look and plays any swing to a new
 * place. The steps are tied across frames by the blocked timers, the placement fail time and
 * m_bReposition, which turns the single placement into a search. A console switch selects an older
 * update, which builds the place afresh from three springs.
 */
#include "game/core/Dosk_CameraMode_Default.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/characters/Dosk_ClientEntity_Dorb.h"
#include "game/core/Dosk_CameraAngles.h"
#include "game/core/Dosk_CameraOutput.h"
#include "game/core/Dosk_CameraSweep.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_CameraMode_Default::s_bUseLegacyCamera = false;
float Dosk_CameraMode_Default::s_fDesiredDistance = 7.0f;
float Dosk_CameraMode_Default::s_fDesiredMinDistance = 4.75f;
float Dosk_CameraMode_Default::s_fDesiredMaxDistance = 15.0f;
// Shares of the gap closed per second, used by SmoothTravel. In a frame of 1/60 s, 0.75 takes over
// 0.75 / 60 = 1.25 % of the new speed, while 5 takes over 8.3 % of the vertical direction.
float Dosk_CameraMode_Default::s_fSmoothingSpeed = 0.75f;
float Dosk_CameraMode_Default::s_fSmoothingVect = 2.0f;
float Dosk_CameraMode_Default::s_fSmoothingVectY = 5.0f;

namespace
{
using Dosk_CameraAngles::PI;
constexpr u32 CHARACTER_DORB = 1;
constexpr u32 CHARACTER_TRUNE = 4;
constexpr u32 CHARACTER_WIBB = 6;
constexpr float LOOK_AT_HEIGHT = 1.7f;
// A smoothed height of this or more means that the followed point holds no place yet; SetOrient
// writes 1000 to ask for a fresh start at the feet.
constexpr float NOT_SEEDED = 999.0f;
// The most one frame's look input tilts the camera.
constexpr float TILT_LIMIT = 1.2566371f;
// The steepest the camera pitches to follow a fall.
constexpr float FOLLOW_PITCH_LIMIT = 0.7f;
// -60 and 30 degrees. Negative pitch looks down, so the camera may look down much more steeply
// than up.
constexpr float LOWEST_PITCH = -1.0471976f;
constexpr float HIGHEST_PITCH = 0.5235988f;
constexpr float LOCK_ON_PITCH = 0.5235988f;
// A pitch this steep keeps the asked yaw: the read-back one means nothing.
constexpr float STEEP_PITCH = 1.0995574f;
constexpr u32 MOVE_GRAVITY_OFF = 0x80000000u;
// The probes' polygon flags: the default 8, and 0x80 so actors let them by.
constexpr u32 PROBE_FLAGS = 0x88;

// The older update: seconds on the floor before the pitch may return.
constexpr float FLOOR_TIME = 0.35f;
// Length a spring regains per second: one pressed to 0 needs 7 / 8 = 0.875 s to reach 7 again.
// Shortening happens at once.
constexpr float SPRING_RATE = 8.0f;
constexpr float ARM_REACH = 4.0f;

bool s_bAddedTiltControls = false;
bool s_bDorbballTilt = false;
float s_fTiltMultiplier = 0.25f;

using Dosk_CameraAngles::Wrap;

float Sign(float x) { return Orvan_Maths::Sign(x); }
float Clamp(float x, float fLow, float fHigh) { return x < fLow ? fLow : (x > fHigh ? fHigh : x); }
float Min(float a, float b) { return a < b ? a : b; }
float Max(float a, float b) { return a > b ? a : b; }
// Y grows downward, so higher up means a smaller y. The clamps on the followed height depend on
// this too: ty - 0.5 lies half a unit above ty.
Orvan_Vector_3 Raised(const Orvan_Vector_3& x, float fHeight) { return x - Orvan_Vector_3(0.0f, fHeight, 0.0f); }

// Moves a value toward 0 by a step without passing it.
float TowardZero(float x, float fStep)
{
    if (x > 0.0f)
        return Max(0.0f, x - fStep);
    return Min(0.0f, x + fStep);
}

// The value reduced by the dead zone when it lies beyond it, else 0.
float BeyondDeadZone(float x, float fDeadZone)
{
    // With a dead zone of 0.5, 0.7 gives 0.2 and -0.7 gives -0.2. The result starts from 0 at the
    // edge, so the camera does not jerk when a target leaves the zone.
    return std::fabs(x) > fDeadZone ? x - Sign(x) * fDeadZone : 0.0f;
}

bool IsWireGrab(u32 uHash)
{
    // Hashed on the first call and kept, since the newer update asks once a frame.
    static const u32 s_auWireGrab[] = {
        Orvan_GetHashID("Dosk_Pimm_Move_WireGrab"),
        Orvan_GetHashID("Dosk_Pimm_Move_WireGrab_Mount"),
        Orvan_GetHashID("Dosk_Pimm_Move_WireGrab_Idle"),
        Orvan_GetHashID("Dosk_Pimm_Move_WireGrab_Forward"),
        Orvan_GetHashID("Dosk_Pimm_Move_WireGrab_Stop"),
        Orvan_GetHashID("Dosk_Pimm_Move_WireGrab_Turn_Left"),
        Orvan_GetHashID("Dosk_Pimm_Move_WireGrab_Turn_Right"),
        Orvan_GetHashID("Dosk_Pimm_Move_WireGrab_ExitDrop"),
    };
    if (uHash == 0)
        return false;
    for (u32 u : s_auWireGrab)
        if (u == uHash)
            return true;
    return false;
}
} // namespace

// The variables are registered for removal at a reset, so the flag is cleared to let the next
// constructor add them again.
void Dosk_CameraMode_Default::OnLevelReset() { s_bAddedTiltControls = false; }

void Dosk_CameraMode_Default::AddConsoleVariables()
{
    // Every constructor comes through here, but the variables are static and serve all cameras, so
    // one registration is enough.
    if (s_bAddedTiltControls)
        return;
    s_bAddedTiltControls = true;
    using OCC = Orvan_CommandConsole;
    const OCC::REMOVE eKeep = OCC::REMOVE_AT_RESET;
    OCC::AddVar(u"Dorbball.TiltWorld", &s_bDorbballTilt, eKeep, 0);
    // The range runs from the smallest positive normal float to the largest, so 0 and negative
    // scales lie outside it.
    OCC::AddVar(u"Dorbball.TiltWorldScale", &s_fTiltMultiplier, 1.17549435e-38f, 3.40282347e+38f, eKeep, 0);
    OCC::AddVar(u"Camera.UseOldCamera", &s_bUseLegacyCamera, eKeep, 0);
    OCC::AddVar(u"Camera.DesiredDistance", &s_fDesiredDistance, 0.0f, 100.0f, eKeep, 0);
    OCC::AddVar(u"Camera.DesiredDistanceMin", &s_fDesiredMinDistance, 0.0f, 100.0f, eKeep, 0);
    OCC::AddVar(u"Camera.DesiredDistanceMax", &s_fDesiredMaxDistance, 0.0f, 100.0f, eKeep, 0);
    OCC::AddVar(u"Camera.SmoothingForSpeed", &s_fSmoothingSpeed, 0.1f, 5.0f, eKeep, 0);
    OCC::AddVar(u"Camera.SmoothingForVector", &s_fSmoothingVect, 0.1f, 5.0f, eKeep, 0);
    OCC::AddVar(u"Camera.SmoothingForVectorY", &s_fSmoothingVectY, 0.1f, 5.0f, eKeep, 0);
}

// Both spring lengths are copied from m_fDistance, so the class has to declare it before them:
// members are initialised in the order of declaration, not of this list.
Dosk_CameraMode_Default::Dosk_CameraMode_Default(const Dosk_GameCamera& rxCamera, bool bFromHeading)
    : Dosk_CameraMode_Shared(rxCamera), m_fDistance(GetDesiredDistance()), m_fSpringDistance(m_fDistance),
      m_fSpringBackDistance(m_fDistance)
{
    for (Orvan_Vector_3& x : m_axVelocityHistory)
        x = Orvan_Maths::ZeroVector3;
    m_xShared.iType = Dosk_CameraVolumeData::TYPE_DEFAULT;
    m_xShared.uFlags = 0;
    m_xShared.fLookAtOffset = LOOK_AT_HEIGHT;
    // From the heading, the camera starts level behind the player. Otherwise it goes on from the
    // pitch and yaw of the pose now shown; roll is not taken over.
    if (bFromHeading)
    {
        m_fPitch = 0.0f;
        m_fYaw = GetPlayer().GetYOrientation();
    }
    else
    {
        Orvan_Euler_3 xAngles;
        xAngles.FromMatrix(rxCamera.GetOrientation());
        m_fPitch = xAngles.x;
        m_fYaw = xAngles.y;
    }
    AddConsoleVariables();
}

void Dosk_CameraMode_Default::SetOrient(float fPitch, float fYaw)
{
    m_fPitch = fPitch;
    m_fYaw = fYaw;
    // Above NOT_SEEDED, so the followed point jumps to the feet instead of gliding from its old
    // place.
    m_xSmoothedTarget.y = 1000.0f;
    m_fDistance = GetDesiredDistance();
    m_fSpringDistance = m_fSpringBackDistance = m_fDistance;
    // A full timer with no return pending reads as a player long on the floor: the older update
    // starts no pitch return until the player has left the floor and landed again.
    m_fFloorTime = FLOOR_TIME;
    m_bPitchReturn = false;
    // Over 0.25, so sweeps start at the target and not at the old place, but under the 1.0 at
    // which SteerByInput asks for a new search.
    m_fPlacementFailTime = 0.75f;
    // -0.1 is the resting value of a side that has been clear for a while.
    m_fLeftBlockedTime = m_fRightBlockedTime = -0.1f;
    m_fNoLookInputTime = 0.0f;
    m_fOrbitSpeed = 0.0f;
    m_fPitchLookOffset = m_fYawLookOffset = 0.0f;
    m_bReposition = true;
}

// Takes only the orientation. The target position is worked out in the update, together with the
// smoothing that depends on the player's move.
void Dosk_CameraMode_Default::UpdateTargetPosOrient() { m_xTargetOrientation = GetPlayer().GetPlayerOrientation(); }

float Dosk_CameraMode_Default::PitchLow() const { return Min(GetPlayer().GetCameraPitchBias(), LOWEST_PITCH); }

float Dosk_CameraMode_Default::PitchHigh() const { return Max(GetPlayer().GetCameraPitchBias(), HIGHEST_PITCH); }

// The angles run from the feet to the locked object, not from the camera. With nothing locked, or
// the object no longer found, it returns false and leaves rxAngles untouched, so callers may read
// them only after true.
bool Dosk_CameraMode_Default::AnglesToLockedTarget(const Orvan_Vector_3& xFeet, Orvan_Euler_3& rxAngles) const
{
    const u32 uLocked = GetPlayer().GetLockedGuid();
    const Dosk_ClientEntity_PhysicalObject* pxLocked =
        uLocked != Dosk_CameraVolumeData::NO_GUID ? Dosk_ClientEntity_PhysicalObject::s_xList.FindLive(uLocked)
                                                   : nullptr;
    if (!pxLocked)
        return false;
    Orvan_Matrix_3x3 xLook = Orvan_Maths::IdentityMatrix3x3;
    const Orvan_Vector_3 xToTarget = pxLocked->GetCurrentPosition() - xFeet;
    // A zero vector has no direction to turn into a matrix. The identity stays, and the angles are
    // those of no rotation.
    if (xToTarget.Length() != 0.0f)
        Orvan_Maths::OrientationFromDirection(xLook, xToTarget);
    rxAngles.FromMatrix(xLook);
    return true;
}

// Also measures m_fDistance anew, so position, orientation and distance agree after a call. Pitch
// and yaw follow only on request, because a search sets its own. A camera exactly on its target
// gets the identity and distance 0.
void Dosk_CameraMode_Default::LookAtTargetFrom(const Orvan_Vector_3& xFrom, bool bReadAngles)
{
    const Orvan_Vector_3 xDirection = m_xTargetPosition - xFrom;
    if (xDirection.Length() == 0.0f)
        m_xOrientation = Orvan_Maths::IdentityMatrix3x3;
    else
        Orvan_Maths::OrientationFromDirection(m_xOrientation, xDirection);
    m_fDistance = xDirection.Length();
    if (bReadAngles)
    {
        Orvan_Euler_3 xAngles;
        xAngles.FromMatrix(m_xOrientation);
        m_fPitch = xAngles.x;
        m_fYaw = xAngles.y;
    }
}

void Dosk_CameraMode_Default::Update()
{
    if (s_bUseLegacyCamera)
    {
        LegacyUpdate();
        return;
    }
    const Dosk_ClientEntity_Player& rxPlayer = GetPlayer();
    // For this character the pose stays as it was.
    if (rxPlayer.GetCharacterType() == CHARACTER_WIBB)
        return;
    Frame xFrame{};
    xFrame.xFeet = rxPlayer.GetFeetPos();
    xFrame.xPrevious = m_xPosition;
    // The saved angles are the centre of the search in Place and the start of the swing in Finish,
    // so they are taken before Steer changes the live ones. Locking on or starting a swing may
    // replace them later.
    xFrame.fSavedPitch = m_fPitch;
    xFrame.fSavedYaw = m_fYaw;
    xFrame.fRequestedPitch = m_fPitch;
    xFrame.fRequestedYaw = m_fYaw;
    // The order matters: Steer fills in the speed and direction that the later steps read, Place
    // needs the new target point, and Finish probes from the place that Place settled on.
    Steer(xFrame);
    UpdateTargetPoint(xFrame);
    Place(xFrame);
    Finish(xFrame);
}

// --- Steering ----------------------------------------------------------------

void Dosk_CameraMode_Default::Steer(Frame& w)
{
    const Dosk_ClientEntity_Player& rxPlayer = GetPlayer();
    // Still fading in: take over the pose the camera shows.
    if (GetWeight() < 0.5f)
    {
        m_xPosition = GetCamera().GetPosition();
        LookAtTargetFrom(m_xPosition, true);
    }
    w.fLookH = rxPlayer.GetControlLookHorizontal();
    w.fLookV = rxPlayer.GetControlLookVertical();
    // While a new place is being sought, the search centres on the saved angles, so look input is
    // not applied.
    if (!m_bReposition && !GetCamera().IsVolumeLookupOff())
        SteerByInput(w);
    // Has to run before the return below: even in a search, UpdateTargetPoint reads the direction,
    // and Place and Finish read the speed written here.
    SmoothTravel(w);
    if (m_bReposition)
        return;
    FollowTravel(w);
    const float dt = Orvan_Timers::s_fGameTime;
    // Change of the orbit speed in this frame. At speed 5 and 1/60 s it is 10 / 60 * 6 / 6 =
    // 0.167, so the full 1.5 radians a second are reached after nine frames.
    const float fStep = 10.0f * dt * (1.0f + w.fSpeed) / 6.0f;
    if (m_fNoLookInputTime > 0.5f && m_fLeftBlockedTime > m_fRightBlockedTime)
        m_fOrbitSpeed = Max(-1.5f, m_fOrbitSpeed - fStep);
    else if (m_fNoLookInputTime > 0.5f && m_fRightBlockedTime > 0.0f)
        m_fOrbitSpeed = Min(1.5f, m_fOrbitSpeed + fStep);
    else if (m_fLeftBlockedTime <= -0.1f && m_fRightBlockedTime <= -0.1f)
        m_fOrbitSpeed = TowardZero(m_fOrbitSpeed, fStep);
    // After half a second without look input, the camera circles away from the side blocked
    // longer: yaw going down carries it to its right, yaw going up to its left. The orbit slows
    // only when both timers rest at -0.1, so a short gap in the obstacle does not stop it.
    m_fYaw += m_fOrbitSpeed * dt;
    const float fBias = rxPlayer.GetCameraPitchBias();
    if (fBias != 0.0f)
        m_fPitch += dt * 2.0f * Wrap(fBias - m_fPitch);
    m_fPitch = Clamp(m_fPitch, PitchLow(), PitchHigh());
}

void Dosk_CameraMode_Default::SteerByInput(Frame& w)
{
    const Dosk_ClientEntity_Player& rxPlayer = GetPlayer();
    const float dt = Orvan_Timers::s_fGameTime;
    Orvan_Euler_3 xAngles;
    if (AnglesToLockedTarget(w.xFeet, xAngles))
    {
        const float tp = Clamp(xAngles.x, -LOCK_ON_PITCH, LOCK_ON_PITCH);
        const float ty = xAngles.y;
        // The dead zone is half the field of view less 0.5 radians, so a target well inside the
        // picture turns nothing. With a view 1.6 wide the zone is 0.3, and a target 0.9 off to the
        // side acts like a look input of 0.6.
        const float fYawExcess = BeyondDeadZone(
            Wrap(ty - m_fYaw), Max(0.0f, 0.5f * Dosk_CameraOutput::GetHorizontalFieldOfView() - 0.5f));
        if (m_fPlacementFailTime > 0.25f && std::fabs(fYawExcess) > 0.5f * PI)
        {
            // The target is far out of view and the camera is already struggling, so turning there
            // gradually would take it through bad places. The saved angles are set as well,
            // because the search spreads around them.
            m_fPitch = w.fSavedPitch = tp;
            m_fYaw = w.fSavedYaw = ty;
            m_bReposition = true;
        }
        // Replaces the player's own look input for the rest of the frame, so the tests below and
        // in Finish treat lock-on and stick alike.
        w.fLookH = Clamp(fYawExcess, -1.0f, 1.0f);
        const float fPitchExcess = BeyondDeadZone(
            Wrap(tp - m_fPitch), Max(0.0f, 0.5f * Dosk_CameraOutput::GetVerticalFieldOfView() - 0.4f));
        w.fLookV = Clamp(fPitchExcess, -1.0f, 1.0f);
    }

    // Full input turns half a circle per second, about 0.052 radians in 1/60 s. It drops to a
    // fifth when the turn would carry the camera toward a blocked side, or when the free-look
    // offset already goes the same way.
    float fYawStep = dt * PI * w.fLookH;
    if ((w.fLookH < 0.0f && m_fRightBlockedTime > 0.0f) || (w.fLookH > 0.0f && m_fLeftBlockedTime > 0.0f) ||
        Sign(m_fYawLookOffset) == Sign(w.fLookH))
        fYawStep *= 0.2f;
    m_fYaw += Wrap(fYawStep);
    m_fPitch += Clamp(dt * 0.5f * PI * w.fLookV, -TILT_LIMIT, TILT_LIMIT);

    if (rxPlayer.GetHardLockCameraBehind() || rxPlayer.GetLockCameraBehind())
    {
        // Keeps the half-second wait in Steer from running out, so an orbit away from an obstacle
        // does not start against the pull behind the player.
        m_fNoLookInputTime = 0.0f;
        const float d = Wrap(rxPlayer.GetYOrientation() - m_fYaw);
        // The pull toward the heading waits while the side it leads to is blocked, and gives way
        // to look input in the other direction. Otherwise it closes 2 * dt of the gap, a thirtieth
        // in 1/60 s.
        if (((d > 0.0f && m_fLeftBlockedTime <= 0.0f) || (d < 0.0f && m_fRightBlockedTime <= 0.0f)) &&
            (w.fLookH == 0.0f || Sign(w.fLookH) == Sign(d)))
            m_fYaw += dt * 2.0f * d;
        const float dp = Wrap(-m_fPitch);
        if (w.fLookV == 0.0f || Sign(w.fLookV) == Sign(dp))
            m_fPitch += dt * 2.0f * dp;
    }

    // Three signs that steering alone no longer helps: the camera is pressed in below 0.9 * 4.75 =
    // 4.275 at the default setting, both sides have been blocked for over half a second without
    // look input, or no acceptable place was found for over a second.
    if (m_fDistance < 0.9f * s_fDesiredMinDistance ||
        (m_fLeftBlockedTime > 0.5f && m_fRightBlockedTime > 0.5f && w.fLookV == 0.0f && w.fLookH == 0.0f) ||
        m_fPlacementFailTime > 1.0f)
        m_bReposition = true;
}

void Dosk_CameraMode_Default::SmoothTravel(Frame& w)
{
    const float dt = Orvan_Timers::s_fGameTime;
    const Orvan_Vector_3 v = GetPlayer().GetVelocity();
    const float fRawSpeed = v.Length();
    Orvan_Vector_3 xRaw = fRawSpeed != 0.0f ? v * (1.0f / fRawSpeed) : v;
    // A player who has just stopped has no direction. The last level one is kept while the
    // smoothed speed runs out, so that the remaining speed still has a heading.
    if (fRawSpeed == 0.0f && m_fSmoothedSpeed > 0.1f)
        xRaw = Orvan_Vector_3(m_xTravel.x, 0.0f, m_xTravel.z);
    // Smoothing applies only while nothing else turns the camera; during look input, an orbit, a
    // search or a swing the raw values are taken at once, so no stale direction works against
    // them.
    if (!m_bReposition && !m_bCutTransition && m_fOrbitSpeed == 0.0f && std::fabs(w.fLookH) < 0.1f &&
        std::fabs(w.fLookV) < 0.1f)
    {
        const float a = Min(1.0f, dt * s_fSmoothingSpeed);
        const float b = Min(1.0f, dt * s_fSmoothingVect);
        const float c = Min(1.0f, dt * s_fSmoothingVectY);
        m_fSmoothedSpeed = m_fSmoothedSpeed * (1.0f - a) + fRawSpeed * a;
        // The blended parts are not normalised again, so the direction may be shorter than 1 while
        // the player turns round.
        m_xTravel.x = m_xTravel.x * (1.0f - b) + xRaw.x * b;
        m_xTravel.z = m_xTravel.z * (1.0f - b) + xRaw.z * b;
        m_xTravel.y = m_xTravel.y * (1.0f - c) + xRaw.y * c;
    }
    else
    {
        m_xTravel = xRaw;
        m_fSmoothedSpeed = fRawSpeed;
    }
    w.xDirection = m_xTravel;
    w.fSpeed = m_fSmoothedSpeed;
}

void Dosk_CameraMode_Default::FollowTravel(const Frame& w)
{
    if (!(w.fSpeed > 0.1f) || GetCamera().IsVolumeLookupOff())
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    const Orvan_Vector_3& xDir = w.xDirection;
    float fHeading = m_fYaw;
    // Nearly vertical travel gives no usable heading, so the present yaw stands in and the
    // difference becomes 0.
    if ((xDir.x != 0.0f || xDir.z != 0.0f) && std::fabs(xDir.y) < 0.9f)
        fHeading = std::atan2(xDir.x, xDir.z);
    // Running across the view turns the camera fastest; toward or away
    // from it, not at all.
    const float d = Wrap(fHeading - m_fYaw);
    const float k = Min(1.0f, dt * 0.3f * w.fSpeed);
    // 0.5 - 0.5 * cos(2d) is the square of sin d: 0 straight ahead and straight back, 1 at a right
    // angle. There, at speed 5 and 1/60 s, the yaw moves by 1.571 * 0.3 * 5 / 60 = 0.039 radians.
    float f = Sign(d) * 0.5f * PI * (0.5f - 0.5f * std::cos(2.0f * d));
    // An orbit the other way is leading the camera off an obstacle; following the travel would
    // work against it.
    if (m_fOrbitSpeed != 0.0f && Sign(f) != Sign(m_fOrbitSpeed))
        f = 0.0f;
    m_fYaw += f * k;
    const float dp = Wrap(-m_fPitch);
    m_fPitch += dp * Min(1.0f, w.fSpeed * dt * (dp > 0.0f ? 0.15f : 0.2f));
}

// --- Placement ---------------------------------------------------------------

void Dosk_CameraMode_Default::UpdateTargetPoint(Frame& w)
{
    const Dosk_ClientEntity_Player& rxPlayer = GetPlayer();
    const float dt = Orvan_Timers::s_fGameTime;
    if (m_xSmoothedTarget.y >= NOT_SEEDED)
    {
        m_xSmoothedTarget = w.xFeet;
    }
    else
    {
        // At 1/60 s this closes 83 % of the gap, and from 0.02 s on all of it. The point stays
        // close to the feet sideways; only the height really lags.
        const float k = Min(1.0f, 50.0f * dt);
        m_xSmoothedTarget.x += (w.xFeet.x - m_xSmoothedTarget.x) * k;
        m_xSmoothedTarget.z += (w.xFeet.z - m_xSmoothedTarget.z) * k;
    }
    float ty = w.xFeet.y;
    const u32 uMoveFlags = rxPlayer.GetCurrentMoveFlags();
    const float fBodyHeight = rxPlayer.GetHeightForCamera();
    // Adding lowers the point by what the body lacks to a height of 1.7. A body of 1.2 gives 0.5,
    // and on a wire 0.8.
    if (IsWireGrab(rxPlayer.GetCurrentMoveHash()))
        ty += 0.3f + (1.7f - fBodyHeight);
    else if (uMoveFlags & MOVE_GRAVITY_OFF)
        ty += 1.7f - fBodyHeight;

    float s = m_xSmoothedTarget.y;
    if (s < ty - 0.5f)
    {
        // Dropped below the point: pitch toward the fall.
        const float tp = -Min(std::fabs(std::asin(Clamp(w.xDirection.y, -1.0f, 1.0f))), FOLLOW_PITCH_LIMIT);
        // Added on top of what FollowTravel did, and again in proportion to the speed, so a faster
        // fall tilts the view sooner.
        const float dp = Wrap(tp - m_fPitch);
        m_fPitch += dp * Min(1.0f, w.fSpeed * dt * (dp > 0.0f ? 0.15f : 0.2f));
        s = ty - 0.5f;
    }
    else if (rxPlayer.IsInContactWithFloor() || (uMoveFlags & MOVE_GRAVITY_OFF))
    {
        // In the air, outside moves with gravity off, the height is not eased after the player, so
        // a jump does not carry the view up and down. The clamp below still drags the point along
        // once the feet are over 3 units above it.
        s += (ty - s) * Min(1.0f, 3.0f * dt);
    }
    s = Clamp(s, ty - 0.5f, ty + 3.0f);
    m_xSmoothedTarget.y = s;
    // A fifth of the height lag shows at once: with the feet 1 unit above the smoothed point, the
    // aim rises by 0.2. Taking off 1.9 then lifts it from foot height to the height looked at.
    m_xTargetPosition = Orvan_Vector_3(m_xSmoothedTarget.x, Clamp(s + 0.2f * (ty - s), ty - 0.5f, ty + 2.0f) - 1.9f,
                                       m_xSmoothedTarget.z);
    const float fToCamera = (m_xTargetPosition - m_xPosition).Length();
    // The distance grows to the real gap but is not shortened here. PlacementPass eases on from
    // it, so a player who runs off is not followed with a jerk.
    if (m_fDistance < fToCamera)
        m_fDistance = fToCamera;
}

void Dosk_CameraMode_Default::Place(Frame& w)
{
    int n = 0;
    bool bFirst = true;
    w.bRepositionAtStart = m_bReposition;
    Orvan_Euler_3 xAngles(m_fPitch, m_fYaw, 0.0f);
    // The first pass uses the steered angles. More follow only while m_bReposition is set, which a
    // successful pass clears; when the passes run out it stays set, and the search goes on in the
    // next frame.
    while (n < MAX_PLACEMENT_PASSES && (bFirst || m_bReposition))
    {
        if (m_bReposition && !bFirst)
        {
            // Viewpoints around the saved angles, wider with every pass.
            float fPitch = w.fSavedPitch;
            if (n > 20)
                fPitch += 2.0f * (Orvan_Random::s_xSharedGenerator.GetFloat01() - 0.5f) *
                          Min(1.0f, static_cast<float>(n - 10) / 10.0f);
            m_fPitch = Clamp(fPitch, PitchLow(), PitchHigh());
            // The yaw spreads by up to n / 10 of half a circle to each side: 18 degrees on the
            // second pass, the full circle from n = 10. The pitch joins in only after 20 passes,
            // by up to one radian.
            m_fYaw = Wrap(w.fSavedYaw + 2.0f * PI * (Orvan_Random::s_xSharedGenerator.GetFloat01() - 0.5f) *
                                            Min(1.0f, static_cast<float>(n) / 10.0f));
            xAngles = Orvan_Euler_3(m_fPitch, m_fYaw, 0.0f);
        }
        bFirst = false;
        ++n;
        PlacementPass(w, xAngles);
    }
    m_iLastPasses = n;
    if (!w.bRepositionAtStart)
        return;
    const float fMax = s_fDesiredMaxDistance;
    // From an old place within the maximum distance the camera swings to the new one over several
    // frames; from farther off it cuts there at once.
    if ((w.xPrevious - m_xTargetPosition).LengthSquared() < fMax * fMax)
    {
        // The goal is stored only when a swing begins; a search during a running swing leaves it
        // alone.
        if (!m_bCutTransition)
        {
            m_xCutPosition = m_xPosition;
            Orvan_Matrix_3x3 xFromPrevious = Orvan_Maths::IdentityMatrix3x3;
            const Orvan_Vector_3 xDirection = m_xTargetPosition - w.xPrevious;
            if (xDirection.Length() != 0.0f)
                Orvan_Maths::OrientationFromDirection(xFromPrevious, xDirection);
            m_xOrientation = xFromPrevious;
            Orvan_Euler_3 xPrevAngles;
            xPrevAngles.FromMatrix(xFromPrevious);
            // The swing in Finish is measured from these, so it starts with the angles at which
            // the old place sees the target now.
            w.fSavedPitch = xPrevAngles.x;
            w.fSavedYaw = xPrevAngles.y;
        }
        m_bCutTransition = true;
    }
    else
    {
        m_bCutTransition = false;
    }
}

// One try at the given angles. The end of the sweep counts if it is at least the minimum distance
// away and its pitch is in range; then m_bReposition and the fail time are cleared. Otherwise the
// camera goes back to its previous place and the fail time grows by dt, once for each failed pass
// and not once a frame.
bool Dosk_CameraMode_Default::PlacementPass(Frame& w, const Orvan_Euler_3& xAngles)
{
    const Dosk_ClientEntity_Player& rxPlayer = GetPlayer();
    const float dt = Orvan_Timers::s_fGameTime;
    const bool bDetached = GetCamera().IsVolumeLookupOff();
    const float fMin = s_fDesiredMinDistance;
    const float fDesired = GetDesiredDistance();
    xAngles.ToMatrix(m_xOrientation);

    // Distance: farther for the gummi and for Trune.
    float fCharacterDistance = fDesired;
    // With a desired distance of 7 and a maximum of 15, Trune gets 9 and the gummi 0.5 * (15 + 7)
    // = 11.
    if (rxPlayer.GetCharacterType() == CHARACTER_TRUNE)
        fCharacterDistance = fDesired + 2.0f;
    else if (rxPlayer.GetCharacterType() == CHARACTER_DORB)
        if (const Dosk_ClientEntity_Dorb* pxDorb = Dosk_ClientEntity_Dorb::s_xList.FindLive(rxPlayer.GetGUID()))
            if (pxDorb->GetBallState() == DOSK_DORB_GUMMI)
                fCharacterDistance = 0.5f * (s_fDesiredMaxDistance + fDesired);
    float fDistance = m_fDistance;
    // With volume lookup off the distance stays as it is. A search tries the plain desired
    // distance at once; normal following closes 4 * dt of the gap and stays between the minimum
    // and the maximum.
    if (!bDetached)
        fDistance = m_bReposition ? fDesired
                                  : Clamp(m_fDistance + (fCharacterDistance - m_fDistance) * Min(1.0f, 4.0f * dt),
                                          fMin, s_fDesiredMaxDistance);
    const Orvan_Vector_3 xCandidate = m_xTargetPosition - m_xOrientation.GetForward() * fDistance;

    // Where the sweep starts: the camera, or the target when the camera is
    // struggling.
    const float fLarger = Max(m_fLeftBlockedTime, m_fRightBlockedTime);
    const bool bHemmed = m_fLeftBlockedTime > 0.7f && m_fRightBlockedTime > 0.7f;
    Orvan_Vector_3 xFrom = m_xPosition;
    bool bMoved = false;
    if (m_fPlacementFailTime > 0.25f || fLarger > 0.3f || m_bReposition)
    {
        // With both sides blocked for over 0.7 s even the aim point may be shut in, so the sweep
        // starts just above the feet.
        xFrom = bHemmed ? Raised(w.xFeet, 0.25f) : m_xTargetPosition;
        bMoved = true;
    }
    Orvan_Vector_3 xDelta = xCandidate - xFrom;
    if (!bMoved && xDelta.LengthSquared() < 1e-5f)
    {
        // Not going anywhere: make sure no body has come to stand on it.
        const float h = 0.1767767f;
        const Orvan_Bounding_Box xBox = {m_xPosition.x - h, m_xPosition.x + h, m_xPosition.y - h,
                                         m_xPosition.y + h, m_xPosition.z - h, m_xPosition.z + h};
        Orvan_Physics_Broadphase_Query xQuery;
        xQuery.MakeQuery(xBox, true, true, false, true);
        for (const Orvan_Physics_Broadphase_Entry* p = xQuery.GetFirstEntry(); p; p = p->m_pxNext)
        {
            // The player's own body is left out, or it could count as the obstacle. With another
            // body found, the camera comes out from the target again, as if it had been
            // struggling.
            if (p->m_pxInstance && p->m_pxInstance->GetHandle() != rxPlayer.GetPhysicsHandle())
            {
                xFrom = m_xTargetPosition;
                xDelta = xCandidate - xFrom;
                bMoved = true;
                break;
            }
        }
    }
    const bool bStopAtFirst = !bMoved || (fLarger > 0.3f && !bDetached);
    const int iIgnore = rxPlayer.GetPhysicsHandle();
    auto Sweep = [&](const Orvan_Vector_3& xStart, const Orvan_Vector_3& xAlong) {
        return Dosk_CameraSweep::Sweep(xStart, xAlong, bStopAtFirst, iIgnore);
    };
    Dosk_CameraSweep::Result r = Sweep(xFrom, xDelta);
    if (Dosk_CameraSweep::IsBlocked(r, xDelta))
    {
        if (bMoved)
        {
            if (!bHemmed)
            {
                // The aim point may itself be out of reach, as under a low ceiling. The sweep up
                // from the feet ends at the last point that can be reached, and the way out starts
                // there.
                const Orvan_Vector_3 xLow = Raised(w.xFeet, 0.25f);
                const Dosk_CameraSweep::Result xUp = Sweep(xLow, m_xTargetPosition - xLow);
                r = Sweep(xUp.xEnd, xCandidate - xUp.xEnd);
            }
        }
        else
        {
            // The camera could not follow from where it was: come out from
            // the target, and slide along the wall until it is far enough.
            const float fReach = fMin + (fDesired - fMin) * Min(w.fSpeed, 1.0f);
            const float fReach2 = fReach * fReach;
            Orvan_Vector_3 xOut = xCandidate - m_xTargetPosition;
            if (xOut.LengthSquared() > fReach2)
            {
                const Dosk_CameraSweep::Result r4 = Sweep(m_xTargetPosition, xOut);
                if (r4.xMoved.LengthSquared() >= fReach2)
                {
                    r = r4;
                }
                else
                {
                    const Orvan_Vector_3 N = r4.xNormal;
                    // At an upright wall, a way out that is mostly level is made fully level, so
                    // the slide does not climb or sink along the wall.
                    if (std::fabs(N.y) < 0.1f && std::fabs(xOut.y) < std::fabs(xOut.x) &&
                        std::fabs(xOut.y) < std::fabs(xOut.z))
                        xOut.y = 0.0f;
                    // Along the wall: the way out less its part into the wall.
                    Orvan_Vector_3 t(0.0f, 0.0f, 0.0f);
                    if (xOut.LengthSquared() > 0.0f)
                    {
                        xOut.Normalise();
                        t = xOut - N * xOut.Dot(N);
                        t.Normalise();
                    }
                    const float L = r4.xMoved.Length();
                    const float td = t.Dot(xOut);
                    // Finds u so that L along the way out plus u along the wall is fReach long.
                    // For L = 3, fReach = 5 and td = 0.6 the root is 25 - 9 * 0.64 = 19.24, and u
                    // = -1.8 + 4.386 = 2.586. A negative root has no solution.
                    const float fRoot = fReach2 - L * L * (1.0f - td * td);
                    if (t.LengthSquared() > 0.0f && fRoot >= 0.0f)
                    {
                        const float u = -L * td + std::sqrt(fRoot);
                        const Orvan_Vector_3 xSlide = t * (u * 1.01f);
                        // The formula takes the first sweep to have run along xOut, which does not
                        // hold once its height was dropped, so the sum is measured again. The
                        // extra 1 % keeps rounding from failing this test.
                        if ((r4.xMoved + xSlide).LengthSquared() >= fReach2)
                        {
                            const Dosk_CameraSweep::Result r5 = Sweep(r4.xEnd, xSlide);
                            if ((r5.xEnd - m_xTargetPosition).LengthSquared() >= fReach2)
                            {
                                r = r5;
                                const Dosk_CameraSweep::Result r6 = Sweep(r5.xEnd, xCandidate - r5.xEnd);
                                // Compares squares, so the factor 4 means more than half of the
                                // remaining way. A shorter last leg is dropped and the camera
                                // stays at the end of the slide.
                                if (4.0f * r6.xMoved.LengthSquared() > (xCandidate - r5.xEnd).LengthSquared())
                                    r = r6;
                            }
                        }
                    }
                }
            }
        }
    }

    // Accept the place, then judge it.
    m_xPosition = r.xEnd;
    // Kept before the angles are read back from the real place: StepFreeLook takes the difference
    // as the sign that the camera could not go where it was steered.
    w.fRequestedPitch = xAngles.x;
    w.fRequestedYaw = xAngles.y;
    LookAtTargetFrom(m_xPosition, true);
    if (std::fabs(m_fPitch) >= STEEP_PITCH)
        m_fYaw = xAngles.y;
    // One percent of slack, since the steered pitch may sit exactly on its limit: a read-back of
    // -1.055 counts as -1.044 and still passes the limit of -1.047.
    const float fScaledPitch = 0.99f * m_fPitch;
    if (m_fDistance >= fMin && fScaledPitch >= PitchLow() && fScaledPitch <= PitchHigh())
    {
        m_bReposition = false;
        m_fPlacementFailTime = 0.0f;
        return true;
    }
    m_fPlacementFailTime += dt;
    m_xPosition = w.xPrevious;
    // Outside a search the angles have to match the place returned to. During one they are not
    // read back, as Place sets them from the saved angles before another pass.
    LookAtTargetFrom(m_xPosition, !m_bReposition);
    return false;
}

// --- Probes, free look and the cut swing --------------------------------------

bool Dosk_CameraMode_Default::ProbeBlocked(const Orvan_Vector_3& xStart) const
{
    const Orvan_Vector_3 xToCamera = m_xPosition - xStart;
    const float fLength = xToCamera.Length();
    // A camera right on the start point counts as clear, which also avoids dividing by 0 below.
    if (!(fLength > 0.0f))
        return false;
    Orvan_LOS_InputData xInput;
    xInput.Initialise(xStart, xToCamera * (1.0f / fLength), GetPlayer().GetGUID(), fLength, false, PROBE_FLAGS);
    const Orvan_LOS_OutputData* pxHit = Orvan_LOS::TestAgainstEverything(&xInput);
    return pxHit->m_ucEnvironmentHit != 0 || pxHit->m_uGUID != 0;
}

// Turns the view without moving the camera when the camera cannot follow the input. The offset
// grows while the player is slow and the reached angle differs from the asked one, or while input
// undoes an earlier offset. It drains when the camera is hindered or the player moves on, and
// otherwise holds. Full input adds 0.4 radians a second, so the pitch limit of 0.2 is reached in
// half a second.
void Dosk_CameraMode_Default::StepFreeLook(float& rfOffset, float fLook, float fRequested, float fActual,
                                           float fLimit, const Frame& w)
{
    const float dt = Orvan_Timers::s_fGameTime;
    if (w.fSpeed < 5.0f && std::fabs(fLook) > 0.1f &&
        (std::fabs(Wrap(fRequested - fActual)) > 0.01f || (rfOffset != 0.0f && Sign(rfOffset) != Sign(fLook))))
    {
        rfOffset = Clamp(rfOffset + 0.4f * fLook * dt, -fLimit, fLimit);
        // The jump to 0 does not show, because Finish ignores offsets below 0.1.
        if (rfOffset != 0.0f && Sign(rfOffset) != Sign(fLook) && std::fabs(rfOffset) < 0.1f)
            rfOffset = 0.0f;
        if (m_fDistance > s_fDesiredMinDistance)
            m_fPlacementFailTime = 0.01f;
    }
    else if (m_fPlacementFailTime > 0.0f || Max(m_fLeftBlockedTime, m_fRightBlockedTime) > 0.3f || m_bReposition ||
             w.fSpeed > 1.0f)
    {
        rfOffset = TowardZero(rfOffset, 0.4f * dt);
    }
}

void Dosk_CameraMode_Default::Finish(Frame& w)
{
    const float dt = Orvan_Timers::s_fGameTime;
    // Speed weakens free look: at speed 4 a full input counts as 0.2, and beyond speed 9 it falls
    // under 0.1 and counts as none.
    const float fLookH = w.fLookH / (1.0f + w.fSpeed);
    const float fLookV = w.fLookV / (1.0f + w.fSpeed);

    // Side probes from beside the player's middle to the camera.
    const Orvan_Vector_3 xSide = m_xOrientation.GetRight() * 0.25f;
    const Orvan_Vector_3 xMiddle = Raised(w.xFeet, 0.5f);
    for (float* pfTime : {&m_fLeftBlockedTime, &m_fRightBlockedTime})
    {
        const Orvan_Vector_3 xStart = pfTime == &m_fLeftBlockedTime ? xMiddle - xSide : xMiddle + xSide;
        if (ProbeBlocked(xStart))
        {
            *pfTime += dt;
        }
        else
        {
            // A long block ends with the first clear probe, but only 0.1 s of clear probes brings
            // the timer to rest at -0.1, the value Steer waits for before it slows the orbit.
            if (*pfTime > 0.0f)
                *pfTime = 0.0f;
            *pfTime = Max(-0.1f, *pfTime - dt);
        }
    }

    // Hemmed in on both sides and nearly still: hold.
    if (m_fLeftBlockedTime > 0.0f && m_fRightBlockedTime > 0.0f && w.fSpeed < 4.0f &&
        !(w.bRepositionAtStart && std::fabs(fLookH) <= 0.1f && std::fabs(fLookV) <= 0.1f))
    {
        // Takes back this frame's placement, so the camera does not shift about between two
        // obstacles. A place from a search stands if there is no look input.
        m_xPosition = w.xPrevious;
        LookAtTargetFrom(m_xPosition, true);
    }

    if (std::fabs(fLookH) <= 0.1f && std::fabs(fLookV) <= 0.1f)
        m_fNoLookInputTime += dt;
    else
        m_fNoLookInputTime = 0.0f;

    // Has to come after the probes and the hold above, since it reads their timers and the angles
    // of the final place.
    StepFreeLook(m_fPitchLookOffset, fLookV, w.fRequestedPitch, m_fPitch, 0.2f, w);
    StepFreeLook(m_fYawLookOffset, fLookH, w.fRequestedYaw, m_fYaw, 0.4f, w);

    if (m_bCutTransition)
    {
        // Goes to the goal for a moment to read its angles and distance; the swing then takes one
        // step from the old values toward them.
        m_xPosition = m_xCutPosition;
        LookAtTargetFrom(m_xPosition, true);
        const float L = (m_xTargetPosition - w.xPrevious).Length();
        const float dp = Wrap(m_fPitch - w.fSavedPitch);
        const float dy = Wrap(m_fYaw - w.fSavedYaw);
        const float dd = m_fDistance - L;
        if (std::fabs(dp) > 0.1f || std::fabs(dy) > 0.1f)
        {
            // Swing from the old viewpoint toward the new one.
            m_fPitch = w.fSavedPitch + Sign(dp) * Min(std::fabs(dp), 10.0f * dt);
            // At 1/60 s a step is at most 0.167 in pitch, 0.333 in yaw and 0.033 in distance, so a
            // yaw gap of 1 radian closes in about three frames. With both angles within 0.1, the
            // camera takes the goal itself.
            m_fYaw = w.fSavedYaw + Sign(dy) * Min(std::fabs(dy), 20.0f * dt);
            m_fDistance = L + Sign(dd) * Min(std::fabs(dd), 2.0f * dt);
            Orvan_Euler_3(m_fPitch, m_fYaw, 0.0f).ToMatrix(m_xOrientation);
            const Orvan_Vector_3 xAlong = -m_xOrientation.GetForward() * m_fDistance;
            const Dosk_CameraSweep::Result r =
                Dosk_CameraSweep::Sweep(m_xTargetPosition, xAlong, true, GetPlayer().GetPhysicsHandle());
            // The sweep keeps the swing from passing through walls. With half a unit of room or
            // less the swing is given up, and the camera stands at the goal set above.
            if (r.xMoved.LengthSquared() > 0.25f)
                m_xPosition = r.xEnd;
            else
                m_bCutTransition = false;
        }
        else
        {
            m_bCutTransition = false;
        }
    }

    if (!m_bReposition)
    {
        auto Beyond = [](float f) { return std::fabs(f) < 0.1f ? 0.0f : f - Sign(f) * 0.1f; };
        // The first 0.1 of an offset is hidden: 0.15 turns the view by 0.05. The offsets go into
        // the matrix only, not into m_fPitch and m_fYaw, so they do not steer the next placement.
        Orvan_Euler_3(m_fPitch + Beyond(m_fPitchLookOffset), m_fYaw + Beyond(m_fYawLookOffset), 0.0f)
            .ToMatrix(m_xOrientation);
    }
}

// --- The older update ----------------------------------------------------------

void Dosk_CameraMode_Default::MoveCameraOnSpring(const Orvan_Vector_3& xDirection, float fMaximum, float* pfSpring,
                                                 unsigned short uPolyFlagsToIgnore)
{
    float& rfSpring = *pfSpring;
    // A spring lengthens step by step but is cut at once to the way the sweep could cover. One of
    // 5 that meets a wall at 3 is 3 after this call and then regains 0.133 per frame of 1/60 s.
    if (rfSpring < fMaximum)
        rfSpring += SPRING_RATE * Orvan_Timers::GetGameTimeSlice();
    rfSpring = Clamp(rfSpring, 0.0f, fMaximum);
    const Dosk_CameraSweep::Result xResult =
        Dosk_CameraSweep::Sweep(m_xPosition, xDirection * rfSpring, Dosk_CameraSweep::Chase(uPolyFlagsToIgnore));
    m_xPosition = xResult.xEnd;
    rfSpring = Clamp(xResult.xMoved.Length(), 0.0f, fMaximum);
}

// Builds the place anew each frame from the player's head outward, without search, side probes or
// free look. What carries over is the angles, the spring lengths, the followed height, the
// velocity history and the floor timer.
void Dosk_CameraMode_Default::LegacyUpdate()
{
    static const u32 s_uGlide = Orvan_GetHashID("Dosk_Pimm_Move_Glide");
    const Dosk_ClientEntity_Player& rxPlayer = GetPlayer();
    const Orvan_Vector_3 xFeet = rxPlayer.GetFeetPos();
    const float dt = Orvan_Timers::GetGameTimeSlice();
    const float fLookV = rxPlayer.GetControlLookVertical();

    // Steering: a locked-on target, else the look input; lock-behind.
    Orvan_Euler_3 xAngles;
    if (AnglesToLockedTarget(xFeet, xAngles))
    {
        const float dy = Wrap(xAngles.y - m_fYaw);
        // Turns at two pi a second from 0.5 radians off and slows in proportion below that: 0.25
        // off gives half the rate, so the view settles on the target without overshooting.
        m_fYaw += dt * Min(2.0f, 2.0f * std::fabs(dy) / 0.5f) * PI * Sign(dy);
        const float dp = Wrap(xAngles.x - m_fPitch);
        m_fPitch += dt * Min(2.0f, 2.0f * std::fabs(dp) / 0.4f) * PI * Sign(dp);
        if (std::fabs(dp) > 0.4f)
            m_fPitch += dt * 2.0f * PI * Sign(dp);
    }
    else
    {
        m_fYaw += Wrap(dt * PI * rxPlayer.GetControlLookHorizontal());
        m_fPitch += Clamp(dt * 0.5f * PI * fLookV, -TILT_LIMIT, TILT_LIMIT);
    }
    const float fHeading = rxPlayer.GetYOrientation();
    // The hard lock sets the yaw at once and leaves the pitch alone, while the plain lock eases
    // both.
    if (rxPlayer.GetHardLockCameraBehind())
        m_fYaw = fHeading;
    else if (rxPlayer.GetLockCameraBehind())
    {
        m_fYaw += dt * 2.0f * Wrap(fHeading - m_fYaw);
        m_fPitch += dt * 2.0f * Wrap(-m_fPitch);
    }
    m_fPitch = Clamp(m_fPitch, LOWEST_PITCH, HIGHEST_PITCH);

    // The direction of travel over the last four frames.
    m_axVelocityHistory[m_uVelocityHistoryIndex] = rxPlayer.GetVelocity();
    // The four entries form a ring, so each new velocity replaces the oldest one. The average
    // softens a jolt that lasts a single frame.
    m_uVelocityHistoryIndex = (m_uVelocityHistoryIndex + 1) % 4;
    Orvan_Vector_3 xAverage =
        (m_axVelocityHistory[0] + m_axVelocityHistory[1] + m_axVelocityHistory[2] + m_axVelocityHistory[3]) * 0.25f;
    // Has to be read before Normalise, which leaves only the direction.
    float fSpeed = xAverage.Length();
    xAverage.Normalise();
    const float fTravelHeading =
        (xAverage.x != 0.0f || xAverage.z != 0.0f) ? std::atan2(xAverage.x, xAverage.z) : m_fYaw;
    if (fSpeed > 0.1f)
        m_fYaw += Dosk_CameraAngles::MirroredBehind(Wrap(fTravelHeading - m_fYaw)) * dt * 0.3f * fSpeed;

    // The pitch of travel, returning once the player has stood a moment.
    float fSlope = std::asin(Clamp(xAverage.y, -1.0f, 1.0f));
    const bool bOnFloor = rxPlayer.IsInContactWithFloor();
    // A rising slope would tilt the view up. In the air, or when the player runs toward the
    // camera, its size alone counts, so the view tilts down instead.
    if (!bOnFloor || std::fabs(Wrap(fTravelHeading - m_fYaw)) > 0.5f * PI)
        fSlope = std::fabs(fSlope);
    const float fTravelPitch = -Clamp(fSlope, -FOLLOW_PITCH_LIMIT, FOLLOW_PITCH_LIMIT);
    if (bOnFloor)
    {
        if (m_fFloorTime < FLOOR_TIME)
        {
            m_fFloorTime += dt;
            // Reached once per landing, as the timer then stays full until the player leaves the
            // floor. Look input or a nearly level gap ends the return for good.
            if (m_fFloorTime >= FLOOR_TIME)
                m_bPitchReturn = true;
        }
    }
    else
    {
        m_bPitchReturn = false;
        m_fFloorTime = 0.0f;
    }
    if (m_bPitchReturn)
    {
        if (fLookV == 0.0f && fTravelPitch - m_fPitch > 0.1f)
            fSpeed = 8.0f;
        else
            m_bPitchReturn = false;
    }
    if (fSpeed > 0.1f)
    {
        const float dp = Wrap(fTravelPitch - m_fPitch);
        m_fPitch += dp * Min(1.0f, fSpeed * dt * (dp > 0.0f ? 0.15f : 0.2f));
    }
    const float fBias = rxPlayer.GetCameraPitchBias();
    if (fBias != 0.0f)
        m_fPitch += dt * 2.0f * Wrap(fBias - m_fPitch);
    Orvan_Euler_3(m_fPitch, m_fYaw, 0.0f).ToMatrix(m_xOrientation);
    const Orvan_Vector_3 xForward = m_xOrientation.GetForward();
    const Orvan_Vector_3 xBack = -xForward;

    // The followed point: the feet's, its height lagging behind.
    m_xSmoothedTarget.x = xFeet.x;
    m_xSmoothedTarget.z = xFeet.z;
    if (m_xSmoothedTarget.y >= NOT_SEEDED)
        m_xSmoothedTarget.y = xFeet.y;
    // Gliding lowers the followed height by 2 units, since a larger y is lower.
    const float ty = xFeet.y + (rxPlayer.GetCurrentMoveHash() == s_uGlide ? 2.0f : 0.0f);
    m_xSmoothedTarget.y += (ty - m_xSmoothedTarget.y) * Min(1.0f, 3.0f * dt);
    m_xSmoothedTarget.y = Clamp(m_xSmoothedTarget.y, ty - 0.5f, ty + 3.0f);

    // Three springs from the head: out to the aim point, down with the
    // height's lag, then back.
    const float h = rxPlayer.GetHeightForCamera();
    const Orvan_Vector_3 xHead = Raised(xFeet, h - 0.25f);
    m_xPosition = xHead;
    // Head offset and lift add up to 1.65 above the feet for every body height. A body of 1.2
    // starts at 0.95 and rises 0.7; with 4 straight back the arm is 4.06 long.
    Orvan_Vector_3 xArm = Raised(xHead, 1.9f - h) + xBack * ARM_REACH - xHead;
    const float fArm = xArm.Length();
    xArm.Normalise();
    const float fOld = m_fSpringDistance;
    MoveCameraOnSpring(xArm, fArm, &m_fSpringDistance, 0x2304);
    Orvan_Vector_3 xLag = m_xSmoothedTarget - xFeet;
    float fLag = xLag.Length();
    xLag.Normalise();
    // The lag is its own spring and already at its maximum, so it is applied in full at once, and
    // the length left over is not kept.
    MoveCameraOnSpring(xLag, fLag, &fLag, 0x2104);
    // An arm of no length (a body as tall as the aim is high) leaves the
    // back spring the whole distance.
    const float fArmShare = fArm > 0.0f ? ARM_REACH / fArm : 0.0f;
    const float fWanted = GetDesiredDistance() - fArmShare * m_fSpringDistance;
    // What the first spring loses to an obstacle goes to the back spring at once. With a share
    // near 1, a first spring cut from 4 to 3 lifts a back spring of 2 to 3, and the camera does
    // not lurch forward while it regrows.
    if (fOld > m_fSpringDistance && m_fSpringBackDistance < fWanted)
        m_fSpringBackDistance = Min(m_fSpringBackDistance + fArmShare * (fOld - m_fSpringDistance), fWanted);
    MoveCameraOnSpring(xBack, fWanted, &m_fSpringBackDistance, 0x2104);

    // Inside the player's own box: up to its top, the back spring spent.
    const Orvan_Physics_Object* pxBody = rxPlayer.GetPhysicsObject();
    if (pxBody && Dosk_CameraAngles::Contains(pxBody->GetBoundingBox(), m_xPosition))
    {
        m_xPosition.y = pxBody->GetBoundingBox().fMinY;
        // Starts the back spring from 0, so the camera draws away again gradually once it is clear
        // of the box.
        m_fSpringBackDistance = 0.0f;
    }
    // The reverse of the newer update: here the target follows from the camera's place, set ahead
    // by the length of both springs.
    m_xTargetPosition = m_xPosition + xForward * (m_fSpringBackDistance + m_fSpringDistance);
}
