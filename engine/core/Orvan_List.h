#pragma once
// A doubly linked list of pointers to T. The list owns its nodes, never the
// objects they point to. Node memory comes from the optional allocation
// hooks, else from the heap.
#include "engine/core/Orvan_Types.h"

#include <new>

template <typename T>
class Orvan_List
{
public:
    struct Node
    {
        T* pxData;
        Node* pxPrevious;
        Node* pxNext;
    };

    Orvan_List() = default;
    ~Orvan_List() { Clear(); }
    Orvan_List(const Orvan_List&) = delete;
    Orvan_List& operator=(const Orvan_List&) = delete;

    // False when no node could be had.
    bool PushHead(T* pxData)
    {
        Node* pxNode = NewNode();
        if (pxNode == nullptr)
            return false;
        *pxNode = {pxData, nullptr, m_pxHead};
        if (m_pxHead != nullptr)
            m_pxHead->pxPrevious = pxNode;
        else
            m_pxTail = pxNode;
        m_pxHead = pxNode;
        ++m_uCount;
        return true;
    }

    // The head's data (null when empty); its node is freed.
    T* PopHead()
    {
        Node* pxNode = m_pxHead;
        if (pxNode == nullptr)
            return nullptr;
        T* pxData = pxNode->pxData;
        Unlink(pxNode);
        return pxData;
    }

    void Unlink(Node* pxNode)
    {
        if (pxNode->pxPrevious != nullptr)
            pxNode->pxPrevious->pxNext = pxNode->pxNext;
        else
            m_pxHead = pxNode->pxNext;
        if (pxNode->pxNext != nullptr)
            pxNode->pxNext->pxPrevious = pxNode->pxPrevious;
        else
            m_pxTail = pxNode->pxPrevious;
        --m_uCount;
        FreeNode(pxNode);
    }

    // Unlinks and frees the first node from the head holding the data.
    bool Remove(const T* pxData)
    {
        for (Node* pxNode = m_pxHead; pxNode != nullptr; pxNode = pxNode->pxNext)
        {
            if (pxNode->pxData == pxData)
            {
                Unlink(pxNode);
                return true;
            }
        }
        return false;
    }

    void Clear()
    {
        while (m_pxHead != nullptr)
            Unlink(m_pxHead);
    }

    bool Contains(const T* pxData) const
    {
        for (Node* pxNode = m_pxHead; pxNode != nullptr; pxNode = pxNode->pxNext)
            if (pxNode->pxData == pxData)
                return true;
        return false;
    }

    Node* GetHead() const { return m_pxHead; }
    Node* GetTail() const { return m_pxTail; }
    u32 GetCount() const { return m_uCount; }

    Node* (*m_pfnAllocateNode)() = nullptr;
    void (*m_pfnReleaseNode)(Node*) = nullptr;

private:
    Node* NewNode() { return m_pfnAllocateNode != nullptr ? m_pfnAllocateNode() : new (std::nothrow) Node(); }
    void FreeNode(Node* pxNode)
    {
        if (m_pfnReleaseNode != nullptr)
            m_pfnReleaseNode(pxNode);
        else
            delete pxNode;
    }

    Node* m_pxHead = nullptr;
    Node* m_pxTail = nullptr;
    u32 m_uCount = 0;
};
