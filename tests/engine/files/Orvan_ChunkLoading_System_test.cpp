/*
 * Exercises the chunk file loader end to end: a test builds a file's bytes in memory, writes them
 * to a temporary disc, loads them by name, then compares the result, the ids a test parser was
 * offered and the console lines with what it expects. The parser reports through one global log,
 * and the parser registration, the reader table and the record of files already named also outlive
 * a single load. Tests therefore reset or undo what they change, and start the AI library first
 * where its chunk readers are needed. The later tests also read through file handles directly, to
 * check sizes, strings and bodies.
 */
#include "engine/files/Orvan_ChunkLoading_System.h"

#include "ai/core/Rulk_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_String.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/platform/Orvan_Platform_CommandConsole.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/ShellRun.h"
#include "tests/support/TestDisc.h"
#include "tests/support/VerboseOutput.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDisc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
// What the game's parser saw.
struct ParserLog
{
    // The first three lists grow together, one entry for each call of the parser, so the same
    // index in each describes the same chunk.
    std::vector<u32> ids;
    std::vector<i32> levels;
    std::vector<u32> currentIDs;
    // Grows only for "NEST" chunks, and only once the nested load has returned, so the innermost
    // result comes first.
    std::vector<bool> nestedResults;
};
// Global because the parser is registered as a plain function and has no object to write to. Loads
// add to it until a test assigns a fresh ParserLog.
ParserLog g_xLog;

// Takes "OVER" (reads 8 bytes past its 4-byte body) and "NEST" (loads the
// file named by its body); offers every other id back.
bool TestParser(Orvan_Chunk_Header* pHeader, Orvan_Chunk_File_Stream& xStream)
{
    // The three entries are made before anything is read or loaded, so an outer "NEST" stands in
    // the log ahead of the chunks of the file it loads.
    g_xLog.ids.push_back(pHeader->m_uID);
    g_xLog.levels.push_back(Orvan_ChunkLoading_System::s_iRecursionLevel);
    g_xLog.currentIDs.push_back(Orvan_ChunkLoading_System::s_eCurrentChunkID);
    if (pHeader->m_uID == Orvan_ChunkID("OVER"))
    {
        // Completes the 16-byte header before the body is touched. When that is refused, as for a
        // chunk declaring more than its file holds, the parser still claims the chunk but reads
        // nothing further.
        if (!xStream.ReadChunk_GetNextHeader(pHeader, 16))
            return true;
        xStream.Skip(12);
        return true;
    }
    if (pHeader->m_uID == Orvan_ChunkID("NEST"))
    {
        // The file name is the body, so the header has to be consumed first or ReadString would
        // start in the middle of it.
        xStream.ReadChunk_GetNextHeader(pHeader, 16);
        Orvan_String xName;
        xStream.ReadString(&xName);
        g_xLog.nestedResults.push_back(LoadOrvanFile(xName.GetText()));
        return true;
    }
    // Handing the chunk back leaves it to the loader, which steps over it by its declared size.
    return false;
}

// Gives each test an empty log, a running file system and a disc of its own, and checks afterwards
// that the loader came back to rest.
class ChunkLoading : public testing::Test
{
protected:
    void SetUp() override
    {
        g_xLog = ParserLog();
        Orvan_FileAccess::Initialise();
    }
    void TearDown() override
    {
        // The registration is global, so a parser left in place would also be offered the chunks
        // of later tests, among them the one that needs no parser at all.
        SetProjectSpecificChunkParser(nullptr);
        // The level is -1 while no load is running and 0 inside an outermost one. Any other value
        // here means some path out of a load, perhaps a failing one, did not step the level back
        // down.
        EXPECT_EQ(Orvan_ChunkLoading_System::s_iRecursionLevel, -1);
        Orvan_FileAccess::Shutdown();
    }

    // Loads a file, giving what went to the diagnostics.
    bool Load(const std::string& name, std::string* pDiagnostics = nullptr)
    {
        // Throws away lines printed before this load, so that those collected below belong to it
        // alone.
        NewConsoleLines();
        const bool bResult = LoadOrvanFile(name.c_str());
        if (pDiagnostics)
        {
            // Lets a caller pass the same string to several loads without finding the earlier
            // lines in it.
            pDiagnostics->clear();
            for (const std::string& xLine : NewConsoleLines())
                *pDiagnostics += xLine + "\n";
        }
        return bResult;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the disc exists for as
    // long as the file system is running.
    TestDisc m_xDisc;
};

// The tag is taken as an array of five, four letters and the terminator, so a literal of another
// length does not compile. With bodyWords 0 the chunk is a bare header.
void AddNamedChunk(ChunkFileWriter& w, const char (&tag)[5], u32 bodyWords = 1)
{
    Orvan_Chunk_Stream& s = w.BeginChunk(Orvan_ChunkID(tag));
    for (u32 i = 0; i < bodyWords; ++i)
        s << 0xB0D1u;
    w.EndChunk();
}
} // namespace

TEST(ChunkLoadingTable, HoldsEveryIdInOrderWithItsHeaderLength)
{
    // The engine's own rows; the AI library registers the navigation graph
    // and the animation templates at its start-up and takes them away again.
    EXPECT_EQ(Orvan_ChunkLoading_System::FindReader(Orvan_ChunkID("NAV1")), nullptr);
    Rulk_System::Initialise();
    u32 uCount = 0;
    const Orvan_ChunkLoading_System::ChunkReader* pTable = Orvan_ChunkLoading_System::GetReaderTable(uCount);
    // The count includes the rows the AI library has just added, so it holds only between its
    // Initialise and Shutdown.
    ASSERT_EQ(uCount, 73u);
    // Strictly rising order also rules out the same id appearing twice.
    for (u32 i = 1; i < uCount; ++i)
        EXPECT_LT(pTable[i - 1].uID, pTable[i].uID) << i;
    u32 uLongest = 0;
    for (u32 i = 0; i < uCount; ++i)
    {
        EXPECT_EQ(pTable[i].uHeaderLength % 4, 0u);
        uLongest = std::max(uLongest, pTable[i].uHeaderLength);
        EXPECT_EQ(Orvan_ChunkLoading_System::FindReader(pTable[i].uID), &pTable[i]);
    }
    // Must match exactly: a smaller limit could not hold the longest header, and a larger one
    // fails here too.
    EXPECT_EQ(uLongest, Orvan_Chunk_Header::MAX_LENGTH);

    const struct
    {
        const char tag[5];
        // Counts the whole header with its 16 common bytes: ENTI's 24 are those 16 and two words
        // of its own, while BLUE's 16 leave it none.
        u32 length;
    } kLengths[] = {{"ENTI", 24}, {"SMSG", 20}, {"BLUE", 16}, {"HTXT", 20}, {"LTXT", 20}, {"PTXT", 24},
                    {"MLIN", 20}, {"FNFO", 16}, {"RSCF", 28}, {"RSFL", 20}, {"STPS", 64}, {"NAV1", 24},
                    {"ENTT", 32}, {"GISN", 116}, {"HCAN", 44}, {"PHEN", 40}, {"CUTS", 36}, {"LITE", 32},
                    {"SKYB", 28}, {"FOG ", 16}, {"PADD", 16}, {"ENGU", 16}, {"FXPT", 20}, {"AXAT", 16}};
    for (const auto& k : kLengths)
    {
        const Orvan_ChunkLoading_System::ChunkReader* p = Orvan_ChunkLoading_System::FindReader(Orvan_ChunkID(k.tag));
        ASSERT_NE(p, nullptr) << k.tag;
        EXPECT_EQ(p->uHeaderLength, k.length) << k.tag;
    }
    // A row may exist without a reader function, so finding a row does not mean there is something
    // to call.
    EXPECT_EQ(Orvan_ChunkLoading_System::FindReader(Orvan_ChunkID("ENGU"))->pfnReader, nullptr);
    EXPECT_EQ(Orvan_ChunkLoading_System::FindReader(Orvan_ChunkID("ZZZZ")), nullptr);
    EXPECT_EQ(Orvan_ChunkLoading_System::FindReader(0), nullptr);
    Rulk_System::Shutdown();
    EXPECT_EQ(Orvan_ChunkLoading_System::FindReader(Orvan_ChunkID("AXAT")), nullptr);
}

// One walk meets each way of treating a chunk: stepped over as padding, offered and refused, known
// but without a reader, and over-read by the parser. "LAST" is there to show that nothing after
// the over-run is visited.
TEST_F(ChunkLoading, UnknownPaddingEnguOverrunAndTheRest)
{
    ChunkFileWriter w;
    w.AddChunk(Orvan_ChunkID("PADD"), 0, 0, {}, std::vector<u8>(48, 0xEE)); // size 64
    AddNamedChunk(w, "UNKN", 5);
    w.AddChunk(Orvan_ChunkID("ENGU"), 0, 0, {}, std::vector<u8>(8, 0));
    // With one body word this chunk is 16 + 4 = 20 bytes. The parser consumes 16 + 12 = 28, which
    // puts it 8 bytes into "LAST".
    AddNamedChunk(w, "OVER");
    AddNamedChunk(w, "LAST");
    m_xDisc.Write("level.orvBE", w.FinishPlainFile());

    SetProjectSpecificChunkParser(&TestParser);
    std::string xDiagnostics;
    EXPECT_FALSE(Load("level.orvBE", &xDiagnostics));

    // PADD and ENGU never reach the parser; the walk stops at the over-run.
    const std::vector<u32> expected = {Orvan_ChunkID("UNKN"), Orvan_ChunkID("OVER")};
    EXPECT_EQ(g_xLog.ids, expected);
    EXPECT_EQ(g_xLog.currentIDs, expected);
    EXPECT_EQ(g_xLog.levels, (std::vector<i32>{0, 0}));
    // An id keeps its first letter in the lowest byte: 'O' is 0x4F, 'V' 0x56, 'E' 0x45 and 'R'
    // 0x52, which gives 0x5245564F.
    EXPECT_EQ(xDiagnostics, "File level.orvBE: chunks break off at 'OVER' (0x5245564F); the rest is not loaded\n");
}

TEST_F(ChunkLoading, KnownChunksAreSkippedBySizeWhateverTheirReaderTook)
{
    ChunkFileWriter w;
    // The 25 words fill GISN's 116-byte header exactly: 16 + 25 * 4. The two words streamed after
    // them are the body.
    w.BeginChunk(Orvan_ChunkID("GISN"), 0, 0, std::initializer_list<u32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                                                         15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25})
        << 1u << 2u;
    w.EndChunk();
    // Twelve words bring the header to 16 + 48 = 64 bytes and the body is empty, so the next chunk
    // follows the header at once.
    w.AddChunk(Orvan_ChunkID("STPS"), 1, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {});
    w.AddChunk(Orvan_ChunkID("ENTI"), 0, 0, {5, 6}, std::vector<u8>(40, 1));
    // The parser sees this id only if the loader stood exactly at the end of each chunk before it;
    // a position off by a few bytes would yield another id or none.
    AddNamedChunk(w, "AFTR");
    m_xDisc.Write("a.orvBE", w.FinishPlainFile());

    SetProjectSpecificChunkParser(&TestParser);
    EXPECT_TRUE(Load("a.orvBE"));
    EXPECT_EQ(g_xLog.ids, std::vector<u32>{Orvan_ChunkID("AFTR")});
}

TEST_F(ChunkLoading, ChunkSmallerThanItsHeaderBreaksTheLoad)
{
    for (const char* tag : {"GISN", "STPS", "ENTI", "SMSG"})
    {
        // The loop variable is a bare pointer, but Orvan_ChunkID wants an array of five. The cast
        // holds only while each tag in the list is a four-letter literal.
        const char (&t)[5] = *reinterpret_cast<const char(*)[5]>(tag);
        const u32 uLength = Orvan_ChunkLoading_System::FindReader(Orvan_ChunkID(t))->uHeaderLength;
        // Tries one word too few and then the exact length: for ENTI that is 20, which must fail,
        // and 24, a chunk with an empty body, which must load.
        for (u32 uSize : {uLength - 4, uLength})
        {
            ChunkFileWriter w;
            w.AddRawU32(Orvan_ChunkID(t));
            w.AddRawU32(uSize);
            // The id and the size field are part of the declared size and are already written,
            // hence the 8 less.
            w.AddRaw(std::vector<u8>(uSize - 8, 0));
            AddNamedChunk(w, "AFTR");
            m_xDisc.Write("h.orvBE", w.FinishPlainFile());
            g_xLog = ParserLog();
            SetProjectSpecificChunkParser(&TestParser);
            const bool bWhole = uSize == uLength;
            EXPECT_EQ(Load("h.orvBE"), bWhole) << tag << " " << uSize;
            // "AFTR" is logged only when the chunk before it was accepted; after a refused one the
            // walk goes no further.
            EXPECT_EQ(g_xLog.ids.size(), bWhole ? 1u : 0u) << tag << " " << uSize;
        }
    }
}

// Skipped unnamed, but in a menu page file, where every chunk has a reader:
// there the file's one line names the first.
TEST_F(ChunkLoading, UnknownIdsWithoutAParserAreSkipped)
{
    ChunkFileWriter w;
    AddNamedChunk(w, "UNKN", 9);
    AddNamedChunk(w, "UNK2", 0);
    const std::vector<u8> xFile = w.FinishPlainFile();
    // The same bytes go under three names, so only the name can make the difference. The last
    // shows that a menu page is also recognised in a folder and with its extension in capitals.
    for (const char* pszFile : {"u.orvBE", "u.guiBE", "GUIMenu/U.GUIBE"})
    {
        SCOPED_TRACE(pszFile);
        m_xDisc.Write(pszFile, xFile);
        // The second load of the same file has to be silent, since the file has already had its
        // line.
        for (int i = 0; i < 2; ++i)
        {
            std::string xDiagnostics;
            EXPECT_TRUE(Load(pszFile, &xDiagnostics));
            // Only 'UNKN' is expected although 'UNK2' is just as unknown, because the file gets a
            // single line.
            EXPECT_EQ(xDiagnostics, i == 0 && std::string(pszFile) != "u.orvBE"
                                        ? std::string("File ") + pszFile +
                                              ": chunk 'UNKN' (0x4E4B4E55) is of no kind a reader takes; it is skipped\n"
                                        : "");
        }
    }
}

TEST_F(ChunkLoading, FilesThatAreNotChunkFiles)
{
    const struct
    {
        const char* what;
        std::vector<u8> bytes;
        bool result;
    } kCases[] = {
        {"magic and end only", AssetFileWriter::MakePlainFile(std::vector<u8>(4, 0)), true},
        {"magic only", AssetFileWriter::MakePlainFile({}), true},
        {"id cut short", AssetFileWriter::MakePlainFile({'A', 'B'}), false},
        {"foreign magic", std::vector<u8>{'N', 'o', 't', 'O', 'r', 'v', 'a', 'n', 0, 0, 0, 0}, false},
        {"empty file", {}, false},
    };
    for (const auto& c : kCases)
    {
        m_xDisc.Write("f.orvBE", c.bytes);
        EXPECT_EQ(Load("f.orvBE"), c.result) << c.what;
    }
    EXPECT_FALSE(Load("missing.orvBE"));
    // A null name is a failed load like a missing file, not something the caller has to rule out
    // first.
    EXPECT_FALSE(Orvan_ChunkLoading_System::LoadOrvanFile(nullptr));

    // Chunks that end without the end chunk, plain or compressed, are all
    // read and the load succeeds; an id cut short is reported.
    ChunkFileWriter w;
    AddNamedChunk(w, "UNKN");
    AddNamedChunk(w, "AFTR");
    // Passing false leaves the closing header off, so the bytes end straight after the body of
    // "AFTR".
    const std::vector<u8> xPlain = w.FinishPlainFile(false);
    m_xDisc.Write("f.orvBE", xPlain);
    ChunkFileWriter z;
    AddNamedChunk(z, "UNKN");
    AddNamedChunk(z, "AFTR");
    m_xDisc.Write("z.orvBE", AssetFileWriter::MakeZlibFile(z.Finish(false), 3));
    SetProjectSpecificChunkParser(&TestParser);
    for (const char* pszFile : {"f.orvBE", "z.orvBE"})
    {
        SCOPED_TRACE(pszFile);
        g_xLog = ParserLog();
        std::string xDiagnostics;
        EXPECT_TRUE(Load(pszFile, &xDiagnostics));
        EXPECT_EQ(xDiagnostics, "");
        EXPECT_EQ(g_xLog.ids, (std::vector<u32>{Orvan_ChunkID("UNKN"), Orvan_ChunkID("AFTR")}));
    }
    // A file is named once a run: the cut one is a file of its own.
    std::vector<u8> xCut = xPlain;
    xCut.insert(xCut.end(), {'A', 'B'});
    m_xDisc.Write("cut.orvBE", xCut);
    std::string xDiagnostics;
    EXPECT_FALSE(Load("cut.orvBE", &xDiagnostics));
    EXPECT_EQ(xDiagnostics, "File cut.orvBE: the last chunk id is cut short\n");
    xDiagnostics.clear();
    EXPECT_FALSE(Load("cut.orvBE", &xDiagnostics));
    EXPECT_EQ(xDiagnostics, "") << "named once however often it is opened";
}

// A plain file that holds more than its chunks, their closing header and
// the disc's padding after it (padded with zeros to just under 2 GiB, a
// sparse file) loads and is named once; the bytes past its end are never
// read.
TEST_F(ChunkLoading, BytesPastTheClosingHeaderAreNamedAndNeverRead)
{
    ChunkFileWriter w;
    AddNamedChunk(w, "UNKN");
    AddNamedChunk(w, "AFTR");
    std::vector<u8> xFile = w.FinishPlainFile();
    // Taken before the vector is padded below, because the expected count of trailing bytes is
    // measured from the end of the closing header.
    const size_t uWhole = xFile.size();
    m_xDisc.Write("padded.orvBE", xFile);
    // Growing the file with truncate adds a hole that reads as zeros, so its size of 2147483616
    // bytes, 32 short of 2 GiB, costs hardly any disc space.
    ASSERT_EQ(truncate((m_xDisc.Root() + "/padded.orvBE").c_str(), 0x7FFFFFE0), 0);
    // Rounds up to the next multiple of 32 and leaves an exact multiple alone: 60 would become 64,
    // and 64 would stay 64.
    xFile.resize((xFile.size() + 31) & ~size_t(31), 0);
    m_xDisc.Write("aligned.orvBE", xFile);
    SetProjectSpecificChunkParser(&TestParser);
    std::string xDiagnostics;
    EXPECT_TRUE(Load("aligned.orvBE", &xDiagnostics));
    EXPECT_EQ(xDiagnostics, "") << "the disc's padding is no damage";
    const long long iBefore = BytesReadBy(getpid());
    EXPECT_TRUE(Load("padded.orvBE", &xDiagnostics));
    // Less than 1 MiB may be read by the whole process during this load, far below the nearly 2
    // GiB that reading the tail would take.
    EXPECT_LT(BytesReadBy(getpid()) - iBefore, 1 << 20);
    EXPECT_EQ(xDiagnostics, "File padded.orvBE: " + std::to_string(0x7FFFFFE0 - uWhole) +
                                " bytes follow its closing chunk header; they are not read\n");
    // Two chunks from each of two files. It has to be checked before the load below, which adds
    // two more.
    EXPECT_EQ(g_xLog.ids.size(), 4u) << "both files' chunks load";
    EXPECT_TRUE(Load("padded.orvBE", &xDiagnostics));
    EXPECT_EQ(xDiagnostics, "") << "named once however often it is opened";
}

// A file cut inside its closing header, after the closing id, loads all its
// chunks and is named once however often it is loaded, plain or compressed:
// the read of the header's rest says so exactly. The whole header is no
// damage.
TEST_F(ChunkLoading, AFileCutInsideItsClosingHeaderIsNamedOnce)
{
    ChunkFileWriter w;
    AddNamedChunk(w, "UNKN");
    AddNamedChunk(w, "AFTR");
    const std::vector<u8> xWhole = w.Finish();
    const std::string xCutShort = "the closing chunk header is cut short";
    // Keeps the given number of bytes of the 16-byte closing header: Kept(4) drops 12 and leaves
    // just the id, Kept(15) drops only the last byte.
    const auto Kept = [&](size_t uHeaderBytes) {
        return std::vector<u8>(xWhole.begin(), xWhole.end() - long(Orvan_Chunk_Header::BASE_LENGTH - uHeaderBytes));
    };
    const struct
    {
        const char* pszFile;
        std::vector<u8> xBytes;
        std::string xProblem; // empty: no line
    } kCases[] = {
        {"whole.orvBE", AssetFileWriter::MakePlainFile(xWhole), ""},
        {"whole.zlb", AssetFileWriter::MakeZlibFile(xWhole, 5), ""},
        {"id.orvBE", AssetFileWriter::MakePlainFile(Kept(4)), xCutShort},
        {"half.orvBE", AssetFileWriter::MakePlainFile(Kept(8)), xCutShort},
        {"most.orvBE", AssetFileWriter::MakePlainFile(Kept(15)), xCutShort},
        {"id.zlb", AssetFileWriter::MakeZlibFile(Kept(4)), xCutShort},
        {"most.zlb", AssetFileWriter::MakeZlibFile(Kept(15)), xCutShort},
        {"stored.zlb", AssetFileWriter::MakeZlibFile(Kept(10), 3), xCutShort},
    };
    SetProjectSpecificChunkParser(&TestParser);
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszFile);
        m_xDisc.Write(c.pszFile, c.xBytes);
        // Reset once for each file and not between its two loads, so two chunks read twice make
        // the 4 expected below.
        g_xLog = ParserLog();
        std::string xDiagnostics;
        EXPECT_TRUE(Load(c.pszFile, &xDiagnostics));
        EXPECT_EQ(xDiagnostics, c.xProblem.empty() ? "" : std::string("File ") + c.pszFile + ": " + c.xProblem + "\n");
        EXPECT_TRUE(Load(c.pszFile, &xDiagnostics));
        EXPECT_EQ(xDiagnostics, "") << "named once however often it is opened";
        EXPECT_EQ(g_xLog.ids.size(), 4u) << "both loads read both chunks";
    }
}

// The same content is stored in two compressed forms, and both must give the parser the ids a
// plain file would.
TEST_F(ChunkLoading, CompressedFilesLoadAsPlainOnes)
{
    ChunkFileWriter w;
    AddNamedChunk(w, "UNKN", 300);
    // The loader has to step over 5000 body bytes in unpacked data, so a skip that counted
    // compressed bytes would miss "AFTR".
    w.AddChunk(Orvan_ChunkID("PADD"), 0, 0, {}, std::vector<u8>(5000, 0));
    AddNamedChunk(w, "AFTR");
    const std::vector<u8> content = w.Finish();
    m_xDisc.Write("z.orvBE", AssetFileWriter::MakeZlibFile(content, 3));
    m_xDisc.Write("c.orvBE", AssetFileWriter::MakeHuffmanFile(content));
    SetProjectSpecificChunkParser(&TestParser);
    EXPECT_TRUE(Load("z.orvBE"));
    EXPECT_TRUE(Load("c.orvBE"));
    // The log is not reset between the two loads, so the pair of ids appears once for each file.
    const std::vector<u32> expected = {Orvan_ChunkID("UNKN"), Orvan_ChunkID("AFTR"), Orvan_ChunkID("UNKN"),
                                       Orvan_ChunkID("AFTR")};
    EXPECT_EQ(g_xLog.ids, expected);
}

TEST_F(ChunkLoading, NestedLoadsUseTheSecondHandleAndNoMore)
{
    // Each file loads the next and then has an "AFTR" of its own, which is reached only if the
    // nested load left the outer file's position alone.
    auto NestFile = [](const char* inner) {
        ChunkFileWriter w;
        w.BeginChunk(Orvan_ChunkID("NEST")) << Orvan_String(inner);
        w.EndChunk();
        AddNamedChunk(w, "AFTR");
        return w.FinishPlainFile();
    };
    m_xDisc.Write("outer.orvBE", NestFile("middle.orvBE"));
    m_xDisc.Write("middle.orvBE", NestFile("inner.orvBE"));
    // Closes the circle, so the chain could go on without end; it stops because the third file
    // cannot be opened while two are.
    m_xDisc.Write("inner.orvBE", NestFile("outer.orvBE"));
    SetProjectSpecificChunkParser(&TestParser);
    // The innermost failure does not spread: the parser claims the "NEST" chunk whatever the
    // nested load returned, and the file around it carries on.
    EXPECT_TRUE(Load("outer.orvBE"));

    // outer NEST (level 0) -> middle NEST (level 1) -> inner cannot open.
    const std::vector<u32> expectedIDs = {Orvan_ChunkID("NEST"), Orvan_ChunkID("NEST"), Orvan_ChunkID("AFTR"),
                                          Orvan_ChunkID("AFTR")};
    EXPECT_EQ(g_xLog.ids, expectedIDs);
    EXPECT_EQ(g_xLog.levels, (std::vector<i32>{0, 1, 1, 0}));
    // The middle file records the failed load of the inner one first; the outer file records the
    // middle one's success after that.
    EXPECT_EQ(g_xLog.nestedResults, (std::vector<bool>{false, true}));
}

TEST_F(ChunkLoading, FileStreamReadsStringsBack)
{
    // 511 and 512 stand on either side of the most characters ReadString keeps. The -1 stands for
    // a string that was never set and has no text at all.
    const std::vector<int> lengths = {0, 4, 511, 512, -1};
    ChunkFileWriter w;
    for (int length : lengths)
    {
        Orvan_String s;
        if (length >= 0)
            s.Set(std::string(static_cast<size_t>(length), 'f').c_str());
        // The marker behind each string shows where reading stopped. After the 512-character
        // string it proves that all of it was consumed although only 511 characters were kept.
        w.Body() << s << 0xC0FFEEu;
    }
    m_xDisc.Write("s.orvBE", w.FinishPlainFile(false));

    const int iFile = Orvan_FileAccess::Open("s.orvBE");
    ASSERT_GE(iFile, 0);
    // Has to come before any other read, since it takes the file's own header off the front and
    // leaves the handle at the content.
    ASSERT_TRUE(Orvan_FileAccess::ProcessOrvanFileHeader(iFile));
    Orvan_Chunk_File_Stream r(iFile);
    for (int length : lengths)
    {
        // Starts with text so that a read which leaves the string untouched is noticed, above all
        // for the one that must come back null.
        Orvan_String s("old");
        r.ReadString(&s);
        if (length < 0)
            EXPECT_EQ(s.GetText(), nullptr);
        else
            EXPECT_EQ(std::string(s.GetText()), std::string(static_cast<size_t>(length > 511 ? 511 : length), 'f'));
        u32 marker = 0;
        r >> marker;
        EXPECT_EQ(marker, 0xC0FFEEu) << length;
    }
    // The stream is for reading only: a write takes nothing and reports 0 bytes.
    EXPECT_EQ(r.Write(4, "abcd"), 0u);
    Orvan_FileAccess::Close(iFile);
}

TEST_F(ChunkLoading, DemoDiscLevelLoads)
{
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(m_xDisc.Root()));
    SetProjectSpecificChunkParser(&TestParser);
    // Must run before the load, or the level's AI chunks would have no reader and would be offered
    // to the test parser.
    Rulk_System::Initialise();
    std::string xDiagnostics;
    EXPECT_TRUE(Load(DEMO_DISC_LEVEL, &xDiagnostics));
    EXPECT_EQ(xDiagnostics, "");
    EXPECT_TRUE(g_xLog.ids.empty()); // every chunk is the engine's or the AI library's
    Rulk_System::Shutdown();
    // The level's message sets are held until a shutdown gives them back.
    Orvan_StaticMessage_System::Shutdown();
}

TEST(ChunkLoadingHelpers, FileSizeAndTempMemory)
{
    Orvan_ChunkLoading_System::SetFileSize(123456u);
    // An exact comparison is sound here, as a float holds every whole number up to 16777216
    // without rounding.
    EXPECT_EQ(Orvan_ChunkLoading_System::s_fUncompressedFileSize, 123456.0f);
    char* p = Orvan_ChunkLoading_System::Platform_GetTempChunkMemory(64);
    ASSERT_NE(p, nullptr);
    // Touches the last of the 64 bytes asked for, so a block that is too short can show up under a
    // memory checker.
    p[63] = 1;
    Orvan_ChunkLoading_System::Platform_ReturnTempChunkMemory(p);
}

// A short file whose chunk declares far more than the file holds is refused
// at that chunk's header, whatever the file's kind: its reader never runs, so
// no count in what is there is sized against the declared length, and the
// load ends at once with one line.
TEST_F(ChunkLoading, ChunksLongerThanTheFileAreRefusedBeforeTheirReaderRuns)
{
    // Equals 2147483632, 16 below 2^31, so it still fits a signed 32-bit number and is not refused
    // merely for turning negative.
    const u32 HUGE_SIZE = 0x7FFFFFF0u;
    const u32 MANY = 0x00FFFFFFu;
    const struct
    {
        const char tag[5];
        u32 version;
        u32 flags;
        std::vector<u32> words; // the rest of the header, then the start of the body
    } kCases[] = {
        // Many bone tracks, keys and positions; a named animation.
        {"HANM", 9, 0x10, {MANY, 0x3F800000u, 0x61000000u, MANY}},
        {"HCAN", 4, 0, {MANY, 0, 0, 0, MANY, MANY, MANY, 0x61000000u}},
        {"HSND", 4, 0, {MANY, 0x61000000u}},
        {"ATBL", 5, 1, {0x4000, 0x4000, 1, 2, 3}},
        {"PHEN", 6, 0, {1, MANY, MANY, MANY, MANY, MANY, 0}},
        {"NAV1", 14, 0, {0xFFFF, MANY, 0}},
        {"MLIN", 1, 0, {MANY, MANY}},
        {"HTXT", 1, 0, {MANY, 1, MANY}},
        {"LTXT", 3, 0, {MANY, MANY}},
        {"ENTI", 0, 0, {5, 6, 0}},
        {"SMSG", 0, 0, {1, MANY}},
        {"BLUE", 0, 0, {0, MANY}},
        {"PADD", 0, 0, {}},
        {"UNKN", 0, 0, {1}},  // offered to the game's parser, which does not take it
        {"OVER", 0, 0, {1}},  // offered to the game's parser, which reads its header
    };
    SetProjectSpecificChunkParser(&TestParser);
    // Without this the rows the library registers, such as NAV1's, would be missing, and their
    // chunks would go to the parser like unknown ones.
    Rulk_System::Initialise();
    for (const auto& c : kCases)
    {
        ChunkFileWriter w;
        w.AddRawU32(Orvan_ChunkID(c.tag));
        w.AddRawU32(HUGE_SIZE);
        w.AddRawU32(c.version);
        w.AddRawU32(c.flags);
        for (u32 uWord : c.words)
            w.AddRawU32(uWord);
        // No closing header is added, so the file ends where the words do, far short of the
        // declared size.
        const std::vector<u8> content = w.Finish(false);
        const struct
        {
            const char* kind;
            std::vector<u8> file;
        } kFiles[] = {{"plain", AssetFileWriter::MakePlainFile(content)},
                      {"zlib", AssetFileWriter::MakeZlibFile(content)},
                      {"Huffman", AssetFileWriter::MakeHuffmanFile(content)}};
        for (const auto& f : kFiles)
        {
            // Each a file of its own (no longer a name than the lines have
            // room for): a file is named once a run.
            static int s_iFile = 0;
            // Fifteen cases in three kinds give b0 to b44, and no name is used twice.
            const std::string xName = "b" + std::to_string(s_iFile++) + ".orvBE";
            m_xDisc.Write(xName, f.file);
            std::string xDiagnostics;
            EXPECT_FALSE(Load(xName.c_str(), &xDiagnostics)) << c.tag << " " << f.kind;
            char acExpected[200];
            // The expected text stops at "at most" because the number after it depends on the kind
            // of file: exact for a plain one, only an upper bound for a compressed one.
            std::snprintf(acExpected, sizeof acExpected,
                          "File %s: chunk '%s' (0x%08X) cannot be read whole: it declares %u bytes and at most ",
                          xName.c_str(), c.tag, Orvan_ChunkID(c.tag), HUGE_SIZE);
            // Searching backwards from position 0 can only match at the very start, so this tests
            // for a prefix.
            EXPECT_EQ(xDiagnostics.rfind(acExpected, 0), 0u) << c.tag << " " << f.kind << ": " << xDiagnostics;
            EXPECT_EQ(std::count(xDiagnostics.begin(), xDiagnostics.end(), '\n'), 1) << c.tag << " " << f.kind << ": "
                                                                                       << xDiagnostics;
            if (std::string(f.kind) == "plain")
            {
                const auto* pReader = Orvan_ChunkLoading_System::FindReader(Orvan_ChunkID(c.tag));
                // An id without a row is measured with the common 16-byte header, since that is
                // all the loader can know of it.
                const u32 uHeader = pReader ? pReader->uHeaderLength : Orvan_Chunk_Header::BASE_LENGTH;
                // For HTXT the content is 16 + 12 = 28 bytes and its header 20, so 8 follow. The
                // leading space keeps an 18 from passing for an 8.
                const std::string xHeld = " " + std::to_string(content.size() - uHeader) + " follow its header";
                EXPECT_NE(xDiagnostics.find(xHeld), std::string::npos) << c.tag << ": " << xDiagnostics;
            }
        }
    }
    Rulk_System::Shutdown();
}

// What a reader prints while it reads a chunk of a disc file is said of the
// file, in the file's one line of the run: its first line becomes that line
// ("File NAME: ..."), the rest, and the file's own later problems (here its
// last chunk cut short), show with --verbose alone. A line naming another
// file (one the chunk names, that cannot be loaded) is that file's own;
// a nested file's reader speaks of the nested file.
TEST_F(ChunkLoading, AReadersLinesAreSaidOfItsFileInItsOneLine)
{
    static const Orvan_ChunkLoading_System::ChunkReader s_axRows[] = {
        {Orvan_ChunkID("SAY1"), 16,
         [](const Orvan_Chunk_Header&, int) {
             Orvan_CommandConsole::Printf("SAY1: a track is cut: chars\\demo\\hero_jump");
             return 0;
         }},
        {Orvan_ChunkID("SAY2"), 16,
         [](const Orvan_Chunk_Header&, int) {
             Orvan_CommandConsole::Printf("SAY2: 7 materials do not fit the chunk");
             return 0;
         }},
        {Orvan_ChunkID("OTHR"), 16,
         [](const Orvan_Chunk_Header&, int) {
             // Reports under another file's name, so the line must come out as it is, without
             // "File other.orvBE:" in front.
             Orvan_FileProblem::Report("other.tpl", "Texture other.tpl cannot be loaded: there is no such file");
             return 1;
         }},
    };
    Orvan_ChunkLoading_System::RegisterReaders(s_axRows, 3);
    SetProjectSpecificChunkParser(&TestParser);
    const auto File = [](std::initializer_list<u32> axIDs, bool bCut) {
        ChunkFileWriter w;
        for (const u32 uID : axIDs)
            w.AddChunk(uID, 0, 0, {}, {});
        std::vector<u8> x = w.FinishPlainFile();
        // Takes 6 of the closing header's 16 bytes. The closing id survives, so both chunks are
        // read before the cut is met.
        if (bCut)
            x.resize(x.size() - 6);
        return x;
    };
    // Has to be on the disc before the cases run, because the outer file loads it by name from
    // inside its "NEST" chunk.
    m_xDisc.Write("nested.orvBE", File({Orvan_ChunkID("SAY2")}, false));
    ChunkFileWriter xOuter;
    xOuter.BeginChunk(Orvan_ChunkID("NEST")) << Orvan_String("nested.orvBE");
    xOuter.EndChunk();
    const struct
    {
        const char* pszFile;
        std::vector<u8> xBytes;
        std::vector<std::string> axLines;
        std::vector<std::string> axVerbose; // the lines with --verbose
    } axCases[] = {
        {"cut.orvBE",
         File({Orvan_ChunkID("SAY1"), Orvan_ChunkID("SAY2")}, true),
         {"File cut.orvBE: SAY1: a track is cut: chars\\demo\\hero_jump"},
         {"File cut.orvBE: SAY1: a track is cut: chars\\demo\\hero_jump", "SAY2: 7 materials do not fit the chunk"}},
        {"other.orvBE",
         File({Orvan_ChunkID("OTHR")}, false),
         {"Texture other.tpl cannot be loaded: there is no such file"},
         {"Texture other.tpl cannot be loaded: there is no such file"}},
        {"outer.orvBE",
         AssetFileWriter::MakePlainFile(xOuter.Finish()),
         {"File nested.orvBE: SAY2: 7 materials do not fit the chunk"},
         {"File nested.orvBE: SAY2: 7 materials do not fit the chunk"}},
    };
    for (const bool bVerbose : {false, true})
    {
        // Holds the verbose setting for one pass of the loop. It stays empty in the first pass,
        // and its destruction at the end of the second ends the setting.
        std::optional<VerboseOutput> xVerbose;
        if (bVerbose)
            xVerbose.emplace();
        // Every file may be named again.
        Orvan_FileAccess::Shutdown();
        Orvan_FileAccess::Initialise();
        for (const auto& c : axCases)
        {
            SCOPED_TRACE(std::string(c.pszFile) + (bVerbose ? ", verbose" : ""));
            m_xDisc.Write(c.pszFile, c.xBytes);
            NewConsoleLines();
            // Called directly and not through Load, because the lines are wanted one by one and
            // the result does not matter here.
            LoadOrvanFile(c.pszFile);
            std::vector<std::string> axLines;
            // The lines about opening and closing files are left out, so that the lists above need
            // only the readers' own words.
            for (const std::string& x : NewConsoleLines())
                if (x.rfind("Opening ", 0) != 0 && x.rfind("Closing ", 0) != 0)
                    axLines.push_back(x);
            EXPECT_EQ(axLines, bVerbose ? c.axVerbose : c.axLines);
        }
    }
    // Rows left behind would still answer for their ids in later tests and upset the one that
    // expects exactly 73 rows.
    Orvan_ChunkLoading_System::UnregisterReaders(s_axRows, 3);
}

// A reader's line longer than the console's screen lines is said whole, in
// its file's one line, on standard output.
TEST_F(ChunkLoading, AReadersLongLineIsSaidWholeOfItsFile)
{
    // Comes to 228 characters. It is static so that the reader below can use it without a capture,
    // which a plain function pointer does not allow.
    static const std::string s_szWhat = "LONG: a track is cut: chars\\" + std::string(200, 'w');
    static const Orvan_ChunkLoading_System::ChunkReader s_axRows[] = {
        {Orvan_ChunkID("LONG"), 16,
         [](const Orvan_Chunk_Header&, int) {
             // Printed through "%s" so that the text is never itself read as a format.
             Orvan_CommandConsole::Printf("%s", s_szWhat.c_str());
             return 0;
         }},
    };
    Orvan_ChunkLoading_System::RegisterReaders(s_axRows, 1);
    ChunkFileWriter w;
    w.AddChunk(Orvan_ChunkID("LONG"), 0, 0, {}, {});
    m_xDisc.Write("long.orvBE", w.FinishPlainFile());
    Orvan_FileAccess::Shutdown();
    Orvan_FileAccess::Initialise();
    // Remembered and put back after the load, so that later tests find the echo as it was.
    const bool bEchoed = Orvan_Platform_CommandConsole::s_bEchoToStandardOutput;
    Orvan_Platform_CommandConsole::s_bEchoToStandardOutput = true;
    testing::internal::CaptureStdout();
    LoadOrvanFile("long.orvBE");
    const std::string szOutput = testing::internal::GetCapturedStdout();
    Orvan_Platform_CommandConsole::s_bEchoToStandardOutput = bEchoed;
    Orvan_ChunkLoading_System::UnregisterReaders(s_axRows, 1);
    // The line break is part of the search: a text cut off or split over two lines would not
    // match.
    EXPECT_NE(szOutput.find("File long.orvBE: " + s_szWhat + "\n"), std::string::npos) << szOutput;
    // The stored problem is the reader's text alone; the "File long.orvBE: " in front belongs to
    // the printed line.
    EXPECT_EQ(Orvan_FileProblem::Get(), s_szWhat);
}

// What a file can still deliver: exact for a plain file, never less than
// the truth for a compressed one, even where it compresses best.
TEST_F(ChunkLoading, BytesLeftNeverFallShortOfWhatTheFileHolds)
{
    // A mebibyte of zeros packs down to very little, so a bound that assumed a modest compression
    // ratio would fall below the true size here.
    const std::vector<u8> zeros(1u << 20, 0);
    const std::vector<u8> sample = AssetFileWriter::SampleContent(70000);
    for (const std::vector<u8>* pContent : {&zeros, &sample})
    {
        const struct
        {
            const char* kind;
            std::vector<u8> file;
        } kFiles[] = {{"plain", AssetFileWriter::MakePlainFile(*pContent)},
                      {"zlib", AssetFileWriter::MakeZlibFile(*pContent)},
                      {"zlib with stored bytes", AssetFileWriter::MakeZlibFile(*pContent, 5000)},
                      {"Huffman", AssetFileWriter::MakeHuffmanFile(*pContent)}};
        for (const auto& f : kFiles)
        {
            m_xDisc.Write("left.orvBE", f.file);
            const int iFile = Orvan_FileAccess::Open("left.orvBE");
            ASSERT_GE(iFile, 0);
            ASSERT_TRUE(Orvan_FileAccess::ProcessOrvanFileHeader(iFile)) << f.kind;
            const u32 uSize = static_cast<u32>(pContent->size());
            if (std::string(f.kind) == "plain")
                EXPECT_EQ(Orvan_FileAccess::GetBytesLeft(iFile), uSize);
            else
                EXPECT_GE(Orvan_FileAccess::GetBytesLeft(iFile), uSize) << f.kind;
            // Stops 1000 bytes before the end, to check the bound in the middle of a file as well
            // as at its start.
            std::vector<u8> xRead(uSize - 1000);
            ASSERT_TRUE(Orvan_FileAccess::ReadData(iFile, xRead.data(), static_cast<int>(xRead.size()))) << f.kind;
            EXPECT_GE(Orvan_FileAccess::GetBytesLeft(iFile), 1000u) << f.kind;
            ASSERT_TRUE(Orvan_FileAccess::SkipData(iFile, 1000)) << f.kind;
            // Only a plain file has to reach exactly 0; for a compressed one the figure is an
            // upper bound and may still be higher.
            if (std::string(f.kind) == "plain")
            {
                EXPECT_EQ(Orvan_FileAccess::GetBytesLeft(iFile), 0u);
            }
            Orvan_FileAccess::Close(iFile);
        }
    }
    EXPECT_EQ(Orvan_FileAccess::GetBytesLeft(0), 0u) << "no file open";
}

TEST_F(ChunkLoading, ABodyReadInPiecesArrivesWhole)
{
    std::vector<u8> xBody(200000);
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a piece landing a
    // few bytes off is caught. Index 37 gives 259, stored as 3.
    for (size_t i = 0; i < xBody.size(); ++i)
        xBody[i] = static_cast<u8>(i * 7);
    m_xDisc.Write("body.orvBE", AssetFileWriter::MakePlainFile(xBody));
    const int iFile = Orvan_FileAccess::Open("body.orvBE");
    ASSERT_GE(iFile, 0);
    ASSERT_TRUE(Orvan_FileAccess::ProcessOrvanFileHeader(iFile));
    // The buffer passes to the caller, who gives it back with Platform_ReturnTempChunkMemory, as
    // is done below.
    char* pcBody = Orvan_ChunkLoading_System::ReadChunkBody(iFile, static_cast<u32>(xBody.size()));
    ASSERT_NE(pcBody, nullptr);
    EXPECT_EQ(std::memcmp(pcBody, xBody.data(), xBody.size()), 0);
    Orvan_ChunkLoading_System::Platform_ReturnTempChunkMemory(pcBody);
    // A body that cannot be read in full gives null, even when a single byte is missing, and there
    // is then nothing to give back.
    EXPECT_EQ(Orvan_ChunkLoading_System::ReadChunkBody(iFile, 1), nullptr) << "nothing is left to read";
    Orvan_FileAccess::Close(iFile);
}
