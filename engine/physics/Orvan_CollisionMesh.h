#pragma once
// A collision mesh. Only what the level's modules read of it so far: its
// local box and bounding radius.
#include "engine/core/Orvan_Bounding_Box.h"

class Orvan_CollisionMesh
{
public:
    Orvan_CollisionMesh() = default;
    virtual ~Orvan_CollisionMesh() = default;
    Orvan_CollisionMesh(const Orvan_CollisionMesh&) = delete;
    Orvan_CollisionMesh& operator=(const Orvan_CollisionMesh&) = delete;

    Orvan_Bounding_Box m_xLocalBB = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float m_fBoundingRadius = 0.0f;
};
