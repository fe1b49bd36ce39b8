#pragma once
// The follow camera of ordinary play: behind and above the player at the
// desired distance. Its steering and its placement against the world are
// not built yet: it keeps its pitch and yaw and stands at the distance.
#include "game/core/Dosk_CameraMode.h"

class Dosk_CameraMode_Default : public Dosk_CameraMode_Shared
{
public:
    // With bFromHeading, pitch 0 and the player's heading; otherwise the
    // angles of the camera's current orientation. Registers the camera's
    // console variables once.
    Dosk_CameraMode_Default(const Dosk_GameCamera& rxCamera, bool bFromHeading);

    void Update() override;
    // Only the target orientation: Update works out the target point.
    void UpdateTargetPosOrient() override;
    // Re-aims the camera: the next update searches for a view at these angles.
    void SetOrient(float fPitch, float fYaw);

    float GetPitch() const { return m_fPitch; }
    float GetYaw() const { return m_fYaw; }
    float GetDistance() const { return m_fDistance; }
    bool IsRepositionRequested() const { return m_bReposition; }

    // The variables of the "Camera." and "Dorbball." console entries.
    static bool s_bUseLegacyCamera;
    static float s_fDesiredDistance;
    static float s_fDesiredMinDistance;
    static float s_fDesiredMaxDistance;

    // The variables go with a level's data: the next level's first follow
    // camera adds them again.
    static void OnLevelReset();

private:
    static void AddConsoleVariables();

    float m_fPitch = 0.0f;
    float m_fYaw = 0.0f;
    float m_fDistance;
    bool m_bReposition = false;
    // The point the camera follows; a y of 999 or more: not seeded yet.
    Orvan_Vector_3 m_xSmoothedTarget{0.0f, 1000.0f, 0.0f};
};
