#pragma once
// The moves only NPCs and buddies run: jumping along a route link and
// landing, an animation the brain names, and the mob's attack and build
// animations. Each registers itself on its movement system by its hash.
#include "game/actors/Dosk_Melee_Moves.h"
#include "game/actors/Dosk_Moves.h"

class Orvan_Physics_Object;
class Orvan_Sound_Event;
class Dosk_ClientActor_NPC;

// Jumps to the target of its start message over a peak, keeping the landing
// spot free with a reserve body until it ends.
class Dosk_NPC_Move_Jump : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xE4FED4B8;
    static constexpr u32 ANIM_TAKE_OFF = 17;
    static constexpr u32 ANIM_RISE = 22;
    static constexpr u32 OFFSET_TARGET = 24;
    // Word 2 bit 30: the target waypoint lies above a ledge.
    static constexpr u32 START_HIGH_TARGET = 0x40000000u;
    static constexpr float PEAK = 2.8f;
    static constexpr float GRAVITY = 30.0f;

    explicit Dosk_NPC_Move_Jump(Dosk_Movement_System* pxSystem);
    ~Dosk_NPC_Move_Jump() override;

    Dosk_Move* Update() override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void Abort() override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    void GetOrient(Orvan_Matrix_3x3& rxOut) const override;
    bool HasFinished() const override;
    void Finish() override;

    // The take-off speed and flight time to a target d away; false when it
    // lies above the peak.
    static bool Plan(const Orvan_Vector_3& d, bool bHighTarget, float& rfSpeed, float& rfTime);
    const Orvan_Vector_3& GetHorizontalVelocity() const { return m_xHorizontalVelocity; }
    const Orvan_Physics_Object* GetReserveObject() const { return m_pxReserveObject; }
    // Played at take-off when set (the buddies set their character's).
    const Orvan_Sound_Event* m_pxJumpSound = nullptr;

private:
    void ReserveJumpPosition();
    void ReleaseJumpPosition();

    Orvan_Vector_3 m_xHorizontalVelocity{0.0f, 0.0f, 0.0f};
    Orvan_Physics_Object* m_pxReserveObject = nullptr;
};

// Ends the jump; tells the behaviours it has landed (0x804A).
class Dosk_NPC_Move_Land : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xE4FF7275;
    static constexpr u32 ANIM = 18;
    static constexpr u32 MOVE_FLUNG = 0xE366DA00;
    static constexpr u16 MSG_LANDED = 0x804A;

    explicit Dosk_NPC_Move_Land(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    void Abort() override;
    void Finish() override;

private:
    void SendLanded() const;
};

// The punch the brain asks for: it starts on the request and takes it.
class Dosk_NPC_Move_Punch : public Dosk_Move_Melee
{
public:
    static constexpr u32 HASH = 0xBB3051E4;
    static constexpr u32 ANIM = 30;

    explicit Dosk_NPC_Move_Punch(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
};

// Stunned: the stun animation loops while the countdown the server sends
// stays above 0.
class Dosk_NPC_Move_Stunned : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x4DC909C9;
    static constexpr u32 ANIM = 40;

    explicit Dosk_NPC_Move_Stunned(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
};

// Plays the animation the server names while the brain asks for it
// (code flag 0x80 once, 0x100 held).
class Dosk_NPC_Move_Play_Anim : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xF3CAB5F2;
    static constexpr u32 CODE_ONCE = 0x80;
    static constexpr u32 CODE_HELD = 0x100;

    explicit Dosk_NPC_Move_Play_Anim(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
    void Finish() override;
};

// The mob's attack animation by weapon (code flag 0x20).
class Dosk_NPC_Move_MobAttack : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x7BC33AFE;
    static constexpr u32 CODE_FLAG = 0x20;

    explicit Dosk_NPC_Move_MobAttack(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    void Abort() override;
    bool CanBeAborted() const override { return true; }
};

// The mob's build animation (code flag 0x40).
class Dosk_NPC_Move_MobBuild : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xD2800AF8;
    static constexpr u32 CODE_FLAG = 0x40;

    explicit Dosk_NPC_Move_MobBuild(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
};

// The dash attack's wind-up: turns the NPC on the spot towards the point
// where it will meet its moving target at the run's speed. The behaviour
// starts each dash move in turn; none has successors.
class Dosk_NPC_Move_DashAttackCharge : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x0864C118;
    static constexpr u32 ANIM = 147;
    static constexpr u32 OFFSET_TARGET_GUID = 36;
    static constexpr float DEFAULT_SPEED = 9.491f;

    explicit Dosk_NPC_Move_DashAttackCharge(Dosk_Movement_System* pxSystem);
    // The target's GUID is word 9 of the start (none when the start is shorter).
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    // The ground-plane direction from xFrom that meets a target at xTarget
    // moving at xVelocity when running at fSpeed; false when the target
    // stands still, cannot be caught, or is already there.
    bool CalculateInterceptDirection(const Orvan_Vector_3& xFrom, Orvan_Vector_3& rxDirection, const float& fSpeed,
                                     const Orvan_Vector_3& xTarget, const Orvan_Vector_3& xVelocity) const;
    u32 GetTargetGUID() const { return m_uTargetGUID; }

private:
    u32 m_uTargetGUID = 999;
};

// The dash's run, hit and miss: their animations under the base move rules.
class Dosk_NPC_Move_DashAttackRun : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xCCCB56A7;
    static constexpr u32 ANIM = 150;
    explicit Dosk_NPC_Move_DashAttackRun(Dosk_Movement_System* pxSystem);
};

class Dosk_NPC_Move_DashAttackHit : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xCCCB2FAF;
    static constexpr u32 ANIM = 148;
    explicit Dosk_NPC_Move_DashAttackHit(Dosk_Movement_System* pxSystem);
};

class Dosk_NPC_Move_DashAttackMiss : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xCC9D0C60;
    static constexpr u32 ANIM = 149;
    explicit Dosk_NPC_Move_DashAttackMiss(Dosk_Movement_System* pxSystem);
};

// A flying NPC's hit reactions. While one runs the NPC is dazed: its server
// half is told so and the actor's hit-reaction flag is set. Each plays its
// animation by name hash.
// A medium hit (hovering or in flight): dazed from its start to its finish,
// the animation set when a message starts it.
class Dosk_NPC_Move_MediumHit : public Dosk_Move
{
public:
    Dosk_NPC_Move_MediumHit(Dosk_Movement_System* pxSystem, u32 uHash, u32 uAnim);
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void Finish() override;

private:
    u32 m_uHitAnim;
};

class Dosk_NPC_Move_HoverDamageMedium : public Dosk_NPC_Move_MediumHit
{
public:
    static constexpr u32 HASH = 0x71582A96;
    static constexpr u32 ANIM = 0x35EF65E2;
    explicit Dosk_NPC_Move_HoverDamageMedium(Dosk_Movement_System* pxSystem)
        : Dosk_NPC_Move_MediumHit(pxSystem, HASH, ANIM)
    {
    }
};

// The heavy hover hit: the animation by the side the hit came from. It stays
// dazed into its successor, the recovery.
class Dosk_NPC_Move_HoverDamageHeavy : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xB90EED86;
    static constexpr u32 ANIM_FROM_SIDE = 0xEEA1A298;
    static constexpr u32 ANIM_OTHERWISE = 0xE5E911AB;
    explicit Dosk_NPC_Move_HoverDamageHeavy(Dosk_Movement_System* pxSystem);
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
};

class Dosk_NPC_Move_HoverDamageRecover : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xC220F663;
    static constexpr u32 ANIM = 0xACE2F5AF;
    explicit Dosk_NPC_Move_HoverDamageRecover(Dosk_Movement_System* pxSystem);
    void Finish() override;
};

class Dosk_NPC_Move_FlyDamageMedium : public Dosk_NPC_Move_MediumHit
{
public:
    static constexpr u32 HASH = 0xD48248CD;
    static constexpr u32 ANIM = 0xEEECDC59;
    explicit Dosk_NPC_Move_FlyDamageMedium(Dosk_Movement_System* pxSystem)
        : Dosk_NPC_Move_MediumHit(pxSystem, HASH, ANIM)
    {
    }
};
