#pragma once
// A camera shake: three sine waves rock the orientation, weaker with time
// and with the camera's distance from the source.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"

class Dosk_CameraShake
{
public:
    static constexpr unsigned int NO_SOURCE = 999;

    // A duration of 0 or less never fades nor ends; a range of 0 or less
    // does not fall off with distance.
    void Start(float fAmplitude, float fFrequency, float fDuration, unsigned int uSourceGUID, float fRange);
    void Start(float fAmplitude, float fFrequency, float fDuration, const Orvan_Vector_3& xPosition, float fRange);
    // This frame's amplitude; a shake past its duration ends.
    void Update(const Orvan_Vector_3* pxCameraPosition);
    // The orientation times this frame's rotation.
    void Apply(Orvan_Matrix_3x3* pxOrientation) const;

    bool IsActive() const { return m_bActive; }
    void Stop() { m_bActive = false; }
    float GetAmplitude() const { return m_fAmplitude; }

private:
    bool m_bActive = false;
    float m_fAmplitude = 0.0f;
    float m_fStartAmplitude = 0.0f;
    float m_fFrequency = 0.0f;
    float m_fStartTime = 0.0f;
    float m_fDuration = 0.0f;
    float m_fRange = 0.0f;
    unsigned int m_uSourceGuid = NO_SOURCE;
    Orvan_Vector_3 m_xSourcePosition{0.0f, 0.0f, 0.0f};
};
