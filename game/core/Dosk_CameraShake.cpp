/*
 * Runs one camera shake: Start records its numbers and start time, Update works out the amplitude
 * for the frame, and Apply turns an orientation by it. Update belongs before Apply in a frame,
 * since Apply uses the amplitude that Update left.
 */
#include "game/core/Dosk_CameraShake.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_Renderable.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_CameraShake::Start(float fAmplitude, float fFrequency, float fDuration, unsigned int uSourceGUID,
                             float fRange)
{
    Start(fAmplitude, fFrequency, fDuration, Orvan_Vector_3(0.0f, 0.0f, 0.0f), fRange);
    // Set after the call, because the position overload resets the source to NO_SOURCE.
    m_uSourceGuid = uSourceGUID;
}

void Dosk_CameraShake::Start(float fAmplitude, float fFrequency, float fDuration, const Orvan_Vector_3& xPosition,
                             float fRange)
{
    m_fAmplitude = m_fStartAmplitude = fAmplitude;
    m_fFrequency = fFrequency;
    m_fDuration = fDuration;
    m_fRange = fRange;
    m_uSourceGuid = NO_SOURCE;
    m_xSourcePosition = xPosition;
    m_fStartTime = Orvan_Timers::s_fLocalScaledTime;
    m_bActive = true;
}

void Dosk_CameraShake::Update(const Orvan_Vector_3* pxCameraPosition)
{
    if (!m_bActive)
        return;
    const float fElapsed = Orvan_Timers::s_fLocalScaledTime - m_fStartTime;
    m_fAmplitude = m_fStartAmplitude;
    if (m_fDuration > 0.0f)
    {
        // A linear fade: amplitude 2 over a duration of 4 gives 1.5 at time 1 and 0 at 4; later
        // values are negative and are clamped below.
        m_fAmplitude = m_fStartAmplitude * (1.0f - fElapsed / m_fDuration);
        if (fElapsed > m_fDuration)
            m_bActive = false;
    }
    if (m_fRange > 0.0f)
    {
        // A source no longer live leaves the last position in place.
        if (m_uSourceGuid != NO_SOURCE)
            if (const Orvan_Entity_Renderable* pxSource = Orvan_Entity_Renderable::s_xList.FindLive(m_uSourceGuid))
                m_xSourcePosition = pxSource->GetCurrentPosition();
        const float fDistance = pxCameraPosition ? (m_xSourcePosition - *pxCameraPosition).Length() : 0.0f;
        // At distance 5 with range 20, three quarters remain; without a camera position the
        // distance is 0.
        m_fAmplitude *= 1.0f - fDistance / m_fRange;
    }
    if (m_fAmplitude < 0.0f)
        m_fAmplitude = 0.0f;
}

void Dosk_CameraShake::Apply(Orvan_Matrix_3x3* pxOrientation) const
{
    if (!m_bActive || !pxOrientation)
        return;
    const float fPhase = m_fFrequency * (Orvan_Timers::s_fLocalScaledTime - m_fStartTime);
    const Orvan_Euler_3 xAngles(m_fAmplitude * std::sin(fPhase), 0.3f * m_fAmplitude * std::sin(0.7f * fPhase),
                                0.5f * m_fAmplitude * std::sin(2.3f * fPhase));
    Orvan_Matrix_3x3 xRotation;
    xAngles.ToMatrix(xRotation);
    *pxOrientation = *pxOrientation * xRotation;
}
