#pragma once
// The moves that carry a player character through the air: the take-off,
// the in-air jump, the short drop off an edge, the long fall, the landing
// and the jump away from a ladder, ledge or pole. Their owner is always a
// player's client half, whose metrics give heights, lengths, speeds and
// times; physics carries the vertical motion from the launch impulse.
#include "game/actors/Dosk_Moves.h"

class Dosk_ClientEntity_Player;
class Orvan_Sound_Event;

// The player that owns a move's system, or null.
Dosk_ClientEntity_Player* Dosk_GetPlayerOwner(const Dosk_Move& rxMove);

class Dosk_Move_StartJump : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x1B5B7F1A;
    static constexpr u32 ANIM = 16;
    explicit Dosk_Move_StartJump(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    bool HasFinished() const override;
    bool CanBeAborted() const override { return true; }
    bool IsKickAvailable() const { return m_fJumpTime >= 0.15f; }
    static u32 GetClassHash() { return HASH; }

    const Orvan_Sound_Event* m_pxJumpSoundEvent = nullptr;
    f32 m_fJumpHorizontalSpeed = 0.0f;
    f32 m_fJumpAirTime = 0.0f;
    f32 m_fJumpTime = 0.0f;
};

class Dosk_Move_Land : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x0626BC21;
    explicit Dosk_Move_Land(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
    // 20 above speed 0.9, 19 above 0, else 18.
    u32 ChooseAnim() const;
    u32 GetAnim() const { return m_uAnim; }
};

class Dosk_Move_SmallFall : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x8AD4A49A;
    explicit Dosk_Move_SmallFall(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    bool HasFinished() const override;

    f32 m_fFallTime = 0.0f;
    Orvan_Vector_3 m_xFallVelocity{0.0f, 0.0f, 0.0f};
};

class Dosk_Move_Falling : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x98226C91;
    static constexpr u32 ANIM = 23;
    explicit Dosk_Move_Falling(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void Abort() override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override { rxOut = m_xFallVelocity; }
    void GetOrient(Orvan_Matrix_3x3& rxOut) const override;
    void Finish() override;
    // A fall of more than half a second that ends on the ground or in
    // nothing shakes the controller.
    virtual void RumbleOnImpact();

    f32 m_fFallTime = 0.0f;
    f32 m_fFallHeading = 0.0f;
    Orvan_Vector_3 m_xFallVelocity{0.0f, 0.0f, 0.0f};
};

class Dosk_Move_InAirJump : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xD1F04F3D;
    static constexpr u32 ANIM = 21;
    explicit Dosk_Move_InAirJump(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    bool HasFinished() const override;
    bool CanBeAborted() const override { return true; }
    bool IsKickAvailable() const { return m_fJumpTime >= 0.1f; }

    const Orvan_Sound_Event* m_pxJumpSoundEvent = nullptr;
    f32 m_fJumpHorizontalSpeed = 0.0f;
    f32 m_fJumpTime = 0.0f;
};

class Dosk_Move_Attractor_ExitJump : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xB11B70EF;
    explicit Dosk_Move_Attractor_ExitJump(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
};
