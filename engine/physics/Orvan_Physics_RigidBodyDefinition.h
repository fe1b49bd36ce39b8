#pragma once
// A rigid body's shape: the box of its collision object (half extents and
// centre offset in the body's frame), the collision object's mesh, and a
// cuboid object mesh of 8 vertices, 12 edges and 12 triangles built from
// that box.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Collision_Object;
class Orvan_CollisionMesh;

class Orvan_Physics_RigidBody_ObjectEdge
{
public:
    Orvan_Vector_3 m_xNormal; // unit sum of its two faces' normals
    u16 m_auVertices[2];
};

class Orvan_Physics_RigidBody_ObjectMesh
{
public:
    ~Orvan_Physics_RigidBody_ObjectMesh();

    // A new mesh for the box; null when memory runs out.
    static Orvan_Physics_RigidBody_ObjectMesh* CreateCuboid(const Orvan_Bounding_Box& xBox);

    u32 GetNumberOfVertices() const { return m_uNumberOfVertices; }
    const Orvan_Vector_3& GetVertex(u32 i) const { return m_pxVertices[i]; }
    const Orvan_Vector_3& GetVertexNormal(u32 i) const { return m_pxVertexNormals[i]; }

    u32 m_uNumberOfVertices = 0;
    Orvan_Vector_3* m_pxVertices = nullptr;
    Orvan_Vector_3* m_pxVertexNormals = nullptr;
    u32 m_uNumberOfEdges = 0;
    Orvan_Physics_RigidBody_ObjectEdge* m_pxEdges = nullptr;
    u32 m_uNumberOfFaces = 0;
    Orvan_Vector_3* m_pxFaceNormals = nullptr;
    u16 (*m_pauFaceVertices)[3] = nullptr;

    // The cuboid's fixed tables: two faces per side, and the edges with
    // their vertex and face pairs.
    static const Orvan_Vector_3 s_axCubeFaceNormals[12];
    static const u16 s_aauCubeFaceVertices[12][3];
    static const u8 s_aaucEdgeVertices[12][2];
    static const u8 s_aaucEdgeFaces[12][2];
};

class Orvan_Physics_RigidBodyDefinition
{
public:
    // Check IsValid: a box with a value that is not finite or a minimum
    // above its maximum gives no mesh, and so does a lack of memory.
    explicit Orvan_Physics_RigidBodyDefinition(const Orvan_Collision_Object* pxObject);
    ~Orvan_Physics_RigidBodyDefinition();
    Orvan_Physics_RigidBodyDefinition(const Orvan_Physics_RigidBodyDefinition&) = delete;
    Orvan_Physics_RigidBodyDefinition& operator=(const Orvan_Physics_RigidBodyDefinition&) = delete;

    bool IsValid() const { return m_pxObjectMesh != nullptr; }

    float GetOBBHalfExtentsX() const { return m_afHalfExtents[0]; }
    float GetOBBHalfExtentsY() const { return m_afHalfExtents[1]; }
    float GetOBBHalfExtentsZ() const { return m_afHalfExtents[2]; }
    const Orvan_Vector_3& GetOBBCentreOffset() const { return m_xCentreOffset; }
    float GetMinimumRadius() const;
    float GetMaximumRadius() const;
    const Orvan_CollisionMesh* GetCollisionMesh() const { return m_pxCollisionMesh; }
    const Orvan_Physics_RigidBody_ObjectMesh* GetObjectMesh() const { return m_pxObjectMesh; }

    Orvan_Physics_RigidBody_ObjectMesh* m_pxObjectMesh;
    float m_afHalfExtents[3];
    Orvan_Vector_3 m_xCentreOffset;
    const Orvan_CollisionMesh* m_pxCollisionMesh;
};
