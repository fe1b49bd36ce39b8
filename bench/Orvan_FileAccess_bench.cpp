// Reading a 16 MiB asset through file access in requests of 4 bytes, 64 bytes
// and 32 KiB: zlib-wrapped and Huffman-wrapped, each beside zlib's own
// one-call uncompress of the same stream, timed in turn with it, and plain,
// beside the host's buffered reads (fread) of the same file in requests of
// the same size; the zlib decoder alone over the file's bytes in memory,
// without the block reader; and the one-call uncompress alone, the others'
// reference. The zlib file's two sides do the same work: each reads the same
// disc file and puts the whole decoded content into a 16 MiB buffer of its own.
#include "bench/Bench_Interleaved.h"
#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_Zlib_Decoder.h"
#include "tools/AssetFileWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <time.h>

namespace
{
constexpr size_t kContentSize = 16u << 20;
constexpr int kRepetitions = 7;

struct Fixture
{
    std::string sDisc;
    AssetFileWriter::Bytes xZlibFile;
    AssetFileWriter::Bytes xUncompressed;
    // The zlib file's bytes as the reference reads them from the disc, and
    // the content as file access delivers it.
    AssetFileWriter::Bytes xZlibFileRead;
    AssetFileWriter::Bytes xDelivered;

    Fixture() : xUncompressed(kContentSize + 8), xDelivered(kContentSize)
    {
        Console::OS::SetReportHook([](const char*) {});
        char acPattern[] = "/tmp/dosk_bench_disc_XXXXXX";
        if (!mkdtemp(acPattern))
        {
            std::abort();
        }
        sDisc = acPattern;
        const AssetFileWriter::Bytes xContent = AssetFileWriter::SampleContent(kContentSize, 3);
        xZlibFile = AssetFileWriter::MakeZlibFile(xContent);
        xZlibFileRead.resize(xZlibFile.size());
        Write("zlib.orvBE", xZlibFile);
        Write("huffman.orvBE", AssetFileWriter::MakeHuffmanFile(xContent));
        Write("plain.orvBE", AssetFileWriter::MakePlainFile(xContent));
        Console::DVD::SetDiscRoot(sDisc.c_str());
        Orvan_FileAccess::Initialise();
    }
    ~Fixture()
    {
        Orvan_FileAccess::Shutdown();
        Console::DVD::Shutdown();
        std::error_code xIgnored;
        std::filesystem::remove_all(sDisc, xIgnored);
    }

    void Write(const char* pszName, const AssetFileWriter::Bytes& xBytes) const
    {
        std::ofstream xOut(sDisc + "/" + pszName, std::ios::binary);
        xOut.write(reinterpret_cast<const char*>(xBytes.data()), static_cast<std::streamsize>(xBytes.size()));
    }

    // The reference: one inflate of the file's whole stream.
    void Uncompress()
    {
        const uLong uStreamLength = Orvan_BE_ReadU32(xZlibFile.data() + 12);
        uLongf uOutLength = static_cast<uLongf>(xUncompressed.size());
        if (uncompress(xUncompressed.data(), &uOutLength, xZlibFile.data() + 20, uStreamLength) != Z_OK)
        {
            std::abort();
        }
        benchmark::DoNotOptimize(xUncompressed.data());
    }

    // The reference for the zlib file: its bytes read from the disc file in
    // one read, then one inflate of its stream.
    void ReadAndUncompress()
    {
        std::FILE* pxFile = std::fopen((sDisc + "/zlib.orvBE").c_str(), "rb");
        const size_t uRead = pxFile ? std::fread(xZlibFileRead.data(), 1, xZlibFileRead.size(), pxFile) : 0;
        if (pxFile)
        {
            std::fclose(pxFile);
        }
        const uLong uStreamLength = Orvan_BE_ReadU32(xZlibFileRead.data() + 12);
        uLongf uOutLength = static_cast<uLongf>(xUncompressed.size());
        if (uRead != xZlibFileRead.size() ||
            uncompress(xUncompressed.data(), &uOutLength, xZlibFileRead.data() + 20, uStreamLength) != Z_OK)
        {
            std::abort();
        }
        benchmark::DoNotOptimize(xUncompressed.data());
    }

    // The plain file's reference: the whole file through stdio in requests
    // of the given size.
    bool FreadPlain(int iRequest)
    {
        static AssetFileWriter::Bytes xBuffer(32768);
        std::FILE* pxFile = std::fopen((sDisc + "/plain.orvBE").c_str(), "rb");
        if (!pxFile)
            return false;
        const size_t uRequest = static_cast<size_t>(iRequest);
        size_t uRead = 0;
        while (std::fread(xBuffer.data(), 1, uRequest, pxFile) == uRequest)
            uRead += uRequest;
        std::fclose(pxFile);
        benchmark::DoNotOptimize(xBuffer.data());
        return uRead >= kContentSize;
    }
};

Fixture& TheFixture()
{
    static Fixture xFixture;
    return xFixture;
}

// The whole file in requests of the given size; false when a read fails.
bool ReadOnce(const char* pszName, int iRequest)
{
    static AssetFileWriter::Bytes xBuffer(32768);
    const int iHandle = Orvan_FileAccess::Open(pszName);
    if (iHandle < 0 || !Orvan_FileAccess::ProcessOrvanFileHeader(iHandle))
    {
        Orvan_FileAccess::Close(iHandle);
        return false;
    }
    bool bOk = true;
    for (size_t uDone = 0; bOk && uDone < kContentSize; uDone += static_cast<size_t>(iRequest))
    {
        bOk = Orvan_FileAccess::ReadData(iHandle, xBuffer.data(), iRequest);
    }
    Orvan_FileAccess::Close(iHandle);
    return bOk;
}

// pszRatio names the speed ratio to the reference (none without a name).
void SetCounters(benchmark::State& state, const Bench_Interleaved& xTimes,
                 const char* pszRatio = "ratio_to_uncompress")
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kContentSize));
    state.counters["MB/s"] = static_cast<double>(kContentSize) / 1e6 / xTimes.MedianOurs();
    if (pszRatio)
        state.counters[pszRatio] = xTimes.MedianSpeedRatio();
}

void ReadWhole(benchmark::State& state, const char* pszName)
{
    Fixture& xFixture = TheFixture();
    const int iRequest = static_cast<int>(state.range(0));
    // A plain file stands beside a plain read of it, a packed one beside zlib.
    const bool bPlain = std::string(pszName) == "plain.orvBE";
    Bench_Interleaved xTimes;
    for (auto _ : state)
    {
        bool bOk = true, bReferenceOk = true;
        xTimes.Repeat(
            state, [&] { bOk = ReadOnce(pszName, iRequest); },
            [&] {
                if (bPlain)
                    bReferenceOk = xFixture.FreadPlain(iRequest);
                else
                    xFixture.Uncompress();
            });
        if (!bOk || !bReferenceOk)
        {
            state.SkipWithError("read failed");
            return;
        }
        state.SetIterationTime(xTimes.LastOurs());
    }
    SetCounters(state, xTimes, bPlain ? "ratio_to_fread" : "ratio_to_uncompress");
}

// The whole zlib file in requests of the given size, each into its place in
// one buffer; false when a read fails.
bool ReadZlibOnce(int iRequest)
{
    u8* pucOut = TheFixture().xDelivered.data();
    const int iHandle = Orvan_FileAccess::Open("zlib.orvBE");
    if (iHandle < 0 || !Orvan_FileAccess::ProcessOrvanFileHeader(iHandle))
    {
        Orvan_FileAccess::Close(iHandle);
        return false;
    }
    bool bOk = true;
    for (size_t uDone = 0; bOk && uDone < kContentSize; uDone += static_cast<size_t>(iRequest))
    {
        bOk = Orvan_FileAccess::ReadData(iHandle, pucOut + uDone, iRequest);
    }
    Orvan_FileAccess::Close(iHandle);
    benchmark::DoNotOptimize(pucOut);
    return bOk;
}

// Seconds of processor time of the whole process (the drive's thread too).
double ProcessSeconds()
{
    timespec xNow{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &xNow);
    return static_cast<double>(xNow.tv_sec) + 1e-9 * static_cast<double>(xNow.tv_nsec);
}

// Beside the wall-clock ratio, the ratio of processor time, which a loaded
// machine's waits for a core do not skew.
void BM_ZlibFile(benchmark::State& state)
{
    Fixture& xFixture = TheFixture();
    const int iRequest = static_cast<int>(state.range(0));
    Bench_Interleaved xTimes;
    Bench_Interleaved xProcessor;
    for (auto _ : state)
    {
        bool bOk = true;
        double dOurs = 0, dReference = 0;
        const auto fnOurs = [&] {
            const double dStart = ProcessSeconds();
            bOk = ReadZlibOnce(iRequest);
            dOurs = ProcessSeconds() - dStart;
        };
        const auto fnReference = [&] {
            const double dStart = ProcessSeconds();
            xFixture.ReadAndUncompress();
            dReference = ProcessSeconds() - dStart;
        };
        // The library's CPU column counts this side alone, as its Time column does.
        xTimes.Repeat(state, fnOurs, fnReference);
        xProcessor.Add(dOurs, dReference);
        if (!bOk || std::memcmp(xFixture.xDelivered.data(), xFixture.xUncompressed.data() + 8, kContentSize) != 0)
        {
            state.SkipWithError(bOk ? "the two sides decoded different bytes" : "read failed");
            return;
        }
        state.SetIterationTime(xTimes.LastOurs());
    }
    SetCounters(state, xTimes);
    state.counters["cpu_ratio_to_uncompress"] = xProcessor.MedianSpeedRatio();
}

void BM_ZlibMemory(benchmark::State& state)
{
    Fixture& xFixture = TheFixture();
    const u32 uRequest = static_cast<u32>(state.range(0));
    static AssetFileWriter::Bytes xBuffer(32768);
    Bench_Interleaved xTimes;
    for (auto _ : state)
    {
        bool bOk = true;
        xTimes.Repeat(
            state,
            [&] {
                Orvan_Zlib_Decoder xDecoder;
                bOk = xDecoder.BeginFromMemory(xFixture.xZlibFile.data() + 8,
                                               static_cast<u32>(xFixture.xZlibFile.size() - 8)) &&
                      xDecoder.Decompress(xBuffer.data(), 8) == 8;
                for (size_t uDone = 0; bOk && uDone < kContentSize; uDone += uRequest)
                    bOk = xDecoder.Decompress(xBuffer.data(), uRequest) == uRequest;
            },
            [&] { xFixture.Uncompress(); });
        if (!bOk)
        {
            state.SkipWithError("decode failed");
            return;
        }
        state.SetIterationTime(xTimes.LastOurs());
    }
    SetCounters(state, xTimes);
}
void BM_HuffmanFile(benchmark::State& state) { ReadWhole(state, "huffman.orvBE"); }
void BM_PlainFile(benchmark::State& state) { ReadWhole(state, "plain.orvBE"); }

// The reference alone: its speed, and no ratio (it would be to itself).
void BM_ZlibUncompressOneCall(benchmark::State& state)
{
    Fixture& xFixture = TheFixture();
    Bench_Interleaved xTimes;
    for (auto _ : state)
    {
        const double dSeconds = Bench_Interleaved::Time([&] { xFixture.Uncompress(); });
        xTimes.Add(dSeconds, dSeconds);
        state.SetIterationTime(dSeconds);
    }
    SetCounters(state, xTimes, nullptr);
}
} // namespace

BENCHMARK(BM_ZlibUncompressOneCall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRepetitions);
BENCHMARK(BM_ZlibFile)->Arg(4)->Arg(64)->Arg(32768)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRepetitions);
BENCHMARK(BM_ZlibMemory)->Arg(64)->Arg(32768)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRepetitions);
BENCHMARK(BM_HuffmanFile)->Arg(4)->Arg(64)->Arg(32768)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRepetitions);
BENCHMARK(BM_PlainFile)->Arg(4)->Arg(64)->Arg(32768)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRepetitions);
