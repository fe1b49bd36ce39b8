#pragma once
// The render cameras: four slots, one of them current, and the screen's
// physical aspect ratio. Game, cutscene and GUI cameras write the current
// slot; the renderer, culling, sorting and sound read it.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Frustum_Planes;

// The part of the screen a camera draws to, as fractions of the screen.
struct Orvan_ViewingArea
{
    f32 m_fWidth;
    f32 m_fHeight;
    f32 m_fLeft;
    f32 m_fTop;
};

// One camera slot.
class Orvan_CameraData
{
public:
    Orvan_CameraData();
    // Far 2000, near 0.25.
    void Platform_InitialiseNearFarClip();

    Orvan_Vector_3 m_xPosition;
    // Elements 2, 5 and 8 hold the viewing direction (columns right, up, forward).
    Orvan_Matrix_3x3 m_xOrientation;
    Orvan_Euler_3 m_xAngles;
    Orvan_ViewingArea m_xViewingArea;
    f32 m_fFarClip;
    f32 m_fNearClip;
    f32 m_fAspect; // horizontal over vertical extent of this camera's view
    f32 m_fOneOverAspect;
    f32 m_fHalfHorizontalFOV;
    f32 m_fSecHalfHorizontalFOV;
    f32 m_fTanHalfHorizontalFOV;
    f32 m_fCotHalfHorizontalFOV;
    f32 m_fHalfVerticalFOV;
    f32 m_fSecHalfVerticalFOV;
    f32 m_fTanHalfVerticalFOV;
    f32 m_fCotHalfVerticalFOV;
    // 1.0 at the standard 75-degree field of view, above 1 when wider.
    f32 m_fZoomRatio;
    u32 m_uEntityToIgnore;
    bool m_bActive;
};

// The rectangle 2D text may use.
struct Orvan_Bounding_Rectangle
{
    f32 m_fLeft;
    f32 m_fTop;
    f32 m_fRight;
    f32 m_fBottom;
};

class Orvan_DisplayLimits
{
public:
    static Orvan_Bounding_Rectangle Platform_GetBoundingRectangle();
};

class Orvan_Camera
{
public:
    static constexpr int MAX_CAMERAS = 4;
    static constexpr unsigned int NO_CAMERA_INDEX = 65535;

    // The television's aspect ratio; widescreen exactly at 16/9. Raises no flag.
    static void SetPhysicalScreenAspectRatio(f32 fRatio);

    // Setters of the current slot: each raises the camera-changed flag and
    // the frustum planes' changed flag.
    static void SetPosition(const Orvan_Vector_3& xPosition);
    static void SetOrientation(const Orvan_Matrix_3x3& xOrientation);
    static void SetOrientation(const Orvan_Euler_3& xAngles);
    // A full horizontal angle in radians; the aspect is aspectScale times the
    // physical aspect ratio.
    static void SetHorizontalFieldOfView(f32 fFieldOfView, f32 fAspectScale);
    static void SetViewingArea(f32 fWidth, f32 fHeight, f32 fLeft, f32 fTop);
    static void SetViewingArea(const Orvan_ViewingArea& xArea);
    // Whole screen, physical aspect, a vertical field of view of 67.5
    // degrees, no entity to ignore.
    static void SetToDefaults();
    static void SetEntityToIgnore(unsigned int uGUID) { s_pxCurrentCamera->m_uEntityToIgnore = uGUID; }
    static void SetNumberOfCameras(int iCount) { s_iNumberOfCameras = iCount; }
    // Makes slot uIndex current; nothing when it already is.
    static void SetCameraIndex(unsigned int uIndex);

    static int GetNumberOfCameras() { return s_iNumberOfCameras; }
    static unsigned int GetCameraIndex() { return s_uCameraIndex; }
    static const Orvan_Vector_3& GetPosition() { return s_pxCurrentCamera->m_xPosition; }
    static const Orvan_Matrix_3x3& GetOrientation() { return s_pxCurrentCamera->m_xOrientation; }
    static const Orvan_Matrix_3x3& GetOrientationMatrix() { return GetOrientation(); }
    static const Orvan_Euler_3& GetOrientationEuler() { return s_pxCurrentCamera->m_xAngles; }
    static bool IsCameraActive() { return s_pxCurrentCamera->m_bActive; }
    static bool IsCameraActive(unsigned int uIndex)
    {
        return uIndex < static_cast<unsigned int>(MAX_CAMERAS) && s_axCameraStorage[uIndex].m_bActive;
    }

    // Replaces the point by its place in the current camera's view: x and y
    // as fractions of the view (pixels with bToPixels), z the view depth.
    // True when it lies on the view; the sign of z is not tested.
    static bool ProjectWorldCoordsToScreenSpace(Orvan_Vector_3& rxPoint, bool bToPixels);

    static Orvan_CameraData s_axCameraStorage[MAX_CAMERAS];
    static Orvan_CameraData* s_pxCurrentCamera;
    static int s_iNumberOfCameras;
    static unsigned int s_uCameraIndex;
    static u8 s_ucCameraIndexBitFlag;
    static bool s_bCameraHasChanged;
    static f32 s_fPhysicalScreenXOverYAspectRatio;
    static bool s_bIsWidescreen;
    static const f32 s_fOneOverTanHalfStandardFOV;
    static Orvan_Frustum_Planes s_xFrustumPlanes;

private:
    static void MarkChanged();
};
