#pragma once
// Support of the level-logic tests: a watcher that records what it gets,
// static-message blocks 1 to 20 that each send type 100 + n to it, and
// helpers that write an entity back in its buffer and stream forms.
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tools/LevelLogicWriter.h"

namespace LevelLogicTest
{
using namespace LevelTest;
using LevelLogicWriter::Bytes;

constexpr u32 WATCHER = 5000;

class LogicFixture : public LevelTest::Fixture
{
protected:
    void SetUp() override
    {
        LevelTest::Fixture::SetUp();
        new Recorder(WATCHER);
        std::vector<EntityChunkWriter::Block> xBlocks(21);
        for (u16 b = 1; b <= 20; ++b)
        {
            EntityChunkWriter::Message m;
            m.uType = static_cast<u16>(100 + b);
            m.uDestination = WATCHER;
            xBlocks[b] = {m};
        }
        ASSERT_EQ(LoadStaticMessages(6, 0, 0, xBlocks), 1);
        Orvan_Timers::s_fGameTime = 0.0f;
    }
    void TearDown() override
    {
        Orvan_Timers::s_fGameTime = 0.0f;
        LevelTest::Fixture::TearDown();
    }

    // Block numbers the watcher has been sent, in order; then forgets them.
    static std::vector<u16> Fired()
    {
        std::vector<u16> x;
        for (u16 u : TypesReceived(WATCHER))
            x.push_back(static_cast<u16>(u - 100));
        g_axReceived.clear();
        return x;
    }

    // Sends a message with a payload of big-endian words to the entity.
    static void Post(u32 uGUID, u16 uType, const std::vector<u8>& xPayload = {})
    {
        Orvan_Message* m = Make(uType, uGUID, 999, static_cast<u32>(xPayload.size()));
        ASSERT_NE(m, nullptr);
        for (size_t i = 0; i < xPayload.size(); ++i)
            m->GetData()[i] = xPayload[i];
        Orvan_Network::Send(m, true, true);
    }

    template <class T> static T* Server(u32 uGUID)
    {
        return dynamic_cast<T*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    template <class T> static T* Client(u32 uGUID)
    {
        return dynamic_cast<T*>(Orvan_Entity_Client::s_xList.FindLive(uGUID));
    }

    // The chunk buffer the entity writes.
    static std::vector<u8> Filled(Orvan_Entity_Server* pxEntity)
    {
        std::vector<u8> x(pxEntity->GetChunkBufferSize());
        char* p = reinterpret_cast<char*>(x.data());
        pxEntity->FillInChunkBuffer(p);
        EXPECT_EQ(p, reinterpret_cast<char*>(x.data()) + x.size());
        return x;
    }
    // The save stream the entity writes.
    static std::vector<u8> Streamed(const Orvan_Entity_Server* pxEntity)
    {
        Orvan_Chunk_Memory_Stream xStream;
        pxEntity->WriteToChunkStream(xStream);
        return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
    }
};
} // namespace LevelLogicTest
