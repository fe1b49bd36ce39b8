/*
 * Each camera here is placed from m_xTargetPosition and then turned with LookAtTarget, so the
 * target must be current before Update, and the position must be set before the turn. SetData
 * copies a volume's values into the members that Update reads; until it runs, the values set in
 * the constructors apply. No step here smooths or sweeps the position.
 */
#include "game/core/Dosk_CameraMode_FixedAngle.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_CameraMode_FixedAngle::Dosk_CameraMode_FixedAngle(const Dosk_GameCamera& rxCamera)
    : Dosk_CameraMode_Shared(rxCamera), m_fYaw(Dosk_CameraVolumeData::s_xFixedAngleDefault.fYaw),
      m_fPitch(Dosk_CameraVolumeData::s_xFixedAngleDefault.fPitch),
      m_fDistance(Dosk_CameraVolumeData::s_xFixedAngleDefault.fDistance)
{
}

void Dosk_CameraMode_FixedAngle::SetData(const Dosk_CameraVolumeData& xData)
{
    Dosk_CameraMode_Shared::SetData(xData);
    m_fYaw = xData.m_xFixedAngle.fYaw;
    m_fPitch = xData.m_xFixedAngle.fPitch;
    m_fDistance = xData.m_xFixedAngle.fDistance;
}

void Dosk_CameraMode_FixedAngle::Update()
{
    m_xPosition = m_xTargetPosition + OrbitOffset(Orvan_Maths::IdentityMatrix3x3, m_fPitch, m_fYaw, m_fDistance);
    LookAtTarget();
}

void Dosk_CameraMode_ChatCam::Update()
{
    m_xPosition = m_xTargetPosition + OrbitOffset(m_xTargetOrientation, m_fPitch, m_fYaw, m_fDistance);
    LookAtTarget();
}

void Dosk_CameraMode_HandOfOshanCam::Update()
{
    Orvan_Euler_3 xAngles;
    xAngles.FromMatrix(m_xTargetOrientation);
    // Replaces the yaw that SetData stored, so only the volume's pitch and distance count; the
    // qualified call then runs the world-frame orbit with this heading.
    m_fYaw = xAngles.y;
    Dosk_CameraMode_FixedAngle::Update();
}

Dosk_CameraMode_StaticCam::Dosk_CameraMode_StaticCam(const Dosk_GameCamera& rxCamera)
    : Dosk_CameraMode_Shared(rxCamera), m_xStaticPosition(Orvan_Maths::ZeroVector3)
{
}

void Dosk_CameraMode_StaticCam::SetData(const Dosk_CameraVolumeData& xData)
{
    Dosk_CameraMode_Shared::SetData(xData);
    m_xStaticPosition = xData.m_xStaticPosition;
}

void Dosk_CameraMode_StaticCam::Update()
{
    m_xPosition = m_xStaticPosition;
    LookAtTarget();
}
