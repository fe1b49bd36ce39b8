/*
 * Builds a binary tree of bounding boxes over a set of objects and reports, through a callback,
 * the objects whose boxes may meet a query box. A node stores its children's boxes as byte steps
 * relative to its own box, so boxes exist only while walking down from the root box. The creator
 * splits the objects top-down and encodes each node against the box a walk will decode, not the
 * exact one. FinishReading must accept the nodes and allocate the walk stack before Walk gives any
 * answer. A query keeps its callback, box and stack in the tree, so a callback must not start
 * another query on the same tree.
 */
#include "engine/physics/Orvan_AABB_Tree.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/files/Orvan_Chunk_Stream.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_TREE = 1;
// 1/128, the inverse of the 128 in Quantise; the two must change together. Step 128 spans the
// whole parent extent.
constexpr float STEP = 0.0078125f;

class ResourceScope : public Orvan_ResourceScope
{
public:
    ResourceScope() : Orvan_ResourceScope(RESOURCE_TREE) {}
};

// What a stack entry asks for: test a node's children against the query, report everything below a
// node untested, or report one object.
enum : u32
{
    WALK_TEST,
    WALK_ALL,
    WALK_OBJECT,
};

bool Overlaps(const Orvan_Bounding_Box& q, const Orvan_Bounding_Box& c)
{
    // Boxes that merely touch count as overlapping.
    return q.fMaxX >= c.fMinX && q.fMinX <= c.fMaxX && q.fMaxY >= c.fMinY && q.fMinY <= c.fMaxY &&
           q.fMaxZ >= c.fMinZ && q.fMinZ <= c.fMaxZ;
}

bool Inside(const Orvan_Bounding_Box& c, const Orvan_Bounding_Box& q)
{
    // True when c lies wholly within q, shared faces included. The order of the arguments matters.
    return c.fMinX >= q.fMinX && c.fMaxX <= q.fMaxX && c.fMinY >= q.fMinY && c.fMaxY <= q.fMaxY &&
           c.fMinZ >= q.fMinZ && c.fMaxZ <= q.fMaxZ;
}

float Volume(const Orvan_Bounding_Box& b)
{
    return (b.fMaxX - b.fMinX) * (b.fMaxY - b.fMinY) * (b.fMaxZ - b.fMinZ);
}

void Grow(Orvan_Bounding_Box& b, const Orvan_Bounding_Box& o)
{
    b.fMinX = o.fMinX < b.fMinX ? o.fMinX : b.fMinX;
    b.fMaxX = o.fMaxX > b.fMaxX ? o.fMaxX : b.fMaxX;
    b.fMinY = o.fMinY < b.fMinY ? o.fMinY : b.fMinY;
    b.fMaxY = o.fMaxY > b.fMaxY ? o.fMaxY : b.fMaxY;
    b.fMinZ = o.fMinZ < b.fMinZ ? o.fMinZ : b.fMinZ;
    b.fMaxZ = o.fMaxZ > b.fMaxZ ? o.fMaxZ : b.fMaxZ;
}

// Inside out, so the first Grow replaces every bound with that of the added box. It must not reach
// Volume: the product overflows to minus infinity.
constexpr Orvan_Bounding_Box EMPTY_BOX = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};

float* MinRef(Orvan_Bounding_Box& b, int a) { return a == 0 ? &b.fMinX : a == 1 ? &b.fMinY : &b.fMinZ; }
float* MaxRef(Orvan_Bounding_Box& b, int a) { return a == 0 ? &b.fMaxX : a == 1 ? &b.fMaxY : &b.fMaxZ; }
float MinOf(const Orvan_Bounding_Box& b, int a) { return a == 0 ? b.fMinX : a == 1 ? b.fMinY : b.fMinZ; }
float MaxOf(const Orvan_Bounding_Box& b, int a) { return a == 0 ? b.fMaxX : a == 1 ? b.fMaxY : b.fMaxZ; }
float AxisOf(const Orvan_Vector_3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// 128 * offset / extent, taken toward 0 into a byte.
u8 Quantise(float fOffset, float fExtent)
{
    // Rounding down keeps a decoded child box no tighter than the real one, apart from float
    // rounding, so a query does not miss objects. With an offset of 3 in an extent of 10, 38.4
    // becomes 38, which decodes to 2.97, just outside the true bound.
    const float f = 128.0f * fOffset / fExtent;
    // Written as a negated test so that NaN gives 0 as well.
    if (!(f > 0.0f))
        return 0;
    return f >= 255.0f ? 255 : static_cast<u8>(f);
}
} // namespace

struct Orvan_AABB_Tree::WalkEntry
{
    // The index is an object's for WALK_OBJECT and a node's otherwise; the box matters only to
    // WALK_TEST.
    u32 uKind;
    u32 uIndex;
    Orvan_Bounding_Box xBox;
};

// ---------------------------------------------------------------------------
// Nodes

void Orvan_AABB_Tree_Node::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    for (u8& uc : m_aucMinStep)
        rxStream >> uc;
    for (u8& uc : m_aucMaxStep)
        rxStream >> uc;
    rxStream >> m_uChild1 >> m_uChild2 >> m_ucFlags;
    // The padding byte after an odd-sized chunk has to be consumed, or the next read would start
    // one byte early.
    if (rxStream.GetChunkSize() & 1)
        rxStream.SkipPadding(1);
}

void Orvan_AABB_Tree_Node::DecodeChildren(const Orvan_Bounding_Box& b, Orvan_Bounding_Box& rxChild1,
                                          Orvan_Bounding_Box& rxChild2) const
{
    static const u8 s_aucMinFlag[3] = {FLAG_CHILD1_X_MIN, FLAG_CHILD1_Y_MIN, FLAG_CHILD1_Z_MIN};
    static const u8 s_aucMaxFlag[3] = {FLAG_CHILD1_X_MAX, FLAG_CHILD1_Y_MAX, FLAG_CHILD1_Z_MAX};
    // On each of the six sides at least one child reaches the parent's bound, so one step per side
    // is enough for two boxes. The flag says that child 1 has the stepped bound; otherwise child 2
    // has it. In a parent from 0 to 8, a minimum step of 32 gives 32 * 8 / 128 = 2: with the flag
    // clear, child 1 starts at 0 and child 2 at 2.
    for (int a = 0; a < 3; ++a)
    {
        const float fMin = MinOf(b, a);
        const float fMax = MaxOf(b, a);
        const float e = fMax - fMin;
        const float fSteppedMin = fMin + static_cast<float>(m_aucMinStep[a]) * e * STEP;
        const float fSteppedMax = fMax - static_cast<float>(m_aucMaxStep[a]) * e * STEP;
        const bool bMin1 = (m_ucFlags & s_aucMinFlag[a]) != 0;
        const bool bMax1 = (m_ucFlags & s_aucMaxFlag[a]) != 0;
        *MinRef(rxChild1, a) = bMin1 ? fSteppedMin : fMin;
        *MinRef(rxChild2, a) = bMin1 ? fMin : fSteppedMin;
        *MaxRef(rxChild1, a) = bMax1 ? fSteppedMax : fMax;
        *MaxRef(rxChild2, a) = bMax1 ? fMax : fSteppedMax;
    }
}

// ---------------------------------------------------------------------------
// The tree

Orvan_AABB_Tree::~Orvan_AABB_Tree()
{
    // Frees under the same resource type that Create and FinishReading allocate under.
    ResourceScope xScope;
    delete[] m_pxNodes;
    delete[] m_pxWalkStack;
}

bool Orvan_AABB_Tree::FinishReading(u32 uNodeCount)
{
    ResourceScope xScope;
    // Cleared before any check, so that a refused tree is left with no nodes and Walk turns it
    // away.
    delete[] m_pxWalkStack;
    m_pxWalkStack = nullptr;
    m_uWalkStackSize = 0;
    m_uNodeCount = 0;
    // No nodes means a single object, which TestTree answers from the root box without a stack.
    if (uNodeCount == 0)
        return true;
    // A binary tree over n objects has n - 1 nodes, so the node count stays below the object
    // limit.
    if (!m_pxNodes || uNodeCount >= MAX_OBJECTS)
        return false;
    // Children name later nodes only, so depths fill in one pass.
    u16* puDepth = new (std::nothrow) u16[uNodeCount]();
    if (!puDepth)
        return false;
    u32 uDeepest = 0;
    bool bOk = true;
    for (u32 i = 0; i < uNodeCount && bOk; ++i)
    {
        const Orvan_AABB_Tree_Node& rxNode = m_pxNodes[i];
        const u16 auChild[2] = {rxNode.m_uChild1, rxNode.m_uChild2};
        const bool abObject[2] = {(rxNode.m_ucFlags & Orvan_AABB_Tree_Node::FLAG_CHILD1_OBJECT) != 0,
                                  (rxNode.m_ucFlags & Orvan_AABB_Tree_Node::FLAG_CHILD2_OBJECT) != 0};
        for (int c = 0; c < 2; ++c)
        {
            // N nodes carry N + 1 objects, hence indices up to and including N.
            if (abObject[c])
                bOk = bOk && auChild[c] <= uNodeCount;
            else if (auChild[c] <= i || auChild[c] >= uNodeCount)
                bOk = false;
            else
            {
                // Demanding a later index rules out cycles, so a walk is sure to end, and it means
                // this node's own depth was set before its children need it.
                puDepth[auChild[c]] = static_cast<u16>(puDepth[i] + 1);
                uDeepest = puDepth[auChild[c]] > uDeepest ? puDepth[auChild[c]] : uDeepest;
            }
        }
    }
    delete[] puDepth;
    if (!bOk)
    {
        Orvan_CommandConsole::Printf("Box tree: a node's child names no later node or object of %u", uNodeCount + 1);
        return false;
    }
    // One waiting sibling per level, plus the two children of the node in hand.
    const u32 uSize = uDeepest + 3;
    if (!(m_pxWalkStack = new (std::nothrow) WalkEntry[uSize]))
        return false;
    m_uWalkStackSize = uSize;
    m_uNodeCount = uNodeCount;
    return true;
}

void Orvan_AABB_Tree::TestTree(const Orvan_Bounding_Box& xBox, bool (*pfnCallback)(unsigned short))
{
    // The box is kept by address, not copied. TestNode and OutputAll take the callback and the
    // query from these members, so the box must still exist whenever they run.
    m_pfnCallback = pfnCallback;
    m_pxQueryBox = &xBox;
    if (!pfnCallback)
        return;
    // Without nodes the tree holds one object, number 0, whose box is the root box.
    if (!m_pxNodes)
    {
        if (Overlaps(xBox, m_xRootBox))
            pfnCallback(0);
        return;
    }
    TestNode(0, m_xRootBox);
}

int Orvan_AABB_Tree::TestNode(int iNode, const Orvan_Bounding_Box& xNodeBox) const
{
    // The box must be the decoded one of this very node, as the child steps are fractions of it.
    // The result is 0 if the callback stopped the walk and 1 otherwise.
    return Walk(WALK_TEST, static_cast<u32>(iNode), xNodeBox);
}

int Orvan_AABB_Tree::OutputAll(int iNode) const
{
    // The root box is only a filler here: this kind of walk neither decodes nor compares boxes.
    return Walk(WALK_ALL, static_cast<u32>(iNode), m_xRootBox);
}

int Orvan_AABB_Tree::Walk(u32 uFirstKind, u32 uNode, const Orvan_Bounding_Box& xBox) const
{
    // A tree that was never checked, or failed its check, answers nothing.
    if (!m_pfnCallback || !m_pxQueryBox || !m_pxWalkStack || uNode >= m_uNodeCount)
        return 1;
    const Orvan_Bounding_Box& q = *m_pxQueryBox;
    WalkEntry* pxStack = m_pxWalkStack;
    u32 uDepth = 0;
    pxStack[uDepth++] = {uFirstKind, uNode, xBox};
    while (uDepth)
    {
        // Taken as a copy, because the pushes below reuse this slot.
        const WalkEntry xEntry = pxStack[--uDepth];
        if (xEntry.uKind == WALK_OBJECT)
        {
            // A false answer from the callback ends the whole walk, not just this branch.
            if (!m_pfnCallback(static_cast<unsigned short>(xEntry.uIndex)))
                return 0;
            continue;
        }
        const Orvan_AABB_Tree_Node& rxNode = m_pxNodes[xEntry.uIndex];
        Orvan_Bounding_Box axChild[2] = {xEntry.xBox, xEntry.xBox};
        if (xEntry.uKind == WALK_TEST)
            rxNode.DecodeChildren(xEntry.xBox, axChild[0], axChild[1]);
        const u32 auChild[2] = {rxNode.m_uChild1, rxNode.m_uChild2};
        const bool abObject[2] = {(rxNode.m_ucFlags & Orvan_AABB_Tree_Node::FLAG_CHILD1_OBJECT) != 0,
                                  (rxNode.m_ucFlags & Orvan_AABB_Tree_Node::FLAG_CHILD2_OBJECT) != 0};
        // Child 2 goes on the stack first so that child 1 is walked first.
        for (int c = 1; c >= 0; --c)
        {
            // Only decoded boxes are compared, and these are slightly loose, so the callback can
            // receive an object whose exact box misses the query.
            if (xEntry.uKind == WALK_TEST && !Overlaps(q, axChild[c]))
                continue;
            u32 uKind = WALK_OBJECT;
            // Once a child's box lies wholly inside the query, everything below it does too, and
            // its subtree is reported without further decoding.
            if (!abObject[c])
                uKind = (xEntry.uKind == WALK_ALL || Inside(axChild[c], q)) ? WALK_ALL : WALK_TEST;
            if (uDepth < m_uWalkStackSize)
                pxStack[uDepth++] = {uKind, auChild[c], axChild[c]};
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The creator

Orvan_AABB_Tree* Orvan_AABB_Tree_Creator::Create(int n, bool (*pfnFill)(unsigned int, Orvan_Bounding_Box*,
                                                                          Orvan_Vector_3*))
{
    if (n < 1 || static_cast<u32>(n) > Orvan_AABB_Tree::MAX_OBJECTS || !pfnFill)
        return nullptr;
    ResourceScope xScope;
    const u32 uCount = static_cast<u32>(n);
    Orvan_AABB_Tree* pxTree = new (std::nothrow) Orvan_AABB_Tree;
    BuildState s;
    s.LeafAABB = new (std::nothrow) Orvan_Bounding_Box[uCount];
    s.LeafCentre = new (std::nothrow) Orvan_Vector_3[uCount];
    bool bOk = pxTree && s.LeafAABB && s.LeafCentre &&
               (uCount == 1 || (pxTree->m_pxNodes = new (std::nothrow) Orvan_AABB_Tree_Node[uCount - 1]()));
    // False is no failure: it means that only the boxes were filled in, and the centres become
    // their midpoints.
    if (bOk && !pfnFill(uCount, s.LeafAABB, s.LeafCentre))
    {
        for (u32 i = 0; i < uCount; ++i)
        {
            const Orvan_Bounding_Box& b = s.LeafAABB[i];
            s.LeafCentre[i] = {0.5f * (b.fMinX + b.fMaxX), 0.5f * (b.fMinY + b.fMaxY), 0.5f * (b.fMinZ + b.fMaxZ)};
        }
    }
    // One object gets no node, which is the case TestTree handles by the root box alone.
    if (bOk && uCount == 1)
        pxTree->m_xRootBox = s.LeafAABB[0];
    else if (bOk)
    {
        pxTree->m_xRootBox = EMPTY_BOX;
        for (u32 i = 0; i < uCount; ++i)
            Grow(pxTree->m_xRootBox, s.LeafAABB[i]);
        s.OldObjectSet = new (std::nothrow) u16[uCount];
        s.NewObjectSet = new (std::nothrow) u16[uCount];
        s.ToRightBitfield = new (std::nothrow) u8[uCount];
        bOk = s.OldObjectSet && s.NewObjectSet && s.ToRightBitfield;
        if (bOk)
        {
            for (u32 i = 0; i < uCount; ++i)
                s.OldObjectSet[i] = static_cast<u16>(i);
            s.Tree = pxTree;
            s.NodeIndex = 0;
            // Nothing has been rounded at the root, so the exact and the quantised box start out
            // equal.
            SortObjectsIntoNodes(s, 0, n, pxTree->m_xRootBox, pxTree->m_xRootBox);
            // Checks the new nodes just as it would nodes that were read, and allocates the walk
            // stack; without this call queries would find nothing.
            bOk = pxTree->FinishReading(uCount - 1);
        }
        delete[] s.OldObjectSet;
        delete[] s.NewObjectSet;
        delete[] s.ToRightBitfield;
    }
    delete[] s.LeafAABB;
    delete[] s.LeafCentre;
    if (!bOk)
    {
        delete pxTree;
        return nullptr;
    }
    return pxTree;
}

namespace
{
// One node still to build: its index, its objects' places and boxes.
struct BuildWork
{
    u16 uNode;
    int iStart, iEnd;
    // The exact box is the union of the objects' real boxes and steers the split; the quantised
    // one is what a walk will hold on arriving at this node.
    Orvan_Bounding_Box xExact, xQuantised;
};
} // namespace

void Orvan_AABB_Tree_Creator::SortObjectsIntoNodes(BuildState& rxState, int iStart, int iEnd,
                                                   const Orvan_Bounding_Box& xExact,
                                                   const Orvan_Bounding_Box& xQuantised)
{
    if (!rxState.Tree || !rxState.Tree->m_pxNodes || iEnd - iStart < 2)
        return;
    // Nodes are numbered in pre-order: a node i over L objects on its left
    // has its left child at i + 1 and its right child at i + L. The work
    // list holds at most one entry per pending subtree, so the objects bound it.
    BuildWork* pxWork = new (std::nothrow) BuildWork[static_cast<u32>(iEnd - iStart)];
    if (!pxWork)
        return;
    u32 uWork = 0;
    pxWork[uWork++] = {rxState.NodeIndex, iStart, iEnd, xExact, xQuantised};
    while (uWork)
    {
        const BuildWork w = pxWork[--uWork];
        const int m = w.iEnd - w.iStart;
        const Orvan_Bounding_Box& E = w.xExact;
        const Orvan_Bounding_Box& Q = w.xQuantised;
        Orvan_Bounding_Box axLeft[3], axRight[3];
        int aiLeft[3] = {0, 0, 0}, aiRight[3] = {0, 0, 0};
        float afCost[3];
        for (int a = 0; a < 3; ++a)
        {
            // Tries a split through the middle of the exact box on each axis. A centre lying on
            // the plane goes left.
            const float fSplit = 0.5f * (MinOf(E, a) + MaxOf(E, a));
            axLeft[a] = EMPTY_BOX;
            axRight[a] = EMPTY_BOX;
            for (int p = w.iStart; p < w.iEnd; ++p)
            {
                const u16 o = rxState.OldObjectSet[p];
                if (AxisOf(rxState.LeafCentre[o], a) > fSplit)
                {
                    // Bit a records the side on axis a, so the trials of all three axes are kept
                    // until one is chosen.
                    rxState.ToRightBitfield[o] = static_cast<u8>(rxState.ToRightBitfield[o] | (1u << a));
                    ++aiRight[a];
                    Grow(axRight[a], rxState.LeafAABB[o]);
                }
                else
                {
                    rxState.ToRightBitfield[o] = static_cast<u8>(rxState.ToRightBitfield[o] & ~(1u << a));
                    ++aiLeft[a];
                    Grow(axLeft[a], rxState.LeafAABB[o]);
                }
            }
            const float L = static_cast<float>(aiLeft[a]);
            const float R = static_cast<float>(aiRight[a]);
            // The squared counts favour even splits and the volumes favour tight boxes. Without
            // volumes, four objects cost 800 split 2 and 2, 1000 split 3 and 1, and 1600 left
            // together. An empty side must skip Volume, or its minus infinity would win.
            afCost[a] = 100.0f * (L * L + R * R) + (aiLeft[a] ? Volume(axLeft[a]) : 0.0f) +
                        (aiRight[a] ? Volume(axRight[a]) : 0.0f);
        }
        // Ties go to the higher axis: 0 has to beat both others, and 1 may equal 0 but has to beat
        // 2.
        int a = 2;
        if (afCost[0] < afCost[1] && afCost[0] < afCost[2])
            a = 0;
        else if (afCost[1] <= afCost[0] && afCost[1] < afCost[2])
            a = 1;

        int L = aiLeft[a];
        int R = aiRight[a];
        Orvan_Bounding_Box xLeft = axLeft[a];
        Orvan_Bounding_Box xRight = axRight[a];
        // Happens when the plane separates nothing, for instance when all centres coincide. The
        // first object is then split off alone, so both sides are non-empty and the work shrinks;
        // the boxes are rebuilt because the trial boxes no longer fit the groups.
        if (L == 0 || R == 0)
        {
            for (int p = w.iStart; p < w.iEnd; ++p)
                rxState.NewObjectSet[p] = rxState.OldObjectSet[p];
            L = 1;
            R = m - 1;
            xLeft = rxState.LeafAABB[rxState.OldObjectSet[w.iStart]];
            xRight = EMPTY_BOX;
            for (int p = w.iStart + 1; p < w.iEnd; ++p)
                Grow(xRight, rxState.LeafAABB[rxState.OldObjectSet[p]]);
        }
        else
        {
            // Fills from both ends, so the left group lands in the first L places and the right
            // group after it in reverse order. Right, left, right objects A, B, C become B, C, A.
            int iLow = w.iStart;
            int iHigh = w.iEnd - 1;
            for (int p = w.iStart; p < w.iEnd; ++p)
            {
                const u16 o = rxState.OldObjectSet[p];
                if (rxState.ToRightBitfield[o] & (1u << a))
                    rxState.NewObjectSet[iHigh--] = o;
                else
                    rxState.NewObjectSet[iLow++] = o;
            }
        }
        // Copied back because the child entries read their ranges from OldObjectSet.
        for (int p = w.iStart; p < w.iEnd; ++p)
            rxState.OldObjectSet[p] = rxState.NewObjectSet[p];

        Orvan_AABB_Tree_Node& rxNode = rxState.Tree->m_pxNodes[w.uNode];
        // In x, y, z order, and these bits must agree with the flags that DecodeChildren tests.
        static const u8 s_aucMinFlag[3] = {0x80, 0x40, 0x20};
        static const u8 s_aucMaxFlag[3] = {0x10, 0x08, 0x04};
        u8 ucFlags = 0;
        for (int k = 0; k < 3; ++k)
        {
            float e = MaxOf(Q, k) - MinOf(Q, k);
            // A flat box would divide by zero; the huge extent turns the step into 0, and decoding
            // multiplies by the real extent of 0 anyway.
            if (!(e > 0.0f))
                e = 1e10f;
            // The exact boxes decide which child falls short of the parent's bound, but the step
            // is measured from the quantised bound, the only one a walk knows. Rounding errors
            // therefore do not add up from level to level.
            if (MinOf(E, k) != MinOf(xLeft, k))
            {
                ucFlags |= s_aucMinFlag[k];
                rxNode.m_aucMinStep[k] = Quantise(MinOf(xLeft, k) - MinOf(Q, k), e);
            }
            else
                rxNode.m_aucMinStep[k] = Quantise(MinOf(xRight, k) - MinOf(Q, k), e);
            if (MaxOf(E, k) != MaxOf(xLeft, k))
            {
                ucFlags |= s_aucMaxFlag[k];
                rxNode.m_aucMaxStep[k] = Quantise(MaxOf(Q, k) - MaxOf(xLeft, k), e);
            }
            else
                rxNode.m_aucMaxStep[k] = Quantise(MaxOf(Q, k) - MaxOf(xRight, k), e);
        }
        // Has to be stored before DecodeChildren, which reads it; the object bits are added
        // afterwards.
        rxNode.m_ucFlags = ucFlags;
        Orvan_Bounding_Box xChild1, xChild2;
        // Decodes the bytes just written, so the children are encoded against exactly the boxes a
        // walk will compute.
        rxNode.DecodeChildren(Q, xChild1, xChild2);

        if (L == 1)
        {
            rxNode.m_ucFlags |= Orvan_AABB_Tree_Node::FLAG_CHILD1_OBJECT;
            rxNode.m_uChild1 = rxState.NewObjectSet[w.iStart];
        }
        else
        {
            rxNode.m_uChild1 = static_cast<u16>(w.uNode + 1);
            pxWork[uWork++] = {rxNode.m_uChild1, w.iStart, w.iStart + L, xLeft, xChild1};
        }
        if (R == 1)
        {
            rxNode.m_ucFlags |= Orvan_AABB_Tree_Node::FLAG_CHILD2_OBJECT;
            rxNode.m_uChild2 = rxState.NewObjectSet[w.iEnd - 1];
        }
        else
        {
            // The left subtree takes L - 1 nodes after this one. With node 0 over five objects,
            // three of them left, nodes 1 and 2 are the left subtree and node 3 is the right
            // child. Numbers are fixed here, so the order in which entries are popped does not
            // matter.
            rxNode.m_uChild2 = static_cast<u16>(w.uNode + L);
            pxWork[uWork++] = {rxNode.m_uChild2, w.iStart + L, w.iEnd, xRight, xChild2};
        }
        // A subtree over m objects has m - 1 nodes, the last being this index + m - 2; NodeIndex
        // thus ends at the highest index used, 3 for five objects from node 0.
        const u32 uLast = static_cast<u32>(w.uNode) + static_cast<u32>(m) - 2;
        if (uLast > rxState.NodeIndex)
            rxState.NodeIndex = static_cast<u16>(uLast);
    }
    delete[] pxWork;
}
