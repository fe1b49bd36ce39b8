// Built from the engine's and the console layer's libraries alone, every
// object of them linked in: it links only while nothing in the engine calls
// the AI library or the game, and runs the engine without them.
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_LoadAndSave.h"
#include "engine/files/Orvan_SaveBlock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
void Handler(const Orvan_Message*) {}

// An ENTI chunk's header and body as the dispatcher hands them over.
bool Process(u32 uGUID, u16 uClassId, const std::vector<u8>& xBody)
{
    Orvan_Chunk_Entity xChunk;
    xChunk.m_uID = Orvan_Chunk_Entity::ID;
    xChunk.m_uSize = Orvan_Chunk_Entity::HEADER_LENGTH + static_cast<u32>(xBody.size());
    xChunk.m_auExtra[0] = uGUID;
    xChunk.m_auExtra[1] = static_cast<u32>(uClassId) << 16;
    return xChunk.Process(xBody.empty() ? "" : reinterpret_cast<const char*>(xBody.data())) == 1;
}
} // namespace

TEST(EngineAlone, StartsMakesEntitiesSavesAndStops)
{
    Orvan_Core::EarlyInitialise();
    Orvan_Core::LateInitialise();
    Orvan_Network::Initialise(false, true, Handler, Handler, 2, 2, 1, nullptr);

    // The engine's table answers its own ids; the AI library's and the
    // game's are not there to answer theirs.
    const std::vector<u8> xTimer = Orvan_EntityRecord::Build([](Orvan_RecordCodec& c) {
        bool bActive = true;
        Orvan_ServerEntity_Trigger::Blocks xBlocks;
        f32 fDuration = 2.0f, fLeft = 2.0f;
        u32 uSettings = 0;
        Orvan_ServerEntity_Activatable::DescribePart(c, bActive, nullptr);
        Orvan_ServerEntity_Trigger::DescribePart(c, xBlocks, nullptr);
        Orvan_ServerEntity_TimeTrigger::DescribePart(c, fDuration, fLeft, uSettings);
    });
    EXPECT_TRUE(Process(5000, Orvan_ServerEntity_TimeTrigger::CLASS_ID, xTimer));
    EXPECT_TRUE(Process(5001, 55, {0, 0, 0, 0}));
    EXPECT_TRUE(Process(5002, 0x8001, {0, 0, 0, 0}));
    EXPECT_NE(Orvan_Entity_Server::s_xList.FindLive(5000), nullptr);
    EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(5001), nullptr);
    EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(5002), nullptr);
    EXPECT_EQ(Orvan_ChunkLoading_System::FindReader(Orvan_ChunkID("NAV1")), nullptr);

    // A checkpoint without the game's part saves and restores the timer.
    Orvan_StaticSaveBlock xBlock(1024);
    EXPECT_TRUE(Orvan_LoadAndSave::SaveToBuffer(xBlock));
    EXPECT_TRUE(Orvan_LoadAndSave::LoadFromBuffer(xBlock, true));
    EXPECT_NE(Orvan_Entity_Server::s_xList.FindLive(5000), nullptr);

    Orvan_Network::Shutdown();
    Orvan_Core::Reset();
    Orvan_Core::Shutdown();
}
