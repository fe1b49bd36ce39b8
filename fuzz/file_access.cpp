// A whole disc file through file access: the header, the decoder it names,
// then strings, reads and skips until the file gives out.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "engine/files/Orvan_FileAccess.h"
#include "tools/AssetFileWriter.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(nullptr);
    if (size > (1u << 20))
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
            // Two blocks' worth of output is past the first block edge, and
            // bounds what a stream that expands a thousand times costs.
            if (!bOk || Orvan_FileAccess::GetFilePosition(iHandle) > 2 * Orvan_FileAccess::kBlockSize)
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
