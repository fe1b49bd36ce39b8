#pragma once
// Pole climbing: grabbing a pole from the ground or a jump, hanging,
// climbing, sliding and stopping, turning about it an eighth of a circle at
// a time, and stepping off at the bottom. A pole is a vertical attractor of
// the pole type; the character's pole marker (its hands) goes on its axis.
#include "game/actors/Dosk_Move_Attractor.h"

class Dosk_Move_Pole : public Dosk_Move_Attractor
{
public:
    static constexpr u32 TYPE = 0x003497B8;
    static constexpr u32 MARKER_HANDS = 0xEBB341FD;
    static constexpr u16 POLYS_TO_IGNORE = 0x200;
    static constexpr float BOTTOM_MARGIN = 0.4f;
    // How far from the axis the hands reach (the ball character further).
    static constexpr float REACH = 0.6f;
    static constexpr float BALL_REACH = 0.7f;
    static constexpr u32 BALL_CHARACTER = 1;

    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    bool CanJumpExitUp() const override { return false; }

    // The hands within reach of the axis, whatever the facing.
    static bool AttractorCanBeUsed_Front(const Orvan_Attractor_Compiled* pxAttractor);

    float GetBottomLimit() const { return m_fBottomLimit; }
    float GetTopLimit() const { return m_fTopLimit; }

protected:
    Dosk_Move_Pole(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, u32 uFlags, u32 uAttractorFlags);
    float OwnerY() const;
    // The pole marker's height in the world; false without it.
    bool GetHandsY(float& rfY) const;
    // The controller's parametric time scaled and clamped to [0, 1]; false
    // without the controller of the move's animation.
    bool GetAnimFraction(float fScale, float& rfFraction) const;

    f32 m_fBottomLimit = 0.0f;
    f32 m_fTopLimit = 0.0f;
};

class Dosk_Move_Pole_EnterBottom : public Dosk_Move_Pole
{
public:
    static constexpr u32 HASH = 0xD12205E3;
    static constexpr u32 INTERACTION_POLE = 14;
    Dosk_Move_Pole_EnterBottom(Dosk_Movement_System* pxSystem, unsigned int uHash);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void GetPosition(Orvan_Vector_3& rxOut) const override;
    void GetOrient(Orvan_Matrix_3x3& rxOut) const override;
    // The extra yaw that snaps an approach to eighths of a turn: the
    // direction to the pole in the frame facing the pole's face.
    static float SnapApproachYaw(const Orvan_Vector_3& xLocalDirection);

protected:
    Dosk_Move_Pole_EnterBottom(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim);
};

class Dosk_Move_Pole_EnterJump : public Dosk_Move_Pole_EnterBottom
{
public:
    static constexpr u32 HASH = 0x1EDDEDE6;
    explicit Dosk_Move_Pole_EnterJump(Dosk_Movement_System* pxSystem);
};

class Dosk_Move_Pole_Rest : public Dosk_Move_Pole
{
public:
    static constexpr u32 HASH = 0x9B9D70F4;
    explicit Dosk_Move_Pole_Rest(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
    unsigned int GetFidgetAnim() const override;
};

class Dosk_Move_Pole_ClimbUp : public Dosk_Move_Pole
{
public:
    static constexpr u32 HASH = 0x088152F0;
    explicit Dosk_Move_Pole_ClimbUp(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
};

class Dosk_Move_Pole_SlideDown : public Dosk_Move_Pole
{
public:
    static constexpr u32 HASH = 0x228640B3;
    static constexpr u32 SOUND_SLIDE = 0xC50D51DF;
    explicit Dosk_Move_Pole_SlideDown(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void Abort() override;
    bool HasFinished() const override;
    void Finish() override;

protected:
    int m_iSlideSoundHandle = -1;
};

class Dosk_Move_Pole_SlideStop : public Dosk_Move_Pole
{
public:
    static constexpr u32 HASH = 0x228D2413;
    explicit Dosk_Move_Pole_SlideStop(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
};

// An eighth of a circle about the pole per turn, left or right.
class Dosk_Move_Pole_Turn : public Dosk_Move_Pole
{
public:
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    void GetPosition(Orvan_Vector_3& rxOut) const override;
    void GetOrient(Orvan_Matrix_3x3& rxOut) const override;

protected:
    Dosk_Move_Pole_Turn(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, bool bLeft);
    bool m_bLeft;
};

class Dosk_Move_Pole_TurnLeft : public Dosk_Move_Pole_Turn
{
public:
    static constexpr u32 HASH = 0xD9231F24;
    explicit Dosk_Move_Pole_TurnLeft(Dosk_Movement_System* pxSystem) : Dosk_Move_Pole_Turn(pxSystem, HASH, 97, true) {}
};

class Dosk_Move_Pole_TurnRight : public Dosk_Move_Pole_Turn
{
public:
    static constexpr u32 HASH = 0x4B97269F;
    explicit Dosk_Move_Pole_TurnRight(Dosk_Movement_System* pxSystem) : Dosk_Move_Pole_Turn(pxSystem, HASH, 98, false) {}
};

class Dosk_Move_Pole_ExitBottom : public Dosk_Move_Pole
{
public:
    static constexpr u32 HASH = 0x0F5541E9;
    static constexpr float MAX_GROUND_DROP = 0.7f;
    explicit Dosk_Move_Pole_ExitBottom(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
};

// Builds the pole moves on the system and links them to each other and to
// the jump-off move.
void Dosk_SetupPoleMoves(Dosk_Movement_System* pxSystem);
