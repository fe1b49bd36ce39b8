#pragma once
// Ladder climbing: getting on from the ground, from a jump or from the top,
// resting, climbing, sliding and stopping, and getting off at either end.
// A ladder is an attractor of the ladder type whose normal points away from
// the wall; the character's "ladder" marker (its hands) is kept on it.
#include "game/actors/Dosk_Move_Attractor.h"

class Dosk_Move_Ladder : public Dosk_Move_Attractor
{
public:
    static constexpr u32 TYPE = 0xBDD14422;
    static constexpr u32 MARKER_HANDS = 0xBDD14422;
    static constexpr u32 MARKER_TOP = 0x2D9B53B8;
    static constexpr u16 POLYS_TO_IGNORE = 0x800;
    static constexpr float RUNG_SPACING = 0.25f;
    static constexpr float BOTTOM_MARGIN = 0.2f;

    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;

    // The actor faces the ladder, stands on its normal's side, and its
    // hands lowered by 0.5 lie in the ladder's capsule.
    static bool AttractorCanBeUsed_Front(const Orvan_Attractor_Compiled* pxAttractor);
    // Where the hands go when moved down to the nearest rung at or below
    // them (rungs every 0.25 up from the lower end).
    static float SnapToRung(float fHandsY, float fBottomLimit);

    float GetBottomLimit() const { return m_fBottomLimit; }
    float GetTopLimit() const { return m_fTopLimit; }

protected:
    Dosk_Move_Ladder(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, u32 uFlags, u32 uAttractorFlags);
    float OwnerY() const;
    // The owner's target height for the hands on the nearest rung below.
    float RungSnappedTargetY() const;

    f32 m_fBottomLimit = 0.0f;
    f32 m_fTopLimit = 0.0f;
};

class Dosk_Move_LadderEnter : public Dosk_Move_Ladder
{
public:
    static constexpr u32 HASH = 0x21B9C33D;
    explicit Dosk_Move_LadderEnter(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
};

class Dosk_Move_LadderEnterJump : public Dosk_Move_Ladder
{
public:
    static constexpr u32 HASH = 0xCAE812BC;
    explicit Dosk_Move_LadderEnterJump(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
};

class Dosk_Move_LadderRest : public Dosk_Move_Ladder
{
public:
    static constexpr u32 HASH = 0xA9EB0ACD;
    explicit Dosk_Move_LadderRest(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    bool HasFinished() const override;
    unsigned int GetFidgetAnim() const override;
};

class Dosk_Move_LadderClimbUp : public Dosk_Move_Ladder
{
public:
    static constexpr u32 HASH = 0x998287B5;
    explicit Dosk_Move_LadderClimbUp(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
    float GetClimbStep() const { return m_fClimbStep; }

protected:
    f32 m_fClimbStep = 0.0f;
};

class Dosk_Move_LadderSlideDown : public Dosk_Move_Ladder
{
public:
    static constexpr u32 HASH = 0x6C0D3338;
    static constexpr u32 SOUND_SLIDE = 0xC50D51DF;
    explicit Dosk_Move_LadderSlideDown(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void Abort() override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    bool HasFinished() const override;
    void Finish() override;
    float GetSlideSpeedScale() const { return m_fSlideSpeedScale; }

protected:
    f32 m_fSlideSpeedScale = 0.0f;
    int m_iSlideSoundHandle = -1;
};

class Dosk_Move_LadderSlideStop : public Dosk_Move_Ladder
{
public:
    static constexpr u32 HASH = 0xCE9748E9;
    explicit Dosk_Move_LadderSlideStop(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
};

class Dosk_Move_LadderExitBottom : public Dosk_Move_Ladder
{
public:
    static constexpr u32 HASH = 0xFF811B02;
    static constexpr float MAX_GROUND_DROP = 0.5f;
    explicit Dosk_Move_LadderExitBottom(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
};

class Dosk_Move_LadderExitTop : public Dosk_Move_Ladder
{
public:
    static constexpr u32 HASH = 0x03A4C4AD;
    explicit Dosk_Move_LadderExitTop(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
};

class Dosk_Move_LadderEnterTop : public Dosk_Move_Attractor
{
public:
    static constexpr u32 HASH = 0x71E69907;
    explicit Dosk_Move_LadderEnterTop(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    // The actor faces away from the wall and its top marker is level with
    // the ladder's upper end and within its capsule.
    static bool AttractorCanBeUsed_Top(const Orvan_Attractor_Compiled* pxAttractor);
};

// The upper end: the smaller y (the start when level).
const Orvan_Vector_3& Dosk_LadderUpperEnd(const Orvan_Attractor_Compiled& rxAttractor);

// Builds the ladder moves on the system and links them to each other and to
// the jump-off move.
void Dosk_SetupLadderMoves(Dosk_Movement_System* pxSystem);
