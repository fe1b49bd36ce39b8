/*
 * Finds the leaves of a binary box tree that a box or a ray touches, and loads such a tree for the
 * modules. The tree stores no links: node i has children 2i + 1 and 2i + 2, and an index at or
 * above the node count n is leaf index - n. Child boxes are stored as bytes relative to their
 * parent's box, so each walk decodes them from the root down and carries the decoded box on its
 * stack. Loading builds everything in temporaries and passes it to the module handler at the end.
 */
#include "engine/physics/Orvan_LBAABB_Tree.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_Chunk_StreamReader.h"
#include "engine/files/Orvan_Module_System.h"

#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 STACK_SIZE = 32;
constexpr u32 OUTPUT_SIZE = 1024;
constexpr float STEP = 0.00787402f;
constexpr float PARALLEL = 1e-6f;
constexpr ORVAN_RESOURCE_TYPE RESOURCE_MODULES = 10;

// The box has to travel with the node, because the node's bytes mean nothing without its own
// decoded box.
struct StackEntry
{
    u32 uNode;
    Orvan_Bounding_Box xBox;
};
// Shared by all trees; the low bit of uStack picks the row. A callback that starts another walk
// must pass the other bit, or it overwrites the entries of the walk that called it.
StackEntry g_axStack[2][STACK_SIZE];
u32 g_auOutputList[2][OUTPUT_SIZE];

// Boxes that merely touch count as overlapping.
bool Overlaps(const Orvan_Bounding_Box& a, const Orvan_Bounding_Box& b)
{
    return a.fMaxX >= b.fMinX && a.fMinX <= b.fMaxX && a.fMaxY >= b.fMinY && a.fMinY <= b.fMaxY &&
           a.fMaxZ >= b.fMinZ && a.fMinZ <= b.fMaxZ;
}

Orvan_Bounding_Box DecodeChild(const Orvan_Bounding_Box& p, const u8* pucBytes)
{
    constexpr auto DecodeAxis = &Orvan_LBAABB_Tree::DecodeAxis;
    Orvan_Bounding_Box c;
    DecodeAxis(p.fMinX, p.fMaxX, pucBytes[0], c.fMinX, c.fMaxX);
    DecodeAxis(p.fMinY, p.fMaxY, pucBytes[1], c.fMinY, c.fMaxY);
    DecodeAxis(p.fMinZ, p.fMaxZ, pucBytes[2], c.fMinZ, c.fMaxZ);
    return c;
}

// The slab test with the tree's own parallel tolerance and a limit.
bool RayHitsBox(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta, const Orvan_Bounding_Box& xBox,
                float fLimit, float& rfT)
{
    const float s[3] = {xStart.x, xStart.y, xStart.z};
    const float d[3] = {xDelta.x, xDelta.y, xDelta.z};
    const float afMin[3] = {xBox.fMinX, xBox.fMinY, xBox.fMinZ};
    const float afMax[3] = {xBox.fMaxX, xBox.fMaxY, xBox.fMaxZ};
    // a is the axis whose face the ray reaches last among those where the start lies outside, and
    // t is that moment. The ray can only be in the box once it has passed all of these faces.
    int a = -1;
    float t = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float fCandidate;
        if (s[i] < afMin[i])
        {
            // Starting outside and not moving towards the box on this axis, the ray can never
            // enter; this also keeps the division away from zero.
            if (d[i] <= PARALLEL)
                return false;
            fCandidate = (afMin[i] - s[i]) / d[i];
        }
        else if (s[i] > afMax[i])
        {
            if (d[i] >= -PARALLEL)
                return false;
            fCandidate = (afMax[i] - s[i]) / d[i];
        }
        else
            continue;
        if (a < 0 || fCandidate > t)
        {
            a = i;
            t = fCandidate;
        }
    }
    // The start is inside on every axis, so the hit is at 0 whatever the limit.
    if (a < 0)
    {
        rfT = 0.0f;
        return true;
    }
    if (t > fLimit)
        return false;
    // Only the other two axes are checked, since on axis a the point lies on the face and rounding
    // might push it out. For a box from -1 to 1, start (-3, -2, 0) and delta (5, 1, 0), y gives t
    // = 1, where x is 2: a miss. With delta (4, 1, 0) x is 1, a hit.
    for (int k = 1; k < 3; ++k)
    {
        const int i = (a + k) % 3;
        const float p = s[i] + t * d[i];
        if (p < afMin[i] || p > afMax[i])
            return false;
    }
    rfT = t;
    return true;
}

// For a ray of direction (0, 1, 0), so t and the limit are distances along y. From y = 2, a box
// spanning 5 to 8 is hit at 3; a start within the span gives 0.
bool VerticalRayHitsBox(const Orvan_Vector_3& xStart, const Orvan_Bounding_Box& xBox, float fLimit, float& rfT)
{
    if (xStart.x < xBox.fMinX || xStart.x > xBox.fMaxX || xStart.z < xBox.fMinZ || xStart.z > xBox.fMaxZ ||
        xStart.y > xBox.fMaxY || xStart.y + fLimit < xBox.fMinY)
        return false;
    const float t = xBox.fMinY - xStart.y;
    rfT = t < 0.0f ? 0.0f : t;
    return true;
}

// The near-first ray walk over internal nodes, with the box test given.
template <typename HitTest>
void WalkRay(const Orvan_LBAABB_Tree& rxTree, float* pfLimit, void (*pfnCallback)(unsigned int), unsigned int uStack,
             HitTest Hit)
{
    const u32 n = rxTree.m_uNodeCount;
    StackEntry* pxStack = g_axStack[uStack & 1];
    u32 uDepth = 0;
    pxStack[uDepth++] = {0, rxTree.m_xRootBox};
    while (uDepth)
    {
        // A copy, because the pushes below reuse this slot.
        const StackEntry xEntry = pxStack[--uDepth];
        // Two nodes share one element, six bytes each: node 5 is the second half of element 2.
        const u8* pucNode = rxTree.m_pxNodes[xEntry.uNode >> 1].m_aucBytes + (xEntry.uNode & 1) * 6;
        const Orvan_Bounding_Box xA = DecodeChild(xEntry.xBox, pucNode);
        const Orvan_Bounding_Box xB = DecodeChild(xEntry.xBox, pucNode + 3);
        float tA = 0.0f;
        float tB = 0.0f;
        bool bHitA = Hit(xA, *pfLimit, tA);
        bool bHitB = Hit(xB, *pfLimit, tB);
        const bool bAFirst = bHitA && bHitB && tA < tB;
        const u32 uA = 2 * xEntry.uNode + 1;
        const u32 uB = uA + 1;
        if (bAFirst && uA >= n)
        {
            pfnCallback(uA - n);
            bHitA = false;
            // The callback may have lowered the limit, so the other child's hit is checked again
            // before it is used.
            bHitB = bHitB && *pfLimit > tB;
        }
        if (bHitB && uB >= n)
        {
            pfnCallback(uB - n);
            bHitB = false;
            bHitA = bHitA && *pfLimit > tA;
        }
        if (bHitA && !bAFirst)
        {
            if (uA >= n)
            {
                pfnCallback(uA - n);
                // Nothing of B is left to do: if uA is a leaf then so is uB, and B was dealt with
                // above.
                continue;
            }
            if (uDepth < STACK_SIZE)
                pxStack[uDepth++] = {uA, xA};
        }
        // The last entry pushed is the first popped. B goes under A when A is nearer, and over it
        // otherwise.
        if (bHitB && uDepth < STACK_SIZE)
            pxStack[uDepth++] = {uB, xB};
        if (bHitA && bAFirst && uDepth < STACK_SIZE)
            pxStack[uDepth++] = {uA, xA};
    }
}
} // namespace

// Each axis has one byte and moves one side only: the high bit pulls the maximum down, otherwise
// the minimum goes up, by steps of 1/127 of the parent's extent. For a parent from 0 to 10, byte
// 64 gives about 5.04 to 10, byte 0xC0 (-64) about 0 to 4.96, and byte 0 the parent's own range.
void Orvan_LBAABB_Tree::DecodeAxis(float fParentMin, float fParentMax, u8 ucByte, float& rfMin, float& rfMax)
{
    const float fExtent = fParentMax - fParentMin;
    rfMin = fParentMin;
    rfMax = fParentMax;
    if (ucByte & 0x80)
        rfMax = fParentMax + static_cast<float>(static_cast<i8>(ucByte)) * fExtent * STEP;
    else
        rfMin = fParentMin + static_cast<float>(ucByte) * fExtent * STEP;
}

void Orvan_LBAABB_Tree::TestTreeWithBB(const Orvan_Bounding_Box& xBox, void (*pfnCallback)(unsigned int),
                                       unsigned int uStack) const
{
    if (!pfnCallback)
        return;
    const u32 n = m_uNodeCount;
    // A tree without nodes is a single leaf, number 0, whose box is the root box.
    if (n == 0 || !m_pxNodes)
    {
        if (Overlaps(xBox, m_xRootBox))
            pfnCallback(0);
        return;
    }
    StackEntry* pxStack = g_axStack[uStack & 1];
    u32* puOutput = g_auOutputList[uStack & 1];
    u32 uDepth = 0;
    u32 uOutput = 0;
    // Collects leaves so that the callbacks mostly run after the walk; a full list is emptied in
    // the middle of it. Each batch is reported last in, first out, so callers can't count on an
    // order.
    auto Output = [&](u32 uItem) {
        if (uOutput == OUTPUT_SIZE)
        {
            while (uOutput)
                pfnCallback(puOutput[--uOutput]);
        }
        puOutput[uOutput++] = uItem;
    };
    pxStack[uDepth++] = {0, m_xRootBox};
    while (uDepth)
    {
        const StackEntry xEntry = pxStack[--uDepth];
        const u8* pucNode = m_pxNodes[xEntry.uNode >> 1].m_aucBytes + (xEntry.uNode & 1) * 6;
        const Orvan_Bounding_Box xA = DecodeChild(xEntry.xBox, pucNode);
        const Orvan_Bounding_Box xB = DecodeChild(xEntry.xBox, pucNode + 3);
        const bool a = Overlaps(xBox, xA);
        const bool b = Overlaps(xBox, xB);
        const u32 uA = 2 * xEntry.uNode + 1;
        const u32 uB = 2 * xEntry.uNode + 2;
        bool bAPending = a;
        if (b)
        {
            // With an even n, B can be the first leaf while A is still a node, so each child is
            // tested for itself.
            if (uB >= n)
                Output(uB - n);
            else if (uDepth + 2 <= STACK_SIZE)
            {
                pxStack[uDepth++] = {uB, xB};
                if (a)
                    pxStack[uDepth++] = {uA, xA};
                // B being a node means A is one too, so A has been pushed or ruled out here and
                // needs no leaf test.
                bAPending = false;
            }
        }
        if (bAPending)
        {
            if (uA >= n)
                Output(uA - n);
            else if (uDepth < STACK_SIZE)
                pxStack[uDepth++] = {uA, xA};
        }
    }
    while (uOutput)
        pfnCallback(puOutput[--uOutput]);
}

void Orvan_LBAABB_Tree::TestTreeWithRay(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta, float* pfLimit,
                                        void (*pfnCallback)(unsigned int), unsigned int uStack) const
{
    if (!pfnCallback || !pfLimit)
        return;
    float t = 0.0f;
    if (m_uNodeCount == 0 || !m_pxNodes)
    {
        if (RayHitsBox(xStart, xDelta, m_xRootBox, *pfLimit, t))
            pfnCallback(0);
        return;
    }
    // Only y is compared and the delta is not passed on, so a delta with y of exactly 1 has to
    // have x and z of 0. As y is 1, t means the same in both walks.
    if (xDelta.y == 1.0f)
    {
        TestTreeWithRay_VertDown(xStart, pfLimit, pfnCallback, uStack);
        return;
    }
    WalkRay(*this, pfLimit, pfnCallback, uStack, [&](const Orvan_Bounding_Box& xBox, float fLimit, float& rfT) {
        return RayHitsBox(xStart, xDelta, xBox, fLimit, rfT);
    });
}

void Orvan_LBAABB_Tree::TestTreeWithRay_VertDown(const Orvan_Vector_3& xStart, float* pfLimit,
                                                 void (*pfnCallback)(unsigned int), unsigned int uStack) const
{
    // Checked again because this method can also be called directly.
    if (!pfnCallback || !pfLimit)
        return;
    if (m_uNodeCount == 0 || !m_pxNodes)
    {
        float t = 0.0f;
        if (VerticalRayHitsBox(xStart, m_xRootBox, *pfLimit, t))
            pfnCallback(0);
        return;
    }
    WalkRay(*this, pfLimit, pfnCallback, uStack, [&](const Orvan_Bounding_Box& xBox, float fLimit, float& rfT) {
        return VerticalRayHitsBox(xStart, xBox, fLimit, rfT);
    });
}

// ---------------------------------------------------------------------------
// Reading

void Orvan_LBAABB_Tree_Double_Node::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    for (u8& uc : m_aucBytes)
        rxStream >> uc;
}

bool Orvan_LBAABB_Tree::ReadHeaderFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_Chunk_StreamReader xReader(rxStream);
    u32 uCount = 0;
    Orvan_Bounding_Box b;
    xReader >> uCount >> b.fMinX >> b.fMaxX >> b.fMinY >> b.fMaxY >> b.fMinZ >> b.fMaxZ;
    if (!xReader.Ok())
        return false;
    // The cap limits the depth of the tree, and with it the stack a walk needs, as each level adds
    // at most one entry. Members are set only after this, so a refused header leaves the tree as
    // it was.
    if (uCount > MAX_NODE_COUNT)
    {
        Orvan_CommandConsole::Printf("Box tree: %u nodes are more than a walk can take", uCount);
        return false;
    }
    m_uNodeCount = uCount;
    m_xRootBox = b;
    return true;
}

bool Orvan_LBAABB_Tree::ReadTreeAndNodesFromChunkStream(Orvan_Chunk_Bounded_Stream& rxStream)
{
    Orvan_LBAABB_Tree xRead;
    if (!xRead.ReadHeaderFromChunkStream(rxStream))
        return false;
    const u32 uDoubles = GetDoubleNodeCount(xRead.m_uNodeCount);
    // Checked before allocating, so a wrong count can't ask for more memory than the data could
    // fill.
    if (!rxStream.Fits(uDoubles, Orvan_LBAABB_Tree_Double_Node::STREAM_BYTES))
    {
        Orvan_CommandConsole::Printf("Box tree: %u nodes do not fit the data", xRead.m_uNodeCount);
        return false;
    }
    if (uDoubles && !(xRead.m_pxNodes = new (std::nothrow) Orvan_LBAABB_Tree_Double_Node[uDoubles]))
        return false;
    for (u32 i = 0; i < uDoubles; ++i)
        xRead.m_pxNodes[i].ReadFromChunkStream(rxStream);
    if (rxStream.HasFailed())
        return false;
    // The old nodes go only now that the new ones are read in full; any failure above keeps the
    // old tree.
    delete[] m_pxNodes;
    m_uNodeCount = xRead.m_uNodeCount;
    m_xRootBox = xRead.m_xRootBox;
    m_pxNodes = xRead.m_pxNodes;
    // The array now belongs to this tree, so the temporary must let go of it.
    xRead.m_pxNodes = nullptr;
    return true;
}

int Orvan_Chunk_EnvironmentLBAABBTrees::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_EnvironmentLBAABBTrees::Process(Orvan_Chunk_Stream& rxStream) const
{
    // Only version 0 of the chunk is read.
    if (m_uVersion > 0)
        return 0;
    Orvan_ResourceScope xScope(RESOURCE_MODULES);
    Orvan_Module_Handler& rxHandler = Orvan_Module_System::s_xHandler;
    int iResult = 0;
    // The first tree loaded stays; a later chunk returns 0 and is not read.
    if (!rxHandler.GetModuleTree())
    {
        // Read whole before the handler is touched: a refused chunk changes nothing.
        Orvan_Chunk_Bounded_Stream xBody(rxStream, m_uSize > BASE_LENGTH ? m_uSize - BASE_LENGTH : 0);
        Orvan_LBAABB_Tree xTree;
        u32* puLeaves = nullptr;
        if (xTree.ReadTreeAndNodesFromChunkStream(xBody))
        {
            // A binary tree with n nodes has n + 1 leaves, so 3 nodes need 4 module numbers, 16
            // bytes. The sum is made in 64 bits so that it can't wrap.
            const u64 uLeaves = static_cast<u64>(xTree.m_uNodeCount) + 1;
            if (!xBody.Fits(uLeaves, 4))
                Orvan_CommandConsole::Printf("LBAB: the modules of %llu leaves do not fit the chunk",
                                             static_cast<unsigned long long>(uLeaves));
            else if ((puLeaves = new (std::nothrow) u32[uLeaves]))
            {
                for (u64 i = 0; i < uLeaves; ++i)
                    xBody >> puLeaves[i];
                Orvan_ChunkLoading_System::YieldBackgroundProcessing();
            }
        }
        else
            Orvan_CommandConsole::Printf("LBAB: the module tree is cut or too large");
        Orvan_LBAABB_Tree* pxTree = nullptr;
        u32* puArray = nullptr;
        // The handler is asked for anything only once the leaves are read without failure. The
        // tree is created before the array, which is why the branch below has a tree to undo.
        if (puLeaves && !xBody.HasFailed() && (pxTree = rxHandler.CreateLBAABBModuleTree()) &&
            (puArray = rxHandler.CreateModuleTreeLBAABBConversionArray(xTree.m_uNodeCount + 1)))
        {
            pxTree->m_uNodeCount = xTree.m_uNodeCount;
            pxTree->m_xRootBox = xTree.m_xRootBox;
            pxTree->m_pxNodes = xTree.m_pxNodes;
            // The handler's tree owns the nodes from here on.
            xTree.m_pxNodes = nullptr;
            std::memcpy(puArray, puLeaves, (static_cast<u64>(xTree.m_uNodeCount) + 1) * sizeof(u32));
            iResult = 1;
        }
        else if (pxTree)
        {
            // No room for the array: no tree either.
            rxHandler.CreateModuleTreeLBAABBConversionArray(0);
            pxTree->m_uNodeCount = 0;
        }
        // Reached on success and failure alike: the numbers were copied, and deleting null does
        // nothing.
        delete[] puLeaves;
    }
    return iResult;
}
