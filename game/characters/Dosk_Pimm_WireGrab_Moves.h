#pragma once
// Pimm's wire grab in the caped hero form: wires are attractors of the wire
// type overhead; a grip in his hand (the marker of the same name) catches
// the wire while he jumps or falls onto it, and he hangs, slides forward,
// stops, turns about and drops off. The hand model shows while a wire move
// runs; gravity is off and the camera is held behind him.
#include "game/actors/Dosk_Move_Attractor.h"

class Dosk_Pimm_Move_WireGrab : public Dosk_Move_Attractor
{
public:
    static constexpr u32 TYPE = 0xC4627051u;
    static constexpr u32 MARKER_GRIP = 0xC4627051u;
    static constexpr float END_MARGIN = 0.4f;

    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    void Abort() override;
    void Finish() override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    bool HasFinished() const override;
    // The grip's sparks while the move runs.
    virtual bool MoveDisplaysSparks() const { return false; }

    // Wires holding the grip first, then the nearer axis; equal ones tie.
    static int WireGrabSortCallback(const void* pA, const void* pB);
    // -1, 0 or +1: the wire's axis against a direction.
    static float WireSign(const Orvan_Attractor_Compiled& rxWire, const Orvan_Vector_3& xDirection);

    const Orvan_Vector_3& GetWirePoint() const { return m_xWirePoint; }
    const Orvan_Vector_3& GetTravelDirection() const { return m_xTravelDirection; }

protected:
    Dosk_Pimm_Move_WireGrab(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, u32 uSetFlags,
                            u32 uClearFlags);
    // The horizontal facing of the owner, not normalised.
    Orvan_Vector_3 GetFacing() const;
    // The grip's place on the wire, and whether 0.4 of wire is left ahead.
    bool IsOnWireWithRoomAhead(const Orvan_Attractor_Compiled& rxWire, const Orvan_Vector_3& xGrip, float* pfAlong,
                               Orvan_Vector_3* pxWirePoint) const;
    // Facing along the wire in use, level; false without the wire.
    bool GetWireFacing(Orvan_Matrix_3x3& rxOut) const;
    // Hanging where he is, facing along the wire.
    bool StartHanging(const Dosk_Msg_Move_Start* pxMsg, bool bResetJumps);
    Orvan_Vector_2 GetRawStick() const;

    Orvan_Vector_3 m_xWirePoint{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xTravelDirection{0.0f, 0.0f, 1.0f};
};

class Dosk_Pimm_Move_WireGrab_Mount : public Dosk_Pimm_Move_WireGrab
{
public:
    static constexpr u32 HASH = 0xA47D2D61u;
    static constexpr float SUCCESSOR_TIME = 0.4f;
    explicit Dosk_Pimm_Move_WireGrab_Mount(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    void GetPosition(Orvan_Vector_3& rxOut) const override;
    void GetOrient(Orvan_Matrix_3x3& rxOut) const override;

private:
    f32 m_fMountTime = 0.0f;
};

class Dosk_Pimm_Move_WireGrab_Idle : public Dosk_Pimm_Move_WireGrab
{
public:
    static constexpr u32 HASH = 0x57E1058Cu;
    explicit Dosk_Pimm_Move_WireGrab_Idle(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    unsigned int GetFidgetAnim() const override;
};

class Dosk_Pimm_Move_WireGrab_Forward : public Dosk_Pimm_Move_WireGrab
{
public:
    static constexpr u32 HASH = 0x0775520Du;
    static constexpr u32 SOUND_SLIDE = 0xC92C7193u;
    static constexpr float STICK_FORWARD = 0.707f;
    explicit Dosk_Pimm_Move_WireGrab_Forward(Dosk_Movement_System* pxSystem);
    ~Dosk_Pimm_Move_WireGrab_Forward() override;
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    void Abort() override;
    void Finish() override;
    bool HasFinished() const override;
    bool MoveDisplaysSparks() const override { return true; }
    // No dynamic object in the two boxes 0.6 and 1.2 ahead.
    bool IsForwardClear() const;

private:
    void StopSlideSound();
    i32 m_iSlideSound = -1;
};

class Dosk_Pimm_Move_WireGrab_Stop : public Dosk_Pimm_Move_WireGrab
{
public:
    static constexpr u32 HASH = 0x57E5CDBAu;
    explicit Dosk_Pimm_Move_WireGrab_Stop(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
};

class Dosk_Pimm_Move_WireGrab_Turn : public Dosk_Pimm_Move_WireGrab
{
public:
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool MoveDisplaysSparks() const override { return true; }

protected:
    Dosk_Pimm_Move_WireGrab_Turn(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, bool bLeft);

private:
    bool m_bLeft;
};

class Dosk_Pimm_Move_WireGrab_Turn_Left : public Dosk_Pimm_Move_WireGrab_Turn
{
public:
    static constexpr u32 HASH = 0x7AF3ABD1u;
    explicit Dosk_Pimm_Move_WireGrab_Turn_Left(Dosk_Movement_System* pxSystem)
        : Dosk_Pimm_Move_WireGrab_Turn(pxSystem, HASH, 171, true)
    {
    }
};

class Dosk_Pimm_Move_WireGrab_Turn_Right : public Dosk_Pimm_Move_WireGrab_Turn
{
public:
    static constexpr u32 HASH = 0xE3D82F92u;
    explicit Dosk_Pimm_Move_WireGrab_Turn_Right(Dosk_Movement_System* pxSystem)
        : Dosk_Pimm_Move_WireGrab_Turn(pxSystem, HASH, 172, false)
    {
    }
};

class Dosk_Pimm_Move_WireGrab_ExitDrop : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x4BE752C5u;
    explicit Dosk_Pimm_Move_WireGrab_ExitDrop(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
};
