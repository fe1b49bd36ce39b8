#pragma once
// The engine's cameras are statics: a fixture that places them holds one of
// these, which puts every camera, the current one and their count back as it
// found them.
#include <array>

#include "engine/physics/Orvan_Frustum_Planes.h"
#include "engine/render/Orvan_Camera.h"

class CameraRestorer
{
public:
    CameraRestorer()
    {
        for (int i = 0; i < Orvan_Camera::MAX_CAMERAS; ++i)
            m_axCameras[i] = Orvan_Camera::s_axCameraStorage[i];
    }
    ~CameraRestorer()
    {
        for (int i = 0; i < Orvan_Camera::MAX_CAMERAS; ++i)
            Orvan_Camera::s_axCameraStorage[i] = m_axCameras[i];
        Orvan_Camera::SetCameraIndex(m_uIndex);
        Orvan_Camera::SetNumberOfCameras(m_iCount);
        Orvan_Camera::s_bCameraHasChanged = true;
        Orvan_Camera::s_xFrustumPlanes.m_ucChanged = 1;
    }
    CameraRestorer(const CameraRestorer&) = delete;
    CameraRestorer& operator=(const CameraRestorer&) = delete;

private:
    std::array<Orvan_CameraData, Orvan_Camera::MAX_CAMERAS> m_axCameras;
    const unsigned int m_uIndex = Orvan_Camera::GetCameraIndex();
    const int m_iCount = Orvan_Camera::GetNumberOfCameras();
};
