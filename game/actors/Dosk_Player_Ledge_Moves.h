#pragma once
// Hanging from ledges: grabbing one from a jump, from the platform above or
// from a wall climb, hanging, shuffling sideways, going round a corner onto
// the next ledge and pulling up. A ledge is an attractor of the ledge type
// along an edge, its normal pointing out of the wall; the character's ledge
// marker (the hold point) goes on it.
#include "game/actors/Dosk_Move_Attractor.h"

class Dosk_Move_Ledge : public Dosk_Move_Attractor
{
public:
    static constexpr u32 TYPE = 0x06215829;
    static constexpr u32 MARKER_HOLD = 0xE827A5F5;
    static constexpr u32 MARKER_SIDE = 0x4F5C0487;
    static constexpr u32 INTERACTION_LEDGE = 6;
    static constexpr float END_MARGIN = 0.4f;

    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;

    // The hold point in the capsule of radius 0.5, facing into the wall
    // within 60 degrees, strictly in front of the edge and within 1.0.
    static bool AttractorCanBeUsed_Front(const Orvan_Attractor_Compiled* pxAttractor);
    // Standing within 1.0 of the edge, facing out over it.
    static bool AttractorCanBeUsed_Top(const Orvan_Attractor_Compiled* pxAttractor);

    // Where the owner hangs from the ledge in use: the hold point on the
    // ledge at least 0.4 in from either end, facing the wall. False without
    // a ledge, an owner or the hold marker.
    bool GetHangPose(Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation) const;

protected:
    Dosk_Move_Ledge(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, u32 uFlags, u32 uAttractorFlags);
    // The player's raw stick; zero for other owners.
    Orvan_Vector_2 GetRawStick() const;
    // The raw stick pushed 0.75 or more sideways: picks the direction and
    // the animation for it.
    bool TakeSidewaysInput(bool& rbLeft, u32 uLeftAnim, u32 uRightAnim);
    // Places the owner by the hang pose and tells the level; false without one.
    bool TargetHangPose();
};

class Dosk_Move_LedgeEnterJump : public Dosk_Move_Ledge
{
public:
    static constexpr u32 HASH = 0x2E920065;
    static constexpr float GRAB_ALONE_TIME = 0.4f;
    explicit Dosk_Move_LedgeEnterJump(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    float GetHangTime() const { return m_fHangTime; }

protected:
    f32 m_fHangTime = 0.0f;
};

class Dosk_Move_LedgeEnterTop : public Dosk_Move_Ledge
{
public:
    static constexpr u32 HASH = 0x8DE3D23E;
    explicit Dosk_Move_LedgeEnterTop(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
    void Finish() override;
};

class Dosk_Move_LedgeEnterWallClimb : public Dosk_Move_Ledge
{
public:
    static constexpr u32 HASH = 0xFCD5C154;
    explicit Dosk_Move_LedgeEnterWallClimb(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
};

class Dosk_Move_LedgeRest : public Dosk_Move_Ledge
{
public:
    static constexpr u32 HASH = 0xD3B98B15;
    explicit Dosk_Move_LedgeRest(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
    bool CanBeAborted() const override { return true; }
    unsigned int GetFidgetAnim() const override;
    void Finish() override;
};

class Dosk_Move_LedgeExitTop : public Dosk_Move_Ledge
{
public:
    static constexpr u32 HASH = 0x15100896;
    explicit Dosk_Move_LedgeExitTop(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
};

class Dosk_Move_LedgeMove : public Dosk_Move_Ledge
{
public:
    static constexpr u32 HASH = 0xD3B76B12;
    explicit Dosk_Move_LedgeMove(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
    bool CanBeAborted() const override { return true; }
    // The stick pushed 0.75 or more sideways; picks the direction.
    bool IsInputCorrect();
    // Room on the ledge for the hold point to move on, keeping the side
    // marker's half-width from the end it approaches.
    bool CanMove(const Orvan_Attractor_Compiled* pxAttractor) const;
    bool IsLeft() const { return m_bLeft; }
    bool IsStopRequested() const { return m_bStopRequested; }

protected:
    bool m_bLeft = false;
    bool m_bStopRequested = false;
};

class Dosk_Move_LedgeCorner : public Dosk_Move_Ledge
{
public:
    static constexpr u32 HASH = 0xB276D556;
    explicit Dosk_Move_LedgeCorner(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool CanBeAborted() const override { return false; }
    bool IsInputCorrect();
    // A ledge round the corner: facing the way of travel, sharing an end
    // point with the ledge held, the side probe inside it.
    static bool AttractorCanBeUsed_Corner(const Orvan_Attractor_Compiled* pxAttractor, bool bLeft);
    static bool AttractorCanBeUsed_CornerLeft(const Orvan_Attractor_Compiled* pxAttractor);
    static bool AttractorCanBeUsed_CornerRight(const Orvan_Attractor_Compiled* pxAttractor);

protected:
    bool m_bLeft = false;
};

// Builds the ledge moves on the system and links them to each other, to the
// jump-off move and to the ladder slide (built first).
void Dosk_SetupLedgeMoves(Dosk_Movement_System* pxSystem);
