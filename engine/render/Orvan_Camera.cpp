/*
 * Keeps the camera slots and turns what is written to the current one into the values its readers
 * need. The setters work through one shared pointer to the current slot, fill in the derived
 * fields (angles from a matrix, a matrix from angles, tangents from a field of view) and then
 * raise the changed flags through MarkChanged. Projection only reads that slot, so its result
 * depends on the camera selected and on the field of view having been set before.
 */
#include "engine/render/Orvan_Camera.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/physics/Orvan_Frustum_Planes.h"
#include "engine/render/Orvan_Render.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr f32 DEFAULT_HALF_VERTICAL_FOV = 0.58904862f; // 33.75 degrees
constexpr f32 PI_OVER_TWO = 1.5707964f;

// The trigonometric fields of both halves of the field of view and the zoom
// ratio, from the half angles already stored.
void DeriveFieldOfView(Orvan_CameraData& c)
{
    c.m_fTanHalfHorizontalFOV = std::tan(c.m_fHalfHorizontalFOV);
    c.m_fCotHalfHorizontalFOV = 1.0f / c.m_fTanHalfHorizontalFOV;
    c.m_fSecHalfHorizontalFOV = 1.0f / std::cos(c.m_fHalfHorizontalFOV);
    c.m_fTanHalfVerticalFOV = std::tan(c.m_fHalfVerticalFOV);
    c.m_fCotHalfVerticalFOV = 1.0f / c.m_fTanHalfVerticalFOV;
    c.m_fSecHalfVerticalFOV = 1.0f / std::cos(c.m_fHalfVerticalFOV);
    // The same as tan(half angle) times 1.3032254: a 90-degree view has a tangent of 1 and so a
    // ratio of about 1.30.
    c.m_fZoomRatio = Orvan_Camera::s_fOneOverTanHalfStandardFOV / c.m_fCotHalfHorizontalFOV;
}
} // namespace

Orvan_CameraData::Orvan_CameraData()
    : m_xPosition(0.0f, 0.0f, 0.0f), m_xOrientation(1, 0, 0, 0, 1, 0, 0, 0, 1), m_xAngles(0.0f, 0.0f, 0.0f),
      m_xViewingArea{1.0f, 1.0f, 0.0f, 0.0f}, m_fFarClip(0.0f), m_fNearClip(0.0f), m_fAspect(0.0f),
      m_fOneOverAspect(0.0f), m_fHalfHorizontalFOV(0.0f), m_fSecHalfHorizontalFOV(0.0f),
      m_fTanHalfHorizontalFOV(0.0f), m_fCotHalfHorizontalFOV(0.0f), m_fHalfVerticalFOV(0.0f),
      m_fSecHalfVerticalFOV(0.0f), m_fTanHalfVerticalFOV(0.0f), m_fCotHalfVerticalFOV(0.0f), m_fZoomRatio(0.0f),
      m_uEntityToIgnore(0), m_bActive(true)
{
    Platform_InitialiseNearFarClip();
}

Orvan_CameraData Orvan_Camera::s_axCameraStorage[Orvan_Camera::MAX_CAMERAS];
Orvan_CameraData* Orvan_Camera::s_pxCurrentCamera = &Orvan_Camera::s_axCameraStorage[0];
int Orvan_Camera::s_iNumberOfCameras = 1;
// No slot has this index, so the first SetCameraIndex(0) is not taken for a repeat and sets the
// bit flag, although the pointer already names slot 0.
unsigned int Orvan_Camera::s_uCameraIndex = Orvan_Camera::NO_CAMERA_INDEX;
u8 Orvan_Camera::s_ucCameraIndexBitFlag = 0;
bool Orvan_Camera::s_bCameraHasChanged = true;
f32 Orvan_Camera::s_fPhysicalScreenXOverYAspectRatio = 4.0f / 3.0f;
bool Orvan_Camera::s_bIsWidescreen = false;
const f32 Orvan_Camera::s_fOneOverTanHalfStandardFOV = 1.3032254f;
Orvan_Frustum_Planes Orvan_Camera::s_xFrustumPlanes(Orvan_Camera::MAX_CAMERAS);

void Orvan_Camera::MarkChanged()
{
    s_bCameraHasChanged = true;
    s_xFrustumPlanes.m_ucChanged = 1;
}

void Orvan_Camera::SetPhysicalScreenAspectRatio(f32 fRatio)
{
    s_fPhysicalScreenXOverYAspectRatio = fRatio;
    // An exact comparison: a ratio given as 1.78 does not count as widescreen.
    s_bIsWidescreen = fRatio == 16.0f / 9.0f;
}

void Orvan_Camera::SetPosition(const Orvan_Vector_3& xPosition)
{
    s_pxCurrentCamera->m_xPosition = xPosition;
    MarkChanged();
}

void Orvan_Camera::SetOrientation(const Orvan_Matrix_3x3& m)
{
    Orvan_CameraData& c = *s_pxCurrentCamera;
    c.m_xOrientation = m;
    // The Euler overload below stores -sin(x) in element 5, so t is the sine of the pitch.
    const f32 t = -m[5];
    // At a pitch of 90 degrees up or down the cosine is 0, and elements 2, 3, 4 and 8 vanish with
    // it. Yaw and roll then turn about the same axis, so the roll is set to 0 and the yaw takes
    // the whole turn. Testing with >= and <= also keeps a sine rounded past 1 away from asin.
    if (t >= 1.0f)
        c.m_xAngles = Orvan_Euler_3(PI_OVER_TWO, std::atan2(m[1], m[7]), 0.0f);
    else if (t <= -1.0f)
        c.m_xAngles = Orvan_Euler_3(-PI_OVER_TWO, std::atan2(-m[6], m[0]), 0.0f);
    else
        c.m_xAngles = Orvan_Euler_3(std::asin(t), std::atan2(m[2], m[8]), std::atan2(m[3], m[4]));
    MarkChanged();
}

void Orvan_Camera::SetOrientation(const Orvan_Euler_3& xAngles)
{
    Orvan_CameraData& c = *s_pxCurrentCamera;
    c.m_xAngles = xAngles;
    const f32 sx = std::sin(xAngles.x), cx = std::cos(xAngles.x);
    const f32 sy = std::sin(xAngles.y), cy = std::cos(xAngles.y);
    const f32 sz = std::sin(xAngles.z), cz = std::cos(xAngles.z);
    c.m_xOrientation = Orvan_Matrix_3x3(cy * cz + sx * sy * sz, -cy * sz + sx * sy * cz, cx * sy, //
                                        cx * sz, cx * cz, -sx,                                     //
                                        -sy * cz + sx * cy * sz, sy * sz + sx * cy * cz, cx * cy);
    MarkChanged();
}

void Orvan_Camera::SetHorizontalFieldOfView(f32 fFieldOfView, f32 fAspectScale)
{
    Orvan_CameraData& c = *s_pxCurrentCamera;
    c.m_fHalfHorizontalFOV = 0.5f * fFieldOfView;
    c.m_fAspect = fAspectScale * s_fPhysicalScreenXOverYAspectRatio;
    c.m_fOneOverAspect = 1.0f / c.m_fAspect;
    // tan(vertical) is tan(horizontal) over the aspect: a 90-degree view at 4:3 gives atan(0.75),
    // a half angle of about 36.9 degrees.
    c.m_fHalfVerticalFOV = std::atan2(std::tan(c.m_fHalfHorizontalFOV), c.m_fAspect);
    DeriveFieldOfView(c);
    MarkChanged();
}

void Orvan_Camera::SetViewingArea(f32 fWidth, f32 fHeight, f32 fLeft, f32 fTop)
{
    s_pxCurrentCamera->m_xViewingArea = {fWidth, fHeight, fLeft, fTop};
    MarkChanged();
}

void Orvan_Camera::SetViewingArea(const Orvan_ViewingArea& xArea)
{
    s_pxCurrentCamera->m_xViewingArea = xArea;
    MarkChanged();
}

void Orvan_Camera::SetToDefaults()
{
    Orvan_CameraData& c = *s_pxCurrentCamera;
    c.m_xViewingArea = {1.0f, 1.0f, 0.0f, 0.0f};
    c.m_fAspect = s_fPhysicalScreenXOverYAspectRatio;
    c.m_fOneOverAspect = 1.0f / c.m_fAspect;
    c.m_fHalfVerticalFOV = DEFAULT_HALF_VERTICAL_FOV;
    // Here the vertical angle is the fixed one: at 4:3, tan(33.75 degrees) * 4/3 is about 0.891, a
    // horizontal half angle of about 41.7 degrees.
    c.m_fHalfHorizontalFOV = std::atan2(std::tan(c.m_fHalfVerticalFOV), c.m_fOneOverAspect);
    DeriveFieldOfView(c);
    c.m_uEntityToIgnore = 0;
    MarkChanged();
}

void Orvan_Camera::SetCameraIndex(unsigned int uIndex)
{
    // An index outside the storage is ignored, so the current pointer stays on a real slot.
    if (uIndex == s_uCameraIndex || uIndex >= static_cast<unsigned int>(MAX_CAMERAS))
        return;
    s_pxCurrentCamera = &s_axCameraStorage[uIndex];
    s_uCameraIndex = uIndex;
    s_ucCameraIndexBitFlag = static_cast<u8>(1u << uIndex);
    MarkChanged();
}

bool Orvan_Camera::ProjectWorldCoordsToScreenSpace(Orvan_Vector_3& rxPoint, bool bToPixels)
{
    const Orvan_CameraData& c = *s_pxCurrentCamera;
    const Orvan_Matrix_3x3& e = c.m_xOrientation;
    const f32 dx = rxPoint.x - c.m_xPosition.x;
    const f32 dy = rxPoint.y - c.m_xPosition.y;
    const f32 dz = rxPoint.z - c.m_xPosition.z;
    // Dot products with the matrix columns turn the world offset into the camera's right, up and
    // forward axes.
    const f32 x = e[0] * dx + e[3] * dy + e[6] * dz;
    const f32 y = e[1] * dx + e[4] * dy + e[7] * dz;
    const f32 z = e[2] * dx + e[5] * dy + e[8] * dz;
    f32 fScreenX = 0.5f;
    f32 fScreenY = 0.5f;
    // At depth 0 there is no division; the point stays at the centre and so counts as on the view.
    if (z != 0.0f)
    {
        const f32 k = 0.5f / z;
        // A point at the view's edge has x / z equal to tan(half angle), which gives 0.5 + 0.5 =
        // 1.
        fScreenX = 0.5f + k * x * c.m_fCotHalfHorizontalFOV;
        fScreenY = 0.5f + k * c.m_fAspect * y * c.m_fCotHalfHorizontalFOV;
    }
    // Tested while the coordinates are still fractions, so the answer is the same with or without
    // bToPixels.
    const bool bOnScreen = fScreenX >= 0.0f && fScreenX <= 1.0f && fScreenY >= 0.0f && fScreenY <= 1.0f;
    if (bToPixels)
    {
        const Orvan_ViewingArea& a = c.m_xViewingArea;
        fScreenX = (a.m_fLeft + fScreenX * a.m_fWidth) * static_cast<f32>(Orvan_Viewport::Width) +
                   Orvan_Render::s_xSubPixelOffset.x;
        fScreenY = (a.m_fTop + fScreenY * a.m_fHeight) * static_cast<f32>(Orvan_Viewport::Height) +
                   Orvan_Render::s_xSubPixelOffset.y;
    }
    rxPoint = Orvan_Vector_3(fScreenX, fScreenY, z);
    return bOnScreen;
}
