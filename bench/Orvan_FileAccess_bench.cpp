// Reading a 16 MiB asset through file access in requests of 4 bytes, 64 bytes
// and 32 KiB: zlib-wrapped beside zlib's own one-call uncompress of the same
// stream, and Huffman-wrapped beside a plain file.
#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tools/AssetFileWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr size_t kContentSize = 16u << 20;

struct Fixture
{
    std::string sDisc;
    AssetFileWriter::Bytes xZlibFile;
    double dUncompressSeconds = 0;

    Fixture()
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
        Write("zlib.orvBE", xZlibFile);
        Write("huffman.orvBE", AssetFileWriter::MakeHuffmanFile(xContent));
        Write("plain.orvBE", AssetFileWriter::MakePlainFile(xContent));
        Console::DVD::SetDiscRoot(sDisc.c_str());
        Orvan_FileAccess::Initialise();
        dUncompressSeconds = TimeUncompress();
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

    // The best of a few one-call inflates of the file's stream.
    double TimeUncompress() const
    {
        const uLong uStreamLength = Orvan_BE_ReadU32(xZlibFile.data() + 12);
        AssetFileWriter::Bytes xOut(kContentSize + 8);
        double dBest = 1e9;
        for (int i = 0; i < 5; ++i)
        {
            uLongf uOutLength = static_cast<uLongf>(xOut.size());
            const auto xStart = std::chrono::steady_clock::now();
            if (uncompress(xOut.data(), &uOutLength, xZlibFile.data() + 20, uStreamLength) != Z_OK)
            {
                std::abort();
            }
            dBest = std::min(dBest, std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count());
        }
        return dBest;
    }
};

Fixture& TheFixture()
{
    static Fixture xFixture;
    return xFixture;
}

void ReadWhole(benchmark::State& state, const char* pszName)
{
    Fixture& xFixture = TheFixture();
    const int iRequest = static_cast<int>(state.range(0));
    static AssetFileWriter::Bytes xBuffer(32768);
    double dSeconds = 0;
    for (auto _ : state)
    {
        const auto xStart = std::chrono::steady_clock::now();
        const int iHandle = Orvan_FileAccess::Open(pszName);
        if (iHandle < 0 || !Orvan_FileAccess::ProcessOrvanFileHeader(iHandle))
        {
            state.SkipWithError("cannot open");
            return;
        }
        for (size_t uDone = 0; uDone < kContentSize; uDone += static_cast<size_t>(iRequest))
        {
            if (!Orvan_FileAccess::ReadData(iHandle, xBuffer.data(), iRequest))
            {
                state.SkipWithError("read failed");
                Orvan_FileAccess::Close(iHandle);
                return;
            }
        }
        Orvan_FileAccess::Close(iHandle);
        dSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kContentSize));
    const double dPerRun = dSeconds / static_cast<double>(state.iterations());
    state.counters["MB/s"] = static_cast<double>(kContentSize) / 1e6 / dPerRun;
    state.counters["ratio_to_uncompress"] = xFixture.dUncompressSeconds / dPerRun;
}

void BM_ZlibFile(benchmark::State& state) { ReadWhole(state, "zlib.orvBE"); }
void BM_HuffmanFile(benchmark::State& state) { ReadWhole(state, "huffman.orvBE"); }
void BM_PlainFile(benchmark::State& state) { ReadWhole(state, "plain.orvBE"); }

void BM_ZlibUncompressOneCall(benchmark::State& state)
{
    Fixture& xFixture = TheFixture();
    const uLong uStreamLength = Orvan_BE_ReadU32(xFixture.xZlibFile.data() + 12);
    AssetFileWriter::Bytes xOut(kContentSize + 8);
    for (auto _ : state)
    {
        uLongf uOutLength = static_cast<uLongf>(xOut.size());
        benchmark::DoNotOptimize(uncompress(xOut.data(), &uOutLength, xFixture.xZlibFile.data() + 20, uStreamLength));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kContentSize));
    state.counters["MB/s"] = static_cast<double>(kContentSize) / 1e6 / xFixture.dUncompressSeconds;
    state.counters["ratio_to_uncompress"] = 1.0;
}
} // namespace

BENCHMARK(BM_ZlibUncompressOneCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibFile)->Arg(4)->Arg(64)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuffmanFile)->Arg(4)->Arg(64)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFile)->Arg(4)->Arg(64)->Arg(32768)->Unit(benchmark::kMillisecond);
