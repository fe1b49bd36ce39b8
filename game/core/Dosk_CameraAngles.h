#pragma once
// Angle and box helpers the camera modes share. Angles are radians; the
// world's y axis points down.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Vector.h"

#include <cmath>

namespace Dosk_CameraAngles
{
constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 0.5f * PI;

// The angle brought into [-pi, pi).
inline float Wrap(float a)
{
    float r = std::fmod(a, 2.0f * PI);
    if (r < -PI)
        r += 2.0f * PI;
    else if (r >= PI)
        r -= 2.0f * PI;
    return r;
}

// A turn of more than a quarter mirrored front to back: travel toward the
// camera lines the camera up with the travel instead of turning it round.
inline float MirroredBehind(float d)
{
    if (std::fabs(d) <= HALF_PI)
        return d;
    return (d > 0.0f ? 1.0f : -1.0f) * (PI - std::fabs(d));
}

// The point lies in the box, bounds included.
inline bool Contains(const Orvan_Bounding_Box& b, const Orvan_Vector_3& p)
{
    return b.fMinX <= p.x && p.x <= b.fMaxX && b.fMinY <= p.y && p.y <= b.fMaxY && b.fMinZ <= p.z && p.z <= b.fMaxZ;
}
} // namespace Dosk_CameraAngles
