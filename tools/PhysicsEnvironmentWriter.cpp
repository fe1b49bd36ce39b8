/*
 * Turns a World of sectors and faces into the bytes of a collision chunk in two stages. Build
 * sorts everything into tree leaf order and gathers it in the flat tables of a Layout; Body then
 * writes those tables one after another without computing them anew. Header and
 * AddPhysicsEnvironment take the counts from the Layout, not from the tables, so a table changed
 * after Build does not change its count. FloorQuad and DemoWorld make input for Build.
 */
#include "tools/PhysicsEnvironmentWriter.h"

#include "engine/core/Orvan_Endian.h"
#include "tools/BigEndianBytes.h"
#include "tools/CollisionWriter.h"

#include <cmath>

namespace PhysicsEnvironmentWriter
{
namespace
{
using namespace BigEndianBytes;

// Minimum and maximum alternate axis by axis, rather than all minima first.
void PutBox(std::vector<u8>& rx, const Orvan_Bounding_Box& b)
{
    for (f32 f : {b.fMinX, b.fMaxX, b.fMinY, b.fMaxY, b.fMinZ, b.fMaxZ})
        PutF32(rx, f);
}

// uBytes is the size of the table just written, not of rx. Five edge bytes get three zeros. As all
// other parts of the body are whole words, this keeps each table on a four-byte boundary.
void PadTo4(std::vector<u8>& rx, size_t uBytes)
{
    rx.resize(rx.size() + ((4 - (uBytes & 3)) & 3), 0);
}

// A triangle's fourth corner is skipped, since NO_CORNER is no vertex index. A corner beyond the
// sector's vertices throws from at().
Orvan_Bounding_Box FaceBox(const Sector& rxSector, const Face& rxFace)
{
    std::vector<Orvan_Vector_3> xCorners;
    for (int c = 0; c < 4; ++c)
        if (c < 3 || rxFace.c[3] != NO_CORNER)
            xCorners.push_back(rxSector.xVertices.at(rxFace.c[c]));
    return CollisionWriter::BoundsOf(xCorners);
}
} // namespace

// Takes the world's own indices and maps them to their places in the file. A face stored as 3 in
// the sector stored as 1 gives 0x10007 for triangle 1: 1 << 16, plus 3 << 1, plus 1. The stored
// face index must stay below 0x8000 or it runs into the sector's bits.
u32 Layout::FaceID(u32 s, u32 f, u32 uTriangle) const
{
    return (xSectorIndex.at(s) << 16) | (xFaceIndex.at(s).at(f) << 1) | (uTriangle & 1);
}

Layout Build(const World& rxWorld)
{
    Layout L;
    L.uFlags = rxWorld.bMaterialTable ? 1 : 0;
    const u32 S = static_cast<u32>(rxWorld.xSectors.size());
    std::vector<CollisionWriter::LBAABBTree> xTrees;
    std::vector<Orvan_Bounding_Box> xSectorBoxes;
    L.xFaceIndex.resize(S);
    // All sector trees come first, because the zone tree is built over their root boxes and
    // decides the order in which the sectors are written.
    for (u32 s = 0; s < S; ++s)
    {
        const Sector& rxSector = rxWorld.xSectors[s];
        std::vector<Orvan_Bounding_Box> xBoxes;
        for (const Face& f : rxSector.xFaces)
            xBoxes.push_back(FaceBox(rxSector, f));
        xTrees.push_back(CollisionWriter::BuildLBAABBTree(xBoxes));
        xSectorBoxes.push_back(xTrees.back().xRootBox);
        L.xFaceIndex[s].resize(rxSector.xFaces.size());
        // Inverts the leaf table: leaves holding faces 2, 0, 1 put face 2 at place 0, face 0 at 1
        // and face 1 at 2.
        for (u32 q = 0; q < xTrees.back().xLeafObject.size(); ++q)
            L.xFaceIndex[s][xTrees.back().xLeafObject[q]] = q;
    }
    const CollisionWriter::LBAABBTree xZone = CollisionWriter::BuildLBAABBTree(xSectorBoxes);
    L.uZoneNodeCount = xZone.uNodeCount;
    L.xZoneBox = xZone.xRootBox;
    // The zone's nodes must lead; the loop below appends each sector's nodes behind them.
    L.xNodeBytes = xZone.xNodeBytes;
    L.xSectorIndex.resize(S);
    for (u32 n = 0; n < xZone.xLeafObject.size(); ++n)
    {
        const u32 s = xZone.xLeafObject[n];
        L.xSectorIndex[s] = n;
        const Sector& rxSector = rxWorld.xSectors[s];
        const CollisionWriter::LBAABBTree& rxTree = xTrees[s];
        Layout::SectorRecord r;
        // The sizes before this sector is appended are its starting offsets. Vertices keep their
        // order and corners stay relative to uFirstVertex, so the corner indices need no change.
        r.uFirstFace = static_cast<u32>(L.xFaces.size());
        r.uFirstVertex = static_cast<u32>(L.xVertices.size());
        r.uThirdWord = rxSector.uThirdWord;
        r.uNodeCount = rxTree.uNodeCount;
        r.xBox = rxTree.xRootBox;
        r.uFirstFlagWord = static_cast<u32>(L.xFlagWords.size());
        r.uFirstMaterial = static_cast<u32>(L.xMaterials.size());
        r.uFlags = rxSector.uFlags;
        L.xSectors.push_back(r);
        L.xVertices.insert(L.xVertices.end(), rxSector.xVertices.begin(), rxSector.xVertices.end());
        const bool bSharedFlags = rxSector.uFlags & 0x8000;
        const bool bSharedMaterial = rxSector.uFlags & 0x4000;
        for (u32 q = 0; q < rxTree.xLeafObject.size(); ++q)
        {
            const Face& f = rxSector.xFaces[rxTree.xLeafObject[q]];
            L.xFaces.push_back(f.c);
            L.xEdgeBytes.push_back(f.ucEdges);
            if (!bSharedFlags)
                L.xFlagWords.push_back(f.uFlags);
            if (!bSharedMaterial)
                L.xMaterials.push_back(f.iMaterial);
        }
        // A shared value is stored once for the sector and comes from the world's first face, not
        // from the face in leaf 0. A sector with either bit set needs at least one face, or at(0)
        // throws.
        if (bSharedFlags)
            L.xFlagWords.push_back(rxSector.xFaces.at(0).uFlags);
        if (bSharedMaterial)
            L.xMaterials.push_back(rxSector.xFaces.at(0).iMaterial);
        L.xNodeBytes.insert(L.xNodeBytes.end(), rxTree.xNodeBytes.begin(), rxTree.xNodeBytes.end());
    }
    // For DemoWorld the first five are 2, 28, 8, 5 and 5: the floor shares one flag word and one
    // material, while the other sector's four faces store their own. The last counts 12-byte nodes
    // over all trees.
    L.auCounts = {S,
                  static_cast<u32>(L.xVertices.size()),
                  static_cast<u32>(L.xFaces.size()),
                  static_cast<u32>(L.xFlagWords.size()),
                  static_cast<u32>(L.xMaterials.size()),
                  static_cast<u32>(L.xNodeBytes.size() / 12)};
    return L;
}

std::vector<u8> Body(const Layout& L)
{
    std::vector<u8> x;
    for (const Layout::SectorRecord& r : L.xSectors)
    {
        PutU32(x, r.uFirstFace);
        PutU32(x, r.uFirstVertex);
        PutU32(x, r.uThirdWord);
        PutU32(x, r.uNodeCount);
        PutBox(x, r.xBox);
        PutU32(x, r.uFirstFlagWord);
        PutU32(x, r.uFirstMaterial);
        PutU16(x, r.uFlags);
        // Fills the record up to 52 bytes, a whole number of words.
        PutU16(x, 0);
    }
    for (const Orvan_Vector_3& v : L.xVertices)
    {
        PutF32(x, v.x);
        PutF32(x, v.y);
        PutF32(x, v.z);
    }
    for (const std::array<u16, 4>& f : L.xFaces)
        for (u16 c : f)
            PutU16(x, c);
    x.insert(x.end(), L.xEdgeBytes.begin(), L.xEdgeBytes.end());
    PadTo4(x, L.xEdgeBytes.size());
    for (u16 u : L.xFlagWords)
        PutU16(x, u);
    PadTo4(x, 2 * L.xFlagWords.size());
    // Bit 0 is what Build sets for bMaterialTable. The table has one word per stored material, so
    // a shared material gets a single entry.
    if (L.uFlags & 1)
        for (size_t i = 0; i < L.xMaterials.size(); ++i)
            PutU32(x, 0xA5A5A5A5u);
    for (i16 i : L.xMaterials)
        PutU16(x, static_cast<u16>(i));
    PadTo4(x, 2 * L.xMaterials.size());
    // No sector record holds an offset to its nodes; their place follows only from the order of
    // the trees and the node counts.
    PutU32(x, L.uZoneNodeCount);
    PutBox(x, L.xZoneBox);
    x.insert(x.end(), L.xNodeBytes.begin(), L.xNodeBytes.end());
    return x;
}

Orvan_Chunk_PhysicsEnvironment Header(const Layout& L, size_t uBodyBytes)
{
    Orvan_Chunk_PhysicsEnvironment h;
    h.m_uID = Orvan_ChunkID("PHEN");
    // The size covers the header as well as the body.
    h.m_uSize = static_cast<u32>(uBodyBytes + Orvan_Physics_Zone::HEADER_BYTES);
    h.m_uVersion = L.uVersion;
    h.m_uFlags = L.uFlags;
    for (int i = 0; i < 6; ++i)
        h.m_auExtra[i] = L.auCounts[i];
    return h;
}

std::vector<u8> Chunk(const Layout& L)
{
    ChunkFileWriter xWriter;
    AddPhysicsEnvironment(xWriter, L);
    return xWriter.Finish(false);
}

void AddPhysicsEnvironment(ChunkFileWriter& rxWriter, const Layout& L)
{
    const std::array<u32, 6>& c = L.auCounts;
    // The six counts travel as extra header words, which brings the 16-byte chunk header to 40.
    rxWriter.AddChunk(Orvan_ChunkID("PHEN"), L.uVersion, L.uFlags, {c[0], c[1], c[2], c[3], c[4], c[5]}, Body(L));
}

// Adds the four vertices to the sector but only returns the face, so the caller must push it. With
// half size h the cross product is (0, -4h * h, 0), which is up.
Face FloorQuad(Sector& rxSector, const Orvan_Vector_3& p, float h)
{
    const u16 uFirst = static_cast<u16>(rxSector.xVertices.size());
    // Wound so that (c1 - c0) x (c2 - c0) points up, along -y.
    rxSector.xVertices.push_back({p.x - h, p.y, p.z - h});
    rxSector.xVertices.push_back({p.x + h, p.y, p.z - h});
    rxSector.xVertices.push_back({p.x + h, p.y, p.z + h});
    rxSector.xVertices.push_back({p.x - h, p.y, p.z + h});
    Face f;
    f.c = {uFirst, static_cast<u16>(uFirst + 1), static_cast<u16>(uFirst + 2), static_cast<u16>(uFirst + 3)};
    return f;
}

World DemoWorld()
{
    World w;
    Sector xFloor;
    xFloor.uFlags = 0x8000 | 0x4000;
    // Centres at -4 and 4 with half size 4 make the tiles meet at 0 and end at -8 and 8.
    for (float z : {-4.0f, 4.0f})
        for (float x : {-4.0f, 4.0f})
            xFloor.xFaces.push_back(FloorQuad(xFloor, {x, 0.0f, z}, 4.0f));
    w.xSectors.push_back(xFloor);

    Sector xRises;
    auto Add = [&](const Orvan_Vector_3& v) {
        xRises.xVertices.push_back(v);
        return static_cast<u16>(xRises.xVertices.size() - 1);
    };
    // The wall at x 8, four high, facing -x.
    Face xWall;
    xWall.c = {Add({8, 0, -8}), Add({8, -4, -8}), Add({8, -4, 8}), Add({8, 0, 8})};
    xRises.xFaces.push_back(xWall);
    // Slopes rising towards -x from the floor's edge at x -8: 30 degrees over
    // z -8 to 0 (one quad), 60 degrees over z 0 to 8 (two triangles).
    const float fLow = -8.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    // Up is -y, so heights are negative: over a run of 8 the gentle slope reaches about -4.62 and
    // the steep one about -13.86.
    const float fSteep = -8.0f * std::tan(60.0f * 3.14159265f / 180.0f);
    Face xGentle;
    xGentle.c = {Add({-8, 0, -8}), Add({-8, 0, 0}), Add({-16, fLow, 0}), Add({-16, fLow, -8})};
    xRises.xFaces.push_back(xGentle);
    const u16 a = Add({-8, 0, 0}), b = Add({-8, 0, 8}), c = Add({-16, fSteep, 8}), d = Add({-16, fSteep, 0});
    Face xFirst, xSecond;
    // The same split as a quad a, b, c, d would have, with the diagonal from c to a in both
    // triangles.
    xFirst.c = {a, b, c, NO_CORNER};
    xSecond.c = {c, d, a, NO_CORNER};
    xFirst.ucEdges = xSecond.ucEdges = 0xEE;
    xRises.xFaces.push_back(xFirst);
    xRises.xFaces.push_back(xSecond);
    w.xSectors.push_back(xRises);
    return w;
}
} // namespace PhysicsEnvironmentWriter
