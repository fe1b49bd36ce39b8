/*
 * Turns the bounding box of a collision object into half extents, a centre offset and a small mesh
 * with normals for corners, edges and faces. The constructor measures the box and calls
 * CreateCuboid only for a sound one; CreateCuboid fills its arrays from the corner values and the
 * fixed tables, whose corner and face numbers have to agree with each other.
 */
#include "engine/physics/Orvan_Physics_RigidBodyDefinition.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Collision_Object.h"

#include <cmath>
#include <initializer_list>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Two triangles to a side, in the order -x, +z, +x, -z, +y, -y; the other face tables use the same
// numbers.
const Orvan_Vector_3 Orvan_Physics_RigidBody_ObjectMesh::s_axCubeFaceNormals[12] = {
    {-1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0},
    {0, 0, -1}, {0, 0, -1}, {0, 1, 0}, {0, 1, 0}, {0, -1, 0}, {0, -1, 0}};
// Corners are numbered by bits: 4 for maximum x, 2 for maximum y, 1 for maximum z, so corner 5 is
// (max x, min y, max z). Each triangle is wound so that (v1 - v0) x (v2 - v0) points out of the
// box.
const u16 Orvan_Physics_RigidBody_ObjectMesh::s_aauCubeFaceVertices[12][3] = {
    {0, 1, 2}, {1, 3, 2}, {1, 5, 3}, {5, 7, 3}, {4, 6, 7}, {7, 5, 4},
    {0, 2, 6}, {6, 4, 0}, {2, 3, 7}, {7, 6, 2}, {0, 5, 1}, {0, 4, 5}};
const u8 Orvan_Physics_RigidBody_ObjectMesh::s_aaucEdgeVertices[12][2] = {
    {0, 1}, {1, 3}, {2, 3}, {0, 2}, {0, 4}, {4, 6}, {2, 6}, {6, 7}, {4, 5}, {5, 7}, {1, 5}, {3, 7}};
// The triangles that meet at each edge: edge 0 joins corners 0 and 1, where face 0 (-x) meets face
// 10 (-y). The diagonals within a side are not listed as edges.
const u8 Orvan_Physics_RigidBody_ObjectMesh::s_aaucEdgeFaces[12][2] = {
    {0, 10}, {1, 2}, {1, 8}, {0, 6}, {7, 11}, {4, 7}, {6, 9}, {4, 9}, {5, 11}, {3, 5}, {2, 10}, {3, 8}};

Orvan_Physics_RigidBody_ObjectMesh::~Orvan_Physics_RigidBody_ObjectMesh()
{
    delete[] m_pxVertices;
    delete[] m_pxVertexNormals;
    delete[] m_pxEdges;
    delete[] m_pxFaceNormals;
    delete[] m_pauFaceVertices;
}

Orvan_Physics_RigidBody_ObjectMesh* Orvan_Physics_RigidBody_ObjectMesh::CreateCuboid(const Orvan_Bounding_Box& b)
{
    Orvan_Physics_RigidBody_ObjectMesh* pxMesh = new (std::nothrow) Orvan_Physics_RigidBody_ObjectMesh;
    if (pxMesh == nullptr)
        return nullptr;
    pxMesh->m_pxVertices = new (std::nothrow) Orvan_Vector_3[8];
    pxMesh->m_pxVertexNormals = new (std::nothrow) Orvan_Vector_3[8];
    pxMesh->m_pxEdges = new (std::nothrow) Orvan_Physics_RigidBody_ObjectEdge[12];
    pxMesh->m_pxFaceNormals = new (std::nothrow) Orvan_Vector_3[12];
    pxMesh->m_pauFaceVertices = new (std::nothrow) u16[12][3];
    if (pxMesh->m_pxVertices == nullptr || pxMesh->m_pxVertexNormals == nullptr || pxMesh->m_pxEdges == nullptr ||
        pxMesh->m_pxFaceNormals == nullptr || pxMesh->m_pauFaceVertices == nullptr)
    {
        // The destructor copes with a half-built mesh, because an array that was not obtained is
        // null and deleting null does nothing.
        delete pxMesh;
        return nullptr;
    }

    pxMesh->m_uNumberOfVertices = 8;
    // A hair above 1/sqrt(3), as the tables were made.
    const float s = 0.57735056f;
    // z changes fastest and x slowest, which gives the normals the same numbering as the corners
    // below.
    u32 i = 0;
    for (float x = -1.0f; x <= 1.0f; x += 2.0f)
        for (float y = -1.0f; y <= 1.0f; y += 2.0f)
            for (float z = -1.0f; z <= 1.0f; z += 2.0f)
                pxMesh->m_pxVertexNormals[i++] = {s * x, s * y, s * z};
    for (i = 0; i < 8; ++i)
        pxMesh->m_pxVertices[i] = {(i & 4) ? b.fMaxX : b.fMinX, (i & 2) ? b.fMaxY : b.fMinY,
                                   (i & 1) ? b.fMaxZ : b.fMinZ};

    pxMesh->m_uNumberOfFaces = 12;
    for (i = 0; i < 12; ++i)
    {
        pxMesh->m_pxFaceNormals[i] = s_axCubeFaceNormals[i];
        for (u32 k = 0; k < 3; ++k)
            pxMesh->m_pauFaceVertices[i][k] = s_aauCubeFaceVertices[i][k];
    }

    pxMesh->m_uNumberOfEdges = 12;
    for (i = 0; i < 12; ++i)
    {
        Orvan_Physics_RigidBody_ObjectEdge& rxEdge = pxMesh->m_pxEdges[i];
        rxEdge.m_auVertices[0] = s_aaucEdgeVertices[i][0];
        rxEdge.m_auVertices[1] = s_aaucEdgeVertices[i][1];
        Orvan_AVector3 n = Orvan_AVector3(s_axCubeFaceNormals[s_aaucEdgeFaces[i][0]]) +
                           Orvan_AVector3(s_axCubeFaceNormals[s_aaucEdgeFaces[i][1]]);
        // The edge between -x and -y sums to (-1, -1, 0) and becomes about (-0.707, -0.707, 0).
        n.Normalise();
        rxEdge.m_xNormal = n.ToVector3();
    }
    return pxMesh;
}

Orvan_Physics_RigidBodyDefinition::Orvan_Physics_RigidBodyDefinition(const Orvan_Collision_Object* pxObject)
{
    const Orvan_Bounding_Box& b = pxObject->GetBoundingBox();
    // A box from -1 to 3 along x has half extent 2 and centre offset 1.
    m_afHalfExtents[0] = 0.5f * (b.fMaxX - b.fMinX);
    m_afHalfExtents[1] = 0.5f * (b.fMaxY - b.fMinY);
    m_afHalfExtents[2] = 0.5f * (b.fMaxZ - b.fMinZ);
    m_xCentreOffset = {0.5f * (b.fMinX + b.fMaxX), 0.5f * (b.fMinY + b.fMaxY), 0.5f * (b.fMinZ + b.fMaxZ)};
    m_pxCollisionMesh = pxObject->GetMesh();
    // Every value finite, no extent negative (NaN fails every test).
    bool bSound = true;
    for (float f : {m_afHalfExtents[0], m_afHalfExtents[1], m_afHalfExtents[2], m_xCentreOffset.x, m_xCentreOffset.y,
                    m_xCentreOffset.z})
        bSound = bSound && std::isfinite(f);
    // A flat box passes with an extent of 0, so users of the extents must allow for 0.
    bSound = bSound && m_afHalfExtents[0] >= 0.0f && m_afHalfExtents[1] >= 0.0f && m_afHalfExtents[2] >= 0.0f;
    m_pxObjectMesh = bSound ? Orvan_Physics_RigidBody_ObjectMesh::CreateCuboid(b) : nullptr;
}

// The object mesh is owned here; the collision mesh is only borrowed and is left alone.
Orvan_Physics_RigidBodyDefinition::~Orvan_Physics_RigidBodyDefinition() { delete m_pxObjectMesh; }

float Orvan_Physics_RigidBodyDefinition::GetMinimumRadius() const
{
    const float a = m_afHalfExtents[0], b = m_afHalfExtents[1], c = m_afHalfExtents[2];
    const float ab = a < b ? a : b;
    return ab < c ? ab : c;
}

// The largest half extent, not the distance to a corner: a cube of half extent 1 gives 1, though
// its corners lie about 1.73 from the centre.
float Orvan_Physics_RigidBodyDefinition::GetMaximumRadius() const
{
    const float a = m_afHalfExtents[0], b = m_afHalfExtents[1], c = m_afHalfExtents[2];
    const float ab = a > b ? a : b;
    return ab > c ? ab : c;
}
