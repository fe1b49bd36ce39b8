// A whole disc file through file access: the header, the decoder it names,
// then strings, reads and skips until the file gives out.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tools/AssetFileWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <zlib.h>

namespace
{
// A string runs on to its zero byte however far the file goes, four bytes at
// a time, so a deflated part that inflates a thousand times costs
// milliseconds in one read. Such inputs are left to the zlib decoder's own
// target: this one keeps to files that inflate to at most `uLimit` bytes.
bool InflatesPast(const uint8_t* data, size_t size, size_t uLimit)
{
    if (size < 20 || strncasecmp(reinterpret_cast<const char*>(data), "OrvanZlb", 8) != 0)
    {
        return false;
    }
    z_stream xStream{};
    if (inflateInit2(&xStream, 15) != Z_OK)
    {
        return false;
    }
    xStream.next_in = const_cast<Bytef*>(data + 20);
    xStream.avail_in = static_cast<uInt>(std::min<size_t>(size - 20, Orvan_BE_ReadU32(data + 12)));
    static Bytef s_aucScratch[16384];
    size_t uTotal = 0;
    int iResult = Z_OK;
    while (iResult == Z_OK && uTotal <= uLimit)
    {
        xStream.next_out = s_aucScratch;
        xStream.avail_out = sizeof(s_aucScratch);
        iResult = inflate(&xStream, Z_NO_FLUSH);
        uTotal += sizeof(s_aucScratch) - xStream.avail_out;
    }
    inflateEnd(&xStream);
    return uTotal > uLimit;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(nullptr);
    if (size > (1u << 20) || InflatesPast(data, size, Orvan_FileAccess::kBlockSize))
    {
        return 0;
    }
    DoskFuzz_WriteDiscFile(s_xRoot, "INPUT.orvBE", data, size);
    const int iHandle = Orvan_FileAccess::Open("INPUT.orvBE");
    if (iHandle < 0)
    {
        return 0;
    }
    if (Orvan_FileAccess::ProcessOrvanFileHeader(iHandle))
    {
        // The first byte of each round picks the operation.
        for (int iRound = 0; iRound < 10000; ++iRound)
        {
            const u32 uBefore = Orvan_FileAccess::GetFilePosition(iHandle);
            u8 aucChoice[2];
            if (!Orvan_FileAccess::ReadData(iHandle, aucChoice, 2))
            {
                break;
            }
            bool bOk = true;
            if (aucChoice[0] < 160)
            {
                unsigned int uLength = 0, uWords = 0;
                const char* pszText = Orvan_FileAccess::ReadString(iHandle, &uLength, &uWords);
                if (pszText && std::strlen(pszText) != uLength)
                {
                    std::abort();
                }
                bOk = Orvan_FileAccess::GetFilePosition(iHandle) != uBefore + 2;
            }
            else if (aucChoice[0] < 220)
            {
                static u8 aucBuffer[40000];
                bOk = Orvan_FileAccess::ReadData(iHandle, aucBuffer, 1 + aucChoice[1] * 150);
            }
            else
            {
                bOk = Orvan_FileAccess::SkipData(iHandle, aucChoice[1] * 300);
            }
            // A block's worth of output bounds what a stream that expands
            // many times costs.
            if (!bOk || Orvan_FileAccess::GetFilePosition(iHandle) > Orvan_FileAccess::kBlockSize)
            {
                break;
            }
        }
    }
    Orvan_FileAccess::Close(iHandle);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace AssetFileWriter;
    Bytes content;
    const char* apszStrings[] = {"abc", "", "four", "a longer string with spaces"};
    for (const char* pszText : apszStrings)
    {
        content.push_back(0);
        content.push_back(0);
        const std::string sText(pszText);
        content.insert(content.end(), sText.begin(), sText.end());
        content.resize((content.size() + 4) & ~size_t{3}, 0);
    }
    content.insert(content.end(), {0, 0, 0x00, 0xFF, 0xFF, 0x00});
    content.insert(content.end(), {200, 10});
    const Bytes sample = SampleContent(3000, 9);
    content.insert(content.end(), sample.begin(), sample.end());
    content.insert(content.end(), {250, 20});
    content.insert(content.end(), 600, 'x');

    std::vector<Bytes> seeds;
    seeds.push_back(MakePlainFile(content));
    seeds.push_back(MakeZlibFile(content, 100));
    seeds.push_back(MakeHuffmanFile(content));
    seeds.push_back(MakePlainFile(Bytes(content.begin(), content.begin() + 11)));
    seeds.push_back(Bytes{'O', 'r', 'v', 'a', 'n'});
    return seeds;
}
