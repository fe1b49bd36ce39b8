#pragma once
// The moves by which a playable character does something to another
// entity: the use move walks to a device's use point, plays the device's
// interaction animation and triggers it; the revive move steps in front of
// a downed character and brings it back.
#include "game/actors/Dosk_Moves.h"

class Dosk_ClientEntity_Interactive;

class Dosk_Move_Use : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x916B6B1F;
    static constexpr u32 MESSAGE_SIZE = 44;
    static constexpr u32 OFFSET_DEVICE = 36;
    static constexpr u32 OFFSET_IN_PLACE = 40;
    static constexpr float WALK_SPEED = 5.0f;
    // Messages to the device.
    static constexpr u16 MSG_TRIGGER = 5;
    static constexpr u16 MSG_FINISHED = 0x7D;
    static constexpr u16 MSG_AVAILABLE = 3;

    explicit Dosk_Move_Use(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void Abort() override;
    void SendStartMsg() override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    void GetPosition(Orvan_Vector_3& rxOut) const override;
    void GetOrient(Orvan_Matrix_3x3& rxOut) const override;
    bool HasFinished() const override;
    void Finish() override;

    u32 GetDeviceGuid() const { return m_uDeviceGuid; }
    float GetApproachTime() const { return m_fApproachTime; }
    bool HasArrived() const { return m_bArrived; }

private:
    Dosk_ClientEntity_Interactive* GetDevice() const;
    // Still walking to the device, which exists.
    Dosk_ClientEntity_Interactive* GetWalkDevice() const;
    void SendToDevice(u16 uType) const;

    u32 m_uDeviceGuid = 999;
    f32 m_fApproachTime = 0.0f;
    Orvan_Vector_3 m_xApproachStart{0.0f, 0.0f, 0.0f};
    f32 m_fApproachStartHeading = 0.0f;
    bool m_bArrived = false;
    bool m_bUseInPlace = false;
};

class Dosk_Move_ReviveBuddy : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xF262D429;
    static constexpr u32 MESSAGE_SIZE = 44;
    static constexpr u32 OFFSET_DOWNED = 36;
    static constexpr float DISTANCE = 0.75f;

    explicit Dosk_Move_ReviveBuddy(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void SendStartMsg() override;
    bool HasFinished() const override;
    void Finish() override;
    u32 GetDownedGuid() const { return m_uDownedGuid; }

private:
    u32 m_uDownedGuid = 999;
};
