#pragma once
// Support of the level-entity tests: a server half that records every
// message it is given (type, sender and payload, in the order of arrival,
// in one log shared by all recorders), and helpers that feed chunk bytes
// made by the tools' writers to the readers.
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tools/EntityChunkWriter.h"

#include <vector>

namespace LevelTest
{
struct Received
{
    u32 uReceiver;
    u16 uType;
    u32 uSender;
    std::vector<u8> xPayload;
};
inline std::vector<Received> g_axReceived;

class Recorder : public Orvan_Entity_Server
{
public:
    explicit Recorder(u32 uGUID) : Orvan_Entity_Server(uGUID) { SetClassification(100); }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        const u8* p = pxMessage->GetData();
        g_axReceived.push_back({m_uGUID, pxMessage->uType, pxMessage->uSender,
                                p ? std::vector<u8>(p, p + pxMessage->uDataSize) : std::vector<u8>()});
        return true;
    }
};

// Types received, in order, by one GUID (or by anyone for 0).
inline std::vector<u16> TypesReceived(u32 uReceiver = 0)
{
    std::vector<u16> x;
    for (const Received& r : g_axReceived)
        if (uReceiver == 0 || r.uReceiver == uReceiver)
            x.push_back(r.uType);
    return x;
}

// The first chunk of a writer's content as the dispatcher hands it over:
// the header words in host order and the body behind a header of the given length.
template <class T> T HeaderOf(const std::vector<u8>& xContent, u32 uHeaderLength, std::vector<char>& rxBody)
{
    T xHeader;
    xHeader.m_uID = Orvan_BE_ReadU32(&xContent[0]);
    xHeader.m_uSize = Orvan_BE_ReadU32(&xContent[4]);
    xHeader.m_uVersion = Orvan_BE_ReadU32(&xContent[8]);
    xHeader.m_uFlags = Orvan_BE_ReadU32(&xContent[12]);
    for (u32 i = 0; 16 + 4 * i < uHeaderLength; ++i)
        xHeader.m_auExtra[i] = Orvan_BE_ReadU32(&xContent[16 + 4 * i]);
    rxBody.assign(xContent.begin() + uHeaderLength, xContent.begin() + xHeader.m_uSize);
    return xHeader;
}

// Loads static messages as an SMSG chunk of the given version word and flags.
inline int LoadStaticMessages(u32 uVersionWord, u32 uFlags, u32 uSet,
                              const std::vector<EntityChunkWriter::Block>& xBlocks)
{
    ChunkFileWriter xWriter;
    EntityChunkWriter::AddStaticMessages(xWriter, uVersionWord, uFlags, uSet, xBlocks);
    std::vector<char> xBody;
    Orvan_Chunk_StaticMessages xChunk = HeaderOf<Orvan_Chunk_StaticMessages>(xWriter.Finish(false), 20, xBody);
    return xChunk.Process(xBody.data(), static_cast<u32>(xBody.size()));
}

// Creates what one ENTI chunk names.
inline int ProcessEntity(u32 uFlags, u32 uGUID, u16 uClassId, const std::vector<u8>& xBuffer)
{
    ChunkFileWriter xWriter;
    EntityChunkWriter::AddEntity(xWriter, uFlags, uGUID, uClassId, xBuffer);
    std::vector<char> xBody;
    Orvan_Chunk_Entity xChunk = HeaderOf<Orvan_Chunk_Entity>(xWriter.Finish(false), 24, xBody);
    return xChunk.Process(xBody.empty() ? "" : xBody.data());
}

class Fixture : public EntityTest::Fixture
{
protected:
    void SetUp() override
    {
        EntityTest::Fixture::SetUp();
        g_axReceived.clear();
        Orvan_StaticMessage_System::Initialise();
    }
    void TearDown() override
    {
        Orvan_StaticMessage_System::Shutdown();
        Orvan_StaticMessage_System::SetMessageFilterCallback(nullptr);
        EntityTest::Fixture::TearDown();
    }
};
} // namespace LevelTest
