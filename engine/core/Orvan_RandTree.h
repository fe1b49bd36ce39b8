#pragma once
// A randomised binary search tree from a key to an index: every node knows
// the size of its subtree, and random choices on insertion and on the joins
// of a deletion keep it balanced in expectation, with no balance data kept.
// Keys below a node's key go left, the others right; a key is there at most
// once. A new node takes the node count as its index. The choices draw the
// engine's shared generator.
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Types.h"

#include <new>

template <typename K>
struct Orvan_RandTree_Node
{
    K m_xKey;
    i32 m_iIndex;
    Orvan_RandTree_Node* m_pxLeft;
    Orvan_RandTree_Node* m_pxRight;
    u32 m_uSize;
};

template <typename K>
class Orvan_RandTree
{
public:
    typedef Orvan_RandTree_Node<K> Node;

    Orvan_RandTree() = default;
    ~Orvan_RandTree() { FreeAll(); }
    Orvan_RandTree(const Orvan_RandTree&) = delete;
    Orvan_RandTree& operator=(const Orvan_RandTree&) = delete;

    // The index of the key, added with the next index when new (*pbNew
    // tells which); -1 when no node could be had.
    i32 Insert(const K& xKey, bool* pbNew = nullptr)
    {
        bool bNew = false;
        const i32 iIndex = InsertKeyRecursive(m_pxRoot, xKey, bNew);
        if (pbNew)
            *pbNew = bNew;
        return iIndex;
    }
    // Removes the key; its index, or -1 when it was not there.
    i32 Delete(const K& xKey)
    {
        i32 iIndex = -1;
        DeleteNodeByKeyInternal(m_pxRoot, xKey, iIndex);
        return iIndex;
    }
    i32 FindIndex(const K& xKey) const
    {
        for (const Node* p = m_pxRoot; p; p = xKey < p->m_xKey ? p->m_pxLeft : p->m_pxRight)
            if (p->m_xKey == xKey)
                return p->m_iIndex;
        return -1;
    }
    // The node holding the index (a walk of the whole tree); null when none.
    Node* FindNodeByIndex(i32 iIndex) const { return FindNodeByIndexRecursive(m_pxRoot, iIndex); }
    void FreeAll()
    {
        FreeAllRecursive(m_pxRoot);
        m_pxRoot = nullptr;
        m_uCount = 0;
    }

    u32 GetCount() const { return m_uCount; }
    const Node* GetRoot() const { return m_pxRoot; }

private:
    static u32 SizeOf(const Node* p) { return p ? p->m_uSize : 0; }
    static void Resize(Node* p) { p->m_uSize = SizeOf(p->m_pxLeft) + SizeOf(p->m_pxRight) + 1; }
    static float Draw() { return Orvan_Random::s_xSharedGenerator.GetFloat01(); }

    i32 AddNode(Node*& rpxLink, const K& xKey, bool& rbNew)
    {
        Node* p = new (std::nothrow) Node{xKey, static_cast<i32>(m_uCount), nullptr, nullptr, 1};
        if (!p)
            return -1;
        rpxLink = p;
        ++m_uCount;
        rbNew = true;
        return p->m_iIndex;
    }

    i32 InsertKeyRecursive(Node*& rpxLink, const K& xKey, bool& rbNew)
    {
        Node* p = rpxLink;
        if (!p)
            return AddNode(rpxLink, xKey, rbNew);
        if (p->m_xKey == xKey)
            return p->m_iIndex;
        if (Draw() < 1.0f / static_cast<float>(p->m_uSize + 1))
            return InsertNodeAtRoot(rpxLink, xKey, rbNew);
        const i32 iIndex = InsertKeyRecursive(xKey < p->m_xKey ? p->m_pxLeft : p->m_pxRight, xKey, rbNew);
        if (rbNew)
            ++p->m_uSize;
        return iIndex;
    }

    i32 InsertNodeAtRoot(Node*& rpxLink, const K& xKey, bool& rbNew)
    {
        Node* p = rpxLink;
        if (!p)
            return AddNode(rpxLink, xKey, rbNew);
        if (p->m_xKey == xKey)
            return p->m_iIndex;
        if (xKey < p->m_xKey)
        {
            const i32 iIndex = InsertNodeAtRoot(p->m_pxLeft, xKey, rbNew);
            if (rbNew)
                RotateRight(rpxLink);
            return iIndex;
        }
        const i32 iIndex = InsertNodeAtRoot(p->m_pxRight, xKey, rbNew);
        if (rbNew)
            RotateLeft(rpxLink);
        return iIndex;
    }

    static void RotateRight(Node*& rpxLink)
    {
        Node* p = rpxLink;
        Node* c = p->m_pxLeft;
        p->m_pxLeft = c->m_pxRight;
        c->m_pxRight = p;
        Resize(p);
        Resize(c);
        rpxLink = c;
    }
    static void RotateLeft(Node*& rpxLink)
    {
        Node* p = rpxLink;
        Node* c = p->m_pxRight;
        p->m_pxRight = c->m_pxLeft;
        c->m_pxLeft = p;
        Resize(p);
        Resize(c);
        rpxLink = c;
    }

    // Every key of A below every key of B.
    static Node* JoinNodes(Node* a, Node* b)
    {
        if (!a)
            return b;
        if (!b)
            return a;
        const float m = static_cast<float>(a->m_uSize);
        const float n = static_cast<float>(b->m_uSize);
        if (Draw() < m / (m + n))
        {
            a->m_pxRight = JoinNodes(a->m_pxRight, b);
            Resize(a);
            return a;
        }
        b->m_pxLeft = JoinNodes(a, b->m_pxLeft);
        Resize(b);
        return b;
    }

    bool DeleteNodeByKeyInternal(Node*& rpxLink, const K& xKey, i32& riIndex)
    {
        Node* p = rpxLink;
        if (!p)
            return false;
        if (p->m_xKey == xKey)
        {
            riIndex = p->m_iIndex;
            rpxLink = JoinNodes(p->m_pxLeft, p->m_pxRight);
            delete p;
            --m_uCount;
            return true;
        }
        if (!DeleteNodeByKeyInternal(xKey < p->m_xKey ? p->m_pxLeft : p->m_pxRight, xKey, riIndex))
            return false;
        Resize(p);
        return true;
    }

    static Node* FindNodeByIndexRecursive(Node* p, i32 iIndex)
    {
        if (!p)
            return nullptr;
        if (p->m_iIndex == iIndex)
            return p;
        if (Node* pxLeft = FindNodeByIndexRecursive(p->m_pxLeft, iIndex))
            return pxLeft;
        return FindNodeByIndexRecursive(p->m_pxRight, iIndex);
    }

    static void FreeAllRecursive(Node* p)
    {
        if (!p)
            return;
        FreeAllRecursive(p->m_pxLeft);
        FreeAllRecursive(p->m_pxRight);
        delete p;
    }

    Node* m_pxRoot = nullptr;
    // Also the index the next new node takes.
    u32 m_uCount = 0;
};
