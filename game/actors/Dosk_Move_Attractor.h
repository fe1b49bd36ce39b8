#pragma once
// The base of every move that holds on to an attractor (ladders, ledges,
// poles, walls, wires): the id of the attractor in use, looked up afresh
// whenever it is needed, a pending id chosen while deciding to start, the
// skeleton marker that sits on the attractor, and three behaviours: keep
// the marker on the attractor's segment, face the attractor, and hold the
// player's camera behind the character.
#include "game/actors/Dosk_Moves.h"

class Orvan_Attractor_Compiled;
class Dosk_ClientEntity_Player;

class Dosk_Move_Attractor : public Dosk_Move
{
public:
    static constexpr u32 NO_ATTRACTOR = 0xFFFFFFFFu;
    // m_uAttractorFlags.
    static constexpr u32 ATTRACTOR_ATTACH = 0x80000000u;
    static constexpr u32 ATTRACTOR_FACE = 0x40000000u;
    static constexpr u32 ATTRACTOR_PLAYER_FLAG = 0x20000000u;
    // The 44-byte start: words 9 and 10 after the common 36 bytes.
    static constexpr u32 START_SIZE = 44;
    static constexpr u32 OFFSET_START_DATA = 36;
    static constexpr u32 OFFSET_ATTRACTOR_ID = 40;

    Dosk_Move_Attractor(Dosk_Movement_System* pxSystem, unsigned int uHash);

    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void Abort() override;
    void SendStartMsg() override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    void GetPosition(Orvan_Vector_3& rxOut) const override;
    void GetOrient(Orvan_Matrix_3x3& rxOut) const override;
    bool HasFinished() const override;
    void Finish() override;
    // Whether a forward jump off may go upwards.
    virtual bool CanJumpExitUp() const { return true; }

    void SetPendingAttractor(unsigned int uID) { m_uPendingAttractorID = uID; }
    const Orvan_Attractor_Compiled* GetPendingAttractor() const { return Find(m_uPendingAttractorID); }
    const Orvan_Attractor_Compiled* GetAttractor() const { return Find(m_uAttractorID); }
    u32 GetAttractorID() const { return m_uAttractorID; }
    u32 GetPendingAttractorID() const { return m_uPendingAttractorID; }
    u32 GetAttractorFlags() const { return m_uAttractorFlags; }
    u32 GetMarkerHash() const { return m_uMarkerHash; }

    // Removes the attach point's distance from the axis in one second.
    void ApplyAttractorVelocityCorrection(Orvan_Vector_3& rxVelocity) const;
    // Facing the attractor, along its reversed normal (the base orientation
    // without an attractor).
    void GetOrientOppositeAttractor(Orvan_Matrix_3x3& rxOut) const;
    // The owner position that puts the marker (the origin for hash 0) on the
    // attractor's segment, ends included; unchanged without one.
    void AlignMarkerWithAttractor(unsigned int uMarkerHash, const Orvan_Matrix_3x3& xOrientation,
                                  Orvan_Vector_3 xPosition, Orvan_Vector_3& rxResult) const;

    // The attractor with the id; null for 999, 0xFFFFFFFF or none.
    static const Orvan_Attractor_Compiled* Find(u32 uID);
    // A marker of the actor's model, in the world or the model's frame.
    static bool GetMarker(const Dosk_ClientEntity_Actor* pxActor, u32 uHash, Orvan_Vector_3& rxOut, bool bWorld);

protected:
    enum Stick
    {
        STICK_NEITHER,
        STICK_UP,
        STICK_DOWN,
        STICK_LEFT,
        STICK_RIGHT
    };
    // The player's stick pushed 0.9 or more, by its larger component;
    // neither for a gentler push or an owner that is not a player.
    Stick GetStick() const;

    // The buddy's box meets the owner's moved by the offset (turned by the
    // owner's orientation when relative) and grown sideways and upright.
    bool BuddyInTheWay(const Orvan_Vector_3& xOffset, bool bRelative, float fGrow = 0.0f, float fGrowY = 0.0f) const;

    // On the frame the owner's looping animation comes round again, the
    // start moves by the step in y and becomes the target, so that the
    // animation's motion carries on from the new rung.
    void StepOnAnimationLoop(float fStep);

    // The owner when it is a player's client half.
    Dosk_ClientEntity_Player* GetPlayerOwner() const;
    void ClearPlayerFlag();

    u32 m_uStartData = 0;
    u32 m_uAttractorID = NO_ATTRACTOR;
    u32 m_uPendingAttractorID = NO_ATTRACTOR;
    u32 m_uMarkerHash = 0;
    u32 m_uAttractorFlags = 0;
};
