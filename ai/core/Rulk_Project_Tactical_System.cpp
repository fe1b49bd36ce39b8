/*
 * Gives a brain its local tactics: a list of nearby actors, steering around them, word to allies
 * about a target and gradual turning. PerFrameUpdate has to run for the steering and the messages
 * to work, as both read the list it refreshes and it runs down the avoidance timer. Apart from
 * this, static arrays shared by all brains register which targets are under attack. They need
 * AllocateStaticArrays first and UpdateTargetBeingAttackedTimers once a frame, which drops entries
 * whose time has run out.
 */
#include "ai/core/Rulk_Project_Tactical_System.h"

#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_World.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_LOS.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// The two arrays run in parallel: the same index gives a target and its remaining time, and only
// the first s_iNumTargetGuids slots hold data.
u32* Rulk_Project_Tactical_System::s_puTargetsBeingAttacked = nullptr;
f32* Rulk_Project_Tactical_System::s_pfBeingAttackedTimers = nullptr;
i32 Rulk_Project_Tactical_System::s_iNumTargetGuids = 0;

f32 Rulk_Project_Tactical_System::s_fLadderPositionThreshold = 0.4f;
f32 Rulk_Project_Tactical_System::s_fJumpPositionThreshold = 0.3f;
f32 Rulk_Project_Tactical_System::s_fSwitchTargetTime = 8.0f;
f32 Rulk_Project_Tactical_System::s_fKnockdownDazedTimerNormal = 1.0f;
// Ranges with Sq in the name are compared with squared lengths, which saves a square root. This
// 25.0 means 5 units.
f32 Rulk_Project_Tactical_System::s_fRangeSqToInformAllies = 25.0f;
i32 Rulk_Project_Tactical_System::s_iGruntMaxAttackers = 4;
bool Rulk_Project_Tactical_System::s_bGruntCheckNearbyThreats = false;
// This is a quarter of pi, or 45 degrees in radians.
const f32 Rulk_Project_Tactical_System::s_fMeleeAttackAngle = 0.7853982f;
const f32 Rulk_Project_Tactical_System::s_fMeleeRange = 2.0f;
// The square of s_fMeleeRange, 2.0 * 2.0. The two have to be changed together.
const f32 Rulk_Project_Tactical_System::s_fMeleeRangeSq = 4.0f;
const f32 Rulk_Project_Tactical_System::s_fMobReaquireRangeSq = 2.0f;
const f32 Rulk_Project_Tactical_System::s_fMeleeHeight = 2.0f;
const f32 Rulk_Project_Tactical_System::s_fBlockingTime = 3.0f;
const f32 Rulk_Project_Tactical_System::s_fMobMeleePauseTime = 1.0f;
const f32 Rulk_Project_Tactical_System::s_fMobRangedPauseTime = 1.0f;
const f32 Rulk_Project_Tactical_System::s_fMobBuildRepairPauseTime = 0.0f;
const f32 Rulk_Project_Tactical_System::s_fPausePeriodFromSoundThreat = 0.5f;
const f32 Rulk_Project_Tactical_System::s_fPausePeriodFromVisionThreat = 0.5f;
const f32 Rulk_Project_Tactical_System::s_fRouteRefreshDistance = 2.0f;
const f32 Rulk_Project_Tactical_System::s_fUnableToMoveDuration = 2.5f;
const f32 Rulk_Project_Tactical_System::s_fDefaultReachedTargetRange = 1.0f;
const f32 Rulk_Project_Tactical_System::s_fTooFarFromWaypointsSq = 900.0f;

namespace
{
constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530717959f;
constexpr float CACHE_INTERVAL = 2.0f;
// The square of 8 units. It has to stay above s_fRangeSqToInformAllies, as allies are sought only
// among the actors gathered within this range.
constexpr float NEARBY_RANGE_SQ = 64.0f;
constexpr float MIN_STEER_SQ = 0.5f;
constexpr float AVOID_RANGE_SQ = 25.0f;
// In radians, about 72 degrees, the sharpest turn avoidance makes.
constexpr float AVOID_ANGLE = 1.2566371f;
constexpr float AHEAD_MARGIN = 0.5f;
constexpr float RESIDE_DISTANCE_SQ = 2.0f;
constexpr float BLOCKED_WAIT = 0.5f;
constexpr float PROBE_WAIT = 1.5f;
constexpr float PROBE_LENGTH = 1.0f;
constexpr float PROBE_RAISE = 0.5f;

Orvan_Vector_3 TurnAboutVertical(const Orvan_Vector_3& v, float a)
{
    // Height is left alone and a positive angle turns x towards z: (1, 0, 0) turned by half of pi
    // gives (0, 0, 1).
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

// Into [-pi, pi).
float Wrap(float fAngle)
{
    // fmod keeps the sign and leaves a value between -2 pi and 2 pi, so one correction either way
    // is enough. An angle of 3.5 becomes about -2.78, the shorter way round.
    float f = std::fmod(fAngle, TWO_PI);
    if (f < -PI)
        f += TWO_PI;
    if (f >= PI)
        f -= TWO_PI;
    return f;
}
} // namespace

void Rulk_Project_Tactical_System::DescribeRecord(Orvan_RecordCodec& c)
{
    // The record holds one 32-bit word that touches no member. It still takes up its place, so
    // leaving it out would shift whatever follows in the record.
    i32 iWord = 0;
    c.I32(iWord);
}

void Rulk_Project_Tactical_System::PerFrameUpdate(float fDt)
{
    // The list is renewed about every two seconds, so its readers must expect actors that have
    // since moved, died or gone.
    if (m_fCacheTimer > 0.0f)
        m_fCacheTimer -= fDt;
    else
    {
        m_fCacheTimer = CACHE_INTERVAL;
        CacheClosestGuids();
    }
    m_fAvoidTimer -= fDt;
}

void Rulk_Project_Tactical_System::CacheClosestGuids()
{
    m_iNearbyCount = 0;
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    const Orvan_Vector_3 P = pxOwner->GetPosition();
    const u32 uOwner = m_pxBrain->GetOwnerGUID();
    // The actors are taken in the order of the walk and not sorted by distance. If more than
    // MAX_NEARBY are in range, the later ones are left out even when they are nearer.
    Rulk_Project_World::Get().WalkActors([&](Rulk_Project_Actor* A) {
        if (A->GetHealth() > 0.0f && A->IsActive() && !A->IsOutOfAction() && A->GetGUID() != uOwner &&
            (A->GetPosition() - P).LengthSquared() <= NEARBY_RANGE_SQ)
            m_auNearby[m_iNearbyCount++] = A->GetGUID();
        // Stopping the walk here keeps the count from passing MAX_NEARBY.
        return m_iNearbyCount < static_cast<i32>(MAX_NEARBY);
    });
}

bool Rulk_Project_Tactical_System::AddAvoidanceSteering(Orvan_Vector_3& rxSteer, bool bCrowd)
{
    // A steer this short has no direction worth turning. False tells the caller that rxSteer is
    // unchanged.
    if (!(m_uFlags & FLAG_AVOIDANCE) || rxSteer.LengthSquared() < MIN_STEER_SQ)
        return false;
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return false;
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    const Orvan_Vector_3 P = pxOwner->GetPosition();
    Orvan_Vector_3 s = rxSteer;
    s.Normalise();

    const Rulk_Project_Actor* pxObstacle = nullptr;
    float fObstacle = 1.0e30f;
    for (i32 i = 0; i < m_iNearbyCount; ++i)
    {
        const Rulk_Project_Actor* A = rxWorld.FindActor(m_auNearby[i]);
        // The list may be out of date, so each GUID is looked up and tested again. The brain's
        // target is passed over, or the NPC would steer away from the actor it wants to reach.
        if (!A || A->GetGUID() == m_pxBrain->GetTargetGUID() || !(A->GetHealth() > 0.0f) || !A->IsActive())
            continue;
        const Orvan_Vector_3 v = A->GetPosition() - P;
        const float d = v.Length();
        Orvan_Vector_3 u = v;
        u.Normalise();
        if (!bCrowd)
        {
            Orvan_Vector_3 w = A->GetVelocity();
            w.Normalise();
            // An actor straight ahead that walks off the same way gives 1 - 1 = 0 and is ignored,
            // while one coming straight at the NPC gives 1 + 1 = 2 and counts.
            if (u.Dot(s) - u.Dot(w) < AHEAD_MARGIN)
                continue;
            // An obstacle as far away as the destination or farther is not in the way: with the
            // destination at 3 and the actor at 4, 9 <= 16 skips it.
            if ((m_pxBrain->GetDestinationPoint() - P).LengthSquared() <= d * d)
                continue;
        }
        if (d * d > AVOID_RANGE_SQ)
            continue;
        if (d < fObstacle)
        {
            fObstacle = d;
            pxObstacle = A;
        }
    }
    if (!pxObstacle)
        return false;

    const float fDistanceSq = fObstacle * fObstacle;
    // The turn eases off with the square of the distance: the full angle up to 1 unit, a quarter
    // of it, about 18 degrees, at 2 units. Distance zero is handled apart to avoid dividing by it.
    const float fAngle = fDistanceSq == 0.0f ? AVOID_ANGLE : AVOID_ANGLE * Orvan_Maths::Min(1.0f / fDistanceSq, 1.0f);
    // The chosen side is kept until the NPC has moved about 1.4 units or the timer has run out, so
    // it does not probe and swap sides each frame.
    if ((P - m_xLastAvoidPosition).LengthSquared() >= RESIDE_DISTANCE_SQ || m_fAvoidTimer <= 0.0f)
    {
        const Orvan_Vector_3 c = s.Cross(pxObstacle->GetPosition() - P);
        // The first choice leads away from the obstacle. Heading along x with the obstacle at (1,
        // 0, 1), the y of the cross product is -1, so the negative angle is taken and turns the
        // steer away from z.
        bool bSide = c.y < 0.0f;
        if (!IsAvoidancePathOK(rxSteer, bSide, fAngle))
        {
            bSide = !bSide;
            if (!IsAvoidancePathOK(rxSteer, bSide, fAngle))
            {
                // Both sides are blocked, so new probes wait half a second unless the NPC is far
                // enough from the place of its last choice.
                m_fAvoidTimer = BLOCKED_WAIT;
                return false;
            }
        }
        m_uFlags = bSide ? (m_uFlags | FLAG_SIDE_NEGATIVE) : (m_uFlags & ~FLAG_SIDE_NEGATIVE);
        m_xLastAvoidPosition = P;
    }
    // While no new probe is made, these flags carry the result of the last one. After a failed
    // probe at least one is clear, so the steer stays as it was.
    if ((m_uFlags & (FLAG_PROBE_IN_WAYPOINT | FLAG_PROBE_RAY_CLEAR)) != (FLAG_PROBE_IN_WAYPOINT | FLAG_PROBE_RAY_CLEAR))
        return false;
    rxSteer = TurnAboutVertical(rxSteer, (m_uFlags & FLAG_SIDE_NEGATIVE) ? -fAngle : fAngle);
    return true;
}

// Probes one unit along the turned steer and leaves the outcome in the two probe flags, which
// AddAvoidanceSteering reads on later frames. The point must lie in a waypoint before the ray is
// cast. If it does not, the ray flag keeps its old value, which is why the caller asks for both.
bool Rulk_Project_Tactical_System::IsAvoidancePathOK(const Orvan_Vector_3& xSteer, bool bSide, float fAngle)
{
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return false;
    const Orvan_Vector_3 P = pxOwner->GetPosition();
    Orvan_Vector_3 r = TurnAboutVertical(xSteer, bSide ? -fAngle : fAngle);
    r.Normalise();
    r *= PROBE_LENGTH;
    if (Orvan_AI_Navigation_System::s_xHandler.IsPositionInWaypoint(P + r))
        m_uFlags |= FLAG_PROBE_IN_WAYPOINT;
    else
    {
        m_uFlags &= ~FLAG_PROBE_IN_WAYPOINT;
        return false;
    }
    Orvan_LOS_InputData xRay;
    xRay.Initialise({P.x, P.y - PROBE_RAISE, P.z}, r, m_pxBrain->GetOwnerGUID(), PROBE_LENGTH, true);
    // A GUID of 0 in the result is taken to mean that the ray met nothing.
    const bool bClear = Rulk_Project_World::Get().TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(&xRay)->m_uGUID == 0;
    m_uFlags = bClear ? (m_uFlags | FLAG_PROBE_RAY_CLEAR) : (m_uFlags & ~FLAG_PROBE_RAY_CLEAR);
    // Only a clear path starts the longer wait, so a good side is held for up to 1.5 seconds.
    if (bClear)
        m_fAvoidTimer = PROBE_WAIT;
    return bClear;
}

void Rulk_Project_Tactical_System::InformNearbyAlliesAboutTarget(u32 uTargetGUID, int iSense) const
{
    if (uTargetGUID == 999)
        return;
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_INFORM_ALLIES, 8, 0, nullptr);
    if (!pxMessage)
        return;
    // The payload is eight bytes, big-endian: the target's GUID first, then the sense, which tells
    // the receivers which of their senses should take it.
    Orvan_BE_WriteU32(pxMessage->GetData(), uTargetGUID);
    Orvan_BE_WriteI32(pxMessage->GetData() + 4, iSense);
    pxMessage->uSender = m_pxBrain->GetOwnerGUID();
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    for (i32 i = 0; i < m_iNearbyCount; ++i)
    {
        const Rulk_Project_Actor* A = rxWorld.FindActor(m_auNearby[i]);
        if (!A || pxOwner->IsHostileTowards(A->GetAllegiance()))
            continue;
        // The list may be two seconds old, so the distance is measured again from present
        // positions. Exactly 5 units away is already too far.
        if ((A->GetPosition() - pxOwner->GetPosition()).LengthSquared() < s_fRangeSqToInformAllies)
        {
            // One message serves all receivers with only its destination changed, so it must not
            // be destroyed before the loop ends.
            pxMessage->uDestination = A->GetGUID();
            pxMessage->uSender = m_pxBrain->GetOwnerGUID();
            Orvan_Network::Send(pxMessage, false, true);
        }
    }
    Orvan_Network::DestroyMessage(pxMessage);
}

void Rulk_Project_Tactical_System::RotateToDirection(const Orvan_Vector_3& xDirection, float fDt,
                                                     float fTurnsPerSecond) const
{
    Orvan_Matrix_3x3 M;
    Orvan_Maths::OrientationFromDirection(M, xDirection);
    RotateToOrientation(M, fDt, fTurnsPerSecond);
}

void Rulk_Project_Tactical_System::RotateToOrientation(const Orvan_Matrix_3x3& xOrientation, float fDt,
                                                       float fTurnsPerSecond) const
{
    Orvan_Euler_3 xAngles;
    xAngles.FromMatrix(xOrientation);
    RotateToOrientation(xAngles, fDt, fTurnsPerSecond);
}

void Rulk_Project_Tactical_System::RotateToOrientation(const Orvan_Euler_3& xTarget, float fDt,
                                                       float fTurnsPerSecond) const
{
    // A negative rate means no limit: the whole target orientation is set at once, including the
    // angles that the gradual turn sets to zero.
    if (fTurnsPerSecond < 0.0f)
    {
        m_pxBrain->SetOrientation(xTarget);
        return;
    }
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxOwner)
        return;
    Orvan_Euler_3 xCurrent;
    xCurrent.FromMatrix(pxOwner->GetOrientation());
    const float fStep = fDt * TWO_PI * fTurnsPerSecond;
    // Wrapping the difference makes the NPC turn the short way: from 3.0 to -3.0 it is about
    // +0.28, not -6.0. At half a turn per second and a step of 0.1 seconds, fStep limits the turn
    // to about 0.31.
    const float fYaw = Orvan_Maths::ClampToRange(Wrap(xTarget.y - xCurrent.y), -fStep, fStep);
    m_pxBrain->SetOrientation(Orvan_Euler_3(0.0f, xCurrent.y + fYaw, 0.0f));
}

void Rulk_Project_Tactical_System::RegisterTargetBeingAttacked(u32 uGUID, float fSeconds)
{
    // If either array could not be allocated nothing is registered. The count then stays at zero,
    // which keeps the other loops off the null arrays.
    if (!s_puTargetsBeingAttacked || !s_pfBeingAttackedTimers)
        return;
    for (i32 i = 0; i < s_iNumTargetGuids; ++i)
    {
        if (s_puTargetsBeingAttacked[i] == uGUID)
        {
            // The new time replaces the old one, even when it is shorter. Reusing the slot keeps
            // each GUID in the list once, so removing its first match is enough.
            s_pfBeingAttackedTimers[i] = fSeconds;
            return;
        }
    }
    if (s_iNumTargetGuids >= static_cast<i32>(MAX_TARGETS))
    {
        Orvan_CommandConsole::Printf("AI: no room to register target %u as attacked", uGUID);
        return;
    }
    s_puTargetsBeingAttacked[s_iNumTargetGuids] = uGUID;
    s_pfBeingAttackedTimers[s_iNumTargetGuids] = fSeconds;
    ++s_iNumTargetGuids;
}

void Rulk_Project_Tactical_System::UnregisterTargetBeingAttacked(u32 uGUID)
{
    for (i32 i = 0; i < s_iNumTargetGuids; ++i)
    {
        if (s_puTargetsBeingAttacked[i] != uGUID)
            continue;
        // The later entries move down by one in both arrays, which keeps targets and timers paired
        // and the used slots without a gap.
        for (i32 j = i + 1; j < s_iNumTargetGuids; ++j)
        {
            s_puTargetsBeingAttacked[j - 1] = s_puTargetsBeingAttacked[j];
            s_pfBeingAttackedTimers[j - 1] = s_pfBeingAttackedTimers[j];
        }
        --s_iNumTargetGuids;
        return;
    }
}

bool Rulk_Project_Tactical_System::IsTargetBeingAttacked(u32 uGUID)
{
    for (i32 i = 0; i < s_iNumTargetGuids; ++i)
        if (s_puTargetsBeingAttacked[i] == uGUID)
            return true;
    return false;
}

void Rulk_Project_Tactical_System::UpdateTargetBeingAttackedTimers()
{
    const float fDt = Orvan_Timers::s_fGameTime;
    for (i32 i = 0; i < s_iNumTargetGuids; ++i)
        s_pfBeingAttackedTimers[i] -= fDt;
    // Removal pulls the next entry into slot i, so i advances only when nothing was removed, or
    // that entry would be skipped. A timer at exactly zero stays until the next update.
    for (i32 i = 0; i < s_iNumTargetGuids;)
    {
        if (s_pfBeingAttackedTimers[i] < 0.0f)
            UnregisterTargetBeingAttacked(s_puTargetsBeingAttacked[i]);
        else
            ++i;
    }
}

void Rulk_Project_Tactical_System::AllocateStaticArrays()
{
    // Each array is tested by itself, so a repeated call keeps what exists and tries again only
    // for one that is missing.
    if (!s_puTargetsBeingAttacked)
        s_puTargetsBeingAttacked = new (std::nothrow) u32[MAX_TARGETS];
    if (!s_pfBeingAttackedTimers)
        s_pfBeingAttackedTimers = new (std::nothrow) f32[MAX_TARGETS];
}

void Rulk_Project_Tactical_System::DeleteStaticArrays()
{
    delete[] s_puTargetsBeingAttacked;
    delete[] s_pfBeingAttackedTimers;
    s_puTargetsBeingAttacked = nullptr;
    s_pfBeingAttackedTimers = nullptr;
    // With the count at zero, lookups and updates after this never touch the freed arrays.
    s_iNumTargetGuids = 0;
}
