#pragma once
// A unit sphere of 38 vertices and 72 triangles with texture coordinates,
// built once at start-up from one octant.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

struct Orvan_SphereMesh_Vertex
{
    Orvan_Vector_3 xPosition;
    u32 uWord;
    f32 u, v;
};

// The octant x, y, z >= 0 in four rows from the +z pole.
extern Orvan_Vector_3 OctantVertex[10];
extern Orvan_SphereMesh_Vertex SphereVertex[38];
extern u32 SphereFace[72][3];
extern u16 SphereIndices[72][3];

void Generate_SphereOctant();
void Generate_Sphere();
