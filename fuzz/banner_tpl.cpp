// The banner's texture reader over arbitrary TPL bytes: the TPL layer's
// header and descriptor checks, then the banner write that copies from it.
#include "fuzz/driver/DoskFuzz.h"

#include "console/dvd/Console_DVD.h"
#include "console/nand/Console_NAND.h"
#include "console/tpl/Console_TPL.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_Wii_NAND.h"
#include "tools/TPLWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
struct Folders
{
    Folders()
    {
        char disc[] = "/tmp/dosk_fuzz_disc_XXXXXX";
        char nand[] = "/tmp/dosk_fuzz_nand_XXXXXX";
        if (mkdtemp(disc) == nullptr || mkdtemp(nand) == nullptr || !Console::DVD::SetDiscRoot(disc) ||
            !Console::NAND::SetHostDirectory(nand, false))
        {
            std::abort();
        }
        discPath = disc;
        nandPath = nand;
        std::filesystem::create_directories(discPath + "/graphics");
        Put("graphics/banner.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(192, 64, 0x8000)}));
        Orvan_FileAccess::Initialise();
    }
    ~Folders()
    {
        Orvan_FileAccess::Shutdown();
        Console::NAND::Shutdown();
        Console::DVD::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(discPath, ignored);
        std::filesystem::remove_all(nandPath, ignored);
    }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        FILE* out = std::fopen((discPath + "/" + name).c_str(), "wb");
        if (out == nullptr)
        {
            std::abort();
        }
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        {
            std::abort();
        }
        std::fclose(out);
    }
    std::string discPath;
    std::string nandPath;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Folders s_xFolders;
    if (size > (1u << 20))
    {
        return 0;
    }
    Console::TPL::Palette palette;
    if (Console::TPL::Bind(palette, data, static_cast<uint32_t>(size)))
    {
        Console::TPL::Image image;
        for (uint32_t i = 0; i < palette.descriptorCount && i < 64; ++i)
        {
            if (Console::TPL::Get(palette, i, image))
            {
                // Every texel must lie inside the input.
                volatile uint8_t last = image.data[image.dataSize - 1];
                (void)last;
            }
        }
    }
    s_xFolders.Put("graphics/icon.tpl", std::vector<uint8_t>(data, data + size));
    Orvan_Wii_NAND::WriteBanner(u"title", u"subtitle", "/graphics/banner.tpl", "/graphics/icon.tpl", false);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    TPLWriterImage wrongFormat = TPLWriter_SolidRGB5A3(48, 48, 1);
    wrongFormat.format = 4;
    const std::vector<uint8_t> icon = TPLWriter_Write({TPLWriter_SolidRGB5A3(48, 48, 0x1234)});
    return {
        icon,
        std::vector<uint8_t>(icon.begin(), icon.begin() + 12),
        std::vector<uint8_t>(icon.begin(), icon.end() - 1),
        TPLWriter_Write({TPLWriter_SolidRGB5A3(48, 48, 1), TPLWriter_SolidRGB5A3(4, 4, 2)}),
        TPLWriter_Write({wrongFormat}),
        TPLWriter_Write({TPLWriter_SolidRGB5A3(47, 48, 1)}),
        TPLWriter_Write({}),
        {},
    };
}
