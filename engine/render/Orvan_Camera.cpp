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

int Orvan_Camera::s_iNumberOfCameras = 0;
int Orvan_Camera::s_iCurrentCamera = 0;

namespace
{
Orvan_Vector_3 s_axPosition[Orvan_Camera::MAX_CAMERAS] = {};
bool s_abActive[Orvan_Camera::MAX_CAMERAS] = {};
} // namespace

void Orvan_Camera::SetCameraIndex(int iIndex)
{
    if (iIndex >= 0 && iIndex < MAX_CAMERAS)
        s_iCurrentCamera = iIndex;
}

bool Orvan_Camera::IsCameraActive() { return s_abActive[s_iCurrentCamera]; }

void Orvan_Camera::SetCameraActive(bool bActive) { s_abActive[s_iCurrentCamera] = bActive; }

const Orvan_Vector_3& Orvan_Camera::GetPosition() { return s_axPosition[s_iCurrentCamera]; }

void Orvan_Camera::SetPosition(const Orvan_Vector_3& xPosition) { s_axPosition[s_iCurrentCamera] = xPosition; }
