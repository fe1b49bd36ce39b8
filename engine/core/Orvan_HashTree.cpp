/*
 * Finds, adds and frees the nodes of a binary search tree with loops alone, so the depth of the
 * tree costs time but no stack. Find and Insert must choose sides by the same comparison, or
 * stored keys could not be found.
 */
#include "engine/core/Orvan_HashTree.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

i32 Orvan_HashTree::Find(u32 uKey) const
{
    const Orvan_HashTree_Node* pxNode = m_pxRoot;
    while (pxNode != nullptr)
    {
        if (pxNode->m_uKey == uKey)
        {
            return pxNode->m_iIndex;
        }
        pxNode = uKey >= pxNode->m_uKey ? pxNode->m_pxRight : pxNode->m_pxLeft;
    }
    return -1;
}

i32 Orvan_HashTree::Insert(u32 uKey)
{
    // The largest index is itself usable: with a maximum of 1, two keys get 0 and 1 and the third
    // is refused.
    if (m_uNextIndex > m_uMaxIndex)
    {
        return -1;
    }
    // Points at the link to fill rather than at a node, so an empty tree needs no case of its own.
    Orvan_HashTree_Node** ppxLink = &m_pxRoot;
    while (*ppxLink != nullptr)
    {
        if ((*ppxLink)->m_uKey == uKey)
        {
            return -1;
        }
        ppxLink = uKey >= (*ppxLink)->m_uKey ? &(*ppxLink)->m_pxRight : &(*ppxLink)->m_pxLeft;
    }
    Orvan_HashTree_Node* pxNode = new (std::nothrow) Orvan_HashTree_Node{uKey, static_cast<i32>(m_uNextIndex), nullptr, nullptr};
    if (pxNode == nullptr)
    {
        return -1;
    }
    *ppxLink = pxNode;
    return static_cast<i32>(m_uNextIndex++);
}

void Orvan_HashTree::Reset()
{
    FreeAllRecursive(m_pxRoot);
    m_pxRoot = nullptr;
    m_uNextIndex = 0;
}

void Orvan_HashTree::FreeAllRecursive(Orvan_HashTree_Node* pxNode)
{
    // Rotates left children up instead of recursing, so that a tree that has
    // grown into a long chain cannot run the stack out.
    while (pxNode != nullptr)
    {
        // The left child becomes the top and its right subtree moves under the old top, which
        // keeps every node reachable. A top without a left child can be deleted once its right
        // link is saved.
        if (pxNode->m_pxLeft != nullptr)
        {
            Orvan_HashTree_Node* pxLeft = pxNode->m_pxLeft;
            pxNode->m_pxLeft = pxLeft->m_pxRight;
            pxLeft->m_pxRight = pxNode;
            pxNode = pxLeft;
        }
        else
        {
            Orvan_HashTree_Node* pxRight = pxNode->m_pxRight;
            delete pxNode;
            pxNode = pxRight;
        }
    }
}
