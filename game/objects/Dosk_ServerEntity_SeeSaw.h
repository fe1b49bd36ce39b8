#pragma once
// A platform tilting about a pivot on two axes: its own weight and the
// weight of the bodies standing on it turn it, a spring pulls it back,
// damping slows it, limits stop or bounce it, and bodies at its sides hold
// it. Its body is a rest frame, so what stands on it rides along. Its client
// halves play a sound when it starts or stops moving.
#include "engine/core/Orvan_Vector.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

class Dosk_ServerEntity_SeeSaw : public virtual Dosk_ServerEntity_PhysicalObject
{
public:
    static constexpr i32 CHUNK_VERSION = 5;
    static constexpr u16 CLASS_ID = 0x801B;
    static constexpr u32 FLAG_ACTIVE = 0x80000000u;
    static constexpr u16 MSG_TILT_BLEND = 0x8013;
    // The engine's request for a sound event on the client halves.
    static constexpr u16 MSG_PLAY_SOUND = 0x8E;
    static constexpr float MIN_BLEND_TIME = 0.0001f;

    struct Own
    {
        u32 uFlags = FLAG_ACTIVE;
        Orvan_Vector_3 xPivot = {0.0f, 0.0f, 0.0f};
        Orvan_Vector_3 xPivotPosition = {0.0f, 0.0f, 0.0f};
        Orvan_Euler_3 xRestAngles = {0.0f, 0.0f, 0.0f};
        Orvan_Vector_3 xCentreOfMass = {0.0f, 0.0f, 0.0f};
        f32 fMass = 10.0f;
        f32 fMinTiltX = -0.17453294f, fMaxTiltX = 0.17453294f;
        f32 fMinTiltZ = -0.17453294f, fMaxTiltZ = 0.17453294f;
        f32 fAngularVelocityX = 0.0f, fAngularVelocityZ = 0.0f;
        f32 fSpringX = 5.0f, fSpringZ = 5.0f;
        f32 fDampingX = 5.0f, fDampingZ = 5.0f;
        f32 fDeadZoneX = 0.0f, fDeadZoneZ = 0.0f;
        f32 fGravityScale = 1.0f;
        f32 fInertiaRadiusX = 1.0f, fInertiaRadiusZ = 1.0f;
        f32 fLimitBounceX = 0.0f, fLimitBounceZ = 0.0f;
        Orvan_Euler_3 xTilt = {0.0f, 0.0f, 0.0f};
        f32 fTiltBlend = 1.0f;
        f32 fTiltBlendRate = 0.0f;
        i32 iCollisionProxy = 0;
        u32 uStartSound = 0;
        u32 uStopSound = 0;
        f32 fMovingThreshold = 0.0f;
    };
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Dosk_ServerEntity_PhysicalObject::Record xObject;
        Own xOwn;
    };

    // An externally controlled body that reports what touches it.
    explicit Dosk_ServerEntity_SeeSaw(unsigned int uGUID);
    ~Dosk_ServerEntity_SeeSaw() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_SeeSaw* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Version, the game physical object, then the own part: dead zones from
    // 4, limit bounces from 1, tilt and blend from 2, the body's collision
    // proxy from 3, the sounds and moving threshold from 5.
    static void DescribeSeeSaw(Orvan_RecordCodec& rxRecord, Record& rxSeeSaw);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsChunkBufferServerOnly() const override { return true; }

    // 3 on, 4 off, 0x8013 the tilt blend rate.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void SetActive(bool bActive);
    void Update() override;

    bool IsActive() const { return (m_xOwn.uFlags & FLAG_ACTIVE) != 0; }
    bool IsMoving() const { return m_bMoving; }
    const Own& GetOwn() const { return m_xOwn; }

    static Orvan_Hashed_List<Dosk_ServerEntity_SeeSaw> s_xList;

private:
    void SendSound(u32 uHash);
    Own m_xOwn;
    bool m_bMoving = false;
};
