#pragma once
// The base of every move: one action of one character (a jump, a climb, a
// punch, a flinch). Each character's movement system owns one instance of
// every move the character can perform, finds it by its fixed name hash and
// runs at most one at a time. A move reads its owner's pose, plays its
// animation through the owner, switches the owner's gravity and collision
// settings, and hands the system a position, an orientation and a velocity
// each frame.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

#include <initializer_list>
#include <vector>

class Dosk_ClientEntity_Actor;
class Dosk_Movement_System;
class Orvan_AnimationController_Animation;
class Orvan_Physics_Object;
struct Orvan_Message;

// The payload of the move-start message 0x8040: 36 big-endian bytes (longer
// starts add words that only their own moves read) and of the move-abort
// message 0x8041 (the flag word alone). A view over a message's payload that
// knows its size, so that a move reads only what is there.
struct Dosk_Msg_Move_Start
{
    static constexpr u16 TYPE_START = 0x8040;
    static constexpr u16 TYPE_ABORT = 0x8041;
    static constexpr u32 SIZE = 36;
    static constexpr u32 ABORT_SIZE = 4;
    // Word 0: set on messages about a system's own starts and aborts.
    static constexpr u32 FLAG_ECHO = 0x80000000u;
    // Word 2: the running move is aborted even when it refuses.
    static constexpr u32 START_FLAG_FORCE = 0x80000000u;
    static constexpr u32 OFFSET_FLAGS = 0;
    static constexpr u32 OFFSET_HASH = 4;
    static constexpr u32 OFFSET_START_FLAGS = 8;
    static constexpr u32 OFFSET_VECTOR = 12;

    Dosk_Msg_Move_Start(const u8* pucData, u32 uSize) : m_pucData(pucData), m_uSize(uSize) {}

    u32 GetSize() const { return m_uSize; }
    const u8* GetData() const { return m_pucData; }
    bool HasBytes(u32 uBytes) const { return m_pucData != nullptr && m_uSize >= uBytes; }
    // The big-endian word at a byte offset; 0 past the payload's end.
    u32 GetWord(u32 uOffset) const;
    float GetFloat(u32 uOffset) const;
    Orvan_Vector_3 GetVector(u32 uOffset) const;

    u32 GetFlags() const { return GetWord(OFFSET_FLAGS); }
    u32 GetHash() const { return GetWord(OFFSET_HASH); }
    u32 GetStartFlags() const { return GetWord(OFFSET_START_FLAGS); }
    Orvan_Vector_3 GetDirection() const { return GetVector(OFFSET_VECTOR); }
    bool IsEcho() const { return (GetFlags() & FLAG_ECHO) != 0; }
    bool IsForced() const { return (GetStartFlags() & START_FLAG_FORCE) != 0; }

    // Writes the common words of a start into a zeroed payload.
    static void Write(u8* pucData, u32 uHash, bool bEcho, bool bForce, const Orvan_Vector_3* pxDirection);

private:
    const u8* m_pucData;
    u32 m_uSize;
};

class Dosk_Move
{
public:
    // Behaviour and state bits of m_uFlags.
    static constexpr u32 FLAG_NO_GRAVITY = 0x80000000u;
    static constexpr u32 FLAG_VELOCITY_BASED = 0x40000000u;
    static constexpr u32 FLAG_ALWAYS_CHECK_NEXT_MOVES = 0x20000000u;
    static constexpr u32 FLAG_RESET_POSING = 0x10000000u;
    static constexpr u32 FLAG_ANIMATED_BLEND = 0x04000000u;
    static constexpr u32 FLAG_HOLD = 0x02000000u;
    static constexpr u32 FLAG_WAIT_FOR_ANIM = 0x01000000u;
    static constexpr u32 FLAG_USE_OWNER_ORI = 0x00800000u;
    static constexpr u32 FLAG_LAYERED_ANIM = 0x00200000u;
    static constexpr u32 FLAG_LOOP_ANIM = 0x00100000u;
    static constexpr u32 FLAG_FOLLOW_ANIM_TIME = 0x00080000u;
    static constexpr u32 FLAG_ANIM_IS_HASH_ID = 0x00040000u;
    static constexpr u32 FLAG_NO_TARGETING = 0x00020000u;
    static constexpr u32 FLAG_HIDES_PROP = 0x00010000u;
    static constexpr u32 FLAG_BLOCKS_POWER = 0x00008000u;
    static constexpr u32 FLAG_FINISHED = 0x00004000u;
    static constexpr u32 FLAG_TARGET_SET = 0x00002000u;
    static constexpr u32 FLAG_AT_TARGET_POSITION = 0x00001000u;
    static constexpr u32 FLAG_AT_TARGET_ORIENTATION = 0x00000800u;
    static constexpr u32 FLAG_POLYS_TO_IGNORE_SET = 0x00000400u;
    static constexpr u32 FLAG_ANIM_PLAY_FLAG_40000 = 0x00000200u;
    static constexpr u32 FLAG_ANIM_PLAY_FLAG_20000 = 0x00000100u;
    static constexpr u32 FLAG_DRIVES_PLAYER_INPUT = 0x00000080u;
    static constexpr u32 FLAG_STOPS_PLAYER_MOTION = 0x00000040u;
    static constexpr u32 FLAG_ANIM_FORCE_NEW = 0x00000020u;
    static constexpr u32 CONSTRUCTED_FLAGS = 0x51038000u;

    // Animation play flags a move passes.
    static constexpr u32 PLAY_FLAGS_BASE = 0xD;
    static constexpr u32 PLAY_FLAGS_CHANGE = 0x9;
    static constexpr u32 PLAY_FLAG_LOOP = 0x10000;
    static constexpr u32 PLAY_FLAG_20000 = 0x20000;
    static constexpr u32 PLAY_FLAG_40000 = 0x40000;
    static constexpr u32 PLAY_FLAG_ROOT_VELOCITY = 0x400000;
    static constexpr u32 PLAY_FLAG_MOVEMENT_OFFSET = 0x1000000;

    static constexpr u32 NO_TABLE_ANIM = 0xFFFFFFFFu;
    static constexpr float STUCK_TIME = 1.0f;
    static constexpr float TIME_OUT = 5.0f;
    static constexpr float POSITION_TOLERANCE_SQ = 0.0001f;
    static constexpr float ORIENTATION_TOLERANCE = 0.999f;
    static constexpr float STUCK_SPEED_SQ = 0.01f;
    static constexpr float VELOCITY_TURN_RATE = 6.0f;

    // Registers itself with the system under the hash (a hash the system
    // already holds is not registered).
    Dosk_Move(Dosk_Movement_System* pxSystem, unsigned int uHash);
    virtual ~Dosk_Move() = default;
    Dosk_Move(const Dosk_Move&) = delete;
    Dosk_Move& operator=(const Dosk_Move&) = delete;

    // One frame; the move to run next frame: this, a started successor or null.
    virtual Dosk_Move* Update();
    virtual bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) { return true; }
    virtual bool Start(const Dosk_Msg_Move_Start* pxMsg);
    virtual void StartAnim();
    virtual void Abort();
    virtual void SendStartMsg();
    virtual void GetVelocity(Orvan_Vector_3& rxOut) const;
    virtual void GetPosition(Orvan_Vector_3& rxOut) const;
    virtual void GetOrient(Orvan_Matrix_3x3& rxOut) const;
    virtual bool HasFinished() const;
    virtual bool CanBeAborted() const { return false; }
    virtual unsigned int GetFidgetAnim() const { return 0; }
    virtual bool IsMeleeMove() const { return false; }
    virtual void Finish();

    u32 GetHash() const { return m_uHash; }
    bool IsVelocityBased() const { return (m_uFlags & FLAG_VELOCITY_BASED) != 0; }
    bool GetUseOwnerOri() const { return (m_uFlags & FLAG_USE_OWNER_ORI) != 0; }
    bool HasFlag(u32 uMask) const { return (m_uFlags & uMask) != 0; }
    void SetFlags(u32 uMask) { m_uFlags |= uMask; }
    void ClearFlags(u32 uMask) { m_uFlags &= ~uMask; }
    u32 GetFlags() const { return m_uFlags; }

    // The successors, highest priority first; an empty list keeps the old one.
    void SetNextMoves(std::initializer_list<Dosk_Move*> xMoves);
    void SetNextMoves(const std::vector<Dosk_Move*>& xMoves);
    // The first successor whose ShouldStart(null) is true; null entries skipped.
    Dosk_Move* GetNextMove() const;
    const std::vector<Dosk_Move*>& GetNextMoves() const { return m_xNextMoves; }

    // Plays another table animation over the move's own.
    void ChangeAnim(unsigned int uAnim);
    static bool RemoveMovementOffsetFlagAnimation_Traverse(unsigned int uHash,
                                                           Orvan_AnimationController_Animation** ppxController,
                                                           void* pUser);

    void SetTargetPosAndOri(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);
    bool IsAtTargetPosition(bool bUnused = false) const;
    bool IsAtTargetOrientation(bool bApproximate) const;

    void SetOwnerPolysToIgnore(unsigned short uFlags);
    static bool IsConsideredOnFloorForJump(const Orvan_Physics_Object* pxObject);

    Dosk_Movement_System* GetMovementSystem() const { return m_pxMovementSystem; }
    Dosk_ClientEntity_Actor* GetOwner() const;
    Dosk_Move* GetPreviousMove() const { return m_pxPreviousMove; }
    float GetTime() const { return m_fTime; }
    const Orvan_Vector_3& GetStartPos() const { return m_xStartPos; }
    const Orvan_Vector_3& GetTargetPos() const { return m_xTargetPos; }
    const Orvan_Quat& GetTargetOri() const { return m_xTargetOri; }
    u32 GetAnimControllerHash() const { return m_uAnimControllerHash; }
    // The move has an animation of its own.
    bool HasAnim() const { return HasFlag(FLAG_ANIM_IS_HASH_ID) ? m_uAnim != 0 : m_uAnim != NO_TABLE_ANIM; }
    float GetStuckTime() const { return m_fStuckTime; }
    float GetTimeOut() const { return m_fTimeOut; }

    // The position tolerance (squared), widened at low frame rates.
    static float GetPositionTolerance();

protected:
    // The controller of this move's animation on the owner, or null.
    Orvan_AnimationController_Animation* FindAnimController() const;
    // Gravity and ignored polygons back as they were before the move.
    void RestoreOwnerPhysics();
    // The controller's parametric time times the approach speed, in 0..1.
    float GetFollowAnimFraction(const Orvan_AnimationController_Animation& rxController) const;

    Dosk_Movement_System* m_pxMovementSystem;
    Orvan_Vector_3 m_xStartPos{0.0f, 0.0f, 0.0f};
    Orvan_Quat m_xStartOri{0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_uHash;
    Orvan_Vector_3 m_xTargetPos{0.0f, 0.0f, 0.0f};
    Orvan_Quat m_xTargetOri{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<Dosk_Move*> m_xNextMoves;
    Dosk_Move* m_pxPreviousMove = nullptr;
    f32 m_fTime = 0.0f;
    u32 m_uAnim = NO_TABLE_ANIM;
    u32 m_uAnimPlayFlags = 0;
    u32 m_uAnimPriority = 16;
    f32 m_fAnimBlendInTime = 0.2f;
    f32 m_fAnimBlendOutTime = 0.0f;
    f32 m_fAnimStartTime = 0.0f;
    f32 m_fAnimEndTime = 1.0f;
    f32 m_fAnimDuration = -1.0f;
    u32 m_uAnimControllerHash = 0;
    f32 m_fApproachSpeed = 4.0f;
    f32 m_fStuckTime = STUCK_TIME;
    f32 m_fTimeOut = TIME_OUT;
    u32 m_uFlags = 0;
    u16 m_uSavedPolysToIgnore = 0;
};
