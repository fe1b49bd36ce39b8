#pragma once
// The static collision world of the level: one zone of sectors, each a run of
// faces over a run of vertices with its own compact box tree, and a tree over
// the sectors. Read from the level's "PHEN" chunk; asked for the faces near a
// box (environment caches), the nearest face along a ray, face-against-box
// overlaps and the corners and flags of faces by id.
//
// Face id: sector << 16 | face index in the sector << 1 | triangle (0 for
// (c0, c1, c2), 1 for (c2, c3, c0) of a four-corner face). Vertex id:
// sector << 16 | the vertex index in the sector (a face's corner index).
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/physics/Orvan_LBAABB_Tree.h"

class Orvan_Collision_Object;
class Orvan_LOS_InputData;
class Orvan_LOS_OutputData;
class Orvan_Physics_EnvironmentCache;

class Orvan_Physics_Environment_Vertex : public Orvan_Vector_3
{
};

// Four corner indices relative to the sector's first vertex; c3 = NO_CORNER
// makes a triangle.
struct Orvan_Physics_Environment_Face
{
    static constexpr u16 NO_CORNER = 0xFFFF;
    u16 c[4];
    bool IsQuad() const { return c[3] != NO_CORNER; }
};

class Orvan_Physics_Environment_Sector
{
public:
    // Every face uses the one flag word at the first flag word.
    static constexpr u16 SHARED_FLAGS = 0x8000;
    // Every face uses the one material at the first material.
    static constexpr u16 SHARED_MATERIAL = 0x4000;

    u32 GetFaceCount() const { return m_xTree.m_uNodeCount + 1; }

    u32 m_uFirstFace = 0;
    u32 m_uFirstVertex = 0;
    u32 m_uThirdWord = 0;
    // Leaf q is the sector's face q. Its nodes lie in the zone's node pool.
    Orvan_LBAABB_Tree m_xTree;
    u32 m_uFirstFlagWord = 0;
    u32 m_uFirstMaterial = 0;
    u16 m_uFlags = 0;
};

class Orvan_Chunk_PhysicsEnvironment;

class Orvan_Physics_Zone
{
public:
    static constexpr u32 HEADER_BYTES = 40;
    static constexpr u32 VERSION = 6;
    static constexpr u32 MAX_SECTORS = 0x10000;
    static constexpr u32 MAX_FACES_PER_SECTOR = 0x8000;
    static constexpr u32 NO_SECTOR = 0xFFFFFFFFu;
    // Edge byte of a face: edges and corners that take part in contacts.
    static constexpr u8 EDGE_01 = 0x80, EDGE_12 = 0x40, EDGE_23 = 0x20, EDGE_30 = 0x10;
    static constexpr u8 CORNER_0 = 0x08, CORNER_1 = 0x04, CORNER_2 = 0x02, CORNER_3 = 0x01;

    Orvan_Physics_Zone() = default;
    ~Orvan_Physics_Zone() { Reset(); }
    Orvan_Physics_Zone(const Orvan_Physics_Zone&) = delete;
    Orvan_Physics_Zone& operator=(const Orvan_Physics_Zone&) = delete;

    // Reads the chunk's body from the open file: 1 when read (or when the
    // chunk holds no sectors), 0 when refused with a console line. A refused
    // chunk leaves the zone as it was; a zone already loaded refuses another.
    int Process(int iFile, const Orvan_Chunk_PhysicsEnvironment& rxHeader);
    // The same from the body's bytes in memory.
    int Process(const u8* pucBody, u32 uBytes, const Orvan_Chunk_PhysicsEnvironment& rxHeader);
    // Frees every table; the zone is then empty.
    void Reset();

    // Adds the faces of the cache's box that it does not ignore, with their
    // marked edges and corners unless the cache takes faces only.
    void FillCache(Orvan_Physics_EnvironmentCache* pxCache) const;
    // True when the ray hit a face nearer than the output's fraction; the
    // output then holds its fraction, the normal, flags, material and id of
    // the face's first triangle (whichever triangle was hit). Faces count
    // from the front only, unless their flag 0x1 or option bit 28 is set.
    bool FindPolyInLOS(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const;

    // Whether the face id's triangle overlaps the box (touching counts);
    // false for an id the zone does not hold.
    bool DoesFaceIntersectAABB(unsigned int uFaceId, const Orvan_Bounding_Box& xBox) const;
    // Against the object's box placed at the position with the orientation
    // (row-major, the object's axes as columns).
    bool DoesFaceIntersectOBB(unsigned int uFaceId, const Orvan_Collision_Object& rxObject,
                              const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation) const;

    // Poly flags: the face's flag word with its material's bits. 0 for an id
    // the zone does not hold.
    u16 GetFaceFlags(unsigned int uFaceId) const;
    // Runtime material of the face, -1 for none or an unknown id.
    i16 GetFaceMaterial(unsigned int uFaceId) const;
    // Corner 0, 1 or 2 of the id's triangle: c0, c1, c2 for an even id, c2,
    // c3, c0 for an odd one. Null for an id or corner the zone does not hold.
    const Orvan_Physics_Environment_Vertex* GetFaceVertex(unsigned int uFaceId, unsigned int uCorner) const;
    const Orvan_Physics_Environment_Vertex* GetVertex(unsigned int uVertexId) const;

    u32 GetSectorCount() const { return m_uSectorCount; }
    u32 GetFaceCount() const { return m_uFaceCount; }
    u32 GetVertexCount() const { return m_uVertexCount; }
    const Orvan_Physics_Environment_Sector* GetSectors() const { return m_pxSectors; }
    const Orvan_Physics_Environment_Face* GetFaces() const { return m_pxFaces; }
    const u8* GetEdgeBytes() const { return m_pucEdgeBytes; }
    const Orvan_Physics_Environment_Vertex* GetVertices() const { return m_pxVertices; }
    const Orvan_LBAABB_Tree& GetZoneTree() const { return m_xZoneTree; }

    // The walks' callbacks, over the working state of the running query.
    static void FillCache_SectorCallback(unsigned int uSector);
    static void FaceSearchCallback(unsigned int uFace);
    static void FindPoly_SectorCallback(unsigned int uSector);
    static void FindPoly_PolyCallback(unsigned int uFace);

    static const Orvan_Physics_Zone* s_pxCurrentZone;
    static Orvan_Physics_EnvironmentCache* s_pxCurrentCache;
    static u32 s_uCurrentAABBSector;

private:
    u16 GetPolyFlags(const Orvan_Physics_Environment_Sector& rxSector, u32 uFace) const;
    i16 GetPolyMaterial(const Orvan_Physics_Environment_Sector& rxSector, u32 uFace) const;
    // The sector and the face of a face id, or null for an id not held.
    const Orvan_Physics_Environment_Face* FindFace(unsigned int uFaceId,
                                                   const Orvan_Physics_Environment_Sector*& rpxSector) const;

    Orvan_Physics_Environment_Sector* m_pxSectors = nullptr;
    u32 m_uSectorCount = 0;
    // Leaf n is sector n. Its nodes lie in the node pool.
    Orvan_LBAABB_Tree m_xZoneTree;
    u32 m_uFaceCount = 0;
    Orvan_Physics_Environment_Face* m_pxFaces = nullptr;
    u8* m_pucEdgeBytes = nullptr;
    u32 m_uVertexCount = 0;
    Orvan_Physics_Environment_Vertex* m_pxVertices = nullptr;
    u32 m_uFlagWordCount = 0;
    u16* m_puFlagWords = nullptr;
    u32 m_uMaterialCount = 0;
    i16* m_piMaterials = nullptr;
    bool m_bLoadedFromChunk = false;
    // The nodes of the zone tree, then of each sector's tree in order.
    Orvan_LBAABB_Tree_Double_Node* m_pxNodePool = nullptr;
};

// Static members only: the level's zone and the queries on it.
class Orvan_Physics_Environment
{
public:
    static void Initialise() {}
    static void Reset() { s_xZone.Reset(); }
    static void Shutdown() { s_xZone.Reset(); }

    static void FillCache(Orvan_Physics_EnvironmentCache* pxCache) { s_xZone.FillCache(pxCache); }
    static bool FindPolyInLOS(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput)
    {
        return s_xZone.FindPolyInLOS(pxInput, pxOutput);
    }

    // Triangle a, b, c against the box (touching counts).
    static bool DoesFaceIntersectAABB(const Orvan_AVector3& a, const Orvan_AVector3& b, const Orvan_AVector3& c,
                                      const Orvan_Bounding_Box& xBox);
    static bool DoesFaceIntersectAABB(const Orvan_Vector_3& a, const Orvan_Vector_3& b, const Orvan_Vector_3& c,
                                      const Orvan_Bounding_Box& xBox);
    // Segment a-b against the box, by separating axes with no tolerance.
    static bool DoesEdgeIntersectAABB(const Orvan_AVector3& a, const Orvan_AVector3& b,
                                      const Orvan_Bounding_Box& xBox);
    static bool DoesEdgeIntersectAABB(const Orvan_Vector_3& a, const Orvan_Vector_3& b,
                                      const Orvan_Bounding_Box& xBox);

    static u16 GetFaceFlags(unsigned int uFaceId) { return s_xZone.GetFaceFlags(uFaceId); }
    static const Orvan_Physics_Environment_Vertex* GetFaceVertex(unsigned int uFaceId, unsigned int uCorner)
    {
        return s_xZone.GetFaceVertex(uFaceId, uCorner);
    }
    static const Orvan_Physics_Environment_Vertex* GetVertex(unsigned int uVertexId)
    {
        return s_xZone.GetVertex(uVertexId);
    }

    // Poly flags with the bits a material adds: 0x2 for its flag bit 19,
    // 0x4 for bit 21, 0x8 for bit 22.
    static unsigned short AddMaterialFlags(unsigned short uFlags, int iMaterial);

    static Orvan_Physics_Zone s_xZone;
};

// Chunk "PHEN": the level's static collision world. Header words after the
// common four: sector, vertex, face, flag-word and material counts and the
// node pool's size in double nodes. Flag bit 0: a table of four bytes per
// material stands before the materials and is skipped.
class Orvan_Chunk_PhysicsEnvironment : public Orvan_Chunk_Header
{
public:
    static constexpr u32 FLAG_MATERIAL_TABLE = 1;

    int Process(int iFile) const;

    u32 GetSectorCount() const { return m_auExtra[0]; }
    u32 GetVertexCount() const { return m_auExtra[1]; }
    u32 GetFaceCount() const { return m_auExtra[2]; }
    u32 GetFlagWordCount() const { return m_auExtra[3]; }
    u32 GetMaterialCount() const { return m_auExtra[4]; }
    u32 GetNodePoolSize() const { return m_auExtra[5]; }
};

// The published fast triangle-box overlap test of Akenine-Moller, in single
// precision: 1 when the triangle overlaps the box (touching counts), else 0.
int triBoxOverlap(const float afBoxCentre[3], const float afBoxHalfSize[3], const float aafCorners[3][3]);
// 1 when the plane through the vertex with the normal meets the box about
// the origin.
int planeBoxOverlap(const float afNormal[3], const float afVertex[3], const float afBoxHalfSize[3]);
