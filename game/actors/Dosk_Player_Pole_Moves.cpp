/*
 * Lets a character grab a vertical pole, climb it, slide down, turn about it and step off, as
 * moves linked into a graph. Each move's start test goes through a shared one that picks the pole,
 * stores it as pending and works out that move's own height limits, which the later checks rely
 * on. From there the stick and the height of the hands or of the owner largely decide what may
 * start and when it ends. World y grows downwards, so a larger y is lower and a rising body has a
 * negative y velocity.
 */
#include "game/actors/Dosk_Player_Pole_Moves.h"

#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530717959f;

// The orientation of pitch, yaw and roll (yaw about the vertical).
Orvan_Matrix_3x3 EulerMatrix(float p, float y, float r)
{
    const float cp = std::cos(p), sp = std::sin(p), cy = std::cos(y), sy = std::sin(y), cr = std::cos(r),
                sr = std::sin(r);
    // The third, sixth and ninth values are the turned local z axis. Without pitch it is (sin yaw,
    // 0, cos yaw), so a yaw can be read back as atan2 of elements 2 and 8.
    return Orvan_Matrix_3x3(cy * cr + sr * sp * sy, cr * sp * sy - cy * sr, cp * sy, cp * sr, cp * cr, -sp,
                            sr * sp * cy - sy * cr, sy * sr + cr * sp * cy, cp * cy);
}

Orvan_Matrix_3x3 MatrixOf(const Orvan_Quat& q)
{
    Orvan_Matrix_3x3 m;
    q.ToMatrix(m);
    return m;
}
} // namespace

// ---------------------------------------------------------------------------
// The family's base

Dosk_Move_Pole::Dosk_Move_Pole(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, u32 uFlags,
                               u32 uAttractorFlags)
    : Dosk_Move_Attractor(pxSystem, uHash)
{
    m_uAnim = uAnim;
    m_uFlags = uFlags;
    m_uAttractorFlags = uAttractorFlags;
    m_uMarkerHash = MARKER_HANDS;
}

bool Dosk_Move_Pole::AttractorCanBeUsed_Front(const Orvan_Attractor_Compiled* pxAttractor)
{
    const Dosk_ClientEntity_Actor* pxActor = Dosk_Movement_System::GetCallbackActor();
    Orvan_Vector_3 d;
    if (pxActor == nullptr || pxAttractor == nullptr || !GetMarker(pxActor, MARKER_HANDS, d, true))
        return false;
    d = d - pxAttractor->m_axNodes[0].m_xPosition;
    // The pole is vertical, so with y dropped its first node stands for the whole axis. Hands
    // above or below the ends still pass here; the moves that care check the height themselves. An
    // offset of (0.3, 2, 0.5) counts as 0.58 and is within the 0.6 reach.
    d.y = 0.0f;
    const float r = pxActor->GetCharacterType() == BALL_CHARACTER ? BALL_REACH : REACH;
    return d.Length() <= r;
}

// Stores the limits and the pending pole before the calling move has made its own checks, so an
// override must call this first and can read both afterwards. Of several poles in reach, the first
// in the cached list is taken.
bool Dosk_Move_Pole::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::ShouldStart(pxMsg))
        return false;
    const Orvan_Attractor_Compiled* const* ppxFound = nullptr;
    unsigned int uCount = 0;
    if (!m_pxMovementSystem->GetCachedAttractors(TYPE, &AttractorCanBeUsed_Front, nullptr, &ppxFound, &uCount) ||
        uCount == 0)
        return false;
    const Orvan_Attractor_Compiled& a = *ppxFound[0];
    // Ends at y 2 and 6 give a top limit of 2 and a bottom limit of 5.6, whichever node comes
    // first.
    const float y0 = a.m_axNodes[0].m_xPosition.y, y1 = a.m_axNodes[1].m_xPosition.y;
    // The lower end has the larger y (the end point when level).
    m_fBottomLimit = (y0 > y1 ? y0 : y1) - BOTTOM_MARGIN;
    m_fTopLimit = y0 > y1 ? y1 : y0;
    SetPendingAttractor(a.m_uID);
    return true;
}

bool Dosk_Move_Pole::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Attractor::Start(pxMsg))
        return false;
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Physics_Object* pxBody = pxOwner != nullptr ? pxOwner->GetPhysicsObject() : nullptr;
    if (pxBody == nullptr)
        return false;
    // The bit is added to those the body already ignores, so earlier exemptions are kept.
    SetOwnerPolysToIgnore(static_cast<u16>(pxBody->GetFlagsOfPolysToIgnore() | POLYS_TO_IGNORE));
    return true;
}

float Dosk_Move_Pole::OwnerY() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    return pxOwner != nullptr ? pxOwner->GetCurrentPosition().y : 0.0f;
}

bool Dosk_Move_Pole::GetHandsY(float& rfY) const
{
    Orvan_Vector_3 x;
    if (!GetMarker(GetOwner(), MARKER_HANDS, x, true))
        return false;
    rfY = x.y;
    return true;
}

bool Dosk_Move_Pole::GetAnimFraction(float fScale, float& rfFraction) const
{
    const Orvan_AnimationController_Animation* pxController = GetOwner() != nullptr ? FindAnimController() : nullptr;
    if (pxController == nullptr)
        return false;
    // With a scale of 5 the fraction fills in the first fifth of the animation: 0.1 played gives
    // 0.5, and 0.2 or more gives 1.
    const float k = fScale * pxController->GetAdjustedAnimPlayed();
    rfFraction = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
    return true;
}

// ---------------------------------------------------------------------------
// Grabbing

Dosk_Move_Pole_EnterBottom::Dosk_Move_Pole_EnterBottom(Dosk_Movement_System* pxSystem, unsigned int uHash)
    : Dosk_Move_Pole_EnterBottom(pxSystem, uHash, 91)
{
}

Dosk_Move_Pole_EnterBottom::Dosk_Move_Pole_EnterBottom(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim)
    : Dosk_Move_Pole(pxSystem, uHash, uAnim, 0x910B8000u, 0)
{
    m_uAnimPlayFlags = 0x01400000u;
    m_fApproachSpeed = 30.0f;
}

Dosk_Move_Pole_EnterJump::Dosk_Move_Pole_EnterJump(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Pole_EnterBottom(pxSystem, HASH, 92)
{
}

// The bounds are the cosines of 22.5, 67.5, 112.5 and 157.5 degrees, halfway between the eighths,
// so the direction must be level and of unit length. For (0.5, 0, 0.866), 30 degrees off, z falls
// in the second band and the result is 45 degrees, positive because x is.
float Dosk_Move_Pole_EnterBottom::SnapApproachYaw(const Orvan_Vector_3& l)
{
    float fExtra = PI;
    if (l.z > 0.92388f)
        fExtra = 0.0f;
    else if (l.z > 0.38268f)
        fExtra = 0.25f * PI;
    else if (l.z > -0.38268f)
        fExtra = 0.5f * PI;
    else if (l.z > -0.92388f)
        fExtra = 0.75f * PI;
    return l.x > 0.0f ? fExtra : (l.x < 0.0f ? -fExtra : 0.0f);
}

bool Dosk_Move_Pole_EnterBottom::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Pole::ShouldStart(pxMsg))
        return false;
    const Orvan_Attractor_Compiled* a = GetPendingAttractor();
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (a == nullptr || pxOwner == nullptr)
        return false;
    Orvan_Vector_3 v(0.0f, 0.0f, 0.0f);
    if (const Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject())
        pxBody->GetActorJumpVelocity(v);
    // Upward speed is negative, so a jump can take the pole only once it has stopped rising.
    // Without a physics body the speed stays zero and passes.
    if (v.y < 0.0f)
        return false;

    // The way the player wants to go.
    Orvan_Vector_3 w(0.0f, 0.0f, 0.0f);
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    Orvan_Vector_2 xOverride(0.0f, 0.0f);
    // An active override replaces the stick, and either must reach half strength (0.25 is 0.5
    // squared). An owner that is not a player keeps a magnitude of 0 and is refused.
    if (pxPlayer != nullptr && pxPlayer->GetAirbourneControlOverride(&xOverride))
    {
        w = Orvan_Vector_3(xOverride.x, 0.0f, xOverride.y);
        if (!(w.LengthSquared() >= 0.25f))
            return false;
    }
    else
    {
        float fMagnitude = 0.0f;
        if (pxPlayer != nullptr)
            pxPlayer->GetInputMovement(&w, nullptr, &fMagnitude);
        w.y = 0.0f;
        if (!(fMagnitude >= 0.5f))
            return false;
    }
    w.Normalise();

    const Orvan_Vector_3& P = pxOwner->GetCurrentPosition();
    Orvan_Vector_3 d = a->m_axNodes[0].m_xPosition - P;
    d.y = 0.0f;
    if (d.LengthSquared() < 0.000001f)
        return false;
    d.Normalise();
    // A negative product means the push points more than 90 degrees away from the pole.
    if (d.Dot(w) < 0.0f)
        return false;
    float fHandsY = 0.0f;
    if (!GetHandsY(fHandsY) || fHandsY < m_fTopLimit || fHandsY > m_fBottomLimit)
        return false;
    if (BuddyInTheWay(Orvan_Vector_3(0.0f, 0.0f, 0.5f), true))
        return false;
    Orvan_Vector_3 m;
    if (!GetMarker(pxOwner, MARKER_HANDS, m, false))
        return false;

    // Face the pole, snapped to eighths of a turn from its face.
    Orvan_Vector_3 n;
    a->GetNormal(n);
    n.y = 0.0f;
    n.Normalise();
    Orvan_Matrix_3x3 R0;
    Orvan_Maths::OrientationFromDirection(R0, -n);
    float fYaw = std::atan2(R0[2], R0[8]);
    // The direction to the pole is brought into the frame that faces against the pole's normal,
    // and the snapped turn is added to that frame's yaw. The sum is then wrapped to a half turn
    // either way: 170 plus 45 degrees is 215, which becomes -145.
    fYaw = std::fmod(fYaw + SnapApproachYaw(R0.ApplyTranspose(d)), TWO_PI);
    if (fYaw < -PI)
        fYaw += TWO_PI;
    else if (fYaw >= PI)
        fYaw -= TWO_PI;
    const Orvan_Matrix_3x3 R = EulerMatrix(0.0f, fYaw, 0.0f);

    Orvan_Vector_3 T = a->m_axNodes[0].m_xPosition;
    // Taking the owner's own height keeps both the path checked for a buddy and the final target
    // level.
    T.y = P.y;
    if (BuddyInTheWay(T - P, false))
        return false;
    // The marker offset is turned by the final facing, not the present one, so that the hands meet
    // the axis once the turn is done. A marker 0.3 ahead leaves the owner 0.3 short of the axis.
    Orvan_Vector_3 xTurned = R * m;
    xTurned.y = 0.0f;
    SetTargetPosAndOri(T - xTurned, R);
    return true;
}

bool Dosk_Move_Pole_EnterBottom::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Pole::Start(pxMsg))
        return false;
    Dosk_ServerEntity_InteractionTrigger::ClientTrigger(INTERACTION_POLE);
    return true;
}

void Dosk_Move_Pole_EnterBottom::GetPosition(Orvan_Vector_3& rxOut) const
{
    // Without the controller the owner stays at the start. With it the approach is complete after
    // a fifth of the animation and then holds the target.
    rxOut = m_xStartPos;
    float k = 0.0f;
    if (GetAnimFraction(5.0f, k))
        rxOut = m_xStartPos + (m_xTargetPos - m_xStartPos) * k;
}

void Dosk_Move_Pole_EnterBottom::GetOrient(Orvan_Matrix_3x3& rxOut) const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    float k = 0.0f;
    if (pxOwner == nullptr)
        rxOut = MatrixOf(m_xStartOri);
    else if (!GetAnimFraction(5.0f, k))
        rxOut = pxOwner->GetCurrentOrientation();
    else
        rxOut = MatrixOf(Orvan_Quat::Slerp(m_xStartOri, m_xTargetOri, k));
}

// ---------------------------------------------------------------------------
// On the pole

Dosk_Move_Pole_Rest::Dosk_Move_Pole_Rest(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Pole(pxSystem, HASH, 86, 0xF1138000u, 0x80000000u)
{
}

bool Dosk_Move_Pole_Rest::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Pole::ShouldStart(pxMsg))
        return false;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    // Without this wait the rest could cut into a climb or a turn still under way, as both link to
    // it.
    return pxCurrent == nullptr || pxCurrent->HasFinished();
}

bool Dosk_Move_Pole_Rest::HasFinished() const
{
    if (GetOwner() == nullptr)
        return true;
    // Past the bottom limit the rest holds until the stick is pulled down, the same input that
    // stepping off asks for.
    if (OwnerY() > m_fBottomLimit)
        return GetStick() == STICK_DOWN;
    return Dosk_Move_Attractor::HasFinished();
}

unsigned int Dosk_Move_Pole_Rest::GetFidgetAnim() const
{
    // The mask leaves 0 to 3, so the animation is one of 87 to 90; a step value of 6 gives 90.
    return 87 + ((Orvan_Random::s_xSharedGenerator.Step() >> 1) & 3);
}

Dosk_Move_Pole_ClimbUp::Dosk_Move_Pole_ClimbUp(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Pole(pxSystem, HASH, 96, 0xF1138000u, 0x80000000u)
{
}

bool Dosk_Move_Pole_ClimbUp::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    float fHandsY = 0.0f;
    // The base test has to come first, since it refreshes the top limit that the hands are
    // compared with. The negative y looks for a buddy slightly upwards; the slide looks downwards
    // with 0.7.
    return Dosk_Move_Pole::ShouldStart(pxMsg) && GetStick() == STICK_UP && GetOwner() != nullptr &&
           GetHandsY(fHandsY) && fHandsY > m_fTopLimit && !BuddyInTheWay(Orvan_Vector_3(0.0f, -0.2f, 0.5f), true);
}

bool Dosk_Move_Pole_ClimbUp::HasFinished() const
{
    if (Dosk_Move_Attractor::HasFinished() || GetOwner() == nullptr)
        return true;
    float fHandsY = 0.0f;
    if (!GetHandsY(fHandsY))
        return false;
    if (fHandsY <= m_fTopLimit || BuddyInTheWay(Orvan_Vector_3(0.0f, -0.2f, 0.5f), true))
        return true;
    // Though const, the method changes the controller below. Once the loop flag is cleared,
    // pushing up again does not set it back here, so the climb still ends with that cycle.
    if (GetStick() == STICK_UP)
        return false;
    // Let go: the cycle plays out, then the base test ends the move.
    if (Orvan_AnimationController_Animation* pxController = FindAnimController())
        pxController->m_uFlags &= ~PLAY_FLAG_LOOP;
    return false;
}

Dosk_Move_Pole_SlideDown::Dosk_Move_Pole_SlideDown(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Pole(pxSystem, HASH, 99, 0xF1138000u, 0x80000000u)
{
}

bool Dosk_Move_Pole_SlideDown::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    return Dosk_Move_Pole::ShouldStart(pxMsg) && GetStick() == STICK_DOWN && GetOwner() != nullptr &&
           OwnerY() <= m_fBottomLimit && !BuddyInTheWay(Orvan_Vector_3(0.0f, 0.7f, 0.5f), true);
}

bool Dosk_Move_Pole_SlideDown::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Pole::Start(pxMsg))
        return false;
    // The base start has already failed if there is no owner, so none is checked for here.
    const Orvan_Vector_3 xAt = GetOwner()->GetCurrentPosition();
    Orvan_Sound_Event_System::PlayEvent(Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_SLIDE, false),
                                        &m_iSlideSoundHandle, &xAt, 1.0f);
    return true;
}

bool Dosk_Move_Pole_SlideDown::HasFinished() const
{
    // The slide ends at the very height from which stepping off is allowed, so this comparison and
    // the one in the exit's start test have to stay matched.
    if (GetOwner() == nullptr || OwnerY() >= m_fBottomLimit || BuddyInTheWay(Orvan_Vector_3(0.0f, 0.7f, 0.5f), true))
        return true;
    return GetStick() != STICK_DOWN;
}

void Dosk_Move_Pole_SlideDown::Finish()
{
    // The handle kept by Start is the only hold on the sound, so Finish and Abort both have to
    // stop it.
    Orvan_Sound_Event_System::Stop(m_iSlideSoundHandle);
    Dosk_Move_Attractor::Finish();
}

void Dosk_Move_Pole_SlideDown::Abort()
{
    Orvan_Sound_Event_System::Stop(m_iSlideSoundHandle);
    Dosk_Move_Attractor::Abort();
}

Dosk_Move_Pole_SlideStop::Dosk_Move_Pole_SlideStop(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Pole(pxSystem, HASH, 100, 0xF1038000u, 0x80000000u)
{
}

bool Dosk_Move_Pole_SlideStop::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Pole::ShouldStart(pxMsg))
        return false;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    // The slide has ended by now: the stick was let go, the bottom was reached or a buddy was in
    // the way.
    return pxCurrent == nullptr || pxCurrent->HasFinished();
}

// ---------------------------------------------------------------------------
// Turning

Dosk_Move_Pole_Turn::Dosk_Move_Pole_Turn(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, bool bLeft)
    : Dosk_Move_Pole(pxSystem, uHash, uAnim, 0xB1038000u, 0x80000000u), m_bLeft(bLeft)
{
}

bool Dosk_Move_Pole_Turn::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    return Dosk_Move_Pole::ShouldStart(pxMsg) && GetOwner() != nullptr &&
           GetStick() == (m_bLeft ? STICK_LEFT : STICK_RIGHT);
}

void Dosk_Move_Pole_Turn::GetPosition(Orvan_Vector_3& rxOut) const
{
    Dosk_Move_Attractor::GetPosition(rxOut);
    const Orvan_Attractor_Compiled* a = GetAttractor();
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (m_uMarkerHash == 0 || a == nullptr || pxOwner == nullptr)
        return;
    Orvan_Vector_3 m(0.0f, 0.0f, 0.0f);
    GetMarker(pxOwner, m_uMarkerHash, m, false);
    Orvan_Matrix_3x3 R;
    GetOrient(R);
    Orvan_Vector_3 u;
    a->GetAxisDirection(u);
    // S is where the owner would be with its marker on the first node under the current turn.
    // Keeping only the part of the base position along the axis through S swings the body round
    // while the hands stay on the pole, at the same height. With u = (0, 1, 0), S = (10, 3, 4.7)
    // and a base position of (10.1, 6, 4.8), the result is (10, 6, 4.7). The axis direction has to
    // be of unit length for this.
    const Orvan_Vector_3 S = a->m_axNodes[0].m_xPosition - R * m;
    rxOut = S + u * (rxOut - S).Dot(u);
}

void Dosk_Move_Pole_Turn::GetOrient(Orvan_Matrix_3x3& rxOut) const
{
    float k = 0.0f;
    if (!GetAnimFraction(1.0f, k))
    {
        Dosk_Move_Attractor::GetOrient(rxOut);
        return;
    }
    // The angles are taken from the starting orientation on each call, so the turn does not build
    // up from frame to frame. They follow the same order as EulerMatrix, which puts them together
    // again.
    const Orvan_Quat& q = m_xStartOri;
    const float s = 2.0f * (q.w * q.x - q.y * q.z);
    // Rounding can push the sine just past 1, where asin would give NaN.
    const float fPitch = s >= 1.0f ? 0.5f * PI : (s <= -1.0f ? -0.5f * PI : std::asin(s));
    float fYaw = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    const float fRoll = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    // Halfway through a left turn this adds 22.5 degrees; at the end of a right turn it takes off
    // 45.
    fYaw += (m_bLeft ? 0.25f : -0.25f) * PI * k;
    rxOut = EulerMatrix(fPitch, fYaw, fRoll);
}

// ---------------------------------------------------------------------------
// Stepping off

Dosk_Move_Pole_ExitBottom::Dosk_Move_Pole_ExitBottom(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Pole(pxSystem, HASH, 93, 0x51038040u, 0)
{
}

bool Dosk_Move_Pole_ExitBottom::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Pole::ShouldStart(pxMsg) || GetOwner() == nullptr || OwnerY() < m_fBottomLimit ||
        GetStick() != STICK_DOWN)
        return false;
    // The line runs from the owner's position along positive y, which is down. Ground further than
    // 0.7 below does not count, and the step off is refused.
    Orvan_LOS_InputData xLine;
    xLine.Initialise(GetOwner()->GetCurrentPosition(), Orvan_Vector_3(0.0f, 1.0f, 0.0f), 999, MAX_GROUND_DROP);
    const Orvan_LOS_OutputData* pxHit = Orvan_LOS::TestAgainstEnvironment(&xLine);
    return pxHit != nullptr && pxHit->m_ucEnvironmentHit != 0;
}

// ---------------------------------------------------------------------------
// The graph

void Dosk_SetupPoleMoves(Dosk_Movement_System* S)
{
    if (S == nullptr)
        return;
    Dosk_Move* pxEnterBottom = new Dosk_Move_Pole_EnterBottom(S, Dosk_Move_Pole_EnterBottom::HASH);
    Dosk_Move* pxEnterJump = new Dosk_Move_Pole_EnterJump(S);
    Dosk_Move* pxRest = new Dosk_Move_Pole_Rest(S);
    Dosk_Move* pxClimbUp = new Dosk_Move_Pole_ClimbUp(S);
    Dosk_Move* pxSlideDown = new Dosk_Move_Pole_SlideDown(S);
    Dosk_Move* pxSlideStop = new Dosk_Move_Pole_SlideStop(S);
    Dosk_Move* pxTurnLeft = new Dosk_Move_Pole_TurnLeft(S);
    Dosk_Move* pxTurnRight = new Dosk_Move_Pole_TurnRight(S);
    Dosk_Move* pxExitBottom = new Dosk_Move_Pole_ExitBottom(S);
    // The jump-off move is looked up rather than built, so it has to be on the system before this
    // runs.
    Dosk_Move* pxJumpOff = S->GetMove(Dosk_Move_Attractor_ExitJump::HASH);
    pxEnterBottom->SetNextMoves({pxRest});
    pxEnterJump->SetNextMoves({pxRest});
    pxRest->SetNextMoves({pxClimbUp, pxSlideDown, pxTurnLeft, pxTurnRight, pxExitBottom, pxJumpOff});
    pxClimbUp->SetNextMoves({pxRest, pxJumpOff});
    // The slide has no direct link to the rest: letting go leads through the slide stop, which can
    // then rest, climb or slide again.
    pxSlideDown->SetNextMoves({pxExitBottom, pxJumpOff, pxSlideStop});
    pxSlideStop->SetNextMoves({pxSlideDown, pxClimbUp, pxRest, pxJumpOff});
    pxTurnLeft->SetNextMoves({pxRest, pxJumpOff});
    pxTurnRight->SetNextMoves({pxRest, pxJumpOff});
}
