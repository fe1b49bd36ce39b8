#pragma once
// The volume cameras that keep a fixed relation to the target or the world:
// a fixed world angle, the same angle in the target's frame (chat), the
// target's own heading (hand power) and a fixed point (static).
#include "game/core/Dosk_CameraMode.h"

class Dosk_CameraMode_FixedAngle : public Dosk_CameraMode_Shared
{
public:
    explicit Dosk_CameraMode_FixedAngle(const Dosk_GameCamera& rxCamera);

    // The target plus the orbit offset at the volume's yaw, pitch and distance.
    void Update() override;
    void SetData(const Dosk_CameraVolumeData& xData) override;

    float GetYaw() const { return m_fYaw; }

protected:
    float m_fYaw;
    float m_fPitch;
    float m_fDistance;
};

class Dosk_CameraMode_ChatCam : public Dosk_CameraMode_FixedAngle
{
public:
    using Dosk_CameraMode_FixedAngle::Dosk_CameraMode_FixedAngle;
    // The orbit offset turned into the target's frame.
    void Update() override;
    bool IsEnabledFullScreenChatCam() const override
    {
        return (m_xShared.uFlags & Dosk_CameraVolumeData::FLAG_FULL_SCREEN_CHAT) != 0;
    }
};

class Dosk_CameraMode_HandOfOshanCam : public Dosk_CameraMode_FixedAngle
{
public:
    using Dosk_CameraMode_FixedAngle::Dosk_CameraMode_FixedAngle;
    // The orbit at the target's heading, taken afresh each frame.
    void Update() override;
    int GetType() const override { return Dosk_CameraVolumeData::TYPE_HAND_OF_OSHAN; }
};

class Dosk_CameraMode_StaticCam : public Dosk_CameraMode_Shared
{
public:
    explicit Dosk_CameraMode_StaticCam(const Dosk_GameCamera& rxCamera);
    // Stands at the volume's point and turns to the target.
    void Update() override;
    void SetData(const Dosk_CameraVolumeData& xData) override;

private:
    Orvan_Vector_3 m_xStaticPosition;
};
