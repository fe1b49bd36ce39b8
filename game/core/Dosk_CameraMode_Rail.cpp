/*
 * Places cameras by how far along a line segment the target is. RailParameter turns a point into a
 * fraction from 0 to 1, and TrackedRailPoint turns that into a place on the rail, from which each
 * Update starts. The rail camera then slides sideways within a limit, while the spiral camera
 * stands beside the target at the rail point's height. Both need a current m_xTargetPosition and
 * turn to the target last.
 */
#include "game/core/Dosk_CameraMode_Rail.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
const Orvan_Vector_3 UP(0.0f, -1.0f, 0.0f);
} // namespace

Dosk_CameraMode_RailCam::Dosk_CameraMode_RailCam(const Dosk_GameCamera& rxCamera)
    : Dosk_CameraMode_Shared(rxCamera),
      m_xRail{Orvan_Maths::ZeroVector3, Orvan_Maths::ZeroVector3, Orvan_Maths::ZeroVector3, Orvan_Maths::ZeroVector3,
              2.0f, 0.0f}
{
}

void Dosk_CameraMode_RailCam::SetData(const Dosk_CameraVolumeData& xData)
{
    Dosk_CameraMode_Shared::SetData(xData);
    m_xRail = xData.m_xRail;
}

float Dosk_CameraMode_RailCam::RailParameter(const Orvan_Vector_3& q, const Orvan_Vector_3& xStart,
                                            const Orvan_Vector_3& xEnd)
{
    const Orvan_Vector_3 s = xEnd - xStart;
    const float fLengthSquared = s.LengthSquared();
    // Rails no longer than 0.001 units count as a point, which avoids dividing by almost zero; the
    // negated test also catches a length that is not a number.
    if (!(fLengthSquared > 0.000001f))
        return 0.0f;
    const float t = (q - xStart).Dot(s) / fLengthSquared;
    // A point that is not a number stays at the start.
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

Orvan_Vector_3 Dosk_CameraMode_RailCam::TrackedRailPoint() const
{
    const bool bTrackLine = (m_xShared.uFlags & Dosk_CameraVolumeData::FLAG_TRACK_LINE) != 0;
    // The fraction found on the track line is reused on the rail, so halfway along one means
    // halfway along the other, whatever their lengths.
    const float t = bTrackLine ? RailParameter(m_xTargetPosition, m_xRail.xTrackStart, m_xRail.xTrackEnd)
                               : RailParameter(m_xTargetPosition, m_xRail.xStart, m_xRail.xEnd);
    return m_xRail.xStart + (m_xRail.xEnd - m_xRail.xStart) * t;
}

float Dosk_CameraMode_RailCam::SmoothPerpDist(float d) const
{
    const float W = m_xRail.fLateralFreedom;
    if (!(W > 0.0f))
        return d;
    const float a = std::fabs(d);
    const float k = W < 0.4f ? W : 0.4f;
    const float fLow = W - k;
    const float fHigh = W + k;
    // Offsets above fHigh come back unchanged, so the caller still has to clamp to W.
    if (a < fLow || a > fHigh)
        return d;
    const float fSign = d >= 0.0f ? 1.0f : -1.0f;
    // A parabola that leaves the unchanged offset at fLow with slope 1 and levels off at W at
    // fHigh. With W 2, k is 0.4 and an offset of 2 gives 1.9.
    return fSign * (W - fHigh * fHigh / (4.0f * k) + a * (1.0f + fLow / (2.0f * k)) - a * a / (4.0f * k));
}

void Dosk_CameraMode_RailCam::Update()
{
    m_xPosition = TrackedRailPoint();
    const float W = m_xRail.fLateralFreedom;
    if (W > 0.0f)
    {
        Orvan_Vector_3 xSide = UP.Cross(m_xRail.xEnd - m_xRail.xStart);
        // A vertical or zero-length rail has no sideways direction, so the camera stays on it.
        if (xSide.Length() != 0.0f)
        {
            xSide.Normalise();
            const float d = (GetLookAtPoint() - m_xPosition).Dot(xSide);
            const float e = Orvan_Maths::ClampToRange(SmoothPerpDist(d), -W, W);
            m_xPosition += xSide * e;
        }
    }
    LookAtTarget();
}

Dosk_CameraMode_SpiralCam::Dosk_CameraMode_SpiralCam(const Dosk_GameCamera& rxCamera)
    : Dosk_CameraMode_RailCam(rxCamera), m_xLookOrientation(Orvan_Maths::IdentityMatrix3x3)
{
}

void Dosk_CameraMode_SpiralCam::Update()
{
    const Orvan_Vector_3 p = TrackedRailPoint();
    m_xPosition = p;
    Orvan_Vector_3 v = m_xPosition - m_xTargetPosition;
    Orvan_Vector_3 h(v.x, 0.0f, v.z);
    const float fHLength = h.Length();
    h.Normalise();
    v.Normalise();
    Orvan_Vector_3 xSide = UP.Cross(v);
    if ((m_xShared.uFlags & Dosk_CameraVolumeData::FLAG_SPIRAL_OPPOSITE) == 0)
        xSide = -xSide;
    // With the target straight above or below the rail point there is no side to stand on, and the
    // camera stays on the rail.
    if (xSide.Length() != 0.0f)
    {
        xSide.Normalise();
        m_xPosition = m_xTargetPosition + xSide * m_xRail.fSpiralRadius;
        m_xPosition.y = p.y;
        LookAtTarget();
        m_xLookOrientation = m_xOrientation;
        // Only the excess moves the camera outward: 5 units away with a freedom of 2 adds 3.
        if (fHLength > m_xRail.fLateralFreedom)
        {
            m_xPosition += h * (fHLength - m_xRail.fLateralFreedom);
            m_xPosition.y = p.y;
        }
    }
    LookAtTarget();
}

bool Dosk_CameraMode_SpiralCam::IsCutForced(const Orvan_Vector_3& q) const
{
    if ((m_xShared.uFlags & Dosk_CameraVolumeData::FLAG_SPIRAL_CUT) == 0)
        return false;
    const Orvan_Vector_3 p = m_xRail.xStart + (m_xRail.xEnd - m_xRail.xStart) *
                                                  RailParameter(q, m_xRail.xStart, m_xRail.xEnd);
    // Half a unit of margin, with height ignored: a freedom of 2 forces the cut beyond 2.5 units.
    const float W = m_xRail.fLateralFreedom + 0.5f;
    const float dx = q.x - p.x;
    const float dz = q.z - p.z;
    return dx * dx + dz * dz > W * W;
}
