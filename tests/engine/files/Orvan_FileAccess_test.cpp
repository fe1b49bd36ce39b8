/*
 * Writes plain, zlib and Huffman files to a test disc and checks that Orvan_FileAccess gives back
 * the content they were made from. Most tests go through OpenAsset, which opens a file and
 * consumes its 8-byte header, so content byte n sits at file position n + 8, for compressed files
 * as well. The reader is addressed by handles, and the fixture starts it and shuts it down around
 * each test. Its reports pass through a hook into one string, which the test of shared handles
 * searches.
 */
#include "engine/files/Orvan_FileAccess.h"

#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Endian.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestDisc.h"
#include "tests/support/VerboseOutput.h"
#include "tools/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using AssetFileWriter::Bytes;

namespace
{
// Nothing empties this between tests, so a test can only search it for a line, not compare it
// whole. It also lends a writable byte to reads that are expected to be refused.
std::string g_sReports;

void CaptureReport(const char* pszText) { g_sReports += pszText; }

struct Kind
{
    const char* pszName;
    Bytes (*pfnMake)(const Bytes&);
};

// These wrappers give the three makers one signature for Kind. A function pointer carries no
// default arguments, and MakeZlibFile takes a second parameter.
Bytes MakePlain(const Bytes& c) { return AssetFileWriter::MakePlainFile(c); }
Bytes MakeZlib(const Bytes& c) { return AssetFileWriter::MakeZlibFile(c, 333); }
Bytes MakeHuffman(const Bytes& c) { return AssetFileWriter::MakeHuffmanFile(c); }

const Kind kKinds[] = {{"plain.orvBE", MakePlain}, {"zlib.orvBE", MakeZlib}, {"huffman.orvBE", MakeHuffman}};

class FileAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Console::OS::SetReportHook(CaptureReport);
        Orvan_FileAccess::Initialise();
    }
    void TearDown() override
    {
        Orvan_FileAccess::Shutdown();
        Console::OS::SetReportHook(nullptr);
    }

    // Opens a file and checks its header; -1 when either fails.
    int OpenAsset(const char* pszName)
    {
        const int iHandle = Orvan_FileAccess::Open(pszName);
        if (iHandle >= 0 && !Orvan_FileAccess::ProcessOrvanFileHeader(iHandle))
        {
            // Only two files can be open at once, so a refused file has to give its handle back or
            // later opens would fail for want of one.
            Orvan_FileAccess::Close(iHandle);
            return -1;
        }
        return iHandle;
    }

    // The content as a plain, a zlib and a Huffman file, named as in kKinds.
    void WriteEveryKind(const Bytes& xContent)
    {
        for (const Kind& k : kKinds)
        {
            m_xDisc.Write(k.pszName, k.pfnMake(xContent));
        }
    }

    // A new disc for each test, since the framework builds a new fixture object each time. It is
    // destroyed after TearDown, so the files outlast the reader.
    TestDisc m_xDisc;
};

} // namespace

TEST_F(FileAccess, EveryKindReadsTheSameContentWhateverTheRequests)
{
    const Bytes content = AssetFileWriter::SampleContent(150000, 21);
    WriteEveryKind(content);
    for (const Kind& k : kKinds)
    {
        SCOPED_TRACE(k.pszName);
        // 1 + 7 bytes, then 8 bytes, then a skip of 40,000, a read across
        // block ends, and a read that ends exactly at the end of the file.
        const int iHandle = OpenAsset(k.pszName);
        ASSERT_GE(iHandle, 0);
        EXPECT_EQ(Orvan_FileAccess::GetFilePosition(iHandle), 8u);
        u8 aucSmall[8];
        ASSERT_TRUE(Orvan_FileAccess::ReadData(iHandle, aucSmall, 1));
        ASSERT_TRUE(Orvan_FileAccess::ReadData(iHandle, aucSmall + 1, 7));
        EXPECT_TRUE(std::equal(aucSmall, aucSmall + 8, content.begin()));
        ASSERT_TRUE(Orvan_FileAccess::ReadData(iHandle, aucSmall, 8));
        EXPECT_TRUE(std::equal(aucSmall, aucSmall + 8, content.begin() + 8));
        ASSERT_TRUE(Orvan_FileAccess::SkipData(iHandle, 40000));
        Bytes xMiddle(70000);
        ASSERT_TRUE(Orvan_FileAccess::ReadData(iHandle, xMiddle.data(), static_cast<int>(xMiddle.size())));
        EXPECT_TRUE(std::equal(xMiddle.begin(), xMiddle.end(), content.begin() + 40016));
        // Positions count decoded bytes, not bytes on the disc: 8 + 40,016 + 70,000 = 110,024 for
        // all three kinds.
        EXPECT_EQ(Orvan_FileAccess::GetFilePosition(iHandle), 8u + 40016u + 70000u);
        Bytes xRest(content.size() - 110016);
        ASSERT_TRUE(Orvan_FileAccess::ReadData(iHandle, xRest.data(), static_cast<int>(xRest.size())));
        EXPECT_TRUE(std::equal(xRest.begin(), xRest.end(), content.begin() + 110016));
        Orvan_FileAccess::Close(iHandle);
    }
}

TEST_F(FileAccess, SkipsOfEveryReachLandOnTheRightByte)
{
    // Skips inside the buffer, to its very end, across one block and across
    // several, read back against the plain content.
    const Bytes content = AssetFileWriter::SampleContent(200000, 4);
    m_xDisc.Write("f.orvBE", AssetFileWriter::MakePlainFile(content));
    const int iHandle = OpenAsset("f.orvBE");
    ASSERT_GE(iHandle, 0);
    // Follows the reader's place in the content. Each round moves it by the skip and by one for
    // the byte read: the skips of 0 and 100 read content bytes 0 and 101. The whole list ends at
    // 171,084, well inside the 200,000 bytes, so no skip here meets the end.
    size_t uPos = 0;
    for (int iSkip : {0, 100, 32768 - 8 - 100 - 1, 1, 32768, 65536 + 5, 7, 40000})
    {
        SCOPED_TRACE(iSkip);
        ASSERT_TRUE(Orvan_FileAccess::SkipData(iHandle, iSkip));
        uPos += static_cast<size_t>(iSkip);
        u8 ucByte = 0;
        ASSERT_TRUE(Orvan_FileAccess::ReadData(iHandle, &ucByte, 1));
        EXPECT_EQ(ucByte, content[uPos]);
        ++uPos;
    }
    Orvan_FileAccess::Close(iHandle);
}

TEST_F(FileAccess, ReadsAndSkipsPastTheEndDeliverWhatExistsAndFail)
{
    const Bytes content = AssetFileWriter::SampleContent(50000, 8);
    WriteEveryKind(content);
    for (const Kind& k : kKinds)
    {
        SCOPED_TRACE(k.pszName);
        const int iHandle = OpenAsset(k.pszName);
        ASSERT_GE(iHandle, 0);
        // Leaves 10 of the 50,000 bytes, so the read of 64 below runs out after 10. It reports
        // failure, yet those 10 bytes are already in the buffer and must be the right ones.
        ASSERT_TRUE(Orvan_FileAccess::SkipData(iHandle, 49990));
        u8 aucTail[64] = {};
        EXPECT_FALSE(Orvan_FileAccess::ReadData(iHandle, aucTail, 64));
        EXPECT_TRUE(std::equal(aucTail, aucTail + 10, content.end() - 10));
        EXPECT_FALSE(Orvan_FileAccess::ReadData(iHandle, aucTail, 1));
        EXPECT_FALSE(Orvan_FileAccess::SkipData(iHandle, 1));
        Orvan_FileAccess::Close(iHandle);
    }

    // With its 8-byte header this file is 65,536 bytes, exactly two blocks of 32,768. The end of
    // the file and the end of a block coincide, the place where a reader that fetches the next
    // block too eagerly would fail a valid skip.
    m_xDisc.Write("exact.orvBE", AssetFileWriter::MakePlainFile(Bytes(65536 - 8, 1)));
    const int iHandle = OpenAsset("exact.orvBE");
    ASSERT_GE(iHandle, 0);
    EXPECT_TRUE(Orvan_FileAccess::SkipData(iHandle, 65536 - 8)) << "a skip to the very end succeeds";
    u8 ucByte;
    EXPECT_FALSE(Orvan_FileAccess::ReadData(iHandle, &ucByte, 1));
    EXPECT_FALSE(Orvan_FileAccess::ReadData(iHandle, &ucByte, 0)) << "a count of 0 is false";
    Orvan_FileAccess::Close(iHandle);
}

TEST_F(FileAccess, ASmallFileIsReadWholeAtOpenAndALargeOneABlockAhead)
{
    // 1,008 bytes fit in one block, while 70,008 bytes need three: two are full and the last holds
    // 4,472.
    const Bytes content = AssetFileWriter::SampleContent(1000, 2);
    m_xDisc.Write("small.orvBE", AssetFileWriter::MakePlainFile(content));
    m_xDisc.Write("large.orvBE", AssetFileWriter::MakePlainFile(AssetFileWriter::SampleContent(70000, 2)));
    const int iSmall = OpenAsset("small.orvBE");
    const int iLarge = OpenAsset("large.orvBE");
    ASSERT_GE(iSmall, 0);
    ASSERT_GE(iLarge, 0);
    // The drive reads the large file's second block while the first is
    // read from; once it has, with the files emptied behind the reader's
    // back, only what was read is left.
    Console::DVD::WaitIdle();
    std::filesystem::resize_file(m_xDisc.Root() + "/small.orvBE", 0);
    std::filesystem::resize_file(m_xDisc.Root() + "/large.orvBE", 0);
    Bytes xRead(content.size());
    EXPECT_TRUE(Orvan_FileAccess::ReadData(iSmall, xRead.data(), static_cast<int>(xRead.size())));
    EXPECT_EQ(xRead, content);
    // 8 header bytes and this skip of 65,527 reach file offset 65,535, the last byte of the second
    // block. The next read gets that byte, and the one after it needs the third block.
    EXPECT_TRUE(Orvan_FileAccess::SkipData(iLarge, 2 * 32768 - 8 - 1));
    u8 ucByte;
    EXPECT_TRUE(Orvan_FileAccess::ReadData(iLarge, &ucByte, 1));
    EXPECT_FALSE(Orvan_FileAccess::ReadData(iLarge, &ucByte, 1)) << "the third block is gone";
}

TEST_F(FileAccess, HeaderMagicIsCheckedWithoutRegardToCase)
{
    const Bytes content = {1, 2, 3, 4};
    const struct
    {
        const char* pszMagic;
        bool bAccepted;
    } cases[] = {{"Orvan   ", true}, {"orvan   ", true}, {"ORVAN   ", true}, {"Orvbn   ", false},
                 {"OrvanXyz", false}, {"Orvan  x", false}, {"Orva", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszMagic);
        Bytes xFile(c.pszMagic, c.pszMagic + std::strlen(c.pszMagic));
        // Only a full-length magic is followed by content. "Orva" stays a file of four bytes,
        // shorter than the header itself.
        if (xFile.size() == 8)
        {
            xFile.insert(xFile.end(), content.begin(), content.end());
        }
        m_xDisc.Write("m.orvBE", xFile);
        const int iHandle = OpenAsset("m.orvBE");
        EXPECT_EQ(iHandle >= 0, c.bAccepted);
        Orvan_FileAccess::Close(iHandle);
    }
    // The decoders' magics in other cases still pick their decoder.
    Bytes xZlib = AssetFileWriter::MakeZlibFile(content);
    std::memcpy(xZlib.data(), "ORVANZLB", 8);
    Bytes xHuffman = AssetFileWriter::MakeHuffmanFile(content);
    std::memcpy(xHuffman.data(), "orvancmp", 8);
    for (const Bytes* pxFile : {&xZlib, &xHuffman})
    {
        m_xDisc.Write("d.orvBE", *pxFile);
        const int iHandle = OpenAsset("d.orvBE");
        ASSERT_GE(iHandle, 0);
        u8 aucRead[4];
        // Getting the content back shows that the decoder ran: a file taken for a plain one would
        // deliver its encoded bytes.
        EXPECT_TRUE(Orvan_FileAccess::ReadData(iHandle, aucRead, 4));
        EXPECT_TRUE(std::equal(aucRead, aucRead + 4, content.begin()));
        Orvan_FileAccess::Close(iHandle);
    }
}

TEST_F(FileAccess, BadDecoderHeadersFailTheOpen)
{
    Bytes xOverfull = AssetFileWriter::MakeHuffmanFile({1, 2, 3});
    // One-bit codes can number only two, 0 and 1, so a table that claims three of them cannot be a
    // valid Huffman code.
    Orvan_BE_WriteU32(xOverfull.data() + 16, 3); // three codes of length 1
    Bytes xCut = AssetFileWriter::MakeZlibFile({1, 2, 3});
    xCut.resize(14);
    Bytes xCorrupt = AssetFileWriter::MakeZlibFile({1, 2, 3});
    xCorrupt[20] ^= 0x55;
    for (const Bytes* pxFile : {&xOverfull, &xCut, &xCorrupt})
    {
        // A file is named once a run: each case stands for a run.
        Console::DVD::ForgetReports();
        // The three cases share one name, so without the forgetting above the second would count
        // as already named and print no line.
        m_xDisc.Write("bad.orvBE", *pxFile);
        NewConsoleLines();
        EXPECT_EQ(OpenAsset("bad.orvBE"), -1);
        EXPECT_FALSE(NewConsoleLines().empty()) << "a diagnostic line";
        EXPECT_EQ(OpenAsset("bad.orvBE"), -1);
        EXPECT_TRUE(NewConsoleLines().empty()) << "named once however often it is opened";
    }
    const int iHandle = OpenAsset("bad.orvBE");
    EXPECT_EQ(iHandle, -1) << "handles are given back after a refused header";
}

TEST_F(FileAccess, TwoHandlesAreShared)
{
    const VerboseOutput xVerbose; // the lines of each open and close
    m_xDisc.Write("Levels/One.orvBE", AssetFileWriter::MakePlainFile({}));
    const int iFirst = Orvan_FileAccess::Open("levels\\one.orvBE");
    const int iSecond = Orvan_FileAccess::Open("LEVELS\\ONE.ORVBE");
    EXPECT_NE(iFirst, iSecond);
    EXPECT_GE(iFirst, 0);
    EXPECT_GE(iSecond, 0);
    EXPECT_EQ(Orvan_FileAccess::Open("levels\\one.orvBE"), -1) << "a third file";
    // The name comes back as Open was given it, back slash included, while the report checked
    // below has it with a forward slash.
    EXPECT_STREQ(Orvan_FileAccess::GetFilename(iFirst), "levels\\one.orvBE");

    Orvan_FileAccess::Close(iFirst);
    // With one handle free, a failed open must not keep it: the next line expects that same
    // handle.
    EXPECT_EQ(Orvan_FileAccess::Open("missing.orvBE"), -1);
    EXPECT_EQ(Orvan_FileAccess::Open("levels\\one.orvBE"), iFirst) << "the released handle is taken next";
    Orvan_FileAccess::Close(iFirst);
    Orvan_FileAccess::Close(iSecond);

    const std::string sOpened = "Opening levels/one.orvBE with handle " + std::to_string(iFirst) + "\n";
    EXPECT_NE(g_sReports.find(sOpened), std::string::npos) << g_sReports;
    EXPECT_NE(g_sReports.find("Closing filehandle " + std::to_string(iSecond) + "\n"), std::string::npos);

    EXPECT_FALSE(Orvan_FileAccess::ReadData(iFirst, g_sReports.data(), 1)) << "a closed handle";
    EXPECT_FALSE(Orvan_FileAccess::ReadData(7, g_sReports.data(), 1));
    EXPECT_FALSE(Orvan_FileAccess::SkipData(-1, 1));
}

TEST_F(FileAccess, FileExistsLooksUpBackSlashNamesWithForwardSlashes)
{
    m_xDisc.Write("envs/level1.orvBE", {1});
    EXPECT_TRUE(Orvan_FileAccess::Platform_FileExists("envs\\level1.orvBE"));
    EXPECT_TRUE(Orvan_FileAccess::Platform_FileExists("ENVS/Level1.orvbe"));
    EXPECT_FALSE(Orvan_FileAccess::Platform_FileExists("envs\\level2.orvBE"));
    EXPECT_FALSE(Orvan_FileAccess::Platform_FileExists("..\\envs\\level1.orvBE"));
    EXPECT_FALSE(Orvan_FileAccess::Platform_FileExists(std::string(300, 'a').c_str()));
}

TEST_F(FileAccess, ReadStringCases)
{
    // Strings are stored in whole words of 4 bytes with at least one zero at the end, so a string
    // of n characters takes n / 4 + 1 words: 1 for "xyz", 2 for "abcd", 151 for the 600 letters.
    // The null string has its own mark of four bytes and counts as one word.
    Bytes xBody;
    auto Add = [&xBody](std::initializer_list<u8> bytes) { xBody.insert(xBody.end(), bytes); };
    Add({0x00, 0xFF, 0xFF, 0x00});                   // the null string
    Add({'a', 'b', 'c', 'd', 0, 0, 0, 0});           // four characters in 8 bytes
    Add({'x', 'y', 'z', 0});                         // three in 4
    Add({0, 0, 0, 0});                               // empty
    const std::string sLong(600, 'L');               // cut to 511, the rest passed over
    xBody.insert(xBody.end(), sLong.begin(), sLong.end());
    Add({0, 0, 0, 0});
    Add({'e', 'n', 'd', 0});
    Add({'c', 'u', 't'});                            // no terminator before the end
    m_xDisc.Write("s.orvBE", AssetFileWriter::MakePlainFile(xBody));

    const int iHandle = OpenAsset("s.orvBE");
    ASSERT_GE(iHandle, 0);
    const struct
    {
        const char* pszText; // null for a null result
        unsigned int uLength;
        unsigned int uWords;
    } cases[] = {{nullptr, 0, 1}, {"abcd", 4, 2}, {"xyz", 3, 1}, {"", 0, 1}, {nullptr, 511, 151}, {"end", 3, 1}};
    // Each read starts where the one before ended, so the cases must keep the file's order, and a
    // reader that passes over too much or too little shows up in the next case.
    for (const auto& c : cases)
    {
        // 99 is expected nowhere, so an output the reader leaves alone is noticed.
        unsigned int uLength = 99, uWords = 99;
        const char* pszRead = Orvan_FileAccess::ReadString(iHandle, &uLength, &uWords);
        // The long string's entry has a null text as well, so its length picks it out before the
        // test for a null result.
        if (c.uLength == 511)
        {
            ASSERT_NE(pszRead, nullptr);
            EXPECT_EQ(std::string(pszRead), sLong.substr(0, 511));
        }
        else if (c.pszText)
        {
            ASSERT_NE(pszRead, nullptr);
            EXPECT_STREQ(pszRead, c.pszText);
        }
        else
        {
            EXPECT_EQ(pszRead, nullptr);
        }
        EXPECT_EQ(uLength, c.uLength);
        EXPECT_EQ(uWords, c.uWords);
    }
    EXPECT_EQ(Orvan_FileAccess::ReadString(iHandle, nullptr, nullptr), nullptr) << "runs past the end";
    Orvan_FileAccess::Close(iHandle);
}
