#pragma once
// Pimm's wall climb in the caped hero form: climbable walls are attractors
// of the wall type lying in the wall, their normal pointing out of it; his
// wall marker must touch the wall. Grabbing from the ground or a jump,
// from a ledge above, hanging, climbing in eight directions and letting go
// at the bottom; gravity off, the camera held behind him.
#include "game/actors/Dosk_Move_Attractor.h"

class Dosk_ClientEntity_Player;

class Dosk_Pimm_Move_WallClimb : public Dosk_Move_Attractor
{
public:
    static constexpr u32 TYPE = 0x003791CAu;
    static constexpr u32 MARKER_WALL = 0x5733C32Bu;
    static constexpr float STEP = 0.2f;
    static constexpr float STICK_DEAD = 0.1f;
    static constexpr float PLANE_RANGE = 0.5f;
    static constexpr float GROUND_NEAR = 0.5f;

    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;

    // The marker faces into the wall within 60 degrees, the owner stands
    // within 0.5 of the wall's plane, and the wall holds the marker (or the
    // marker moved by the stick's step).
    static bool AttractorCanBeUsed_Front(const Orvan_Attractor_Compiled* pxAttractor);
    // The 0.2 step the stick asks for, sideways and up or down in the
    // owner's frame; false with the stick centred.
    static bool GetPlayerMovementOffset(Orvan_Vector_3& rxOut, const Dosk_ClientEntity_Player* pxPlayer);
    // Whether one of the six is that move.
    static bool IsWallClimbMove(u32 uHash);

protected:
    Dosk_Pimm_Move_WallClimb(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, u32 uSetFlags,
                             u32 uClearFlags);
    // The upgrade, the base test and a wall for the pending attractor.
    bool FindWall(const Dosk_Msg_Move_Start* pxMsg);
    Orvan_Vector_2 GetRawStick() const;
    // The move the marker's reach from the wall asks for, along the normal.
    bool GetWallCorrection(const Orvan_Attractor_Compiled& rxWall, Orvan_Vector_3& rxOut) const;
    // The ground at most 0.5 below the owner.
    bool IsGroundNear() const;
};

class Dosk_Pimm_Move_WallClimb_EnterBottom : public Dosk_Pimm_Move_WallClimb
{
public:
    static constexpr u32 HASH = 0x7EB6A079u;
    Dosk_Pimm_Move_WallClimb_EnterBottom(Dosk_Movement_System* pxSystem, unsigned int uHash = HASH);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void GetPosition(Orvan_Vector_3& rxOut) const override;
    void GetOrient(Orvan_Matrix_3x3& rxOut) const override;
    // The stick pushes into the wall and the owner stands in front of it.
    bool IsInputCorrect() const;
};

class Dosk_Pimm_Move_WallClimb_EnterJump : public Dosk_Pimm_Move_WallClimb_EnterBottom
{
public:
    static constexpr u32 HASH = 0x34E435FCu;
    explicit Dosk_Pimm_Move_WallClimb_EnterJump(Dosk_Movement_System* pxSystem)
        : Dosk_Pimm_Move_WallClimb_EnterBottom(pxSystem, HASH)
    {
    }
};

class Dosk_Pimm_Move_WallClimb_Rest : public Dosk_Pimm_Move_WallClimb
{
public:
    static constexpr u32 HASH = 0x5303F31Eu;
    explicit Dosk_Pimm_Move_WallClimb_Rest(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    unsigned int GetFidgetAnim() const override;
};

class Dosk_Pimm_Move_WallClimb_Climb : public Dosk_Pimm_Move_WallClimb
{
public:
    static constexpr u32 HASH = 0x0CAA18ABu;
    static constexpr u32 ANIM_STILL = 139;
    explicit Dosk_Pimm_Move_WallClimb_Climb(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    bool HasFinished() const override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    // The climb animation of a stick: eight directions, else still.
    static u32 ChooseAnim(float fX, float fY);
    u32 GetAnim() const { return m_uAnim; }
};

class Dosk_Pimm_Move_WallClimb_ExitBottom : public Dosk_Pimm_Move_WallClimb
{
public:
    static constexpr u32 HASH = 0xBA17FC93u;
    explicit Dosk_Pimm_Move_WallClimb_ExitBottom(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
};

class Dosk_Pimm_Move_WallClimb_EnterTop : public Dosk_Pimm_Move_WallClimb
{
public:
    static constexpr u32 HASH = 0x12390DC7u;
    explicit Dosk_Pimm_Move_WallClimb_EnterTop(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    u32 GetAnim() const { return m_uAnim; }
};
