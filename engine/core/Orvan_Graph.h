#pragma once
// The engine's curve template: a table of samples baked at equal steps of x
// between x start and x end, and an optional list of control points that
// code outside the file readers fills. Here are its construction as a
// straight curve, its value clamps, and the zero element of the float and
// vector curves.
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

#include <new>

template <typename T>
class Orvan_Graph_Point
{
public:
    Orvan_Graph_Point() = default;
    Orvan_Graph_Point(const T& xValue, float fX) : m_xValue(xValue), m_fX(fX) {}

    Orvan_Graph_Point(const Orvan_Graph_Point&) = delete;
    Orvan_Graph_Point& operator=(const Orvan_Graph_Point&) = delete;

    // Frees every point after this one, from the end backwards; this point
    // is its owner's to free.
    void DeleteRecursive()
    {
        Orvan_Graph_Point* pxLast = this;
        while (pxLast->m_pxNext)
            pxLast = pxLast->m_pxNext;
        while (pxLast != this)
        {
            Orvan_Graph_Point* pxPrevious = pxLast->m_pxPrevious;
            delete pxLast;
            pxLast = pxPrevious;
        }
        m_pxNext = nullptr;
    }

    T m_xValue{};
    float m_fX = 0.0f;
    Orvan_Graph_Point* m_pxNext = nullptr;
    Orvan_Graph_Point* m_pxPrevious = nullptr;
};

template <typename T>
struct Orvan_Graph_PointList
{
    static constexpr u32 CLAMP_FLAG = 0x80000000u;

    Orvan_Graph_Point<T>* pxFirst = nullptr;
    float fClampMinimum = 0.0f;
    float fClampMaximum = 0.0f;
    u32 uClampFlags = 0;

    u32 GetCount() const
    {
        u32 uCount = 0;
        for (const Orvan_Graph_Point<T>* p = pxFirst; p; p = p->m_pxNext)
            ++uCount;
        return uCount;
    }
};

template <typename T>
class Orvan_Graph
{
public:
    // No points, no samples, x from 0 to 1.
    Orvan_Graph() = default;
    // The straight curve from y0 at x0 to y1 at x1, held as four points
    // (the outer two extend the line) with n samples baked evenly over it.
    // A curve that cannot get its memory has no samples.
    Orvan_Graph(unsigned int uSamples, float fY0, float fY1, float fX0, float fX1);
    ~Orvan_Graph() { Clear(); }

    Orvan_Graph(const Orvan_Graph&) = delete;
    Orvan_Graph& operator=(const Orvan_Graph&) = delete;

    T GetZeroElement() const;

    // Written as value > minimum ? value : minimum, so NaN gives the limit.
    void ClampToMinimum(T& value, float minimum) const;
    void ClampToMaximum(T& value, float maximum) const;

    // Stores the clamps and applies them to the points and the samples.
    void SetClampingValues(bool bClampMinimum, bool bClampMaximum, float fMinimum, float fMaximum);

    // Frees the points and the samples; the range is kept.
    void Clear()
    {
        if (m_pxPoints)
        {
            if (m_pxPoints->pxFirst)
            {
                m_pxPoints->pxFirst->DeleteRecursive();
                delete m_pxPoints->pxFirst;
            }
            delete m_pxPoints;
            m_pxPoints = nullptr;
        }
        delete[] m_pxSamples;
        m_pxSamples = nullptr;
        m_uSampleCount = 0;
    }

    // Takes an array of new[]'d samples; false (and nothing taken) for a
    // null array with a count.
    bool TakeSamples(T* pxSamples, u32 uCount)
    {
        if (!pxSamples && uCount)
            return false;
        delete[] m_pxSamples;
        m_pxSamples = pxSamples;
        m_uSampleCount = uCount;
        return true;
    }

    // The table's value at x: linear between neighbouring samples, the first
    // sample before x start and the last at or after x end. Zero without
    // samples or range.
    T SampleAt(float fX) const
    {
        if (!m_uSampleCount)
            return GetZeroElement();
        const float fRange = m_fXEnd - m_fXStart;
        const float fT = fRange != 0.0f ? (fX - m_fXStart) / fRange : 0.0f;
        const float fF = static_cast<float>(m_uSampleCount - 1) * fT;
        // NaN and every f at or below -1 truncate to a negative index.
        if (!(fF > -1.0f))
            return m_pxSamples[0];
        if (fF >= static_cast<float>(m_uSampleCount - 1))
            return m_pxSamples[m_uSampleCount - 1];
        const u64 uIndex = static_cast<u64>(fF < 0.0f ? 0.0f : fF);
        const float fW = fF - static_cast<float>(uIndex);
        return m_pxSamples[uIndex] * (1.0f - fW) + m_pxSamples[uIndex + 1] * fW;
    }

    // True when there is at least one sample and every sample equals the first.
    bool IsConstant() const
    {
        if (!m_uSampleCount)
            return false;
        for (u32 i = 1; i < m_uSampleCount; ++i)
            if (!(m_pxSamples[i] == m_pxSamples[0]))
                return false;
        return true;
    }

    const Orvan_Graph_PointList<T>* GetPoints() const { return m_pxPoints; }
    u32 GetPointCount() const { return m_pxPoints ? m_pxPoints->GetCount() : 0; }
    u32 GetSampleCount() const { return m_uSampleCount; }
    const T* GetSamples() const { return m_pxSamples; }
    float GetXStart() const { return m_fXStart; }
    float GetXEnd() const { return m_fXEnd; }

private:
    Orvan_Graph_PointList<T>* m_pxPoints = nullptr;
    u32 m_uSampleCount = 0;
    T* m_pxSamples = nullptr;
    float m_fXStart = 0.0f;
    float m_fXEnd = 1.0f;
    bool m_bClampMinimum = false;
    bool m_bClampMaximum = false;
    float m_fClampMinimum = 0.0f;
    float m_fClampMaximum = 0.0f;
};

template <typename T>
Orvan_Graph<T>::Orvan_Graph(unsigned int uSamples, float fY0, float fY1, float fX0, float fX1)
    : m_fXStart(fX0), m_fXEnd(fX1)
{
    const float afX[4] = {2.0f * fX0 - fX1, fX0, fX1, 2.0f * fX1 - fX0};
    const float afY[4] = {2.0f * fY0 - fY1, fY0, fY1, 2.0f * fY1 - fY0};
    m_pxPoints = new (std::nothrow) Orvan_Graph_PointList<T>;
    if (m_pxPoints)
    {
        Orvan_Graph_Point<T>* pxLast = nullptr;
        for (int i = 0; i < 4; ++i)
        {
            Orvan_Graph_Point<T>* pxPoint = new (std::nothrow) Orvan_Graph_Point<T>(T(afY[i]), afX[i]);
            if (!pxPoint)
                break;
            pxPoint->m_pxPrevious = pxLast;
            (pxLast ? pxLast->m_pxNext : m_pxPoints->pxFirst) = pxPoint;
            pxLast = pxPoint;
        }
    }
    if (!uSamples)
        return;
    T* pxSamples = new (std::nothrow) T[uSamples];
    if (!pxSamples)
        return;
    // Through a straight line the points' cubic is the line itself.
    for (u32 i = 0; i < uSamples; ++i)
    {
        const float fS = uSamples > 1 ? static_cast<float>(i) / static_cast<float>(uSamples - 1) : 0.0f;
        pxSamples[i] = T(fY0 + (fY1 - fY0) * fS);
    }
    TakeSamples(pxSamples, uSamples);
}

template <typename T>
void Orvan_Graph<T>::SetClampingValues(bool bClampMinimum, bool bClampMaximum, float fMinimum, float fMaximum)
{
    m_bClampMinimum = bClampMinimum;
    m_bClampMaximum = bClampMaximum;
    m_fClampMinimum = fMinimum;
    m_fClampMaximum = fMaximum;
    auto Apply = [&](T& rxValue) {
        if (bClampMinimum)
            ClampToMinimum(rxValue, fMinimum);
        if (bClampMaximum)
            ClampToMaximum(rxValue, fMaximum);
    };
    if (m_pxPoints)
    {
        m_pxPoints->fClampMinimum = fMinimum;
        m_pxPoints->fClampMaximum = fMaximum;
        if (bClampMinimum || bClampMaximum)
            m_pxPoints->uClampFlags |= Orvan_Graph_PointList<T>::CLAMP_FLAG;
        else
            m_pxPoints->uClampFlags &= ~Orvan_Graph_PointList<T>::CLAMP_FLAG;
        for (Orvan_Graph_Point<T>* p = m_pxPoints->pxFirst; p; p = p->m_pxNext)
            Apply(p->m_xValue);
    }
    for (u32 i = 0; i < m_uSampleCount; ++i)
        Apply(m_pxSamples[i]);
}

template <>
inline float Orvan_Graph<float>::GetZeroElement() const
{
    return 0.0f;
}

template <>
inline void Orvan_Graph<float>::ClampToMinimum(float& value, float minimum) const
{
    value = value > minimum ? value : minimum;
}

template <>
inline void Orvan_Graph<float>::ClampToMaximum(float& value, float maximum) const
{
    value = value < maximum ? value : maximum;
}

template <>
inline Orvan_Vector_3 Orvan_Graph<Orvan_Vector_3>::GetZeroElement() const
{
    return Orvan_Vector_3(0.0f, 0.0f, 0.0f);
}

// Per component against one scalar limit.
template <>
inline void Orvan_Graph<Orvan_Vector_3>::ClampToMinimum(Orvan_Vector_3& value, float minimum) const
{
    const Orvan_Graph<float> xScalar;
    xScalar.ClampToMinimum(value.x, minimum);
    xScalar.ClampToMinimum(value.y, minimum);
    xScalar.ClampToMinimum(value.z, minimum);
}

template <>
inline void Orvan_Graph<Orvan_Vector_3>::ClampToMaximum(Orvan_Vector_3& value, float maximum) const
{
    const Orvan_Graph<float> xScalar;
    xScalar.ClampToMaximum(value.x, maximum);
    xScalar.ClampToMaximum(value.y, maximum);
    xScalar.ClampToMaximum(value.z, maximum);
}

template <>
inline Orvan_RGBA Orvan_Graph<Orvan_RGBA>::GetZeroElement() const
{
    return Orvan_RGBA(0.0f, 0.0f, 0.0f, 0.0f);
}
