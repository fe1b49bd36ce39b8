#pragma once
// The engine's curve template. Its points, sampling and construction belong
// to the systems that use it; here are the clamps and the zero element of the
// float and vector curves.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

template <typename T>
class Orvan_Graph
{
public:
    T GetZeroElement() const;

    // Written as value > minimum ? value : minimum, so NaN gives the limit.
    void ClampToMinimum(T& value, float minimum) const;
    void ClampToMaximum(T& value, float maximum) const;
};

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
