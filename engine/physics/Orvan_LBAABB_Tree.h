#pragma once
// A compact box tree over numbered items: n internal nodes of six bytes in an
// implicit complete binary tree (children of i are 2i + 1 and 2i + 2, an index
// k >= n is the leaf of item k - n). Each child's box is its parent's shrunk
// on one side of each axis by a byte step of 1/127 of the parent's extent.
// Only the box query so far.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"

// Two nodes: node i is bytes (i & 1) * 6 to + 5 of double node i >> 1.
struct Orvan_LBAABB_Tree_Double_Node
{
    u8 m_aucBytes[12];
};

class Orvan_LBAABB_Tree
{
public:
    Orvan_LBAABB_Tree() = default;
    ~Orvan_LBAABB_Tree() { delete[] m_pxNodes; }
    Orvan_LBAABB_Tree(const Orvan_LBAABB_Tree&) = delete;
    Orvan_LBAABB_Tree& operator=(const Orvan_LBAABB_Tree&) = delete;

    // Calls back the item of every leaf whose decoded box overlaps the box
    // (touching counts), child A before child B, in batches of up to 1024
    // each given last found first. uStack (0 or 1) picks the working
    // storage; a walk started from another walk's callback takes the other.
    void TestTreeWithBB(const Orvan_Bounding_Box& xBox, void (*pfnCallback)(unsigned int), unsigned int uStack) const;

    u32 m_uNodeCount = 0;
    Orvan_Bounding_Box m_xRootBox = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    // (n + 1) >> 1 double nodes; null when n is 0.
    Orvan_LBAABB_Tree_Double_Node* m_pxNodes = nullptr;
};
