#pragma once
// The cameras that ride a straight rail in a camera volume: the rail camera
// slides to the rail point nearest the target and may lean sideways toward
// it; the spiral camera circles the target at the rail point's height.
#include "game/core/Dosk_CameraMode.h"

class Dosk_CameraMode_RailCam : public Dosk_CameraMode_Shared
{
public:
    explicit Dosk_CameraMode_RailCam(const Dosk_GameCamera& rxCamera);

    void Update() override;
    void SetData(const Dosk_CameraVolumeData& xData) override;
    // A soft clamp of a sideways distance to the lateral freedom: unchanged
    // well inside it, easing into it over a band of 2 min(0.4, freedom).
    float SmoothPerpDist(float fDistance) const;

    // Where q falls along the segment, 0 to 1; 0 for a segment of no length.
    static float RailParameter(const Orvan_Vector_3& q, const Orvan_Vector_3& xStart, const Orvan_Vector_3& xEnd);

protected:
    // The rail point nearest the target (by the tracking line when flagged).
    Orvan_Vector_3 TrackedRailPoint() const;

    Dosk_CameraVolumeData::Rail m_xRail;
};

class Dosk_CameraMode_SpiralCam : public Dosk_CameraMode_RailCam
{
public:
    explicit Dosk_CameraMode_SpiralCam(const Dosk_GameCamera& rxCamera);

    void Update() override;
    const Orvan_Matrix_3x3& GetLookOrientation() const override { return m_xLookOrientation; }
    // With the cut flag: the point lies further than the lateral freedom
    // plus 0.5 (across the ground) from its nearest rail point.
    bool IsCutForced(const Orvan_Vector_3& q) const override;

private:
    Orvan_Matrix_3x3 m_xLookOrientation;
};
