/*
 * Builds a binary box tree with byte-sized child boxes and lays out collision data as bytes.
 * BuildLBAABBTree takes the exact box of all objects as the root, then Builder splits the objects
 * downwards, fitting each child to its parent's decoded box. A reader has only decoded boxes, so
 * fitting to the exact ones would let errors add up until objects stick out. The mesh record and
 * the AABB tree nodes are formats of their own and share no state with that tree.
 */
#include "tools/CollisionWriter.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/physics/Orvan_AABB_Tree.h"
#include "engine/physics/Orvan_LBAABB_Tree.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace CollisionWriter
{
namespace
{
// One step of a node byte, as a fraction of the parent's extent along the axis.
constexpr float STEP = 0.00787402f;
constexpr auto Decode = &Orvan_LBAABB_Tree::DecodeAxis;

// Both return references, so an axis number can be used for reading and for writing; const boxes
// need a cast to be read through them.
float& Min(Orvan_Bounding_Box& b, int a) { return a == 0 ? b.fMinX : a == 1 ? b.fMinY : b.fMinZ; }
float& Max(Orvan_Bounding_Box& b, int a) { return a == 0 ? b.fMaxX : a == 1 ? b.fMaxY : b.fMaxZ; }

// The byte that shrinks the parent's axis the most while still holding
// [fMin, fMax], and the decoded axis it gives.
u8 Quantise(float fParentMin, float fParentMax, float fMin, float fMax, float& rfOutMin, float& rfOutMax)
{
    // One byte can move only one side of the axis: 0 to 127 raises the low side, a negative value
    // lowers the high side. Both are tried and the larger cut wins, the low side on a tie.
    const float e = fParentMax - fParentMin;
    int iLow = 0, iHigh = 0;
    // A flat parent has nothing to cut, and its zero extent must not become a divisor.
    if (e > 0.0f)
    {
        // For a parent of 0 to 10 and a child of 3 to 9 a step is about 0.0787, so the first
        // guesses are 38 from below and 12 from above, and byte 38 is chosen.
        iLow = std::clamp(static_cast<int>(std::floor((fMin - fParentMin) / (e * STEP))), 0, 127);
        iHigh = std::clamp(static_cast<int>(std::floor((fParentMax - fMax) / (e * STEP))), 0, 128);
    }
    float a, b;
    // Rounding can make the guess a step too large, so it is checked with the engine's own decoder
    // and taken back until the child fits.
    while (iLow > 0 && (Decode(fParentMin, fParentMax, static_cast<u8>(iLow), a, b), a > fMin))
        --iLow;
    while (iHigh > 0 && (Decode(fParentMin, fParentMax, static_cast<u8>(-iHigh), a, b), b < fMax))
        --iHigh;
    const u8 ucByte = iHigh > iLow ? static_cast<u8>(-iHigh) : static_cast<u8>(iLow);
    Decode(fParentMin, fParentMax, ucByte, rfOutMin, rfOutMax);
    return ucByte;
}

// Nodes are numbered as in a heap: the children of i are 2i + 1 and 2i + 2, and numbers from
// uNodeCount on are leaves. The tree's shape thus follows from the object count alone and no child
// links are stored.
struct Builder
{
    const std::vector<Orvan_Bounding_Box>& xBoxes;
    LBAABBTree& rxTree;
    std::vector<u32> xLeaves;

    u32 LeafCount(u32 i) const
    {
        // With 5 objects there are 4 inner nodes; node 1 covers 3 leaves and node 2 covers 2.
        return i >= rxTree.uNodeCount ? 1 : LeafCount(2 * i + 1) + LeafCount(2 * i + 2);
    }
    Orvan_Bounding_Box Union(const u32* p, u32 n) const
    {
        // Needs at least one object, which holds because every subtree has at least one leaf.
        Orvan_Bounding_Box b = xBoxes[p[0]];
        for (u32 k = 1; k < n; ++k)
            for (int a = 0; a < 3; ++a)
            {
                Min(b, a) = std::min(Min(b, a), Min(const_cast<Orvan_Bounding_Box&>(xBoxes[p[k]]), a));
                Max(b, a) = std::max(Max(b, a), Max(const_cast<Orvan_Bounding_Box&>(xBoxes[p[k]]), a));
            }
        return b;
    }
    // Node i holds objects p[0..n) and has the decoded box xDecoded.
    void Build(u32 i, u32* p, u32 n, const Orvan_Bounding_Box& xDecoded)
    {
        if (i >= rxTree.uNodeCount)
        {
            // Leaves are numbered from 0 in node order. A lone object makes the root itself leaf
            // 0.
            rxTree.xLeafObject[i - rxTree.uNodeCount] = p[0];
            return;
        }
        // Split along the longest axis by centre, as many to A as A has leaves.
        Orvan_Bounding_Box xAll = Union(p, n);
        int iAxis = 0;
        for (int a = 1; a < 3; ++a)
            if (Max(xAll, a) - Min(xAll, a) > Max(xAll, iAxis) - Min(xAll, iAxis))
                iAxis = a;
        // Compares minimum plus maximum, twice the centre, which gives the same order without
        // halving.
        std::sort(p, p + n, [&](u32 l, u32 r) {
            Orvan_Bounding_Box& x = const_cast<Orvan_Bounding_Box&>(xBoxes[l]);
            Orvan_Bounding_Box& y = const_cast<Orvan_Bounding_Box&>(xBoxes[r]);
            return Min(x, iAxis) + Max(x, iAxis) < Min(y, iAxis) + Max(y, iAxis);
        });
        const u32 uA = LeafCount(2 * i + 1);
        // Nodes lie in pairs of 12 bytes, so node 3 starts at byte 18. Its six bytes are the three
        // axes of the first child, then those of the second.
        u8* pucNode = &rxTree.xNodeBytes[(i >> 1) * 12 + (i & 1) * 6];
        Orvan_Bounding_Box axDecoded[2];
        const u32 auStart[2] = {0, uA};
        const u32 auCount[2] = {uA, n - uA};
        Orvan_Bounding_Box xParent = xDecoded;
        for (int c = 0; c < 2; ++c)
        {
            Orvan_Bounding_Box xExact = Union(p + auStart[c], auCount[c]);
            for (int a = 0; a < 3; ++a)
                pucNode[3 * c + a] = Quantise(Min(xParent, a), Max(xParent, a), Min(xExact, a), Max(xExact, a),
                                              Min(axDecoded[c], a), Max(axDecoded[c], a));
        }
        Build(2 * i + 1, p, uA, axDecoded[0]);
        Build(2 * i + 2, p + uA, n - uA, axDecoded[1]);
    }
};
} // namespace

LBAABBTree BuildLBAABBTree(const std::vector<Orvan_Bounding_Box>& xBoxes)
{
    LBAABBTree xTree;
    // Without this return the node count below would wrap round to a huge number.
    if (xBoxes.empty())
        return xTree;
    xTree.uNodeCount = static_cast<u32>(xBoxes.size() - 1);
    // Rounded up to whole pairs: 3 nodes still take 24 bytes, and the last six stay zero.
    xTree.xNodeBytes.assign(12 * ((xTree.uNodeCount + 1) / 2), 0);
    xTree.xLeafObject.assign(xBoxes.size(), 0);
    Builder xBuilder{xBoxes, xTree, {}};
    std::vector<u32> xObjects(xBoxes.size());
    std::iota(xObjects.begin(), xObjects.end(), 0u);
    xTree.xRootBox = xBuilder.Union(xObjects.data(), static_cast<u32>(xObjects.size()));
    // Sorts xObjects in place while descending; each call works on its own stretch of the array.
    xBuilder.Build(0, xObjects.data(), static_cast<u32>(xObjects.size()), xTree.xRootBox);
    return xTree;
}

void WriteLBAABBTree(Orvan_Chunk_Stream& rxStream, const LBAABBTree& rxTree)
{
    rxStream << rxTree.uNodeCount << rxTree.xRootBox;
    for (u8 uc : rxTree.xNodeBytes)
        rxStream << uc;
}

void AddModuleTree(ChunkFileWriter& rxWriter, const LBAABBTree& rxTree, const std::vector<u32>& xLeafModules,
                   u32 uVersion)
{
    Orvan_Chunk_Stream& rxBody = rxWriter.BeginChunk(Orvan_ChunkID("LBAB"), uVersion);
    WriteLBAABBTree(rxBody, rxTree);
    // Written as given, so the caller must supply the modules in the tree's leaf order.
    for (u32 u : xLeafModules)
        rxBody << u;
    rxWriter.EndChunk();
}

Orvan_Bounding_Box BoundsOf(const std::vector<Orvan_Vector_3>& xPoints)
{
    // Starts inside out so that the first point sets all six sides; an empty list returns it in
    // that state.
    Orvan_Bounding_Box b = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    for (const Orvan_Vector_3& v : xPoints)
    {
        b.fMinX = std::min(b.fMinX, v.x);
        b.fMaxX = std::max(b.fMaxX, v.x);
        b.fMinY = std::min(b.fMinY, v.y);
        b.fMaxY = std::max(b.fMaxY, v.y);
        b.fMinZ = std::min(b.fMinZ, v.z);
        b.fMaxZ = std::max(b.fMaxZ, v.z);
    }
    return b;
}

void FitBounds(CollisionMesh& rxMesh)
{
    // Keeps the box and radius already in the mesh when there are no vertices to measure.
    if (rxMesh.xVertices.empty())
        return;
    const Orvan_Bounding_Box b = BoundsOf(rxMesh.xVertices);
    rxMesh.xBox = b;
    const Orvan_Vector_3 c = {0.5f * (b.fMinX + b.fMaxX), 0.5f * (b.fMinY + b.fMaxY), 0.5f * (b.fMinZ + b.fMaxZ)};
    // Half the box's diagonal, so the sphere round its centre holds the whole box and with it all
    // vertices.
    rxMesh.fRadius = (b.GetMax() - c).Length();
}

std::vector<u8> CollisionMeshRecord(const CollisionMesh& m)
{
    Orvan_Chunk_Memory_Stream xStream;
    xStream << m.iVersion;
    if (m.iVersion >= 3)
    {
        const u32 uPolys = static_cast<u32>(m.xPolys.size());
        // For flags and materials only their presence is written, not their number, so a reader
        // has to know the length from the polygon count.
        xStream << static_cast<u32>(m.xVertices.size()) << uPolys << static_cast<u32>(!m.xPolyFlags.empty())
                << static_cast<u32>(!m.xPolyMaterials.empty());
        if (m.iVersion >= 9)
            xStream << static_cast<u32>(!m.xExtraWords.empty());
        xStream << m.uFlags << m.iMaterial;
        if (m.iVersion >= 9)
            xStream << m.uWord;
        xStream << m.xBox << m.fRadius;
        for (const Orvan_Vector_3& v : m.xVertices)
            xStream << v;
        for (const std::array<u16, 4>& p : m.xPolys)
            xStream << p[0] << p[1] << p[2] << p[3];
        for (u16 u : m.xPolyFlags)
            xStream << u;
        for (i16 i : m.xPolyMaterials)
            xStream << i;
        // The version test sits in the loop condition, so older records get none of these words
        // even if the mesh has some.
        for (u32 u = 0; m.iVersion >= 9 && u < m.xExtraWords.size(); ++u)
            xStream << m.xExtraWords[u];
        if (m.iVersion >= 8)
        {
            xStream << 0u << m.uTrailingCount;
            // Any count but zero brings one zero word for each polygon, however large the count
            // is.
            for (u32 u = 0; m.uTrailingCount && u < uPolys; ++u)
                xStream << 0u;
        }
    }
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

std::vector<u8> AABBTreeNodes(const Orvan_AABB_Tree& rxTree)
{
    std::vector<u8> xBytes;
    for (u32 i = 0; i < rxTree.GetNodeCount(); ++i)
    {
        const Orvan_AABB_Tree_Node& n = rxTree.m_pxNodes[i];
        xBytes.insert(xBytes.end(), n.m_aucMinStep, n.m_aucMinStep + 3);
        xBytes.insert(xBytes.end(), n.m_aucMaxStep, n.m_aucMaxStep + 3);
        // Split by hand with the high byte first, so the result does not depend on the host's byte
        // order.
        const u8 auc[5] = {static_cast<u8>(n.m_uChild1 >> 8), static_cast<u8>(n.m_uChild1),
                           static_cast<u8>(n.m_uChild2 >> 8), static_cast<u8>(n.m_uChild2), n.m_ucFlags};
        xBytes.insert(xBytes.end(), auc, auc + 5);
        // A node is 3 + 3 + 5 = 11 bytes, and one more brings it to 12, so that each node starts
        // at an even offset.
        if (xBytes.size() & 1)
            xBytes.push_back(0);
    }
    return xBytes;
}
} // namespace CollisionWriter
