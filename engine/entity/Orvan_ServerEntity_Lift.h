#pragma once
// A lift: a physical object that moves by itself along a track of lift
// splines between lift nodes, stops where a node or a target says so, turns
// back or waits when something is in its way, carries what stands on it as
// a rest frame of the physics, and sends the arrival messages of the nodes
// it reaches. Its client half shows it and plays its start and stop sounds.
// The game's lift classes derive from it.
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"

class Orvan_Physics_RigidBodyInstance;
class Orvan_ServerNode_LiftNode;
class Orvan_ServerNode_LiftSpline;

class Orvan_ServerEntity_Lift : public virtual Orvan_ServerEntity_PhysicalObject
{
public:
    static constexpr u16 CLASSIFICATION = 21;
    static constexpr i32 CHUNK_VERSION = 3;
    // Lift flags.
    static constexpr u32 FLAG_ACTIVE = 1u << 31;
    static constexpr u32 FLAG_REVERSING = 1u << 30;
    static constexpr u32 FLAG_PING_PONG = 1u << 29;
    static constexpr u32 FLAG_WAIT_WHEN_BLOCKED = 1u << 28;
    static constexpr u32 FLAG_PLACEMENT_TEST = 1u << 27;
    static constexpr u32 FLAG_FIRST_BODY_FILTER = 1u << 26;
    static constexpr u32 FLAG_SECOND_BODY_FILTER = 1u << 25;
    static constexpr u32 FLAG_MOVING = 1u << 24;
    static constexpr u32 FLAG_JUST_STARTED = 1u << 23;
    static constexpr u32 FLAG_START_PENDING = 1u << 22;
    static constexpr u32 FLAG_STOP_PENDING = 1u << 21;
    enum : u16
    {
        MSG_ACTIVATE = 3,
        MSG_DEACTIVATE = 4,
        MSG_START = 0x44,
        MSG_STOP = 0x45,
        MSG_REVERSE = 0x46,
        MSG_OPTIONS = 0x47,
        MSG_GOTO_NODE = 0x52,
        MSG_SOUND = 0x8E,
    };

    // Classification 21, a body of type 3 bound to the entity, active; in s_xList.
    explicit Orvan_ServerEntity_Lift(unsigned int uGUID);
    ~Orvan_ServerEntity_Lift() override;

    // The lift's own block; the physical object's record is the game class's to add.
    struct Part
    {
        i32 iVersion = CHUNK_VERSION;
        u32 uFlags = FLAG_ACTIVE;
        f32 fProgress = 0.0f;
        u32 uSpline = NO_GUID;
        u32 uTargetNode = NO_GUID;
        i32 iCollisionProxy = 0;
        u32 uStartSound = 0;
        u32 uStopSound = 0;
    };
    // Version, flags, progress, spline; the target from 1, the body's
    // collision proxy from 2, the two sounds from 3.
    static void DescribeLiftPart(Orvan_RecordCodec& rxRecord, Part& rxPart);
    // The part alone; reading applies the active bit and, for a moving lift,
    // announces its start.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    // The messages of the lift (true); false for every other type.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The motion of a frame.
    void Update() override;
    // The physical object's update, then the pending start and stop sounds.
    void MakeClientUpdateMessage() override;

    virtual bool IsActive() const { return (m_uLiftFlags & FLAG_ACTIVE) != 0; }
    void SetActive(bool bActive, bool bSendUpdate);
    // Sends the lift towards a node along the track.
    void GotoNode(unsigned int uNode);
    // The first live, enabled lift spline leaving the spline's end node
    // (forward) or arriving at its start node; null when there is none.
    static Orvan_ServerNode_LiftSpline* GetNextSpline(const Orvan_ServerNode_LiftSpline* pxSpline, bool bForward);
    // One step of the motion rule over the game time of the frame; true when
    // the lift must stop. The last node reached is given back as the arrival.
    static bool UpdateLift(unsigned int& ruSpline, float& rfProgress, bool& rbReversing, bool bPingPong,
                           Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation, unsigned int uTargetNode,
                           Orvan_ServerNode_LiftNode** ppxArrival, bool bJustStarted);
    // Whether the body blocks the lift's move to the pose.
    virtual bool IsInstanceBlockingMovement(const Orvan_Physics_RigidBodyInstance* pxBody,
                                            const Orvan_Vector_3& xPosition,
                                            const Orvan_Matrix_3x3& xOrientation) const;

    u32 GetLiftFlags() const { return m_uLiftFlags; }
    f32 GetProgress() const { return m_fProgress; }
    u32 GetCurrentSpline() const { return m_uSpline; }
    u32 GetTargetNode() const { return m_uTargetNode; }
    u32 GetStartSound() const { return m_uStartSound; }
    u32 GetStopSound() const { return m_uStopSound; }

    static Orvan_Hashed_List<Orvan_ServerEntity_Lift> s_xList;

protected:
    void SetLiftFlag(u32 uFlag, bool bOn) { m_uLiftFlags = bOn ? (m_uLiftFlags | uFlag) : (m_uLiftFlags & ~uFlag); }
    // Start and halt as the motion rule and the messages use them.
    void StartMoving(bool bReversing);
    // The pending start and stop sounds to the client halves; both flags clear.
    void SendPendingSounds();
    void Halt();
    // Whether something stands in the way of the move to the pose.
    bool IsBlocked(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation) const;

    u32 m_uLiftFlags = 0;
    f32 m_fProgress = 0.0f;
    u32 m_uSpline = NO_GUID;
    u32 m_uTargetNode = NO_GUID;
    u32 m_uStartSound = 0;
    u32 m_uStopSound = 0;
};
