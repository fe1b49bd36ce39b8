#include "engine/render/Orvan_Camera.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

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

void Orvan_Camera::SetCameraIndex(int iIndex)
{
    if (iIndex >= 0 && iIndex < s_iNumberOfCameras)
        s_iCurrentCamera = iIndex;
}

void Orvan_Camera::SetOrientation(const Orvan_Euler_3& xOrientation) { s_axOrientation[s_iCurrentCamera] = xOrientation; }

void Orvan_Camera::SetPosition(const Orvan_Vector_3& xPosition) { s_axPosition[s_iCurrentCamera] = xPosition; }
