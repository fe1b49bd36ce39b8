#include "game/core/Dosk_CameraOutput.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Camera.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_CameraOutput::SetNumberOfCameras(int iCount) { Orvan_Camera::s_iNumberOfCameras = iCount; }

int Dosk_CameraOutput::GetNumberOfCameras() { return Orvan_Camera::s_iNumberOfCameras; }

void Dosk_CameraOutput::SelectCamera(unsigned int uIndex) { Orvan_Camera::SetCameraIndex(static_cast<int>(uIndex)); }

void Dosk_CameraOutput::SetPose(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    Orvan_Camera::SetPosition(xPosition);
    Orvan_Camera::SetOrientationMatrix(xOrientation);
    Orvan_Euler_3 xAngles;
    xAngles.FromMatrix(xOrientation);
    Orvan_Camera::SetOrientation(xAngles);
}

void Dosk_CameraOutput::SetHorizontalFieldOfView(float fFOV, float fAspectScale)
{
    const float fAspect = fAspectScale * Orvan_Camera::s_fPhysicalScreenAspectRatio;
    Orvan_Camera::SetFieldOfView(2.0f * std::atan(std::tan(0.5f * fFOV) / fAspect), fAspect);
}

float Dosk_CameraOutput::GetHorizontalFieldOfView()
{
    return 2.0f * Orvan_Camera::s_afHalfHorizontalFOV[Orvan_Camera::GetCameraIndex()];
}

float Dosk_CameraOutput::GetVerticalFieldOfView()
{
    return 2.0f * Orvan_Camera::s_afHalfVerticalFOV[Orvan_Camera::GetCameraIndex()];
}

void Dosk_CameraOutput::SetViewingArea(float fWidth, float fHeight, float fLeft, float fTop)
{
    Orvan_Camera::SetViewingArea(Orvan_ViewingArea{fWidth, fHeight, fLeft, fTop});
}

// The engine cameras keep no entity to leave out yet.
void Dosk_CameraOutput::SetEntityToIgnore(unsigned int) {}

bool Dosk_CameraOutput::IsWidescreen() { return Orvan_Camera::s_bWidescreen; }
