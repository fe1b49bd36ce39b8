#pragma once
// The current camera. Only the start-up settings so far.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/core/Orvan_Types.h"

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
    // The engine cameras, one per local player's view; one is current.
    static constexpr int MAX_CAMERAS = 2;
    static int GetNumberOfCameras() { return s_iNumberOfCameras; }
    static void SetCameraIndex(int iIndex);
    static int GetCameraIndex() { return s_iCurrentCamera; }
    static bool IsCameraActive() { return s_iCurrentCamera == 0; }
    static void SetOrientation(const Orvan_Euler_3& xOrientation);
    static void SetPosition(const Orvan_Vector_3& xPosition);
    static const Orvan_Vector_3& GetPosition() { return s_axPosition[s_iCurrentCamera]; }
    static const Orvan_Euler_3& GetOrientationEuler() { return s_axOrientation[s_iCurrentCamera]; }
    static int s_iNumberOfCameras;
    static int s_iCurrentCamera;
    static Orvan_Vector_3 s_axPosition[MAX_CAMERAS];
    static Orvan_Euler_3 s_axOrientation[MAX_CAMERAS];
    static void SetToDefaults();
    // x over y; also decides whether the screen is widescreen.
    static void SetPhysicalScreenAspectRatio(f32 fAspectRatio);
    static void SetViewingArea(const Orvan_ViewingArea& xArea);

    static f32 s_fPhysicalScreenAspectRatio;
    static bool s_bWidescreen;
    static Orvan_ViewingArea s_xViewingArea;

    // What visibility culling reads of each camera: the bit of the current
    // one, its orientation (columns right, up, forward), half its horizontal
    // and vertical fields of view in radians and its aspect ratio (x over y).
    static u8 s_ucCameraIndexBitFlag;
    static bool s_bCameraChanged;
    static Orvan_Matrix_3x3 s_axOrientationMatrix[MAX_CAMERAS];
    static f32 s_afHalfHorizontalFOV[MAX_CAMERAS];
    static f32 s_afHalfVerticalFOV[MAX_CAMERAS];
    static f32 s_afAspectRatio[MAX_CAMERAS];
    static void SetOrientationMatrix(const Orvan_Matrix_3x3& xOrientation);
    static const Orvan_Matrix_3x3& GetOrientationMatrix() { return s_axOrientationMatrix[s_iCurrentCamera]; }
    // Full angles in radians; the horizontal one follows from the vertical one and the aspect.
    static void SetFieldOfView(f32 fVertical, f32 fAspectRatio);
    static f32 GetHalfHorizontalFOV() { return s_afHalfHorizontalFOV[s_iCurrentCamera]; }
    // The point through the current camera, in place: x and y as fractions of
    // the view (centre 0.5, y down) or, with bPixels, pixels of the viewport;
    // z its depth along the view. True when it lies in view; a point on or
    // behind the camera keeps the centre for x and y.
    static bool ProjectWorldCoordsToScreenSpace(Orvan_Vector_3& rxPoint, bool bPixels);
};
