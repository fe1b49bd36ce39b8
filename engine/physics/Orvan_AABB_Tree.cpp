#include "engine/physics/Orvan_AABB_Tree.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/files/Orvan_Chunk_Stream.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_AABB_Tree::~Orvan_AABB_Tree()
{
    Orvan_ResourceAllocator::PushResource(1);
    delete[] m_pxNodes;
    Orvan_ResourceAllocator::PopResource();
}

void Orvan_AABB_Tree_Node::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    for (u8& uc : m_aucMinStep)
        rxStream >> uc;
    for (u8& uc : m_aucMaxStep)
        rxStream >> uc;
    rxStream >> m_uChild1 >> m_uChild2 >> m_ucFlags;
    if (rxStream.GetChunkSize() & 1)
        rxStream.SkipPadding(1);
}
