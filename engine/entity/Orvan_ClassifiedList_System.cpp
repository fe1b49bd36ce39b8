/*
 * Hands out and takes back the nodes of the classified lists from two shared pools, one for each
 * node kind. The pools are made by Initialise or by the first allocation, whichever comes first,
 * and live until Shutdown.
 */
#include "engine/entity/Orvan_ClassifiedList_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResizingMempool.h"
#include "engine/entity/Orvan_Classified_List.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ResizingMempool* Orvan_ClassifiedList_System::s_pxClassifiedNodePool = nullptr;
Orvan_ResizingMempool* Orvan_ClassifiedList_System::s_pxClassificationNodePool = nullptr;

namespace
{
// Both node kinds of every list instantiation share one layout.
constexpr u32 ENTRY_NODE_SIZE = sizeof(Orvan_Classified_List_Entry<void>);
constexpr u32 CLASSIFICATION_NODE_SIZE = sizeof(Orvan_Classified_List_ClassNode<void>);

// Makes only the pools that are missing, so it can be called before each allocation and tries
// again after an earlier failure.
bool MakePools()
{
    if (!Orvan_ClassifiedList_System::s_pxClassifiedNodePool)
        Orvan_ClassifiedList_System::s_pxClassifiedNodePool = new (std::nothrow)
            Orvan_ResizingMempool(Orvan_ClassifiedList_System::CLASSIFIED_NODES_PER_CHUNK, ENTRY_NODE_SIZE);
    if (!Orvan_ClassifiedList_System::s_pxClassificationNodePool)
        Orvan_ClassifiedList_System::s_pxClassificationNodePool = new (std::nothrow) Orvan_ResizingMempool(
            Orvan_ClassifiedList_System::CLASSIFICATION_NODES_PER_CHUNK, CLASSIFICATION_NODE_SIZE);
    return Orvan_ClassifiedList_System::s_pxClassifiedNodePool &&
           Orvan_ClassifiedList_System::s_pxClassificationNodePool;
}
} // namespace

void Orvan_ClassifiedList_System::Initialise() { MakePools(); }

// The pointers must become null: list destructors test one to see whether their nodes still exist,
// and the free functions then do nothing.
void Orvan_ClassifiedList_System::Shutdown()
{
    delete s_pxClassifiedNodePool;
    delete s_pxClassificationNodePool;
    s_pxClassifiedNodePool = nullptr;
    s_pxClassificationNodePool = nullptr;
}

void* Orvan_ClassifiedList_System::AllocateClassifiedNode()
{
    // Both pools must exist, so a failure to make either one gives null here.
    return MakePools() ? s_pxClassifiedNodePool->Allocate() : nullptr;
}

void* Orvan_ClassifiedList_System::AllocateClassificationNode()
{
    return MakePools() ? s_pxClassificationNodePool->Allocate() : nullptr;
}

void Orvan_ClassifiedList_System::FreeClassifiedNode(void* pNode)
{
    // Without a pool the node's memory has already gone with it, so there is nothing to free.
    if (s_pxClassifiedNodePool)
        s_pxClassifiedNodePool->Free(pNode);
}

void Orvan_ClassifiedList_System::FreeClassificationNode(void* pNode)
{
    if (s_pxClassificationNodePool)
        s_pxClassificationNodePool->Free(pNode);
}
