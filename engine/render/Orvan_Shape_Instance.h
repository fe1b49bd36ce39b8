#pragma once
// A shape or an animated model placed in the world. Only what sorted
// rendering reads exists so far: the shape, its place and its opacity; a
// draw queues the instance while sorted rendering collects and otherwise
// draws nothing (the console keeps no meshes for static shapes).
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Shape;

class Orvan_Shape_Instance
{
public:
    Orvan_Shape_Instance() = default;
    virtual ~Orvan_Shape_Instance() = default;

    void Render(unsigned int uCameraMask);

    u32 m_uShapeHash = 0;
    Orvan_Shape* m_pxShape = nullptr;
    // 1e30 in x: not placed yet.
    Orvan_Vector_3 m_xPosition{1e30f, 1e30f, 1e30f};
    Orvan_Matrix_3x3 m_xOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    f32 m_fOpacity = 1.0f;
};
