#pragma once
// A triangle-mesh collision object, read from the collision-mesh records of
// the module list, skins and shapes, and the iterator the physics walks its
// triangles with.
#include "engine/physics/Orvan_Collision_Object.h"

class Orvan_Chunk_Bounded_Stream;
class Orvan_Physics_Tri;

// Four vertex indices; c3 = NO_CORNER makes a triangle, otherwise the
// polygon is the triangles (c0, c1, c2) and (c2, c3, c0).
struct Orvan_CollisionMesh_Poly
{
    static constexpr u16 NO_CORNER = 0xFFFF;
    u16 c[4];
    bool IsQuad() const { return c[3] != NO_CORNER; }
};

class Orvan_CollisionMesh : public Orvan_Collision_Object
{
public:
    static constexpr i32 FIRST_VERSION_READ = 3;

    // An empty mesh.
    Orvan_CollisionMesh() = default;
    // Reads a record at the cursor, never past pcEnd, and leaves the cursor
    // after what was read. A refused record leaves an empty mesh; IsValid()
    // tells.
    Orvan_CollisionMesh(const char*& rpcBuffer, const char* pcEnd);
    ~Orvan_CollisionMesh() override;

    // Reads one record. A record whose counts do not fit what the stream
    // has left, or whose polygons name missing vertices, is refused before
    // anything is kept: false, and the mesh stays empty.
    bool ReadFromChunkStream(Orvan_Chunk_Bounded_Stream& rxStream);
    bool IsValid() const { return m_bValid; }

    int FillPolyArray(int iMaxCount, Orvan_Collision_Poly*& rpxOut, const Orvan_Vector_3& xPosition,
                      const Orvan_Matrix_3x3* pxOrientation) const override;
    // Option bit 30: the bounding sphere; else bit 31: the turned box; else
    // the polygons.
    bool LOSTest(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                 const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const override;
    const Orvan_CollisionMesh* GetMesh() const override { return this; }

    // Against the polygons, from either side; the input's flags to test for
    // are not used.
    bool LOSTestPolygons(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                         const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const;

    // A polygon's flag word (or the object's) with its material's bits.
    u16 GetPolyFlags(u32 uPoly) const;
    i16 GetPolyMaterial(u32 uPoly) const { return m_piPolyMaterials ? m_piPolyMaterials[uPoly] : m_iMaterial; }

    u32 GetVertexCount() const { return m_uVertexCount; }
    u32 GetPolyCount() const { return m_uPolyCount; }
    const Orvan_Vector_3* GetVertices() const { return m_pxVertices; }
    const Orvan_CollisionMesh_Poly* GetPolys() const { return m_pxPolys; }

private:
    void Free();

    u32 m_uVertexCount = 0;
    Orvan_Vector_3* m_pxVertices = nullptr;
    u32 m_uPolyCount = 0;
    Orvan_CollisionMesh_Poly* m_pxPolys = nullptr;
    u16* m_puPolyFlags = nullptr;
    u32* m_puExtraWords = nullptr;
    i16* m_piPolyMaterials = nullptr;
    bool m_bValid = true;
};

// Walks a mesh's triangles: AccessFirstTri, then GetCurrentTri until it
// returns false, advancing with AccessNextTri.
class Orvan_Physics_CollisionMesh_Iterator
{
public:
    explicit Orvan_Physics_CollisionMesh_Iterator(const Orvan_CollisionMesh* pxMesh) : m_pxMesh(pxMesh) {}

    void AccessFirstTri()
    {
        m_uPoly = 0;
        m_ucSecondTri = 0;
    }
    void AccessNextTri();
    // The triangle in the mesh's frame; false past the end.
    bool GetCurrentTri(Orvan_Physics_Tri& rxTri) const;
    // 0 past the end.
    u16 GetFlagsOfCurrentTri() const;

private:
    bool AtEnd() const { return !m_pxMesh || m_uPoly >= m_pxMesh->GetPolyCount(); }

    u32 m_uPoly = 0;
    u8 m_ucSecondTri = 0;
    const Orvan_CollisionMesh* m_pxMesh;
};
