/*
 * Builds level chunks in memory, puts them on a test disc and checks what their readers make of
 * them. Tests either load a whole file with LoadOrvanFile, which passes chunks on to their readers
 * and may pull in further files, or hand a single chunk to one reader through Run. Results land in
 * state outside the tests, such as the current environment and the navigation handler, so the
 * fixture sets it up and clears it around each test. Refusals show as a result of 0, as lines on
 * the console or as bytes left unread. The last test concerns the chunk writer alone.
 */
#include "engine/files/Orvan_LevelChunks.h"

#include "ai/core/Orvan_Chunk_Navigation.h"
#include "ai/core/Orvan_AI_Navigation_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/physics/Orvan_AABB_Tree.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestDisc.h"
#include "tools/LevelChunkWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace LevelChunkWriter;

namespace
{
const Orvan_Matrix_3x3 IDENTITY = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class LevelChunks : public testing::Test
{
protected:
    void SetUp() override
    {
        // The language files named below are the English ones, whatever
        // language a test before left.
        Orvan_LocalisedText::Initialise(ORVAN_LANGUAGE_ENGLISH);
        Orvan_FileAccess::Initialise();
        Orvan_AI_Navigation_System::Initialise();
        // The readers write into whatever environment is current. Making it this member lets the
        // tests look at the results directly.
        Orvan_Environment_System::s_pxCurrentEnvironment = &m_xEnvironment;
        Orvan_ChunkLoading_System::s_fUncompressedFileSize = 0.0f;
    }
    void TearDown() override
    {
        // The module handler points into the loaded environment; both go, as at a level reset.
        Orvan_Module_System::Reset();
        // The environment is a member of the fixture, so this has to happen before the fixture
        // goes. The shutdowns run in the reverse order of the starts in SetUp.
        Orvan_Environment_System::Reset();
        Orvan_AI_Navigation_System::Shutdown();
        Orvan_FileAccess::Shutdown();
        Orvan_LocalisedText::Shutdown();
    }

    // Writes a level file of the writer's chunks.
    void WriteFile(const std::string& xName, ChunkFileWriter& rxWriter) { m_xDisc.Write(xName, rxWriter.FinishPlainFile()); }

    // Runs one reader on the first chunk of the writer, as the dispatcher
    // does: the header read, the file positioned at the body.
    // A file's problems are named once a run: a refusal looked for is of a
    // file of its own name.
    template <class T> int Run(ChunkFileWriter& rxWriter, u32 uHeaderLength, const char* pszFile = "chunk.bin")
    {
        // The file holds the body and whatever follows the chunk.
        const std::vector<u8> x = rxWriter.Finish(false);
        std::vector<char> xBody;
        // uHeaderLength is 16 bytes for id, size, version and flags plus 4 for each word a chunk
        // type adds: 24 for navigation with two, 28 for a resource with three.
        T xChunk = LevelTest::HeaderOf<T>(x, uHeaderLength, xBody);
        // The header is cut off, so file position 0 is the first byte of the body. Bytes after the
        // chunk stay in the file, which lets a test see a reader that goes beyond its chunk.
        m_xDisc.Write(pszFile, std::vector<u8>(x.begin() + uHeaderLength, x.end()));
        const int iFile = Orvan_FileAccess::Open(pszFile);
        EXPECT_GE(iFile, 0);
        const int iResult = xChunk.Process(iFile);
        m_uLeftInFile = Orvan_FileAccess::Platform_GetFileSize(iFile) - Orvan_FileAccess::GetFilePosition(iFile);
        Orvan_FileAccess::Close(iFile);
        return iResult;
    }

    // The count is the highest index given plus one, not the number of chunks read: a chunk for
    // index 7 makes it 8 whatever lies below.
    u32 StartPositions() const { return static_cast<u32>(m_xEnvironment.m_iStartPositionCount); }

    TestDisc m_xDisc;
    Orvan_Environment m_xEnvironment;
    u32 m_uLeftInFile = 0;
};

Navigation SmallGraph(u32 uVersion)
{
    // The counts have to add up. Waypoints 0, 1 and 2 own 2, 0 and 1 of the three connections, and
    // 1, 0 and 2 of the three cover indices, handed out in that order. Link targets stay below 3
    // and cover indices below 2.
    Navigation n;
    n.uVersion = uVersion;
    n.xWaypoints.resize(3);
    n.xWaypoints[0] = {{1, 2, 3}, 1.5f, 2, 4, 0x1234, 1};
    n.xWaypoints[1] = {{4, 5, 6}, 2.0f, 0, 0, 0, 0};
    n.xWaypoints[2] = {{7, 8, 9}, 3.0f, 1, 1, 0, 2};
    n.xConnections = {{1, 0x101, 1.239f}, {2, 0, 0.5f}, {0, 4, 2.0f}};
    n.xCoverIndices = {0, 1, 1};
    n.xCoverpoints = {{{10, 11, 12}, 7, {8, 9}}, {{13, 14, 15}, 1, {2, 3}}};
    n.xRootBox = {-1, 10, -2, 20, -3, 30};
    return n;
}
} // namespace

TEST_F(LevelChunks, FileInfoLoadsTheLanguageFileAndSetsTheTopLevelsSize)
{
    ChunkFileWriter xLevel;
    AddFileInfo(xLevel, true, 1234, 1);
    // The level gives index 0 and the language file index 1, so a count of 2 needs the second file
    // as well.
    AddStartPosition(xLevel, 2, IDENTITY, {1, 1, 1}, 0);
    WriteFile("lvl.orvBE", xLevel);
    // The language file names itself: nothing more is loaded from it.
    ChunkFileWriter xLanguage;
    AddFileInfo(xLanguage, true, 99);
    AddStartPosition(xLanguage, 2, IDENTITY, {2, 2, 2}, 1);
    WriteFile("lvl.enBE", xLanguage);

    EXPECT_TRUE(LoadOrvanFile("lvl.orvBE"));
    EXPECT_EQ(StartPositions(), 2u) << "the language file was loaded";
    EXPECT_FLOAT_EQ(Orvan_ChunkLoading_System::s_fUncompressedFileSize, 1234.0f) << "a nested size is not used";

    ChunkFileWriter xNoFlag;
    AddFileInfo(xNoFlag, false, 0);
    EXPECT_EQ(Run<Orvan_Chunk_FileInfo>(xNoFlag, 16), 1);
    ChunkFileWriter xCut;
    // Two bytes of body, where the size word needs four.
    xCut.AddChunk(Orvan_ChunkID("FNFO"), 0, 0, {}, {0, 0});
    EXPECT_EQ(Run<Orvan_Chunk_FileInfo>(xCut, 16), 0) << "no size word in the chunk";
}

TEST_F(LevelChunks, StartPositionsByVersionKeepThoseGivenBefore)
{
    const Orvan_Matrix_3x3 xTurned = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    ChunkFileWriter xWriter;
    AddStartPosition(xWriter, 3, IDENTITY, {5, 6, 7}, 0, 77);
    AddStartPosition(xWriter, 2, IDENTITY, {8, 9, 10}, 2, 55);
    AddStartPosition(xWriter, 1, xTurned, {1, 2, 3}, 2); // versions 0 and 1 always name entry 0
    // This chunk holds no start position. It must be passed without a line on the console, since
    // the one line expected below is the refusal.
    AddResourceFileList(xWriter, std::vector<u8>(40, 0xEE));
    AddStartPosition(xWriter, 2, IDENTITY, {0, 0, 0}, Orvan_Chunk_StartPosition::MAX_START_POSITIONS);
    WriteFile("start.orvBE", xWriter);
    NewConsoleLines();
    EXPECT_TRUE(LoadOrvanFile("start.orvBE"));

    ASSERT_EQ(StartPositions(), 3u) << "an index beyond the limit is refused";
    const Orvan_Environment_StartPosition* p = m_xEnvironment.m_pxStartPositions;
    // Entry 0 was given twice. The version 1 chunk replaced position and orientation, where
    // element 2 is 1 in xTurned and 0 in IDENTITY, and left the word 77 from the version 3 chunk.
    EXPECT_EQ(p[0].m_xPosition.x, 1.0f);
    EXPECT_EQ(p[0].m_xOrientation[2], 1.0f) << "the orientation of the first chunk";
    EXPECT_EQ(p[0].m_uWord, 77u) << "version 1 has no word";
    // No chunk named entry 1. It exists because index 2 raised the count to 3, and holds default
    // values.
    EXPECT_EQ(p[1].m_xPosition.y, -0.2f) << "defaults";
    EXPECT_EQ(p[1].m_uWord, 0u);
    EXPECT_EQ(p[2].m_xPosition.z, 10.0f);
    EXPECT_EQ(p[2].m_uWord, 0u) << "version 2 has no word";
    EXPECT_EQ(NewConsoleLines().size(), 1u) << "the refusal";
}

TEST_F(LevelChunks, ResourcesGoByTypeAndNeverLeaveTheirChunk)
{
    struct Case
    {
        const char* pszName;
        u32 uType, uParameter;
        std::vector<u8> xData;
        int iResult;
        int iLeftInFile = -1; // bytes of the data left unread, when it matters
    };
    const u32 uLying = 1000;
    // The result is not simply whether something was loaded: a texture without data and world
    // geometry of an unknown version give 1, while an unknown type and data that do not fit give
    // 0.
    const Case axCases[] = {
        {"no resource of type 1", 1, 0, {1, 2, 3, 4}, 0},
        {"unknown type", 9, 0, {}, 0},
        {"sound, not loaded yet", 3, 7, {1, 2, 3, 4}, 0},
        {"sound properties of no sound", 4, 0, SoundPropertiesData({{5, {1, -1, 0, 2}}}), 1},
        {"sound ids, version 0", 5, 0, SoundIDMappingData(0, {{1, 2}, {3, 4}}), 1},
        {"sound ids, version 1", 5, 0, SoundIDMappingData(1, {{1, 2, 3}}), 1},
        {"sound ids that do not fit", 5, 0, {0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 1}, 0},
        {"properties that do not fit", 4, 0, {0, 0, 0, 0, 0x10, 0, 0, 0}, 0},
        {"texture without data", 2, 0, {}, 1},
        {"texture the table refuses", 2, 4, {1, 2, 3, 4}, 1},
        {"world geometry of a version it does not know", 0, 0, {1, 2, 3, 4}, 1},
        {"world geometry whose header is cut", 0, 0, {0, 0, 0, 1, 0, 0}, 0},
        {"no platform resource of sub-type 1", 0, 1, {1, 2, 3, 4}, 0, 4},
        {"unknown platform resource", 0, 9, {1, 2, 3, 4}, 0, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        ChunkFileWriter xWriter;
        AddResource(xWriter, c.uType, c.uParameter, "textures\\rock", c.xData);
        EXPECT_EQ(Run<Orvan_Chunk_ResourceFile>(xWriter, 28), c.iResult);
        if (c.iLeftInFile >= 0)
        {
            EXPECT_EQ(m_uLeftInFile, u32(c.iLeftInFile));
        }
    }
    // A data size beyond the chunk, or a name without its end, is refused
    // without reading past the chunk.
    ChunkFileWriter xLying;
    AddResource(xLying, 3, 0, "snd", {1, 2, 3, 4}, 0, 0, &uLying);
    // These 1,000 bytes follow the chunk in the file, so the lying size would find data to read.
    // Only a check against the chunk's own size can refuse it.
    xLying.AddRaw(std::vector<u8>(uLying, 0));
    NewConsoleLines();
    EXPECT_EQ(Run<Orvan_Chunk_ResourceFile>(xLying, 28, "lying.bin"), 0);
    EXPECT_EQ(m_uLeftInFile, 4u + uLying) << "only the name was read";
    EXPECT_EQ(NewConsoleLines(),
              std::vector<std::string>{"File lying.bin: resource 'snd': 1000 bytes of data do not fit the chunk"});
    ChunkFileWriter xNoEnd;
    xNoEnd.AddChunk(Orvan_ChunkID("RSCF"), 0, 0, {3, 0, 0}, {'a', 'b', 'c', 'd'});
    // The zero that would end the name lies just past the chunk. A reader that went on would take
    // the name for "abcde".
    xNoEnd.AddRaw({'e', 0, 0, 0});
    EXPECT_EQ(Run<Orvan_Chunk_ResourceFile>(xNoEnd, 28), 0);
    EXPECT_EQ(m_uLeftInFile, 4u) << "the word after the chunk is not read";
}

TEST_F(LevelChunks, AResourceNamesAChunkFileToLoadOrItsLanguageFile)
{
    ChunkFileWriter xPart;
    AddStartPosition(xPart, 2, IDENTITY, {1, 1, 1}, 3);
    WriteFile("part.orvBE", xPart);
    ChunkFileWriter xLanguage;
    AddStartPosition(xLanguage, 2, IDENTITY, {1, 1, 1}, 5);
    WriteFile("words.enBE", xLanguage);
    ChunkFileWriter xLevel;
    AddResource(xLevel, 6, 0, "part.orvBE", {});
    // A file that is not there does not fail the level, and the resource after it is still
    // handled.
    AddResource(xLevel, 6, 0, "missing.orvBE", {});
    AddResource(xLevel, 6, 0, "words", {}, 0, 1); // no extension: one is added
    WriteFile("level.orvBE", xLevel);
    NewConsoleLines();
    EXPECT_TRUE(LoadOrvanFile("level.orvBE"));
    EXPECT_EQ(StartPositions(), 6u);

    // A name that already is the language file is still loaded.
    ChunkFileWriter xSame;
    AddStartPosition(xSame, 2, IDENTITY, {1, 1, 1}, 7);
    WriteFile("same.enBE", xSame);
    ChunkFileWriter xSecond;
    AddResource(xSecond, 6, 0, "same.enBE", {}, 0, 1);
    WriteFile("second.orvBE", xSecond);
    EXPECT_TRUE(LoadOrvanFile("second.orvBE"));
    EXPECT_EQ(StartPositions(), 8u);
}

TEST_F(LevelChunks, NavigationOfEveryLayoutReachesTheHandler)
{
    for (u32 uVersion : {10u, 11u, 13u, 14u})
    {
        SCOPED_TRACE(uVersion);
        // A handler that holds waypoints refuses a further chunk, so each version starts from an
        // empty one.
        Orvan_AI_Navigation_System::Reset();
        Navigation n = SmallGraph(uVersion);
        n.uFlags = 7;
        n.uPointCount = 2;
        n.uList8Count = 3;
        n.uList24Count = 1;
        ChunkFileWriter xWriter;
        AddNavigation(xWriter, n);
        ASSERT_EQ(Run<Orvan_Chunk_Navigation>(xWriter, 24), 1);
        EXPECT_EQ(m_uLeftInFile, 0u) << "every list read";

        const Orvan_AI_Navigation_Handler& h = Orvan_AI_Navigation_System::s_xHandler;
        ASSERT_TRUE(h.m_bNavigationPresent);
        ASSERT_EQ(h.m_uWaypointCount, 3u);
        EXPECT_EQ(h.m_pxWaypoints[2].m_xPosition.z, 9.0f);
        EXPECT_EQ(h.m_pxWaypoints[0].m_uWord, 0x1234u);
        // All connections lie in one array and each waypoint points at its own run. Waypoint 0 has
        // two, so waypoint 2 starts at element 2, and waypoint 1 with none gets null.
        EXPECT_EQ(h.m_pxWaypoints[0].m_pxConnections, h.m_pxConnections);
        EXPECT_EQ(h.m_pxWaypoints[1].m_pxConnections, nullptr);
        EXPECT_EQ(h.m_pxWaypoints[2].m_pxConnections, h.m_pxConnections + 2);
        EXPECT_EQ(h.m_pxConnections[0].m_uCost, 123u) << "1.239 is cut to 123";
        EXPECT_EQ(h.m_pxConnections[0].m_uFlags, 0x100u) << "the blocked bit is cleared";
        EXPECT_EQ(h.m_pxConnections[2].m_uTarget, 0u);
        EXPECT_EQ(h.m_pucWeights[1], 0u);
        ASSERT_EQ(h.m_uCoverpointCount, 2u);
        EXPECT_EQ(h.m_pxCoverData[0].m_puCoverIndices, h.m_puCoverIndices);
        EXPECT_EQ(h.m_pxCoverData[1].m_puCoverIndices, nullptr);
        EXPECT_EQ(h.m_pxCoverData[2].m_puCoverIndices, h.m_puCoverIndices + 1);
        EXPECT_EQ(h.m_pxCoverpoints[0].m_aucValues[1], 9u);
        ASSERT_NE(h.m_pxWaypointTree, nullptr);
        // The box is taken from the chunk and not worked out from the waypoints, whose z goes no
        // higher than 9.
        EXPECT_EQ(h.m_pxWaypointTree->m_xRootBox.fMaxZ, 30.0f);
        EXPECT_EQ(h.m_pxWaypointTree->m_pxNodes[1].m_uChild2, 2u);
    }
}

TEST_F(LevelChunks, NavigationWithoutCoverOrWaypoints)
{
    Navigation n = SmallGraph(14);
    n.xCoverpoints.clear();
    ChunkFileWriter xNoCover;
    AddNavigation(xNoCover, n);
    ASSERT_EQ(Run<Orvan_Chunk_Navigation>(xNoCover, 24), 1);
    EXPECT_EQ(Orvan_AI_Navigation_System::s_xHandler.m_pxCoverData, nullptr);
    EXPECT_EQ(Orvan_AI_Navigation_System::s_xHandler.m_uCoverIndexCount, 0u);

    Orvan_AI_Navigation_System::Reset();
    Navigation xNoWaypoints;
    xNoWaypoints.xCoverpoints.resize(1);
    ChunkFileWriter xEmpty;
    AddNavigation(xEmpty, xNoWaypoints);
    ASSERT_EQ(Run<Orvan_Chunk_Navigation>(xEmpty, 24), 1);
    EXPECT_FALSE(Orvan_AI_Navigation_System::s_xHandler.m_bNavigationPresent);
    EXPECT_EQ(Orvan_AI_Navigation_System::s_xHandler.m_pxWaypointTree, nullptr);
    EXPECT_EQ(Orvan_AI_Navigation_System::s_xHandler.m_uCoverpointCount, 1u);

    // Without waypoints a further chunk is taken, and replaces what was there.
    ChunkFileWriter xGraph;
    AddNavigation(xGraph, SmallGraph(14));
    ASSERT_EQ(Run<Orvan_Chunk_Navigation>(xGraph, 24), 1);
    EXPECT_EQ(Orvan_AI_Navigation_System::s_xHandler.m_uCoverpointCount, 2u);
}

TEST_F(LevelChunks, NavigationThatDoesNotAddUpIsRefusedWhole)
{
    struct Case
    {
        const char* pszName;
        void (*pfnBreak)(Navigation&);
    };
    // Each case upsets one rule that the graph must keep. Link target 3 and cover index 2 are one
    // past the last waypoint and the last cover point.
    const Case axCases[] = {
        {"newer version", [](Navigation& n) { n.uVersion = 15; }},
        {"more links than connections", [](Navigation& n) { n.xWaypoints[1].ucConnectionCount = 1; }},
        {"a link to no waypoint", [](Navigation& n) { n.xConnections[1].uTarget = 3; }},
        {"more cover indices named than given", [](Navigation& n) { n.xWaypoints[1].uCoverIndexCount = 1; }},
        {"a cover index to no cover point", [](Navigation& n) { n.xCoverIndices[2] = 2; }},
        {"a list that does not fit", [](Navigation& n) { n.uFlags = 2, n.uList24Count = 0; }},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Navigation n = SmallGraph(14);
        c.pfnBreak(n);
        ChunkFileWriter xWriter;
        AddNavigation(xWriter, n);
        std::vector<u8> x = xWriter.Finish(false);
        // Only the last case sets this value. Its list is empty, so its count is the last word of
        // the chunk, and 50 then promises entries that are not there.
        if (n.uFlags == 2)
            Orvan_BE_WriteU32(&x[x.size() - 4], 50); // the count, then nothing
        ChunkFileWriter xPatched;
        xPatched.AddRaw(x);
        NewConsoleLines();
        EXPECT_EQ(Run<Orvan_Chunk_Navigation>(xPatched, 24), 0);
        EXPECT_EQ(Orvan_AI_Navigation_System::s_xHandler.m_uWaypointCount, 0u);
        EXPECT_EQ(Orvan_AI_Navigation_System::s_xHandler.m_pxWaypoints, nullptr);
    }
    // Counts that the body cannot hold are refused before anything is made.
    for (u32 uWaypoints : {0xFFFFu, 0x10000u, 0xFFFFFFFFu})
    {
        // The body has 64 bytes whatever the count. For the largest count a product with the size
        // of an entry would wrap in 32 bits, so a check that multiplies carelessly could let it
        // through.
        ChunkFileWriter xWriter;
        xWriter.AddChunk(Orvan_ChunkID("NAV1"), 14, 0, {uWaypoints, 0}, std::vector<u8>(64, 0));
        EXPECT_EQ(Run<Orvan_Chunk_Navigation>(xWriter, 24), 0);
    }
    ChunkFileWriter xMany;
    // The body starts with the connection count when there are no waypoints: big-endian 0x00200000
    // is 2,097,152, with nothing after it.
    xMany.AddChunk(Orvan_ChunkID("NAV1"), 14, 0, {0, 0}, {0x00, 0x20, 0x00, 0x00});
    EXPECT_EQ(Run<Orvan_Chunk_Navigation>(xMany, 24), 0) << "2,097,152 connections";

    // A loaded graph refuses a further chunk.
    ChunkFileWriter xFirst;
    AddNavigation(xFirst, SmallGraph(14));
    ASSERT_EQ(Run<Orvan_Chunk_Navigation>(xFirst, 24), 1);
    ChunkFileWriter xSecond;
    AddNavigation(xSecond, SmallGraph(14));
    EXPECT_EQ(Run<Orvan_Chunk_Navigation>(xSecond, 24), 0);
    EXPECT_EQ(Orvan_AI_Navigation_System::s_xHandler.m_uWaypointCount, 3u);
}

TEST(LevelChunkWriter, WaypointTreesBuiltOnSeveralThreadsAtOnceComeOutAsBuiltAlone)
{
    // Discs are written on several threads at once (the bad-input tests do).
    Navigation n;
    n.bBuildTree = true;
    // A grid 17 points wide, 1.5 apart in x and 2 apart in z, so no two coincide: point 20 is at x
    // = 4.5, z = 2.
    for (int i = 0; i < 300; ++i)
        n.xWaypoints.push_back({{static_cast<float>(i % 17) * 1.5f, 0.0f, static_cast<float>(i / 17) * 2.0f}, 0.6f});
    // The threads share n and only read it. Each call has a writer of its own, so a difference
    // could come only from state shared inside the writer's code.
    const auto Write = [&n] {
        ChunkFileWriter x;
        AddNavigation(x, n);
        return x.FinishPlainFile();
    };
    const std::vector<u8> xAlone = Write();
    std::vector<std::thread> axThreads;
    std::atomic<int> iDifferent{0};
    for (int t = 0; t < 6; ++t)
        axThreads.emplace_back([&] {
            for (int i = 0; i < 40; ++i)
                if (Write() != xAlone)
                    ++iDifferent;
        });
    // The threads hold references to locals of this test, so they must end before the count is
    // read and the locals go.
    for (std::thread& x : axThreads)
        x.join();
    EXPECT_EQ(iDifferent.load(), 0);
}
