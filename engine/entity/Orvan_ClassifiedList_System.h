#pragma once
// Node pools of the classified entity lists: entry nodes and classification
// nodes, each from a pool that grows by chunks and gives a chunk back when
// its last node is freed.
#include "engine/core/Orvan_Types.h"

class Orvan_ResizingMempool;

class Orvan_ClassifiedList_System
{
public:
    static constexpr u32 CLASSIFIED_NODES_PER_CHUNK = 256;
    static constexpr u32 CLASSIFICATION_NODES_PER_CHUNK = 64;

    static void Initialise();
    static void Shutdown();

    // Null when memory runs out. A list built before start-up may ask
    // before Initialise: the pools are then made on first use.
    static void* AllocateClassifiedNode();
    static void* AllocateClassificationNode();
    // A node that lies in no chunk is ignored.
    static void FreeClassifiedNode(void* pNode);
    static void FreeClassificationNode(void* pNode);

    static Orvan_ResizingMempool* s_pxClassifiedNodePool;
    static Orvan_ResizingMempool* s_pxClassificationNodePool;
};
