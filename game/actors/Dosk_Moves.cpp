/*
 * Implements the common run of a move and the reading and writing of its start message. Start
 * records the owner's pose and plays the animation; Update then decides each frame whether to
 * carry on, hand over to a successor or give up; Finish and Abort put the owner's physics back. A
 * move first closes in on a target pose, and once there the animation's own motion carries it
 * further. The flag word links the steps: a target set before Start is kept by it, while Finish
 * and Abort drop it. GetPosition, GetOrient and GetVelocity compute the pose from this state
 * without changing it.
 */
#include "game/actors/Dosk_Moves.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_Posable.h"
#include "engine/animation/Orvan_Hierarchy_Tween.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/input/Orvan_Entity_Player.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_Movement_System.h"

#include <algorithm>
#include <bit>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
float LengthSquared(const Orvan_Vector_3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

float Dot(const Orvan_Quat& a, const Orvan_Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Orvan_Quat QuatFromMatrix(const Orvan_Matrix_3x3& xMatrix)
{
    Orvan_Quat q;
    q.FromMatrix(xMatrix);
    return q;
}

Orvan_Matrix_3x3 MatrixFromQuat(const Orvan_Quat& q)
{
    Orvan_Matrix_3x3 m;
    q.ToMatrix(m);
    return m;
}

// The unit direction from a to b and the distance between them.
Orvan_Vector_3 DirectionAndLength(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float& rfLength)
{
    Orvan_Vector_3 d(b.x - a.x, b.y - a.y, b.z - a.z);
    rfLength = std::sqrt(LengthSquared(d));
    // Coincident points give a zero vector and length 0 instead of a division by zero, so callers
    // that scale the direction get no movement.
    if (rfLength != 0.0f)
        d = Orvan_Vector_3(d.x / rfLength, d.y / rfLength, d.z / rfLength);
    return d;
}
} // namespace

// ---------------------------------------------------------------------------
// Move-start payload

u32 Dosk_Msg_Move_Start::GetWord(u32 uOffset) const
{
    // The offset is compared with the size first, because the unsigned subtraction would wrap
    // otherwise. In a 36-byte payload, offset 32 leaves 4 bytes and is read, while offset 36
    // leaves none and gives 0.
    if (m_pucData == nullptr || uOffset > m_uSize || m_uSize - uOffset < 4)
        return 0;
    return Orvan_BE_ReadU32(m_pucData + uOffset);
}

float Dosk_Msg_Move_Start::GetFloat(u32 uOffset) const
{
    // GetWord has already put the bytes in host order, so the bits are just reinterpreted:
    // 0x3F800000 becomes 1.0. A missing word gives 0.0.
    return std::bit_cast<float>(GetWord(uOffset));
}

Orvan_Vector_3 Dosk_Msg_Move_Start::GetVector(u32 uOffset) const
{
    return Orvan_Vector_3(GetFloat(uOffset), GetFloat(uOffset + 4), GetFloat(uOffset + 8));
}

void Dosk_Msg_Move_Start::Write(u8* pucData, u32 uHash, bool bEcho, bool bForce, const Orvan_Vector_3* pxDirection)
{
    // The buffer has to hold the whole layout, as no size is passed in. Without a direction the
    // vector's 12 bytes are left untouched.
    Orvan_BE_WriteU32(pucData + OFFSET_FLAGS, bEcho ? FLAG_ECHO : 0);
    Orvan_BE_WriteU32(pucData + OFFSET_HASH, uHash);
    Orvan_BE_WriteU32(pucData + OFFSET_START_FLAGS, bForce ? START_FLAG_FORCE : 0);
    if (pxDirection != nullptr)
    {
        Orvan_BE_WriteF32(pucData + OFFSET_VECTOR, pxDirection->x);
        Orvan_BE_WriteF32(pucData + OFFSET_VECTOR + 4, pxDirection->y);
        Orvan_BE_WriteF32(pucData + OFFSET_VECTOR + 8, pxDirection->z);
    }
}

// ---------------------------------------------------------------------------
// Construction, successors, accessors

Dosk_Move::Dosk_Move(Dosk_Movement_System* pxSystem, unsigned int uHash) : m_pxMovementSystem(pxSystem), m_uHash(uHash)
{
    // Registration hands the move over: the system's destructor deletes the moves in its tree, so
    // a registered move must not be deleted elsewhere.
    if (m_pxMovementSystem != nullptr)
        m_pxMovementSystem->AddMove(this);
    m_uFlags |= CONSTRUCTED_FLAGS;
}

Dosk_ClientEntity_Actor* Dosk_Move::GetOwner() const
{
    return m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetOwner() : nullptr;
}

void Dosk_Move::SetNextMoves(std::initializer_list<Dosk_Move*> xMoves)
{
    // An empty list keeps the successors already set, so neither overload can be used to clear
    // them.
    if (xMoves.size() == 0)
        return;
    m_xNextMoves.assign(xMoves.begin(), xMoves.end());
}

void Dosk_Move::SetNextMoves(const std::vector<Dosk_Move*>& xMoves)
{
    if (!xMoves.empty())
        m_xNextMoves = xMoves;
}

Dosk_Move* Dosk_Move::GetNextMove() const
{
    // The order of the list is the priority: the first willing move wins, and null entries are
    // skipped.
    for (Dosk_Move* pxMove : m_xNextMoves)
        if (pxMove != nullptr && pxMove->ShouldStart(nullptr))
            return pxMove;
    return nullptr;
}

float Dosk_Move::GetPositionTolerance()
{
    float fTolerance = POSITION_TOLERANCE_SQ;
    const float fRate = Orvan_Timers::s_fSmoothedFrameRate;
    // A rate of 0 (or below 1) would make the tolerance endless.
    if (fRate < 20.0f)
        fTolerance /= 0.05f * std::max(fRate, 1.0f);
    return fTolerance;
}

// ---------------------------------------------------------------------------
// Targets

bool Dosk_Move::IsAtTargetPosition(bool) const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    // The flag latches the result: once the target was reached, the animation may carry the owner
    // away from it without undoing that. A move without an owner counts as arrived, so it can't
    // wait for ever.
    if (pxOwner == nullptr || HasFlag(FLAG_AT_TARGET_POSITION) || HasFlag(FLAG_FINISHED))
        return true;
    const Orvan_Vector_3& xPosition = pxOwner->GetCurrentPosition();
    const Orvan_Vector_3 d(m_xTargetPos.x - xPosition.x, m_xTargetPos.y - xPosition.y, m_xTargetPos.z - xPosition.z);
    return LengthSquared(d) < GetPositionTolerance();
}

bool Dosk_Move::IsAtTargetOrientation(bool bApproximate) const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr || HasFlag(FLAG_AT_TARGET_ORIENTATION) || HasFlag(FLAG_FINISHED))
        return true;
    const Orvan_Quat q = QuatFromMatrix(pxOwner->GetCurrentOrientation());
    // q and -q are the same rotation, hence the absolute value of the dot product. The exact form
    // below needs equal components and serves when a target is set or a move starts; a running
    // move uses this looser one.
    if (bApproximate)
        return std::fabs(Dot(q, m_xTargetOri)) >= ORIENTATION_TOLERANCE;
    return q.x == m_xTargetOri.x && q.y == m_xTargetOri.y && q.z == m_xTargetOri.z && q.w == m_xTargetOri.w;
}

void Dosk_Move::SetTargetPosAndOri(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    m_xTargetPos = xPosition;
    m_xTargetOri = QuatFromMatrix(xOrientation);
    m_uFlags |= FLAG_TARGET_SET;
    // The old marks have to go before the tests below, which would otherwise return true because
    // of them.
    m_uFlags &= ~(FLAG_AT_TARGET_POSITION | FLAG_AT_TARGET_ORIENTATION);
    if (IsAtTargetPosition())
        m_uFlags |= FLAG_AT_TARGET_POSITION;
    if (IsAtTargetOrientation(false))
        m_uFlags |= FLAG_AT_TARGET_ORIENTATION;
}

// ---------------------------------------------------------------------------
// Owner physics

void Dosk_Move::SetOwnerPolysToIgnore(unsigned short uFlags)
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Physics_Object* pxPhysics = pxOwner != nullptr ? pxOwner->GetPhysicsObject() : nullptr;
    if (pxPhysics == nullptr)
        return;
    // Saved on the first call only, so a second call can't overwrite the owner's own flags with
    // the move's. If the owner has 1 and the move sets 2 and then 4, the saved value stays 1 and
    // RestoreOwnerPhysics brings back 1.
    if (!HasFlag(FLAG_POLYS_TO_IGNORE_SET))
        m_uSavedPolysToIgnore = pxPhysics->GetFlagsOfPolysToIgnore();
    pxPhysics->SetFlagsOfPolysToIgnore(uFlags);
    m_uFlags |= FLAG_POLYS_TO_IGNORE_SET;
}

bool Dosk_Move::IsConsideredOnFloorForJump(const Orvan_Physics_Object* pxObject)
{
    return pxObject != nullptr && (pxObject->IsInContactWithFloor() || pxObject->IsSupported());
}

void Dosk_Move::RestoreOwnerPhysics()
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Physics_Object* pxPhysics = pxOwner != nullptr ? pxOwner->GetPhysicsObject() : nullptr;
    if (pxPhysics == nullptr)
        return;
    // Gravity is switched on whatever it was before Start, as its earlier state is not recorded.
    // The polygon flags below do return to their saved value.
    if (HasFlag(FLAG_NO_GRAVITY))
        pxPhysics->SetFeelsGravity(true);
    if (HasFlag(FLAG_POLYS_TO_IGNORE_SET))
    {
        pxPhysics->SetFlagsOfPolysToIgnore(m_uSavedPolysToIgnore);
        m_uFlags &= ~FLAG_POLYS_TO_IGNORE_SET;
    }
}

// ---------------------------------------------------------------------------
// Animation

Orvan_AnimationController_Animation* Dosk_Move::FindAnimController() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Animation* pxAnimation = pxOwner != nullptr ? pxOwner->GetAnimation() : nullptr;
    // The controller is looked up by its ID on each call instead of being kept as a pointer, so
    // one that has gone shows up as null. ID 0 stands for no animation.
    if (pxAnimation == nullptr || m_uAnimControllerHash == 0)
        return nullptr;
    return pxAnimation->GetControllerAnimationFromHash(m_uAnimControllerHash);
}

float Dosk_Move::GetFollowAnimFraction(const Orvan_AnimationController_Animation& rxController) const
{
    // Here m_fApproachSpeed is a factor on the animation's progress and not a speed. With a factor
    // of 2, progress 0.25 gives 0.5, and progress 0.6 gives 1.2, which is clamped to 1: the target
    // is reached halfway through.
    return std::clamp(rxController.GetAdjustedAnimPlayed() * m_fApproachSpeed, 0.0f, 1.0f);
}

bool Dosk_Move::RemoveMovementOffsetFlagAnimation_Traverse(unsigned int, Orvan_AnimationController_Animation** ppxController,
                                                          void*)
{
    // Start clears this on the running controllers before it calls StartAnim, so afterwards no
    // animation but the new one can carry the flag.
    if (ppxController != nullptr && *ppxController != nullptr)
        (*ppxController)->m_uFlags &= ~PLAY_FLAG_MOVEMENT_OFFSET;
    return true;
}

void Dosk_Move::StartAnim()
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const bool bHash = HasFlag(FLAG_ANIM_IS_HASH_ID);
    // The mark for no animation depends on the kind of ID: 0 for a hash, NO_TABLE_ANIM for a table
    // entry.
    if (pxOwner == nullptr || (bHash ? m_uAnim == 0 : m_uAnim == NO_TABLE_ANIM))
        return;
    u32 uPlayFlags = m_uAnimPlayFlags | PLAY_FLAGS_BASE;
    if (HasFlag(FLAG_LOOP_ANIM))
        uPlayFlags |= PLAY_FLAG_LOOP;
    if (HasFlag(FLAG_ANIM_PLAY_FLAG_40000))
        uPlayFlags |= PLAY_FLAG_40000;
    if (HasFlag(FLAG_ANIM_PLAY_FLAG_20000))
        uPlayFlags |= PLAY_FLAG_20000;
    // Exactly one of the two is added. A velocity-based move takes its motion from GetVelocity,
    // the others from the movement offset that GetPosition and GetOrient read.
    uPlayFlags |= IsVelocityBased() ? PLAY_FLAG_ROOT_VELOCITY : PLAY_FLAG_MOVEMENT_OFFSET;
    Orvan_AnimationController_Animation* pxController =
        pxOwner->PlayAnim(m_uAnim, uPlayFlags, m_fAnimBlendInTime, bHash, m_uAnimPriority, !HasFlag(FLAG_LOOP_ANIM),
                          !HasFlag(FLAG_LAYERED_ANIM), m_fAnimBlendOutTime, HasFlag(FLAG_ANIMATED_BLEND),
                          m_fAnimStartTime, m_fAnimEndTime, m_fAnimDuration, HasFlag(FLAG_ANIM_FORCE_NEW));
    m_uAnimControllerHash = pxController != nullptr ? pxController->GetID() : 0;
    // HasFinished stays false while a fidget is recorded, so the record goes as soon as the move's
    // own animation plays.
    pxOwner->ClearFidgetHash();
}

void Dosk_Move::ChangeAnim(unsigned int uAnim)
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return;
    // Takes a table animation and plays it with the fixed settings below, not with the move's own
    // blend times, priority or play range.
    u32 uPlayFlags = PLAY_FLAGS_CHANGE;
    if (HasFlag(FLAG_LOOP_ANIM))
        uPlayFlags |= PLAY_FLAG_LOOP;
    if (HasFlag(FLAG_ANIM_PLAY_FLAG_40000))
        uPlayFlags |= PLAY_FLAG_40000;
    if (HasFlag(FLAG_ANIM_PLAY_FLAG_20000))
        uPlayFlags |= PLAY_FLAG_20000;
    Orvan_AnimationController_Animation* pxController =
        pxOwner->PlayAnim(uAnim, uPlayFlags, 0.2f, false, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
    // Remembered so that Update, which calls StartAnim again after a fidget, uses the new
    // animation and not the old one.
    m_uAnim = uAnim;
    m_uAnimControllerHash = pxController != nullptr ? pxController->GetID() : 0;
}

// ---------------------------------------------------------------------------
// Running

bool Dosk_Move::Start(const Dosk_Msg_Move_Start*)
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    Orvan_Animation* pxAnimation = pxOwner->GetAnimation();
    if (HasFlag(FLAG_RESET_POSING) && pxAnimation != nullptr && pxAnimation->m_bPosable)
        static_cast<Orvan_Animation_Posable*>(pxAnimation)->ResetAllOrientations();

    // The interpolation in GetPosition and GetOrient runs from this snapshot, not from where the
    // owner is later on.
    m_xStartPos = pxOwner->GetCurrentPosition();
    m_xStartOri = QuatFromMatrix(pxOwner->GetCurrentOrientation());
    // Without a target the owner's present pose becomes the target, so the move counts as arrived
    // at once and simply plays its animation.
    if (!HasFlag(FLAG_TARGET_SET))
    {
        m_xTargetPos = m_xStartPos;
        m_xTargetOri = m_xStartOri;
    }
    m_uFlags |= FLAG_TARGET_SET;
    m_uFlags &= ~(FLAG_AT_TARGET_POSITION | FLAG_AT_TARGET_ORIENTATION);
    // Both tests run before the finished mark goes: a move last ended by
    // Finish starts at its target.
    const bool bAtPosition = IsAtTargetPosition();
    const bool bAtOrientation = IsAtTargetOrientation(false);
    if (bAtPosition)
        m_uFlags |= FLAG_AT_TARGET_POSITION;
    if (bAtOrientation)
        m_uFlags |= FLAG_AT_TARGET_ORIENTATION;

    // When a move's Update starts its successor, the system still has the old move as current, as
    // it stores the result only after Update returns. An initial move gets null here.
    m_pxPreviousMove = m_pxMovementSystem->GetCurrentMove();
    m_uFlags &= ~FLAG_FINISHED;
    m_fTime = 0.0f;
    m_fStuckTime = STUCK_TIME;
    m_fTimeOut = TIME_OUT;

    // Has to come before StartAnim, or the new animation would lose its movement offset flag as
    // well.
    if (pxAnimation != nullptr)
        pxAnimation->m_xAnimationControllers.Traverse(&RemoveMovementOffsetFlagAnimation_Traverse, nullptr);
    StartAnim();
    // RestoreOwnerPhysics, called from Finish or Abort, is the counterpart.
    if (HasFlag(FLAG_NO_GRAVITY))
        if (Orvan_Physics_Object* pxPhysics = pxOwner->GetPhysicsObject())
            pxPhysics->SetFeelsGravity(false);
    return true;
}

Dosk_Move* Dosk_Move::Update()
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return nullptr;
    const float fTimeStep = Orvan_Timers::s_fGameTime;
    m_fTime += fTimeStep;

    // A fidget has taken the place of the move's animation. Once it is over or gone, the move's
    // animation is started again, which also clears the fidget and lets HasFinished become true.
    if (pxOwner->GetFidgetHashID() != 0)
        if (Orvan_Animation* pxAnimation = pxOwner->GetAnimation())
        {
            const Orvan_AnimationController_Animation* pxFidget =
                pxAnimation->GetControllerAnimationFromHash(pxOwner->GetFidgetHashID());
            if (pxFidget == nullptr || pxFidget->IsFinished())
                StartAnim();
        }

    // With this flag a successor may cut in on any frame; otherwise successors are asked only once
    // the move has finished.
    const bool bAlwaysCheck = HasFlag(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    if (bAlwaysCheck || HasFinished())
    {
        // Finish runs before the successors are asked, so their ShouldStart already sees the
        // owner's physics restored. The flag test keeps a held move from finishing again on each
        // frame.
        if (HasFinished() && !HasFlag(FLAG_FINISHED))
            Finish();
        Dosk_Move* pxNext = GetNextMove();
        if (pxNext != nullptr)
        {
            // The old move has to let go of the owner before the next one starts, or its restoring
            // would undo the gravity and polygon settings of the new one. A finished held move and
            // a looping one end through Abort; an unfinished one that checks on each frame ends
            // through Finish.
            if ((HasFlag(FLAG_HOLD) && HasFinished()) || HasFlag(FLAG_LOOP_ANIM))
                Abort();
            else if (bAlwaysCheck && !HasFlag(FLAG_FINISHED))
                Finish();
            if (pxNext->Start(nullptr))
                return pxNext;
            // Returning null, not this move, lets the movement system try the initial moves within
            // the same frame.
            pxNext->Abort();
            return nullptr;
        }
        // A held move stays current after it has finished, until a successor is willing or
        // something aborts it.
        if (HasFlag(FLAG_HOLD))
            return this;
        if ((HasFlag(FLAG_LOOP_ANIM) || bAlwaysCheck) && !HasFinished())
            return this;
        return nullptr;
    }

    // The marks are set here and stay set, so a target once reached remains reached while the
    // animation moves the owner on. The looser orientation test is enough at this point.
    if (!HasFlag(FLAG_AT_TARGET_POSITION) && IsAtTargetPosition())
        m_uFlags |= FLAG_AT_TARGET_POSITION;
    if (!HasFlag(FLAG_AT_TARGET_ORIENTATION) && IsAtTargetOrientation(true))
        m_uFlags |= FLAG_AT_TARGET_ORIENTATION;
    if (!HasFlag(FLAG_AT_TARGET_POSITION))
    {
        Orvan_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
        pxOwner->GetCurrentVelocity(xVelocity);
        // Two limits guard the approach. The total time runs down on each frame short of the
        // target position; the stuck time runs down only on slow frames and is refilled by a
        // single faster one. Reaching the position ends both, even if the owner is still turning.
        m_fTimeOut -= fTimeStep;
        if (LengthSquared(xVelocity) < STUCK_SPEED_SQ)
            m_fStuckTime -= fTimeStep;
        else
            m_fStuckTime = STUCK_TIME;
        if (m_fStuckTime < 0.0f || m_fTimeOut < 0.0f)
        {
            Abort();
            return nullptr;
        }
    }
    return this;
}

bool Dosk_Move::HasFinished() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return true;
    // The pose comes first: an animation that is over does not finish a move that is still short
    // of its target.
    if (!IsAtTargetPosition() || !IsAtTargetOrientation(true))
        return false;
    if (pxOwner->GetFidgetHashID() != 0)
        return false;
    // Unless the move waits for its animation, reaching the target is enough.
    if (pxOwner->GetAnimation() == nullptr || !HasFlag(FLAG_WAIT_FOR_ANIM) || m_uAnimControllerHash == 0)
        return true;
    const Orvan_AnimationController_Animation* pxController = FindAnimController();
    // A controller that no longer exists counts as finished; otherwise the move would wait for it
    // without end.
    return pxController == nullptr || pxController->IsFinished();
}

void Dosk_Move::GetVelocity(Orvan_Vector_3& rxOut) const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return;
    // A move that isn't velocity-based reports zero and is moved through GetPosition alone.
    // Without an owner the caller's value stays as it was.
    rxOut = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    if (!IsVelocityBased())
        return;
    if (IsAtTargetPosition())
    {
        Orvan_Animation* pxAnimation = pxOwner->GetAnimation();
        const Orvan_AnimationController_Animation* pxController = FindAnimController();
        if (pxAnimation == nullptr || pxController == nullptr)
            return;
        // A held move stands still once its animation is over, whatever velocity the animation
        // would still report.
        if (HasFlag(FLAG_HOLD) && pxController->IsFinished())
            return;
        Orvan_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
        if (!pxAnimation->GetVelocity(&xVelocity))
            return;
        // The animation's velocity is relative to the character, so it is turned into the world by
        // the owner's present orientation or by the target one.
        if (GetUseOwnerOri())
            rxOut = pxOwner->GetCurrentOrientation() * xVelocity;
        else
            m_xTargetOri.RotateVector(xVelocity, rxOut);
        return;
    }
    float fLength = 0.0f;
    // Measured from where the owner is now and not from the start, so the course corrects itself
    // when something pushes the owner aside.
    const Orvan_Vector_3 d = DirectionAndLength(pxOwner->GetCurrentPosition(), m_xTargetPos, fLength);
    float fSpeed = m_fApproachSpeed;
    if (fLength < 1.0f)
        fSpeed *= (fLength + 0.01f) * (fLength + 0.01f);
    rxOut = Orvan_Vector_3(d.x * fSpeed, d.y * fSpeed, d.z * fSpeed);
}

void Dosk_Move::GetPosition(Orvan_Vector_3& rxOut) const
{
    // The default when nothing below applies. The cases are tried in order: following the
    // animation's progress, the animation's offset from the target, and last a straight line at
    // constant speed.
    rxOut = m_xStartPos;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return;
    if (HasFlag(FLAG_FOLLOW_ANIM_TIME))
        if (const Orvan_AnimationController_Animation* pxController = FindAnimController())
        {
            const float t = GetFollowAnimFraction(*pxController);
            rxOut = Orvan_Vector_3(m_xStartPos.x + (m_xTargetPos.x - m_xStartPos.x) * t,
                                   m_xStartPos.y + (m_xTargetPos.y - m_xStartPos.y) * t,
                                   m_xStartPos.z + (m_xTargetPos.z - m_xStartPos.z) * t);
            return;
        }
    Orvan_Animation* pxAnimation = pxOwner->GetAnimation();
    // After arrival the offset counts from the target and not from the start, so the animation's
    // motion follows on from the end of the approach.
    if (pxAnimation != nullptr && IsAtTargetPosition() && m_uAnimControllerHash != 0)
    {
        Orvan_Vector_3 xOffset(0.0f, 0.0f, 0.0f);
        if (pxAnimation->GetMovementOffset(&xOffset, nullptr))
        {
            Orvan_Vector_3 xTurned;
            m_xTargetOri.RotateVector(xOffset, xTurned);
            rxOut = Orvan_Vector_3(m_xTargetPos.x + xTurned.x, m_xTargetPos.y + xTurned.y, m_xTargetPos.z + xTurned.z);
            return;
        }
    }
    // A velocity-based move reports its start position here; its progress lies in GetVelocity.
    if (IsVelocityBased())
        return;
    float fLength = 0.0f;
    const Orvan_Vector_3 d = DirectionAndLength(m_xStartPos, m_xTargetPos, fLength);
    // Limited to the distance so that it stops at the target. At speed 2 over a distance of 5, one
    // second gives 2, and three seconds give 5 instead of 6.
    const float fStep = std::min(m_fTime * m_fApproachSpeed, fLength);
    rxOut = Orvan_Vector_3(m_xStartPos.x + d.x * fStep, m_xStartPos.y + d.y * fStep, m_xStartPos.z + d.z * fStep);
}

void Dosk_Move::GetOrient(Orvan_Matrix_3x3& rxOut) const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
    {
        rxOut = MatrixFromQuat(m_xStartOri);
        return;
    }
    if (IsAtTargetOrientation(true))
    {
        if (!HasFlag(FLAG_FOLLOW_ANIM_TIME) && !IsVelocityBased())
            if (Orvan_Animation* pxAnimation = pxOwner->GetAnimation())
            {
                // Starts as the identity rotation. The turn is multiplied on the left of the
                // target orientation; swapping the factors would give another rotation.
                Orvan_Quat xTurn(0.0f, 0.0f, 0.0f, 1.0f);
                if (pxAnimation->GetMovementOffset(nullptr, &xTurn))
                {
                    rxOut = MatrixFromQuat(xTurn * m_xTargetOri);
                    return;
                }
            }
        rxOut = MatrixFromQuat(m_xTargetOri);
        return;
    }
    if (HasFlag(FLAG_FOLLOW_ANIM_TIME))
    {
        // Without a controller the caller's value stays as it was, which for the movement system
        // is the orientation it output last.
        if (const Orvan_AnimationController_Animation* pxController = FindAnimController())
            rxOut = MatrixFromQuat(
                Orvan_Hierarchy_Tween::Slerp(m_xStartOri, m_xTargetOri, GetFollowAnimFraction(*pxController)));
        return;
    }
    // Turns from the present orientation by a share of what is left on each frame, so the turn is
    // quick at first and eases towards the end.
    if (IsVelocityBased())
    {
        const Orvan_Quat xCurrent = QuatFromMatrix(pxOwner->GetCurrentOrientation());
        rxOut = MatrixFromQuat(
            Orvan_Hierarchy_Tween::Slerp(xCurrent, m_xTargetOri, Orvan_Timers::s_fGameTime * VELOCITY_TURN_RATE));
        return;
    }
    float fLength = 0.0f;
    DirectionAndLength(m_xStartPos, m_xTargetPos, fLength);
    if (fLength > 0.0f)
    {
        // The same share of the way as in GetPosition, so moving and turning end together. At
        // speed 2 over a distance of 4, one second gives 0.5 for both.
        const float t = std::min(m_fTime * m_fApproachSpeed / fLength, 1.0f);
        rxOut = MatrixFromQuat(Orvan_Hierarchy_Tween::Slerp(m_xStartOri, m_xTargetOri, t));
    }
    else
        rxOut = MatrixFromQuat(m_xTargetOri);
}

void Dosk_Move::Finish()
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    // The mark is tested before it is set below, so the physics are restored once per run. A later
    // Abort sees the mark and leaves them alone.
    if (!HasFlag(FLAG_FINISHED) && pxOwner != nullptr)
        RestoreOwnerPhysics();
    m_uFlags |= FLAG_FINISHED;
    // Dropping the target makes the next Start take the owner's pose at that time, unless a new
    // target is set first.
    m_uFlags &= ~(FLAG_TARGET_SET | FLAG_AT_TARGET_POSITION | FLAG_AT_TARGET_ORIENTATION);
    if (HasFlag(FLAG_STOPS_PLAYER_MOTION) && pxOwner != nullptr)
        pxOwner->StopPlayerMotion();
}

void Dosk_Move::Abort()
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return;
    // After Finish the physics already belong to the owner or the next move, so they are restored
    // only if the move was cut short.
    if (!HasFlag(FLAG_FINISHED))
        RestoreOwnerPhysics();
    // Only a local player object's own GUID is echoed; characters never are.
    const u32 uGuid = m_pxMovementSystem->GetOwnerGuid();
    if (Orvan_Entity_Player::s_xList.FindLive(uGuid) != nullptr)
        if (Orvan_Message* pxMessage =
                Orvan_Network::CreateMessage(Dosk_Msg_Move_Start::TYPE_ABORT, Dosk_Msg_Move_Start::ABORT_SIZE,
                                             pxOwner->GetClassification(), nullptr))
        {
            // Marks the message as an echo, so HandleMessage takes it without aborting whatever
            // move is current when it arrives.
            Orvan_BE_WriteU32(pxMessage->GetData(), Dosk_Msg_Move_Start::FLAG_ECHO);
            pxMessage->uDestination = uGuid;
            pxMessage->uSender = uGuid;
            pxMessage->UseGuaranteedDelivery();
            Orvan_Network::Send(pxMessage, true, true);
        }
    // FLAG_FINISHED is not set here, unlike in Finish, so an aborted move doesn't pass the target
    // tests of its next Start merely by that mark.
    m_uFlags &= ~(FLAG_TARGET_SET | FLAG_AT_TARGET_POSITION | FLAG_AT_TARGET_ORIENTATION);
}

void Dosk_Move::SendStartMsg()
{
    // The movement system is used below without a null test, so a move may send this only when it
    // has one. Update calls it after Start has succeeded.
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(
        Dosk_Msg_Move_Start::TYPE_START, Dosk_Msg_Move_Start::SIZE,
        pxOwner != nullptr ? pxOwner->GetClassification() : static_cast<u16>(0), nullptr);
    if (pxMessage == nullptr)
        return;
    // Sent as an unforced echo without a direction, so HandleMessage doesn't start the move a
    // second time.
    Dosk_Msg_Move_Start::Write(pxMessage->GetData(), m_uHash, true, false, nullptr);
    const u32 uGuid = m_pxMovementSystem->GetOwnerGuid();
    pxMessage->uDestination = uGuid;
    pxMessage->uSender = uGuid;
    pxMessage->UseGuaranteedDelivery();
    Orvan_Network::Send(pxMessage, true, true);
}
