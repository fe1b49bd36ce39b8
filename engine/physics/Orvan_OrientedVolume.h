#pragma once
// A box in its own frame, turned about its centre by a quaternion: the shape
// of volume triggers and camera volumes. Stored as ten f32 (40 bytes).
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_OrientedVolume
{
public:
    static constexpr u32 CHUNK_BYTES = 40;

    // Bounds inclusive. A w of exactly 1 tests the box without turning.
    bool Contains(const Orvan_Vector_3& xPoint) const;
    // The shortest vector that moves the point into the turned box; zero
    // when it is inside.
    void CalcMinVectorIntoVolume(const Orvan_Vector_3& xPoint, Orvan_Vector_3& rxResult) const;

private:
    Orvan_Vector_3 ToLocal(const Orvan_Vector_3& xPoint) const;

public:
    Orvan_Bounding_Box m_xBox = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Orvan_Quat m_xRotation = {0.0f, 0.0f, 0.0f, 1.0f};
};
