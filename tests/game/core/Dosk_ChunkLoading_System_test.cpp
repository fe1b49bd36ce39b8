/*
 * Builds small chunk files on a scratch disc and checks how the game's chunk reader fits under the
 * engine's loader. One test loads a whole file through the engine, with a static message placed
 * behind the chunk in question as a marker that loading went on. The other opens a file by hand,
 * reads the file header and the chunk id in that order, and then calls the game's parser directly
 * to see how much of the stream it consumed.
 */
#include "game/core/Dosk_ChunkLoading_System.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tests/game/core/GameLevelFixture.h"
#include "tools/EntityChunkWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class GameChunks : public GameLevel
{
};
} // namespace

// Each chunk of the game's, whatever its size or whether its reader takes it,
// and a chunk nobody knows, leave the chunk after it to be read.
TEST_F(GameChunks, TheGamesChunksAndUnknownOnesAreSteppedOver)
{
    typedef Dosk_ChunkLoading_System DCLS;
    const struct
    {
        u32 uID;
        // The sizes cover an empty body, one that is not a multiple of four, and a longer one.
        size_t uBody;
    } axCases[] = {{DCLS::CHUNK_IGNORED, 0},         {DCLS::CHUNK_IGNORED, 3},  {DCLS::CHUNK_IGNORED, 200},
                   {DCLS::CHUNK_PLAYER_UPGRADES, 8}, {DCLS::CHUNK_PLAYER_PROFILE, 8}, {DCLS::CHUNK_GAME_STATS, 8},
                   {Orvan_ChunkID("zzzz"), 12}};
    int iFile = 0;
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.uID);
        ChunkFileWriter xWriter;
        xWriter.AddChunk(c.uID, 1, 0, {}, std::vector<u8>(c.uBody, 0xA5));
        EntityChunkWriter::Message xMessage;
        xMessage.uType = 7;
        xMessage.uDestination = 100;
        // This message is counted only if the loader found the right end of the chunk before it.
        EntityChunkWriter::AddStaticMessages(xWriter, 0, {{xMessage}});
        const std::string szName = "chunks" + std::to_string(iFile++) + ".vela";
        m_xDisc.Write("envs/" + szName, xWriter.FinishPlainFile());

        // The count expected below is 1 in each pass, so the message of the pass before must be
        // gone by now.
        EnterLevel("envs\\empty.vela");
        EXPECT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile(("envs\\" + szName).c_str(), nullptr));
        EXPECT_EQ(Orvan_StaticMessage_System::s_xHandler.GetNumberOfMessagesInBlock(0), 1);
    }
}

// Offered a chunk: the game's ids have their header read and are taken, even
// when the reader refuses; any other id is left unread.
TEST_F(GameChunks, TheParserTakesOnlyItsOwnIds)
{
    typedef Dosk_ChunkLoading_System DCLS;
    const struct
    {
        u32 uID;
        bool bTaken;
    } axCases[] = {{DCLS::CHUNK_IGNORED, true},
                   {DCLS::CHUNK_PLAYER_UPGRADES, true},
                   {DCLS::CHUNK_PLAYER_PROFILE, true},
                   {DCLS::CHUNK_GAME_STATS, true},
                   {Orvan_ChunkID("dhsl"), false},
                   {Orvan_ChunkID("ENTI"), false}};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.uID);
        ChunkFileWriter xWriter;
        xWriter.AddChunk(c.uID, 2, 0, {}, std::vector<u8>(20, 0));
        m_xDisc.Write("one.bin", xWriter.FinishPlainFile());
        const int iFile = Orvan_FileAccess::Open("one.bin");
        ASSERT_GE(iFile, 0);
        ASSERT_TRUE(Orvan_FileAccess::ProcessOrvanFileHeader(iFile));
        Orvan_Chunk_File_Stream xStream(iFile);
        Orvan_Chunk_Header xHeader;
        ASSERT_TRUE(xStream.ReadChunk_GetNextID(&xHeader));
        // A chunk that is not taken must leave the stream here, with the rest of its header still
        // to be read.
        const u32 uAfterID = xStream.GetPosition();
        EXPECT_EQ(Dosk_ChunkLoading_System::ParseChunk(&xHeader, xStream), c.bTaken);
        if (c.bTaken)
        {
            EXPECT_EQ(xStream.GetState(), Orvan_Chunk_Stream::STATE_HEADER_READ);
            EXPECT_EQ(xHeader.m_uVersion, 2u);
            // The size read back is 16 more than the 20 bytes of body, so it is not the body's
            // length alone.
            EXPECT_EQ(xHeader.m_uSize, 36u);
        }
        else
        {
            EXPECT_EQ(xStream.GetPosition(), uAfterID);
        }
        Orvan_FileAccess::Close(iFile);
    }
}
