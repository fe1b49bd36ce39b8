#pragma once
// The engine's vector value types. Default constructors leave values unset.
// The A forms are the 16-byte aligned layouts of the vector unit.
#include "engine/core/Orvan_Types.h"

#include <cmath>

class Orvan_Vector_2
{
public:
    Orvan_Vector_2() = default;
    constexpr Orvan_Vector_2(float fX, float fY) : x(fX), y(fY) {}

    float x, y;
};

class Orvan_Vector_3
{
public:
    Orvan_Vector_3() = default;
    constexpr Orvan_Vector_3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

    Orvan_Vector_3 operator+(const Orvan_Vector_3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Orvan_Vector_3 operator-(const Orvan_Vector_3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Orvan_Vector_3 operator-() const { return {-x, -y, -z}; }
    Orvan_Vector_3 operator*(float f) const { return {x * f, y * f, z * f}; }
    Orvan_Vector_3& operator+=(const Orvan_Vector_3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Orvan_Vector_3& operator-=(const Orvan_Vector_3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Orvan_Vector_3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    bool operator==(const Orvan_Vector_3& o) const { return x == o.x && y == o.y && z == o.z; }

    float Dot(const Orvan_Vector_3& o) const { return x * o.x + y * o.y + z * o.z; }
    Orvan_Vector_3 Cross(const Orvan_Vector_3& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float LengthSquared() const { return Dot(*this); }
    float Length() const { return std::sqrt(LengthSquared()); }
    // Scales to unit length; a zero vector is left as it is.
    void Normalise()
    {
        const float fLength = Length();
        if (fLength != 0.0f)
            *this *= 1.0f / fLength;
    }

    float x, y, z;
};

class alignas(16) Orvan_AVector3
{
public:
    Orvan_AVector3() = default;
    constexpr Orvan_AVector3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ), pad(0.0f) {}
    explicit Orvan_AVector3(const Orvan_Vector_3& v) : x(v.x), y(v.y), z(v.z), pad(0.0f) {}

    Orvan_AVector3 operator+(const Orvan_AVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Orvan_AVector3 operator-(const Orvan_AVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Orvan_AVector3 operator*(float f) const { return {x * f, y * f, z * f}; }
    float Dot(const Orvan_AVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    Orvan_AVector3 Cross(const Orvan_AVector3& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float LengthSquared() const { return Dot(*this); }
    Orvan_Vector_3 ToVector3() const { return {x, y, z}; }
    // True when the squared distance is below the tolerance as given.
    bool ApproximatelyEquals(const Orvan_AVector3& o, float fTolerance) const
    {
        return (*this - o).LengthSquared() < fTolerance;
    }

    float x, y, z, pad;
};

class alignas(16) Orvan_AVector4
{
public:
    Orvan_AVector4() = default;
    constexpr Orvan_AVector4(float fX, float fY, float fZ, float fW) : x(fX), y(fY), z(fZ), w(fW) {}

    float x, y, z, w;
};

class Orvan_IntVector2
{
public:
    Orvan_IntVector2() = default;
    constexpr Orvan_IntVector2(int iX, int iY) : x(iX), y(iY) {}

    int x, y;
};

class Orvan_Euler_3
{
public:
    Orvan_Euler_3() = default;
    constexpr Orvan_Euler_3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

    float x, y, z;
};
