#pragma once
// The small pieces of group behaviour and body control that many behaviours
// share: a cache of the actors near the NPC, local avoidance that bends its
// walk around the nearest actor in its way, turning at a bounded rate,
// telling nearby allies about a target, and (as statics) the register of
// targets being attacked and the game's shared AI tuning values.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Matrix_3x3;
class Orvan_RecordCodec;
class Rulk_Project_Brain;

class Rulk_Project_Tactical_System
{
public:
    static constexpr u32 FLAG_AVOIDANCE = 1u << 31;
    static constexpr u32 FLAG_PROBE_RAY_CLEAR = 1u << 30;
    static constexpr u32 FLAG_PROBE_IN_WAYPOINT = 1u << 29;
    static constexpr u32 FLAG_SIDE_NEGATIVE = 1u << 28;
    static constexpr u32 MAX_NEARBY = 16;
    static constexpr u32 MAX_TARGETS = 10;
    static constexpr u16 MSG_INFORM_ALLIES = 0x804B;

    explicit Rulk_Project_Tactical_System(Rulk_Project_Brain* pxBrain) : m_pxBrain(pxBrain) {}
    virtual ~Rulk_Project_Tactical_System() = default;

    // Reads one word and ignores it; writes 0.
    virtual void DescribeRecord(Orvan_RecordCodec& rxRecord);

    // The nearby cache on the first frame and every 2 s; the avoid timer.
    void PerFrameUpdate(float fDt);
    // May turn the walking velocity about the vertical axis around the
    // nearest actor in the way; true when it did.
    bool AddAvoidanceSteering(Orvan_Vector_3& rxSteer, bool bCrowd);
    // A 1 m probe to one side: inside a waypoint, and a clear ray.
    bool IsAvoidancePathOK(const Orvan_Vector_3& xSteer, bool bSide, float fAngle);
    // Up to 16 live, active actors within 8 m, in list order.
    void CacheClosestGuids();
    // Message 0x804B to every non-hostile cached actor within range.
    void InformNearbyAlliesAboutTarget(u32 uTargetGUID, int iSense) const;
    // Turns about the vertical axis only, at most rate turns a second the
    // short way; a negative rate puts the whole orientation at once.
    void RotateToDirection(const Orvan_Vector_3& xDirection, float fDt, float fTurnsPerSecond) const;
    void RotateToOrientation(const Orvan_Matrix_3x3& xOrientation, float fDt, float fTurnsPerSecond) const;
    void RotateToOrientation(const Orvan_Euler_3& xOrientation, float fDt, float fTurnsPerSecond) const;

    // The register of targets being attacked, shared by every brain.
    static void RegisterTargetBeingAttacked(u32 uGUID, float fSeconds);
    static void UnregisterTargetBeingAttacked(u32 uGUID);
    static bool IsTargetBeingAttacked(u32 uGUID);
    static void UpdateTargetBeingAttackedTimers();
    static void AllocateStaticArrays();
    static void DeleteStaticArrays();

    u32 GetFlags() const { return m_uFlags; }
    void SetFlags(u32 uFlags) { m_uFlags = uFlags; }
    void SetAvoidance(bool bOn) { m_uFlags = bOn ? (m_uFlags | FLAG_AVOIDANCE) : (m_uFlags & ~FLAG_AVOIDANCE); }
    u32 GetNearbyCount() const { return static_cast<u32>(m_iNearbyCount); }
    u32 GetNearbyGUID(u32 i) const { return i < MAX_NEARBY ? m_auNearby[i] : 999; }
    f32 GetAvoidTimer() const { return m_fAvoidTimer; }

    static u32* s_puTargetsBeingAttacked;
    static f32* s_pfBeingAttackedTimers;
    static i32 s_iNumTargetGuids;

    // Tuning variables (console variables of the game brain).
    static f32 s_fLadderPositionThreshold;
    static f32 s_fJumpPositionThreshold;
    static f32 s_fSwitchTargetTime;
    static f32 s_fKnockdownDazedTimerNormal;
    static f32 s_fRangeSqToInformAllies;
    static i32 s_iGruntMaxAttackers;
    static bool s_bGruntCheckNearbyThreats;
    // Tuning constants.
    static const f32 s_fMeleeAttackAngle;
    static const f32 s_fMeleeRange;
    static const f32 s_fMeleeRangeSq;
    static const f32 s_fMobReaquireRangeSq;
    static const f32 s_fMeleeHeight;
    static const f32 s_fBlockingTime;
    static const f32 s_fMobMeleePauseTime;
    static const f32 s_fMobRangedPauseTime;
    static const f32 s_fMobBuildRepairPauseTime;
    static const f32 s_fPausePeriodFromSoundThreat;
    static const f32 s_fPausePeriodFromVisionThreat;
    static const f32 s_fRouteRefreshDistance;
    static const f32 s_fUnableToMoveDuration;
    static const f32 s_fDefaultReachedTargetRange;
    static const f32 s_fTooFarFromWaypointsSq;

private:
    Rulk_Project_Brain* m_pxBrain;
    u32 m_uFlags = 0;
    f32 m_fCacheTimer = 0.0f;
    u32 m_auNearby[MAX_NEARBY] = {999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999, 999};
    i32 m_iNearbyCount = 0;
    Orvan_Vector_3 m_xLastAvoidPosition = {0.0f, 0.0f, 0.0f};
    f32 m_fAvoidTimer = 2.0f;
};
