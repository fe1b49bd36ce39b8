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

// Square root by a reciprocal-root estimate and one refinement, as the
// physics code takes it, exactly 0 for 0. A negative argument has no defined
// result. The estimate is the correctly rounded reciprocal of the correctly
// rounded root, not the processor's estimate instruction, whose bits differ
// from one maker to the next: every machine gets the same result.
inline float Orvan_EstimatedSqrt(float x)
{
    if (x == 0.0f)
        return 0.0f;
    const float e = 1.0f / std::sqrt(x);
    const float y = (0.5f * e) * (3.0f - x * (e * e));
    return 1.0f / y;
}

// The physics code's vector: x, y, z, padded to 16 bytes.
class alignas(16) Orvan_AVector3
{
public:
    Orvan_AVector3() = default;
    constexpr Orvan_AVector3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ), pad(0.0f) {}
    explicit Orvan_AVector3(const Orvan_Vector_3& v) : x(v.x), y(v.y), z(v.z), pad(0.0f) {}
    Orvan_AVector3& operator=(const Orvan_Vector_3& v)
    {
        x = v.x;
        y = v.y;
        z = v.z;
        return *this;
    }

    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetZ() const { return z; }
    void SetX(float f) { x = f; }
    void SetY(float f) { y = f; }
    void SetZ(float f) { z = f; }
    void Zero() { x = y = z = 0.0f; }

    Orvan_AVector3 operator+(const Orvan_AVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Orvan_AVector3 operator-(const Orvan_AVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Orvan_AVector3 operator-() const { return {-x, -y, -z}; }
    Orvan_AVector3 operator*(float f) const { return {x * f, y * f, z * f}; }
    // Dot product, summed as (x x' + y y') + z z'.
    float operator*(const Orvan_AVector3& o) const { return (x * o.x + y * o.y) + z * o.z; }
    // Cross product.
    Orvan_AVector3 operator^(const Orvan_AVector3& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    Orvan_AVector3& operator+=(const Orvan_AVector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Orvan_AVector3& operator-=(const Orvan_AVector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Orvan_AVector3& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    Orvan_AVector3& operator/=(float f) { return *this *= 1.0f / f; }

    float Dot(const Orvan_AVector3& o) const { return *this * o; }
    Orvan_AVector3 Cross(const Orvan_AVector3& o) const { return *this ^ o; }
    float LengthSquared() const { return *this * *this; }
    float MagnitudeSquared() const { return *this * *this; }
    float Magnitude() const { return Orvan_EstimatedSqrt(MagnitudeSquared()); }
    // Unit length; a zero vector is left as it is.
    void Normalise() { NormaliseReturningMagnitude(); }
    float NormaliseReturningMagnitude()
    {
        const float m = Magnitude();
        if (m != 0.0f)
            *this *= 1.0f / m;
        return m;
    }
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

class Orvan_Matrix_3x3;

// Angles in radians: x pitch, y yaw (the heading), z roll.
class Orvan_Euler_3
{
public:
    Orvan_Euler_3() = default;
    constexpr Orvan_Euler_3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

    // The orientation of these angles; its column 2 is the facing.
    void ToMatrix(Orvan_Matrix_3x3& xOut) const;
    // The angles of an orientation; pitch straight up or down puts the whole
    // turn into the yaw with no roll.
    void FromMatrix(const Orvan_Matrix_3x3& xMatrix);

    float x, y, z;
};
