/*
 * Passes the game camera's calls straight to the engine's camera class, which holds the state, so
 * nothing is kept here. SelectCamera sets the engine camera index; the field-of-view getters read
 * through the engine's current camera pointer without a test, so a current camera must exist
 * before they are called.
 */
#include "game/core/Dosk_CameraOutput.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Camera.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_CameraOutput::SetNumberOfCameras(int iCount) { Orvan_Camera::SetNumberOfCameras(iCount); }

int Dosk_CameraOutput::GetNumberOfCameras() { return Orvan_Camera::GetNumberOfCameras(); }

void Dosk_CameraOutput::SelectCamera(unsigned int uIndex) { Orvan_Camera::SetCameraIndex(uIndex); }

void Dosk_CameraOutput::SetPose(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    Orvan_Camera::SetPosition(xPosition);
    Orvan_Camera::SetOrientation(xOrientation);
}

void Dosk_CameraOutput::SetHorizontalFieldOfView(float fFOV, float fAspectScale)
{
    Orvan_Camera::SetHorizontalFieldOfView(fFOV, fAspectScale);
}

float Dosk_CameraOutput::GetHorizontalFieldOfView()
{
    // The engine camera keeps half the angle, so a stored 0.5 comes back as 1.0, the full-angle
    // form that SetHorizontalFieldOfView takes.
    return 2.0f * Orvan_Camera::s_pxCurrentCamera->m_fHalfHorizontalFOV;
}

float Dosk_CameraOutput::GetVerticalFieldOfView()
{
    return 2.0f * Orvan_Camera::s_pxCurrentCamera->m_fHalfVerticalFOV;
}

void Dosk_CameraOutput::SetViewingArea(float fWidth, float fHeight, float fLeft, float fTop)
{
    Orvan_Camera::SetViewingArea(fWidth, fHeight, fLeft, fTop);
}

void Dosk_CameraOutput::SetEntityToIgnore(unsigned int uGUID) { Orvan_Camera::SetEntityToIgnore(uGUID); }

bool Dosk_CameraOutput::IsWidescreen() { return Orvan_Camera::s_bIsWidescreen; }
