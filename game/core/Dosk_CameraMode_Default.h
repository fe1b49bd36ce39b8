#pragma once
// The follow camera of ordinary play: behind and above the player, turned by
// the look input, a locked-on target and the direction of travel, placed
// with swept boxes so that it never ends inside the world, and cut to a new
// viewpoint (with a short swing) when it gets stuck.
#include "game/core/Dosk_CameraMode.h"

class Dosk_CameraMode_Default : public Dosk_CameraMode_Shared
{
public:
    static constexpr int MAX_PLACEMENT_PASSES = 100;

    // With bFromHeading, pitch 0 and the player's heading; otherwise the
    // angles of the camera's current orientation. Registers the camera's
    // console variables once a level.
    Dosk_CameraMode_Default(const Dosk_GameCamera& rxCamera, bool bFromHeading);

    void Update() override;
    // Only the target orientation: Update works out the target point.
    void UpdateTargetPosOrient() override;
    // Re-aims the camera: the next update searches for a view at these angles.
    void SetOrient(float fPitch, float fYaw);
    // The older follow update ("Camera.UseOldCamera"): simpler steering and
    // three springs from the player's head in place of the search.
    void LegacyUpdate();
    // Moves the camera along the unit direction by the spring, which grows
    // back toward the maximum at 8 units a second and shrinks to what the
    // sweep allows.
    void MoveCameraOnSpring(const Orvan_Vector_3& xDirection, float fMaximum, float* pfSpring,
                            unsigned short uPolyFlagsToIgnore);

    float GetPitch() const { return m_fPitch; }
    float GetYaw() const { return m_fYaw; }
    float GetDistance() const { return m_fDistance; }
    bool IsRepositionRequested() const { return m_bReposition; }
    bool IsCutTransitionRunning() const { return m_bCutTransition; }
    float GetLeftBlockedTime() const { return m_fLeftBlockedTime; }
    float GetRightBlockedTime() const { return m_fRightBlockedTime; }
    float GetPitchLookOffset() const { return m_fPitchLookOffset; }
    float GetYawLookOffset() const { return m_fYawLookOffset; }
    float GetPlacementFailTime() const { return m_fPlacementFailTime; }
    const Orvan_Vector_3& GetSmoothedTarget() const { return m_xSmoothedTarget; }
    float GetSpringDistance() const { return m_fSpringDistance; }
    float GetSpringBackDistance() const { return m_fSpringBackDistance; }
    // Placement passes of the last update.
    int GetLastPassCount() const { return m_iLastPasses; }

    // The variables go with a level's data: the next level's first follow
    // camera adds them again.
    static void OnLevelReset();

    // The variables of the "Camera." and "Dorbball." console entries.
    static bool s_bUseLegacyCamera;
    static float s_fDesiredDistance;
    static float s_fDesiredMinDistance;
    static float s_fDesiredMaxDistance;
    static float s_fSmoothingSpeed;
    static float s_fSmoothingVect;
    static float s_fSmoothingVectY;

private:
    // The values one update passes from step to step.
    struct Frame
    {
        float fLookH;
        float fLookV;
        float fSpeed;
        Orvan_Vector_3 xDirection;
        float fSavedPitch;
        float fSavedYaw;
        float fRequestedPitch;
        float fRequestedYaw;
        Orvan_Vector_3 xPrevious;
        Orvan_Vector_3 xFeet;
        bool bRepositionAtStart;
    };

    static void AddConsoleVariables();
    // Pitch and yaw from the look input, a lock-on, lock-behind and travel.
    void Steer(Frame& rxFrame);
    void SteerByInput(Frame& rxFrame);
    void SmoothTravel(Frame& rxFrame);
    void FollowTravel(const Frame& rxFrame);
    // The point followed, then the camera placed behind it.
    void UpdateTargetPoint(Frame& rxFrame);
    void Place(Frame& rxFrame);
    // One placement pass at the working angles; true when it succeeded.
    bool PlacementPass(Frame& rxFrame, const Orvan_Euler_3& xAngles);
    // The side probes, the free-look offsets, the cut swing, the final turn.
    void Finish(Frame& rxFrame);
    bool ProbeBlocked(const Orvan_Vector_3& xStart) const;
    void StepFreeLook(float& rfOffset, float fLook, float fRequested, float fActual, float fLimit, const Frame& rxFrame);
    // Looks from the point at the target; pitch and yaw read back unless asked not to.
    void LookAtTargetFrom(const Orvan_Vector_3& xFrom, bool bReadAngles);
    // The angles from the feet to the locked-on target; false when no live
    // physical object is locked on.
    bool AnglesToLockedTarget(const Orvan_Vector_3& xFeet, Orvan_Euler_3& rxAngles) const;
    float PitchLow() const;
    float PitchHigh() const;

    float m_fPitch = 0.0f;
    float m_fYaw = 0.0f;
    float m_fPlacementFailTime = 0.75f;
    float m_fLeftBlockedTime = -0.1f;
    float m_fRightBlockedTime = -0.1f;
    float m_fNoLookInputTime = 0.0f;
    float m_fOrbitSpeed = 0.0f;
    float m_fDistance;
    float m_fPitchLookOffset = 0.0f;
    float m_fYawLookOffset = 0.0f;
    bool m_bReposition = false;
    bool m_bCutTransition = false;
    Orvan_Vector_3 m_xCutPosition{0.0f, 0.0f, 0.0f};
    float m_fSmoothedSpeed = 0.0f;
    // The smoothed direction of travel.
    Orvan_Vector_3 m_xTravel{0.0f, 0.0f, 0.0f};
    // The point the camera follows; a y of 999 or more: not seeded yet.
    Orvan_Vector_3 m_xSmoothedTarget{0.0f, 1000.0f, 0.0f};
    int m_iLastPasses = 0;
    // The older update's springs, ring of velocities and floor timer.
    float m_fSpringDistance;
    float m_fSpringBackDistance;
    Orvan_Vector_3 m_axVelocityHistory[4];
    unsigned int m_uVelocityHistoryIndex = 0;
    float m_fFloorTime = 0.35f;
    bool m_bPitchReturn = false;
};
