#pragma once
// The moves only NPCs and buddies run: jumping along a route link and
// landing, an animation the brain names, and the mob's attack and build
// animations. Each registers itself on its movement system by its hash.
#include "game/actors/Dosk_Moves.h"

class Orvan_Physics_Object;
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
