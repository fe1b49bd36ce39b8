/*
 * Sets a camera's fixed near and far clip distances, and gives the display limits as a rectangle
 * built from zeros and the viewport's size.
 */
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/render/Orvan_Camera.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_CameraData::Platform_InitialiseNearFarClip()
{
    m_fFarClip = 2000.0f;
    m_fNearClip = 0.25f;
}

Orvan_Bounding_Rectangle Orvan_DisplayLimits::Platform_GetBoundingRectangle()
{
    return {0.0f, 0.0f, static_cast<f32>(Orvan_Viewport::Width), static_cast<f32>(Orvan_Viewport::Height)};
}
