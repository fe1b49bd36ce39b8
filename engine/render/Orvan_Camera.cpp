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
