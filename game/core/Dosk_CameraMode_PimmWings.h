#pragma once
// The chase camera of fast free flight: it turns toward the player's heading
// and direction of travel, holds a pivot near the top of the player's box,
// reaches out on an arm that a sweep stops at the world, and trails further
// back by the follow distance where the world allows.
#include "game/core/Dosk_CameraMode.h"

class Dosk_CameraMode_PimmWings : public Dosk_CameraMode_Shared
{
public:
    static constexpr float ARM_REACH = 4.0f;

    // With bFromHeading, pitch 0 and the player's heading; otherwise the
    // angles of the camera's current orientation.
    Dosk_CameraMode_PimmWings(const Dosk_GameCamera& rxCamera, bool bFromHeading);

    void Update() override;

    float GetPitch() const { return m_fPitch; }
    float GetYaw() const { return m_fYaw; }
    float GetArmLength() const { return m_fArmLength; }
    float GetTrailingDistance() const { return m_fTrailingDistance; }

private:
    float m_fPitch = 0.0f;
    float m_fYaw = 0.0f;
    float m_fArmLength = ARM_REACH;
    float m_fTrailingDistance;
    Orvan_Vector_3 m_axVelocityHistory[4];
    unsigned int m_uVelocityHistoryIndex = 0;
};
