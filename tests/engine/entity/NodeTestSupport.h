#pragma once
// Support of the node, spline and start point tests: records from the tools'
// writer read through the ENTI reader or straight into a live entity.
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tools/NodeChunkWriter.h"

#include <vector>

namespace NodeTest
{
// The server half the ENTI reader makes of a record (null when refused).
template <class T> T* Load(u16 uClass, u32 uGUID, const std::vector<u8>& xRecord)
{
    LevelTest::ProcessEntity(Orvan_Chunk_Entity::FLAG_NO_CLIENT_HALF, uGUID, uClass, xRecord);
    return dynamic_cast<T*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
}

// Reads a record into a live entity through a memory stream.
template <class T> void ReadInto(T& rxEntity, const std::vector<u8>& xRecord)
{
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xRecord.data()), static_cast<u32>(xRecord.size()));
    rxEntity.ReadFromChunkStream(xStream);
}

// What WriteToChunkStream writes.
template <class T> std::vector<u8> Written(const T& rxEntity)
{
    Orvan_Chunk_Memory_Stream xStream;
    rxEntity.WriteToChunkStream(xStream);
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

// A message of the type with a payload of big-endian words, sent to the GUID.
inline bool Deliver(Orvan_Entity_Server& rxTo, u16 uType, const std::vector<u32>& xWords = {})
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(uType, static_cast<unsigned int>(4 * xWords.size()), 0, nullptr);
    if (!pxMessage)
        return false;
    for (size_t i = 0; i < xWords.size(); ++i)
        Orvan_BE_WriteU32(pxMessage->GetData() + 4 * i, xWords[i]);
    pxMessage->uDestination = rxTo.GetGUID();
    pxMessage->uSender = rxTo.GetGUID();
    const bool bTaken = rxTo.HandleMessage(pxMessage);
    Orvan_Network::DestroyMessage(pxMessage);
    return bTaken;
}
} // namespace NodeTest
