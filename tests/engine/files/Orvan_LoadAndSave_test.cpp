/*
 * Checks that a checkpoint written to a memory block brings the level back when it is loaded. A
 * block holds 8 bytes of magic, then chunks that each begin with an id and a size, then a
 * terminator of 16 zero bytes. The loader looks at the magic first, resets the level and then
 * reads chunk after chunk, so whatever came before a fault stays loaded. Some tests take blocks
 * from SaveToBuffer, others put them together by hand to place a fault between two entities.
 */
#include "engine/files/Orvan_LoadAndSave.h"
#include "engine/core/Orvan_Core.h"

#include "engine/files/Orvan_SaveBlock.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "game/core/Dosk_ProjectHooks.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tests/support/ConsoleCapture.h"

#include <cstring>
#include <string>

using namespace LevelTest;

namespace
{
constexpr u32 ID_ENTI = Orvan_ChunkID("ENTI");
constexpr u32 ID_SMGM = Orvan_ChunkID("SMGM");
constexpr u32 ID_GUMM = Orvan_Chunk_MetaMusic_Ingame_State::ID;
constexpr u32 ID_GULP = 0x67756C70;

// The ids of a block's chunks by their sizes, up to the zero id (0 ends the
// list); GUIDs of the entity chunks in pGUIDs.
std::vector<u32> ChunkIds(const Orvan_ProtoSaveBlock& rxBlock, std::vector<u32>* pGUIDs = nullptr)
{
    std::vector<u32> x;
    // The first 8 bytes are the magic. The walk relies on the sizes, so it is for blocks the save
    // wrote: a size of 0 under a real id would never move on.
    const u8* p = rxBlock.GetStart() + 8;
    const u8* pEnd = rxBlock.GetStart() + rxBlock.GetUsed();
    while (pEnd - p >= 4)
    {
        const u32 uID = Orvan_BE_ReadU32(p);
        x.push_back(uID);
        if (uID == 0)
            break;
        if (uID == ID_ENTI && pGUIDs)
            pGUIDs->push_back(Orvan_BE_ReadU32(p + 16));
        // Sizes count from the start of a chunk, header included, so adding one leads to the next
        // id.
        p += Orvan_BE_ReadU32(p + 4);
    }
    return x;
}

std::vector<u8> TimeTrigger() { return EntityChunkWriter::TimeTriggerBuffer(true, 65535, 65535, 2.0f, 0); }

// Appends one raw chunk: id, size, version 0, flags 0, then the body.
void AddChunk(Orvan_ProtoSaveBlock& rxBlock, u32 uID, u32 uSize, const std::vector<u8>& xBody)
{
    u8 a[16] = {};
    Orvan_BE_WriteU32(a, uID);
    // Taken as given and not worked out from the body, so a test can write a size that is wrong. A
    // right one counts the header: 16 + 20 = 36 for the game's chunk below.
    Orvan_BE_WriteU32(a + 4, uSize);
    rxBlock.AddData(a, 16);
    if (!xBody.empty())
        rxBlock.AddData(xBody.data(), static_cast<int>(xBody.size()));
}

// An ENTI chunk of a time trigger as the save writes it.
void AddTimeTrigger(Orvan_ProtoSaveBlock& rxBlock, u32 uGUID)
{
    const std::vector<u8> xBuffer = TimeTrigger();
    u8 a[24] = {};
    Orvan_BE_WriteU32(a, ID_ENTI);
    Orvan_BE_WriteU32(a + 4, static_cast<u32>(24 + xBuffer.size()));
    Orvan_BE_WriteU32(a + 16, uGUID);
    Orvan_BE_WriteU16(a + 20, 1);
    rxBlock.AddData(a, 24);
    rxBlock.AddData(xBuffer.data(), static_cast<int>(xBuffer.size()));
}

bool Live(u32 uGUID) { return Orvan_Entity_Server::s_xList.FindLive(uGUID) != nullptr; }

class Checkpoint : public Fixture
{
protected:
    // A test that installs the game's part of checkpoints takes it out again.
    void TearDown() override
    {
        // The hooks were copied when the fixture was built, before a test could install others.
        // They are global, so without this they would reach later tests.
        Orvan_Core::s_xProjectHooks = m_xHooks;
        Fixture::TearDown();
    }
    const Orvan_Core::ProjectHooks m_xHooks = Orvan_Core::s_xProjectHooks;
};
} // namespace

TEST_F(Checkpoint, SavesLiveEntitiesAndDelayedMessagesAndRestoresThemAfterTheReset)
{
    ASSERT_EQ(ProcessEntity(2, 500, 1, TimeTrigger()), 1);
    ASSERT_EQ(ProcessEntity(2, 501, 1, TimeTrigger()), 1);
    ASSERT_TRUE(Live(500) && Live(501));
    Orvan_Entity_Server::s_xList.FindLive(501)->SetThisAndClientsAsDestroyed();
    new Recorder(502); // cannot be saved
    Orvan_StaticMessage_Handler& rxMessages = Orvan_StaticMessage_System::s_xHandler;
    rxMessages.m_axDelayed[0] = {7, 1, 0.25f, 500};
    rxMessages.m_iPending = 1;

    Orvan_StaticSaveBlock xBlock(4096);
    ASSERT_TRUE(Orvan_LoadAndSave::SaveToBuffer(xBlock));
    std::vector<u32> xGUIDs;
    EXPECT_EQ(ChunkIds(xBlock, &xGUIDs), (std::vector<u32>{ID_SMGM, ID_ENTI, ID_GUMM, 0}))
        << "the interactive music's place is always saved";
    EXPECT_EQ(xGUIDs, std::vector<u32>{500}) << "a destroyed entity is never saved";
    // The terminator is a whole empty chunk header and not just the zero id.
    EXPECT_EQ(std::memcmp(xBlock.GetWritePosition() - 16, std::vector<u8>(16, 0).data(), 16), 0);

    // Cleared so that the one message found after loading can only have come from the block.
    rxMessages.m_iPending = 0;
    ASSERT_TRUE(Orvan_LoadAndSave::LoadFromBuffer(xBlock, true));
    EXPECT_TRUE(Live(500));
    EXPECT_FALSE(Live(501));
    EXPECT_FALSE(Live(502)) << "the reset dropped the level's entities";
    ASSERT_EQ(rxMessages.m_iPending, 1);
    EXPECT_EQ(rxMessages.m_axDelayed[0].uBlock, 7);
    EXPECT_EQ(rxMessages.m_axDelayed[0].uSender, 500u);
}

TEST_F(Checkpoint, TheMagicIsFiveLettersInAnyCase)
{
    struct Case
    {
        const char* pszMagic;
        bool bLoads;
    };
    for (const Case& c : {Case{"Orvan   ", true}, Case{"ORVAN   ", true}, Case{"oRvAnXYZ", true},
                          Case{"Orvax   ", false}, Case{"Orva    ", false}})
    {
        SCOPED_TRACE(c.pszMagic);
        // A witness: it vanishes if the loader resets the level and survives if the block is
        // turned away first.
        new Recorder(600);
        Orvan_StaticSaveBlock xBlock(64);
        std::memcpy(xBlock.GetStart(), c.pszMagic, 8);
        // With only the magic and the terminator in the block, the result depends on nothing but
        // the magic.
        xBlock.AddOrvanTerminator();
        EXPECT_EQ(Orvan_LoadAndSave::LoadFromBuffer(xBlock, true), c.bLoads);
        EXPECT_EQ(Live(600), !c.bLoads) << "only a block with the magic resets the level";
        // After a reset FindLive returns null and the delete does nothing; otherwise this clears
        // the way for the next case.
        delete Orvan_Entity_Server::s_xList.FindLive(600);
    }
}

TEST_F(Checkpoint, BrokenBlocksFailAfterTheChunksBeforeTheFault)
{
    struct Case
    {
        const char* pszName;
        void (*pfnFault)(Orvan_ProtoSaveBlock&);
        bool bLoads;
        bool bLaterEntity;
    };
    const Case axCases[] = {
        {"unknown id", [](Orvan_ProtoSaveBlock& b) { AddChunk(b, Orvan_ChunkID("ABCD"), 16, {}); }, false, false},
        {"size past the used bytes", [](Orvan_ProtoSaveBlock& b) { AddChunk(b, ID_SMGM, 400, {}); }, false, false},
        {"size below the header", [](Orvan_ProtoSaveBlock& b) { AddChunk(b, ID_ENTI, 20, {0, 0, 0, 0}); }, false,
         false},
        {"header cut off", [](Orvan_ProtoSaveBlock& b) { b.AddData("ENTI\0\0\0", 8); }, false, false},
        // The game's chunk is stepped over by its size whatever its reader
        // takes (this one's version it does not read, and says so).
        {"game's chunk", [](Orvan_ProtoSaveBlock& b) { AddChunk(b, ID_GULP, 36, std::vector<u8>(20, 0xEE)); }, true,
         true},
    };
    // The game's part of checkpoints reads its chunks.
    Dosk_ProjectHooks::Install();
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Orvan_StaticSaveBlock xBlock(512);
        AddTimeTrigger(xBlock, 700);
        c.pfnFault(xBlock);
        // Entity 701 is live only if the loader got past the chunk in the middle.
        AddTimeTrigger(xBlock, 701);
        if (c.bLoads)
            xBlock.AddOrvanTerminator();
        NewConsoleLines();
        EXPECT_EQ(Orvan_LoadAndSave::LoadFromBuffer(xBlock, true), c.bLoads);
        EXPECT_TRUE(Live(700));
        EXPECT_EQ(Live(701), c.bLaterEntity);
        const std::vector<std::string> xLines = NewConsoleLines();
        EXPECT_EQ(xLines.size(), 1u);
        // A failed EXPECT does not stop the test, so the list is checked before its first line is
        // used.
        if (c.bLoads && !xLines.empty())
        {
            EXPECT_NE(xLines[0].find("gulp"), std::string::npos) << xLines[0];
        }
    }
    // Without a terminator reading ends at the used bytes.
    Orvan_StaticSaveBlock xBlock(512);
    AddTimeTrigger(xBlock, 702);
    // The load fails only at the end of the used bytes, when 702 is already made, and does not
    // take it back.
    EXPECT_FALSE(Orvan_LoadAndSave::LoadFromBuffer(xBlock, true));
    EXPECT_TRUE(Live(702));
}

TEST_F(Checkpoint, ASaveThatDoesNotFitItsBlockFails)
{
    ASSERT_EQ(ProcessEntity(2, 800, 1, TimeTrigger()), 1);
    Orvan_StaticSaveBlock xRoomy(4096);
    ASSERT_TRUE(Orvan_LoadAndSave::SaveToBuffer(xRoomy));
    const u32 uNeeded = xRoomy.GetUsed();
    Orvan_StaticSaveBlock xExact(static_cast<int>(uNeeded));
    EXPECT_TRUE(Orvan_LoadAndSave::SaveToBuffer(xExact));
    // 1 and 16 bytes short cut into the 16-byte terminator, and 17 reaches the chunk before it.
    for (u32 uShort : {1u, 16u, 17u})
    {
        SCOPED_TRACE(uShort);
        Orvan_StaticSaveBlock xBlock(static_cast<int>(uNeeded - uShort));
        EXPECT_FALSE(Orvan_LoadAndSave::SaveToBuffer(xBlock));
    }
}
