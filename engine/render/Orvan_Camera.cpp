#include "engine/render/Orvan_Camera.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Viewport.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

f32 Orvan_Camera::s_fPhysicalScreenAspectRatio = 4.0f / 3.0f;
bool Orvan_Camera::s_bWidescreen = false;
Orvan_ViewingArea Orvan_Camera::s_xViewingArea = {1.0f, 1.0f, 0.0f, 0.0f};

void Orvan_Camera::SetToDefaults()
{
    s_xViewingArea = {1.0f, 1.0f, 0.0f, 0.0f};
}

void Orvan_Camera::SetPhysicalScreenAspectRatio(f32 fAspectRatio)
{
    s_fPhysicalScreenAspectRatio = fAspectRatio;
    s_bWidescreen = fAspectRatio > 1.5f;
}

void Orvan_Camera::SetViewingArea(const Orvan_ViewingArea& xArea)
{
    s_xViewingArea = xArea;
}

int Orvan_Camera::s_iNumberOfCameras = Orvan_Camera::MAX_CAMERAS;
int Orvan_Camera::s_iCurrentCamera = 0;
Orvan_Vector_3 Orvan_Camera::s_axPosition[MAX_CAMERAS] = {};
Orvan_Euler_3 Orvan_Camera::s_axOrientation[MAX_CAMERAS] = {};

u8 Orvan_Camera::s_ucCameraIndexBitFlag = 1;
bool Orvan_Camera::s_bCameraChanged = false;
Orvan_Matrix_3x3 Orvan_Camera::s_axOrientationMatrix[MAX_CAMERAS] = {{1, 0, 0, 0, 1, 0, 0, 0, 1},
                                                                     {1, 0, 0, 0, 1, 0, 0, 0, 1}};
// A vertical field of 45 degrees on a 4:3 screen.
f32 Orvan_Camera::s_afHalfVerticalFOV[MAX_CAMERAS] = {0.39269908f, 0.39269908f};
f32 Orvan_Camera::s_afAspectRatio[MAX_CAMERAS] = {4.0f / 3.0f, 4.0f / 3.0f};
f32 Orvan_Camera::s_afHalfHorizontalFOV[MAX_CAMERAS] = {0.50536051f, 0.50536051f};

void Orvan_Camera::SetCameraIndex(int iIndex)
{
    if (iIndex >= 0 && iIndex < s_iNumberOfCameras && iIndex != s_iCurrentCamera)
    {
        s_iCurrentCamera = iIndex;
        s_ucCameraIndexBitFlag = static_cast<u8>(1u << iIndex);
        s_bCameraChanged = true;
    }
}

void Orvan_Camera::SetOrientationMatrix(const Orvan_Matrix_3x3& xOrientation)
{
    s_axOrientationMatrix[s_iCurrentCamera] = xOrientation;
    s_bCameraChanged = true;
}

void Orvan_Camera::SetFieldOfView(f32 fVertical, f32 fAspectRatio)
{
    s_afHalfVerticalFOV[s_iCurrentCamera] = 0.5f * fVertical;
    s_afAspectRatio[s_iCurrentCamera] = fAspectRatio;
    s_afHalfHorizontalFOV[s_iCurrentCamera] = std::atan(std::tan(0.5f * fVertical) * fAspectRatio);
    s_bCameraChanged = true;
}

void Orvan_Camera::SetOrientation(const Orvan_Euler_3& xOrientation) { s_axOrientation[s_iCurrentCamera] = xOrientation; }

void Orvan_Camera::SetPosition(const Orvan_Vector_3& xPosition)
{
    s_axPosition[s_iCurrentCamera] = xPosition;
    s_bCameraChanged = true;
}

bool Orvan_Camera::ProjectWorldCoordsToScreenSpace(Orvan_Vector_3& rxPoint, bool bPixels)
{
    const Orvan_Matrix_3x3& m = s_axOrientationMatrix[s_iCurrentCamera];
    const Orvan_Vector_3 d = rxPoint - s_axPosition[s_iCurrentCamera];
    const float z = d.Dot(m.GetForward());
    float x = 0.5f;
    float y = 0.5f;
    if (z > 0.0f)
    {
        x = 0.5f + 0.5f * d.Dot(m.GetRight()) / (z * std::tan(s_afHalfHorizontalFOV[s_iCurrentCamera]));
        y = 0.5f - 0.5f * d.Dot(m.GetUp()) / (z * std::tan(s_afHalfVerticalFOV[s_iCurrentCamera]));
    }
    if (bPixels)
    {
        x *= static_cast<float>(Orvan_Viewport::Width);
        y *= static_cast<float>(Orvan_Viewport::Height);
    }
    rxPoint = Orvan_Vector_3(x, y, z);
    if (z <= 0.0f)
        return false;
    const float fRight = bPixels ? static_cast<float>(Orvan_Viewport::Width) : 1.0f;
    const float fBottom = bPixels ? static_cast<float>(Orvan_Viewport::Height) : 1.0f;
    return x >= 0.0f && x <= fRight && y >= 0.0f && y <= fBottom;
}
