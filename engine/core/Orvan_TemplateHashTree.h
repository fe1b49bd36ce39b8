#pragma once
// The keyed store for everything looked up by name hash: an unbalanced
// binary search tree over unsigned 32-bit keys (a key at or above a node's
// goes right). While the tree is walked it is locked: inserts are refused and
// removals wait until the walk ends. A further tree may be chained behind it
// for lookups. No lock of its own: owners shared between threads lock it.
#include "engine/core/Orvan_Types.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

template <typename T>
class Orvan_TemplateHashTree_Node
{
public:
    explicit Orvan_TemplateHashTree_Node(u32 uKey) : m_uKey(uKey), m_xValue(), m_pxLeft(nullptr), m_pxRight(nullptr) {}

    u32 m_uKey;
    T m_xValue;
    Orvan_TemplateHashTree_Node* m_pxLeft;
    Orvan_TemplateHashTree_Node* m_pxRight;
};

template <typename T>
class Orvan_TemplateHashTree
{
public:
    typedef Orvan_TemplateHashTree_Node<T> Node;

    constexpr Orvan_TemplateHashTree() = default;
    ~Orvan_TemplateHashTree()
    {
        FreeAllRecursive(m_pxRoot);
        delete[] m_puPending;
    }
    Orvan_TemplateHashTree(const Orvan_TemplateHashTree&) = delete;
    Orvan_TemplateHashTree& operator=(const Orvan_TemplateHashTree&) = delete;

    // The value stored under uKey, or null. With bSearchFurther the chain of
    // further trees is searched in turn.
    T* GetDataByHash(unsigned int uKey, bool bSearchFurther) const
    {
        for (const Orvan_TemplateHashTree* pxTree = this; pxTree != nullptr; pxTree = pxTree->m_pxFurther)
        {
            if (Node* pxNode = pxTree->FindNode(uKey))
                return &pxNode->m_xValue;
            if (!bSearchFurther)
                break;
        }
        return nullptr;
    }

    // A new node's value slot for the caller to fill, or null when the key
    // exists, the tree is locked or memory is short.
    T* Insert(unsigned int uKey)
    {
        if (m_bLocked)
            return nullptr;
        Node** ppxLink = &m_pxRoot;
        while (*ppxLink != nullptr)
        {
            Node* pxNode = *ppxLink;
            if (pxNode->m_uKey == uKey)
                return nullptr;
            ppxLink = uKey >= pxNode->m_uKey ? &pxNode->m_pxRight : &pxNode->m_pxLeft;
        }
        Node* pxNew = new (std::nothrow) Node(uKey);
        if (pxNew == nullptr)
            return nullptr;
        *ppxLink = pxNew;
        ++m_uCount;
        return &pxNew->m_xValue;
    }

    // Removes uKey (absent keys are ignored); while locked, at the walk's end.
    void Remove(unsigned int uKey)
    {
        if (m_bLocked)
            DeferRemoval(uKey);
        else
            RemoveNow(uKey);
    }

    // Post-order walk under the lock.
    void Traverse(void (*pfnCallback)(unsigned int, T*))
    {
        const bool bOutermost = BeginWalk();
        TraverseRecursive(m_pxRoot, pfnCallback);
        EndWalk(bOutermost);
    }

    // As above, stopping at the first callback that returns false (result false).
    bool Traverse(bool (*pfnCallback)(unsigned int, T*, void*), void* pUser)
    {
        const bool bOutermost = BeginWalk();
        const bool bResult = TraverseRecursive(m_pxRoot, pfnCallback, pUser);
        EndWalk(bOutermost);
        return bResult;
    }

    // Frees every node and any pending removals; the lock and the further
    // link are kept.
    void Reset()
    {
        FreeAllRecursive(m_pxRoot);
        m_pxRoot = nullptr;
        m_uCount = 0;
        delete[] m_puPending;
        m_puPending = nullptr;
        m_uPendingCount = 0;
        m_uPendingCapacity = 0;
    }

    u32 GetCount() const { return m_uCount; }
    bool IsLocked() const { return m_bLocked; }
    const Node* GetRoot() const { return m_pxRoot; }
    Orvan_TemplateHashTree* GetFurtherTree() const { return m_pxFurther; }
    void SetFurtherTree(Orvan_TemplateHashTree* pxFurther) { m_pxFurther = pxFurther; }

private:
    Node* FindNode(u32 uKey) const
    {
        Node* pxNode = m_pxRoot;
        while (pxNode != nullptr && pxNode->m_uKey != uKey)
            pxNode = uKey >= pxNode->m_uKey ? pxNode->m_pxRight : pxNode->m_pxLeft;
        return pxNode;
    }

    void RemoveNow(u32 uKey)
    {
        Node** ppxLink = &m_pxRoot;
        while (*ppxLink != nullptr && (*ppxLink)->m_uKey != uKey)
            ppxLink = uKey >= (*ppxLink)->m_uKey ? &(*ppxLink)->m_pxRight : &(*ppxLink)->m_pxLeft;
        Node* pxNode = *ppxLink;
        if (pxNode == nullptr)
            return;

        if (pxNode->m_pxLeft != nullptr && pxNode->m_pxRight != nullptr)
        {
            // Alternate the side that moves up so that repeated removals do
            // not always lean the tree the same way.
            const bool bLeftUp = (m_uCount & 1u) != 0;
            Node* pxUp = bLeftUp ? pxNode->m_pxLeft : pxNode->m_pxRight;
            Node* pxHang = bLeftUp ? pxNode->m_pxRight : pxNode->m_pxLeft;
            Node** ppxSlot = &pxUp;
            while (*ppxSlot != nullptr)
                ppxSlot = (*ppxSlot)->m_uKey >= pxHang->m_uKey ? &(*ppxSlot)->m_pxLeft : &(*ppxSlot)->m_pxRight;
            *ppxSlot = pxHang;
            *ppxLink = pxUp;
        }
        else
        {
            *ppxLink = pxNode->m_pxLeft != nullptr ? pxNode->m_pxLeft : pxNode->m_pxRight;
        }
        pxNode->m_pxLeft = nullptr;
        pxNode->m_pxRight = nullptr;
        --m_uCount;
        delete pxNode;
    }

    // The pending list grows as needed and holds each key once.
    void DeferRemoval(u32 uKey)
    {
        for (u32 i = 0; i < m_uPendingCount; ++i)
        {
            if (m_puPending[i] == uKey)
                return;
        }
        if (m_uPendingCount == m_uPendingCapacity)
        {
            const u32 uCapacity = m_uPendingCapacity != 0 ? m_uPendingCapacity * 2 : (m_uCount > 4 ? m_uCount : 4);
            u32* puGrown = new (std::nothrow) u32[uCapacity];
            if (puGrown == nullptr)
                return;
            if (m_uPendingCount != 0)
                std::memcpy(puGrown, m_puPending, m_uPendingCount * sizeof(u32));
            delete[] m_puPending;
            m_puPending = puGrown;
            m_uPendingCapacity = uCapacity;
        }
        m_puPending[m_uPendingCount++] = uKey;
    }

    // A walk started from inside another walk's callback leaves the lock and
    // the pending removals to the outer walk.
    bool BeginWalk()
    {
        const bool bOutermost = !m_bLocked;
        m_bLocked = true;
        return bOutermost;
    }

    void EndWalk(bool bOutermost)
    {
        if (!bOutermost)
            return;
        m_bLocked = false;
        if (m_puPending != nullptr)
        {
            for (u32 i = 0; i < m_uPendingCount; ++i)
                RemoveNow(m_puPending[i]);
            delete[] m_puPending;
            m_puPending = nullptr;
            m_uPendingCount = 0;
            m_uPendingCapacity = 0;
        }
    }

    // Post-order walk with its own stack: a tree built from a file is not
    // balanced, so its depth is bounded only by its size. The visitor may
    // free the node it is given; a false answer ends the walk.
    template <typename Visitor>
    static bool PostOrder(Node* pxRoot, Visitor xVisit)
    {
        std::vector<Node*> xStack;
        Node* pxLast = nullptr;
        Node* pxNode = pxRoot;
        while (pxNode != nullptr || !xStack.empty())
        {
            if (pxNode != nullptr)
            {
                xStack.push_back(pxNode);
                pxNode = pxNode->m_pxLeft;
                continue;
            }
            Node* pxTop = xStack.back();
            if (pxTop->m_pxRight != nullptr && pxLast != pxTop->m_pxRight)
            {
                pxNode = pxTop->m_pxRight;
                continue;
            }
            xStack.pop_back();
            pxLast = pxTop;
            if (!xVisit(pxTop))
                return false;
        }
        return true;
    }

    static void TraverseRecursive(Node* pxNode, void (*pfnCallback)(unsigned int, T*))
    {
        PostOrder(pxNode, [pfnCallback](Node* pxVisited) {
            pfnCallback(pxVisited->m_uKey, &pxVisited->m_xValue);
            return true;
        });
    }

    static bool TraverseRecursive(Node* pxNode, bool (*pfnCallback)(unsigned int, T*, void*), void* pUser)
    {
        return PostOrder(pxNode, [pfnCallback, pUser](Node* pxVisited) {
            return pfnCallback(pxVisited->m_uKey, &pxVisited->m_xValue, pUser);
        });
    }

    static void FreeAllRecursive(Node* pxNode)
    {
        PostOrder(pxNode, [](Node* pxVisited) {
            delete pxVisited;
            return true;
        });
    }

    Node* m_pxRoot = nullptr;
    u32 m_uCount = 0;
    bool m_bLocked = false;
    u32* m_puPending = nullptr;
    u32 m_uPendingCount = 0;
    u32 m_uPendingCapacity = 0;
    Orvan_TemplateHashTree* m_pxFurther = nullptr;
};
