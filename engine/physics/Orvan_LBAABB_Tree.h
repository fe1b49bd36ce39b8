#pragma once
// A compact box tree over numbered items: n internal nodes of six bytes in an
// implicit complete binary tree (children of i are 2i + 1 and 2i + 2, an index
// k >= n is the leaf of item k - n). Each child's box is its parent's shrunk
// on one side of each axis by a byte step of 1/127 of the parent's extent.
// Built by the tools, only read here.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Bounded_Stream;
class Orvan_Chunk_Stream;

// Two nodes: node i is bytes (i & 1) * 6 to + 5 of double node i >> 1.
struct Orvan_LBAABB_Tree_Double_Node
{
    static constexpr u32 STREAM_BYTES = 12;

    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);

    u8 m_aucBytes[12];
};

class Orvan_LBAABB_Tree
{
public:
    // Walks keep one waiting entry per level of the tree plus one on a stack
    // of 32, which bounds the node count.
    static constexpr u32 MAX_NODE_COUNT = 0x7FFFFFFFu;
    static constexpr u32 HEADER_BYTES = 28;

    Orvan_LBAABB_Tree() = default;
    ~Orvan_LBAABB_Tree() { delete[] m_pxNodes; }
    Orvan_LBAABB_Tree(const Orvan_LBAABB_Tree&) = delete;
    Orvan_LBAABB_Tree& operator=(const Orvan_LBAABB_Tree&) = delete;

    // Calls back the item of every leaf whose decoded box overlaps the box
    // (touching counts), child A before child B, in batches of up to 1024
    // each given last found first. uStack (0 or 1) picks the working
    // storage; a walk started from another walk's callback takes the other.
    void TestTreeWithBB(const Orvan_Bounding_Box& xBox, void (*pfnCallback)(unsigned int), unsigned int uStack) const;
    // Calls back the item of every leaf whose box the ray start + t * delta
    // enters at a t not beyond *pfLimit, nearer boxes first; the callback
    // may lower *pfLimit, which prunes what lies beyond. A delta whose y is
    // exactly 1 takes the straight-down path (its x and z are not read).
    void TestTreeWithRay(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta, float* pfLimit,
                         void (*pfnCallback)(unsigned int), unsigned int uStack) const;
    void TestTreeWithRay_VertDown(const Orvan_Vector_3& xStart, float* pfLimit, void (*pfnCallback)(unsigned int),
                                  unsigned int uStack) const;

    // The node count and the root box. False when the stream breaks off or
    // the count is beyond what a walk can take; the tree is then unchanged.
    bool ReadHeaderFromChunkStream(Orvan_Chunk_Stream& rxStream);
    // The header and the nodes. Refuses, before allocating, nodes that do
    // not fit what the stream has left; the tree is then unchanged.
    bool ReadTreeAndNodesFromChunkStream(Orvan_Chunk_Bounded_Stream& rxStream);

    // One axis of a child's box from its parent's and the axis byte.
    static void DecodeAxis(float fParentMin, float fParentMax, u8 ucByte, float& rfMin, float& rfMax);
    static u32 GetDoubleNodeCount(u32 uNodeCount) { return static_cast<u32>((static_cast<u64>(uNodeCount) + 1) >> 1); }

    u32 m_uNodeCount = 0;
    Orvan_Bounding_Box m_xRootBox = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    // (n + 1) >> 1 double nodes; null when n is 0.
    Orvan_LBAABB_Tree_Double_Node* m_pxNodes = nullptr;
};

// Chunk "LBAB": the level's module tree and the module of each of its leaves.
class Orvan_Chunk_EnvironmentLBAABBTrees : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
    // The body through a stream positioned after the header: 1 when read,
    // 0 when refused (version, a tree already there, a body that does not
    // hold what it announces).
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
