#pragma once
// Pimm's grapple: with the grapple upgrade and a grapple point found by his
// client half, the grapple button throws the line (from the ground, or in
// the air) while he turns to the point, then he flies along the beam to it
// at 10 units a second, until he is there, blocked or pushed away.
#include "game/actors/Dosk_Moves.h"

class Dosk_Pimm_Move_Grapple : public Dosk_Move
{
public:
    // The hero form held on, then the base.
    Dosk_Move* Update() override;
    // The place of the target's node; false without an owner, a target or
    // the attractor, or for a node beyond the two.
    bool GetGrapplePoint(Orvan_Vector_3& rxOut) const;

protected:
    Dosk_Pimm_Move_Grapple(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, u32 uSetFlags);
};

class Dosk_Pimm_Move_GrappleThrow : public Dosk_Pimm_Move_Grapple
{
public:
    static constexpr u32 HASH = 0x9D40E32Du;
    explicit Dosk_Pimm_Move_GrappleThrow(Dosk_Movement_System* pxSystem, unsigned int uHash = HASH, u32 uAnim = 185);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
};

class Dosk_Pimm_Move_GrappleThrowFall : public Dosk_Pimm_Move_GrappleThrow
{
public:
    static constexpr u32 HASH = 0x7EC15C28u;
    explicit Dosk_Pimm_Move_GrappleThrowFall(Dosk_Movement_System* pxSystem)
        : Dosk_Pimm_Move_GrappleThrow(pxSystem, HASH, 184)
    {
    }
};

class Dosk_Pimm_Move_GrappleFly : public Dosk_Pimm_Move_Grapple
{
public:
    static constexpr u32 HASH = 0x438F2E7Au;
    static constexpr u32 ARRIVAL_PFX = 0x1D110977u;
    static constexpr u32 SOUND_HOOKED = 0x85B605C5u;
    static constexpr u32 SOUND_FLY = 0x5E7426E4u;
    static constexpr u32 SOUND_END = 0x7010D0CFu;
    static constexpr float FLY_SPEED = 10.0f;
    static constexpr float SLOW_SPEED = 5.0f;
    static constexpr float SLOW_TIME = 0.1f;
    static constexpr float ARRIVED = 0.5f;

    explicit Dosk_Pimm_Move_GrappleFly(Dosk_Movement_System* pxSystem);
    ~Dosk_Pimm_Move_GrappleFly() override;
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    bool HasFinished() const override;
    void Finish() override;
    void Abort() override;

    float GetSlowTime() const { return m_fSlowTime; }

private:
    void EndFlight();

    f32 m_fSlowTime = 0.0f;
    f32 m_fLastDistanceSq = 0.0f;
    i32 m_iFlySound = -1;
};
