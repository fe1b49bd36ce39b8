#pragma once
// A plain search tree from a 32-bit hash to an index. Each new key takes the
// next index in insertion order (0, 1, 2, ...) up to a largest index. Keys at
// or above a node's key go right, below go left; there is no balancing.
#include "engine/core/Orvan_Types.h"

struct Orvan_HashTree_Node
{
    u32 m_uKey;
    i32 m_iIndex;
    Orvan_HashTree_Node* m_pxLeft;
    Orvan_HashTree_Node* m_pxRight;
};

class Orvan_HashTree
{
public:
    explicit Orvan_HashTree(u32 uMaxIndex = 0x7FFFFFFF) : m_uMaxIndex(uMaxIndex) {}
    ~Orvan_HashTree() { Reset(); }
    Orvan_HashTree(const Orvan_HashTree&) = delete;
    Orvan_HashTree& operator=(const Orvan_HashTree&) = delete;

    // The index stored for the key, or -1.
    i32 Find(u32 uKey) const;

    // Adds the key with the next index and returns that index; -1 when the
    // key is there already, every index is taken, or no node can be had.
    i32 Insert(u32 uKey);

    // Frees every node; the next key takes index 0 again.
    void Reset();

    u32 GetCount() const { return m_uNextIndex; }
    const Orvan_HashTree_Node* GetRoot() const { return m_pxRoot; }

    static void FreeAllRecursive(Orvan_HashTree_Node* pxNode);

private:
    Orvan_HashTree_Node* m_pxRoot = nullptr;
    u32 m_uNextIndex = 0;
    u32 m_uMaxIndex;
};
