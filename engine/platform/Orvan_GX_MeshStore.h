#pragma once
// What the two model-mesh stores share: a mesh resource starts with its
// name hash, is refused when the store is locked or already holds the hash,
// and is filed only once its loader has taken it whole.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"

template <class T, class Load>
int Orvan_GX_AddMesh(Orvan_TemplateHashTree<T>& rxTree, Orvan_Chunk_Stream& rxStream, u32 uLimit, Load fnLoad)
{
    Orvan_Chunk_Bounded_Stream xBody(rxStream, uLimit);
    u32 uHash = 0;
    xBody >> uHash;
    if (xBody.HasFailed() || rxTree.IsLocked() || rxTree.GetDataByHash(uHash, false) != nullptr)
        return 0;
    T* pxMesh = rxTree.Insert(uHash);
    if (pxMesh == nullptr)
        return 0;
    if (!fnLoad(*pxMesh, xBody))
    {
        rxTree.Remove(uHash);
        return 0;
    }
    return 1;
}

// A big-endian word of a mesh resource (0 once the stream has failed).
inline u32 Orvan_GX_ReadMeshWord(Orvan_Chunk_Bounded_Stream& rxBody)
{
    u32 u = 0;
    rxBody >> u;
    return u;
}
