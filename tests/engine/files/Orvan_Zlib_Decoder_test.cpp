// The zlib decoder against the staged decoder it replaced, over the same files
// in the same requests: through file access and straight from memory, sound
// streams give the same bytes, counts and diagnostics; damaged ones give the
// bytes zlib decodes before the fault up to the last of them, and the request
// for that one fails with the same diagnostic.
#include "engine/files/Orvan_Zlib_Decoder.h"

#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tests/engine/files/StagedZlibDecoder.h"
#include "tests/support/TestDisc.h"
#include "tools/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using AssetFileWriter::Bytes;

namespace
{
// One request and what came of it; the diagnostics are the problem texts,
// without the file's name.
struct Step
{
    u32 uAsked = 0;
    u32 uDelivered = 0;
    Bytes xBytes;
    std::vector<std::string> asProblems;

    bool operator==(const Step&) const = default;
};
using Trace = std::vector<Step>;

std::ostream& operator<<(std::ostream& os, const Step& s)
{
    os << s.uDelivered << "/" << s.uAsked;
    for (const std::string& p : s.asProblems)
        os << " [" << p << "]";
    return os;
}

// The console's output ring is written at (first + count) modulo its size.
u32 LineMark()
{
    unsigned int uFirst = 0, uCount = 0;
    Orvan_CommandConsole::GetOutputBfrInfo(nullptr, &uFirst, &uCount);
    return (uFirst + uCount) % Orvan_CommandConsole::NUM_LINES;
}

std::vector<std::string> ProblemsSince(u32 uMark)
{
    const Orvan_WChar* const* ppLines = nullptr;
    unsigned int uFirst = 0, uCount = 0;
    Orvan_CommandConsole::GetOutputBfrInfo(&ppLines, &uFirst, &uCount);
    std::vector<std::string> asProblems;
    for (u32 u = uMark; u != (uFirst + uCount) % Orvan_CommandConsole::NUM_LINES;
         u = (u + 1) % Orvan_CommandConsole::NUM_LINES)
    {
        std::string sLine;
        for (const Orvan_WChar* p = ppLines[u]; *p; ++p)
            sLine.push_back(static_cast<char>(*p));
        const size_t uColon = sLine.find(": ");
        asProblems.push_back(uColon == std::string::npos ? sLine : sLine.substr(uColon + 2));
    }
    return asProblems;
}

// Requests cycling through the sizes until `total` bytes have been asked for.
template <typename Read> Trace Run(const std::vector<u32>& auSizes, size_t uTotal, Read&& fnRead)
{
    Trace xTrace;
    for (size_t uAsked = 0, i = 0; uAsked < uTotal; ++i)
    {
        Step s;
        s.uAsked = static_cast<u32>(std::min<size_t>(auSizes[i % auSizes.size()], uTotal - uAsked));
        s.xBytes.assign(s.uAsked, 0xCD);
        const u32 uMark = LineMark();
        s.uDelivered = fnRead(s.xBytes.data(), s.uAsked);
        s.xBytes.resize(s.uDelivered);
        s.asProblems = ProblemsSince(uMark);
        uAsked += s.uAsked;
        xTrace.push_back(std::move(s));
    }
    return xTrace;
}

// The decoded stream after the header's 8 bytes, from a decoder over the body.
template <typename Decoder> Trace ReadBody(const Bytes& xBody, const std::vector<u32>& auSizes, size_t uTotal)
{
    Decoder xDecoder;
    EXPECT_TRUE(xDecoder.BeginFromMemory(xBody.data(), static_cast<u32>(xBody.size())));
    u8 aucMagic[8];
    EXPECT_EQ(xDecoder.Decompress(aucMagic, 8), 8u);
    return Run(auSizes, uTotal, [&](u8* p, u32 n) { return xDecoder.Decompress(p, n); });
}

// The same through file access; what was delivered is read off the position.
Trace ReadThroughFile(const char* pszName, const std::vector<u32>& auSizes, size_t uTotal)
{
    // Each read-through stands for a run, in which a bad file is named once.
    Console::DVD::ForgetReports();
    const int iHandle = Orvan_FileAccess::Open(pszName);
    EXPECT_GE(iHandle, 0);
    EXPECT_TRUE(Orvan_FileAccess::ProcessOrvanFileHeader(iHandle));
    Trace xTrace = Run(auSizes, uTotal, [&](u8* p, u32 n) {
        const u32 uBefore = Orvan_FileAccess::GetFilePosition(iHandle);
        const bool bRead = Orvan_FileAccess::ReadData(iHandle, p, static_cast<int>(n));
        const u32 uDelivered = Orvan_FileAccess::GetFilePosition(iHandle) - uBefore;
        EXPECT_EQ(bRead, uDelivered == n);
        return uDelivered;
    });
    Orvan_FileAccess::Close(iHandle);
    return xTrace;
}

// What one inflate over every compressed byte the file holds decodes before
// it stops, and whether the stream ended there.
struct Decodable
{
    Bytes xBytes;
    bool bEnded = false;
};

Decodable DecodableBytes(const Bytes& xBody)
{
    const u32 uLength = Orvan_BE_ReadU32(xBody.data() + 4);
    z_stream xStream{};
    inflateInit2(&xStream, Orvan_Zlib_Decoder::kWindowBits);
    Decodable xOut;
    xOut.xBytes.resize(1 << 22);
    xStream.next_in = const_cast<Bytef*>(xBody.data() + 12);
    xStream.avail_in = static_cast<uInt>(std::min<size_t>(uLength, xBody.size() - 12));
    xStream.next_out = xOut.xBytes.data();
    xStream.avail_out = static_cast<uInt>(xOut.xBytes.size());
    xOut.bEnded = inflate(&xStream, Z_NO_FLUSH) == Z_STREAM_END;
    xOut.xBytes.resize(xStream.total_out);
    inflateEnd(&xStream);
    return xOut;
}

const std::vector<std::vector<u32>> kRequestPatterns = {
    {1}, {4}, {64}, {1, 7}, {20, 33}, {100, 200}, {128, 129}, {1000}, {32767, 1}, {32768}, {70000}, {3, 40000, 5, 65536},
};

// Requests the size of the decoder's output buffer and larger, which are
// inflated straight into place, mixed with ones it serves; few enough
// requests to read large files with.
constexpr u32 kBuffer = Orvan_Zlib_Decoder::kOutputSize;
const std::vector<std::vector<u32>> kLargeRequestPatterns = {
    {kBuffer}, {kBuffer - 1, 1}, {kBuffer + 1, 1000}, {7, 2 * kBuffer + 3}, {100000, kBuffer + 5000},
};

// Every pattern for a file the small ones can read quickly; else the large ones.
std::vector<std::vector<u32>> PatternsFor(size_t uContentSize)
{
    std::vector<std::vector<u32>> aauPatterns = kLargeRequestPatterns;
    if (uContentSize <= 200000)
        aauPatterns.insert(aauPatterns.begin(), kRequestPatterns.begin(), kRequestPatterns.end());
    return aauPatterns;
}

class ZlibAgainstStaged : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Console::OS::SetReportHook([](const char*) {});
        Orvan_FileAccess::Initialise();
    }
    void TearDown() override
    {
        Orvan_FileAccess::Shutdown();
        Console::OS::SetReportHook(nullptr);
    }

    TestDisc m_xDisc;
};
} // namespace

TEST_F(ZlibAgainstStaged, SoundFilesReadTheSameInEveryPatternOfRequests)
{
    const struct
    {
        const char* pszWhat;
        Bytes xContent;
        u32 uStoredTail;
    } axCases[] = {
        {"one byte", Bytes{42}, 0},
        {"mixed content", AssetFileWriter::SampleContent(150000, 21), 0},
        {"with stored bytes", AssetFileWriter::SampleContent(150000, 22), 333},
        {"mostly stored", AssetFileWriter::SampleContent(90000, 23), 70000},
        {"one long run", Bytes(200000, 0x41), 0},
        {"past the output buffer twice", AssetFileWriter::SampleContent(2 * kBuffer + 70000, 24), 333},
        {"a long run past the output buffer", Bytes(3 * kBuffer + 10, 0x41), 0},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const Bytes xFile = AssetFileWriter::MakeZlibFile(c.xContent, c.uStoredTail);
        const Bytes xBody(xFile.begin() + 8, xFile.end());
        m_xDisc.Write("z.orvBE", xFile);
        // Past the end too: the last requests come up short.
        const size_t uTotal = c.xContent.size() + 100;
        for (const std::vector<u32>& auSizes : PatternsFor(c.xContent.size()))
        {
            SCOPED_TRACE(::testing::PrintToString(auSizes));
            const Trace xStaged = ReadBody<StagedZlibDecoder>(xBody, auSizes, uTotal);
            EXPECT_EQ(ReadBody<Orvan_Zlib_Decoder>(xBody, auSizes, uTotal), xStaged);
            EXPECT_EQ(ReadThroughFile("z.orvBE", auSizes, uTotal), xStaged);
            Bytes xAll;
            for (const Step& s : xStaged)
                xAll.insert(xAll.end(), s.xBytes.begin(), s.xBytes.end());
            EXPECT_EQ(xAll, c.xContent);
        }
    }
}

TEST_F(ZlibAgainstStaged, DamagedFilesGiveWhatDecodesThenFailOnce)
{
    // Faults within the output buffer's first fill, and past it.
    for (const size_t uContentSize : {size_t{120000}, size_t{2 * kBuffer + 50000}})
    {
        SCOPED_TRACE(uContentSize);
        const Bytes xContent = AssetFileWriter::SampleContent(uContentSize, 31);
        const Bytes xFile = AssetFileWriter::MakeZlibFile(xContent, 500);
        const u32 uLength = Orvan_BE_ReadU32(xFile.data() + 12);
        const size_t uStreamEnd = 20 + uLength;

        Bytes xCorrupt = xFile;
        xCorrupt[20 + uLength / 2] ^= 0xFF;
        Bytes xBadCheck = xFile;
        xBadCheck[uStreamEnd - 1] ^= 0x01;
        Bytes xShortLength = xFile;
        Orvan_BE_WriteU32(xShortLength.data() + 12, uLength / 3);
        Bytes xLongLength = xFile;
        Orvan_BE_WriteU32(xLongLength.data() + 12, uLength + 5000);
        const Bytes xCutMidStream(xFile.begin(), xFile.begin() + static_cast<long>(20 + uLength / 2 + 7));
        const Bytes xCutInTrailer(xFile.begin(), xFile.begin() + static_cast<long>(uStreamEnd - 2));

        const struct
        {
            const char* pszWhat;
            const Bytes* pxFile;
            const char* pszProblem;
            bool bWholeContent; // all of the compressed content decodes
        } axCases[] = {
            {"corrupt deflate data", &xCorrupt, "zlib stream corrupt", false},
            {"wrong check value", &xBadCheck, "zlib stream corrupt", true},
            {"length short of the stream", &xShortLength, "zlib stream cut short", false},
            {"length past the end of the file", &xLongLength, "zlib compressed length runs past the end of the file", true},
            {"file cut inside the stream", &xCutMidStream, "zlib stream runs past the end of the file", false},
            {"file cut inside the check value", &xCutInTrailer, "zlib stream runs past the end of the file", true},
        };
        for (const auto& c : axCases)
        {
            SCOPED_TRACE(c.pszWhat);
            const Bytes xBody(c.pxFile->begin() + 8, c.pxFile->end());
            // The plain magic, then what decodes before the fault, but for its
            // last byte when the stream did not end there.
            const Decodable xDecodable = DecodableBytes(xBody);
            ASSERT_GT(xDecodable.xBytes.size(), 8u);
            EXPECT_EQ(Bytes(xDecodable.xBytes.begin() + 8, xDecodable.xBytes.end()) ==
                          Bytes(xContent.begin(), xContent.end() - 500),
                      c.bWholeContent);
            const Bytes xGood(xDecodable.xBytes.begin() + 8, xDecodable.xBytes.end() - (xDecodable.bEnded ? 0 : 1));
            m_xDisc.Write("z.orvBE", *c.pxFile);
            const size_t uTotal = xContent.size() + 100;
            for (const std::vector<u32>& auSizes : PatternsFor(uContentSize))
            {
                SCOPED_TRACE(::testing::PrintToString(auSizes));
                const Trace xStaged = ReadBody<StagedZlibDecoder>(xBody, auSizes, uTotal);
                const Trace xMemory = ReadBody<Orvan_Zlib_Decoder>(xBody, auSizes, uTotal);
                EXPECT_EQ(ReadThroughFile("z.orvBE", auSizes, uTotal), xMemory);

                // Whole requests up to the fault, the one that crosses it comes
                // up short with one diagnostic, and every later one gives nothing.
                size_t uAt = 0;
                bool bFailed = false;
                for (const Step& s : xMemory)
                {
                    const size_t uExpected = bFailed ? 0 : std::min<size_t>(s.uAsked, xGood.size() - uAt);
                    ASSERT_EQ(s.uDelivered, uExpected) << "at " << uAt;
                    EXPECT_TRUE(std::equal(s.xBytes.begin(), s.xBytes.end(), xGood.begin() + static_cast<long>(uAt)));
                    const bool bFailsHere = !bFailed && s.uDelivered < s.uAsked;
                    EXPECT_EQ(s.asProblems, bFailsHere ? std::vector<std::string>{c.pszProblem} : std::vector<std::string>{});
                    bFailed = bFailed || bFailsHere;
                    uAt += s.uDelivered;
                }
                EXPECT_TRUE(bFailed);

                // The staged decoder gave nothing but decoded bytes either, and
                // failed too.
                const Bytes xAll(xDecodable.xBytes.begin() + 8, xDecodable.xBytes.end());
                size_t uStagedAt = 0;
                bool bStagedFailed = false;
                for (const Step& s : xStaged)
                {
                    ASSERT_LE(uStagedAt + s.uDelivered, xAll.size());
                    EXPECT_TRUE(std::equal(s.xBytes.begin(), s.xBytes.end(), xAll.begin() + static_cast<long>(uStagedAt)));
                    bStagedFailed = bStagedFailed || s.uDelivered < s.uAsked;
                    uStagedAt += s.uDelivered;
                }
                EXPECT_TRUE(bStagedFailed);
            }
        }
    }
}
