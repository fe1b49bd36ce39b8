#pragma once
// Ladders for AI-driven characters: getting on at the top or the foot,
// climbing up or down, waiting on a rung while a player is in the way,
// stopping on a rung, and getting off at the nearer end. The route follower
// starts the enter move by message with the ladder's attractor id; the rest
// follow by the graph. While on the ladder the character's server half does
// not feel gravity.
#include "game/actors/Dosk_Move_Attractor.h"

class Orvan_Bounding_Box;

class Dosk_NPC_Move_Ladder : public Dosk_Move_Attractor
{
public:
    static constexpr u32 MARKER_HANDS = 0xBDD14422;
    static constexpr u32 MARKER_TOP = 0x2D9B53B8;
    static constexpr float SIDE_ROOM = 0.5f;
    static constexpr float BELOW_STEP = 1.75f;
    static constexpr float BOTTOM_ROOM = 0.4f;
    static constexpr float TOP_ROOM = 0.01f;
    static constexpr float RUNG_SPACING = 0.25f;

    // The frame after a start clears the first-frame mark.
    Dosk_Move* Update() override;
    // On its first frame a climb or an exit stays where it started.
    void GetPosition(Orvan_Vector_3& rxOut) const override;
    void Abort() override;
    void Finish() override;

    // The ends by height: the top has the smaller y.
    static const Orvan_Vector_3& TopEnd(const Orvan_Attractor_Compiled& rxLadder);
    static const Orvan_Vector_3& LowerEnd(const Orvan_Attractor_Compiled& rxLadder);
    // Where a hand marker at y goes on the rungs counted from the lower end at b.
    static float SnapToRung(float fMarkerY, float fLowerEndY);

protected:
    Dosk_NPC_Move_Ladder(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim);

    // The attractor move's start, then gravity off; false when it fails.
    bool StartOnLadder(const Dosk_Msg_Move_Start* pxMsg);
    // The owner's server half feels gravity or not.
    void SetServerGravity(bool bFeels) const;
    // The running move (the one being left) when it is an attractor move.
    const Dosk_Move_Attractor* CurrentAttractorMove() const;
    // Takes the running move's attractor as its own; false when it has none.
    bool AdoptCurrentAttractor();
    float OwnerY() const;

    // The owner's server box grown sideways; false without a server body.
    bool GetWatchedBox(Orvan_Bounding_Box& rxBox) const;
    // The two boxes below a climbing-down owner.
    static void BoxesBelow(const Orvan_Bounding_Box& xBox, Orvan_Bounding_Box& rxFirst, Orvan_Bounding_Box& rxSecond);
    // Calls f with each client player that may block (not of the owner's
    // character type, not of type 6), in list order, until f returns true.
    template <class F> void ForEachPossibleBlocker(F&& f) const;

    bool m_bFirstFrame = false;
};

class Dosk_NPC_Move_LadderEnter : public Dosk_NPC_Move_Ladder
{
public:
    static constexpr u32 HASH = 0xEA7A582C;
    static constexpr u32 ANIM_TOP = 77;
    static constexpr u32 ANIM_FOOT = 76;
    explicit Dosk_NPC_Move_LadderEnter(Dosk_Movement_System* pxSystem);
    // Needs the 44-byte start naming the ladder.
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    bool EntersAtFoot() const { return m_bEnterAtFoot; }

private:
    bool m_bEnterAtFoot = true;
};

// Climbing up and down: the animation loops, each loop carrying the start on
// by the rise of one cycle; a player in the way hands over to the waiting moves.
class Dosk_NPC_Move_LadderClimb : public Dosk_NPC_Move_Ladder
{
public:
    Dosk_Move* Update() override;
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;

    float GetLimit() const { return m_fLimit; }
    float GetCycleRise() const { return m_fCycleRise; }
    bool IsGoingUp() const { return m_bUp; }

protected:
    Dosk_NPC_Move_LadderClimb(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, bool bUp);
    // A client player in the way of the climb.
    bool IsBlocked() const;

    bool m_bUp;
    f32 m_fLimit = 0.0f;
    f32 m_fCycleRise = 0.0f;
};

class Dosk_NPC_Move_LadderClimbUp : public Dosk_NPC_Move_LadderClimb
{
public:
    static constexpr u32 HASH = 0xC7774864;
    static constexpr u32 ANIM = 83;
    explicit Dosk_NPC_Move_LadderClimbUp(Dosk_Movement_System* pxSystem)
        : Dosk_NPC_Move_LadderClimb(pxSystem, HASH, ANIM, true)
    {
    }
};

class Dosk_NPC_Move_LadderClimbDown : public Dosk_NPC_Move_LadderClimb
{
public:
    static constexpr u32 HASH = 0xC6BF102B;
    static constexpr u32 ANIM = 84;
    explicit Dosk_NPC_Move_LadderClimbDown(Dosk_Movement_System* pxSystem)
        : Dosk_NPC_Move_LadderClimb(pxSystem, HASH, ANIM, false)
    {
    }
};

class Dosk_NPC_Move_LadderExit : public Dosk_NPC_Move_Ladder
{
public:
    static constexpr u32 HASH = 0x415EED4A;
    static constexpr u32 ANIM_TOP = 79;
    static constexpr u32 ANIM_FOOT = 80;
    explicit Dosk_NPC_Move_LadderExit(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
};

// Waits on the ladder until the first player that could be in the way has
// gone, then the climb resumes in the direction it had.
class Dosk_NPC_Move_LadderIdle : public Dosk_NPC_Move_Ladder
{
public:
    static constexpr u32 HASH = 0x41607400;
    static constexpr u32 ANIM = 73;
    explicit Dosk_NPC_Move_LadderIdle(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
    bool IsGoingUp() const { return m_bGoingUp; }

private:
    bool m_bGoingUp = false;
};

// Stops a climb down on the next rung.
class Dosk_NPC_Move_LadderSlideStop : public Dosk_NPC_Move_Ladder
{
public:
    static constexpr u32 HASH = 0xFBDB8C87;
    static constexpr u32 ANIM = 85;
    explicit Dosk_NPC_Move_LadderSlideStop(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
};

// Builds the six moves on the system and links them.
void Dosk_SetupNPCLadderMoves(Dosk_Movement_System* pxSystem);
