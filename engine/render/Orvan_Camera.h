#pragma once
// The current camera. Only the start-up settings so far.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

// The part of the screen a camera draws to, as fractions of the screen.
struct Orvan_ViewingArea
{
    f32 m_fWidth;
    f32 m_fHeight;
    f32 m_fLeft;
    f32 m_fTop;
};

class Orvan_Camera
{
public:
    static void SetToDefaults();
    // x over y; also decides whether the screen is widescreen.
    static void SetPhysicalScreenAspectRatio(f32 fAspectRatio);
    static void SetViewingArea(const Orvan_ViewingArea& xArea);

    // The game cameras: one is current at a time. Only the place and the
    // active flag exist so far.
    static constexpr int MAX_CAMERAS = 4;
    static void SetCameraIndex(int iIndex);
    static bool IsCameraActive();
    static void SetCameraActive(bool bActive);
    static const Orvan_Vector_3& GetPosition();
    static void SetPosition(const Orvan_Vector_3& xPosition);

    static int s_iNumberOfCameras;
    static int s_iCurrentCamera;
    static f32 s_fPhysicalScreenAspectRatio;
    static bool s_bWidescreen;
    static Orvan_ViewingArea s_xViewingArea;
};
