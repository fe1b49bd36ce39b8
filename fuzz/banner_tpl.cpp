// The banner's texture reader over arbitrary TPL bytes: the TPL layer's
// header and descriptor checks, then the banner write that copies from it.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "console/dvd/Console_DVD.h"
#include "console/nand/Console_NAND.h"
#include "console/os/Console_OS.h"
#include "console/tpl/Console_TPL.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_Vela_NAND.h"
#include "tools/TPLWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// Sends each input down two paths: directly through Bind and Get on the raw bytes, then as
// graphics/icon.tpl on a scratch disc, where WriteBanner reads it next to a banner.tpl that the
// constructor made. One static Folders object holds the disc and NAND set-up for the whole
// process, so between inputs only the icon file is rewritten. The disc root and NAND directory
// have to be in place before file access starts, and the destructor takes them down in reverse.
struct Folders
{
    Folders() : discPath(DoskFuzz_ScratchFolder("disc")), nandPath(DoskFuzz_ScratchFolder("nand"))
    {
        Console::OS::SetReportHook([](const char*) {});
        if (!Console::DVD::SetDiscRoot(discPath.c_str()) || !Console::NAND::SetHostDirectory(nandPath.c_str(), false))
        {
            std::abort();
        }
        // The banner's bytes are what is fuzzed, not flushing them to a device.
        Console::NAND::SetFaultHook([](const Console::NAND::Request& request) -> std::optional<int32_t> {
            // Only the two flush calls get a forced result; the others return an empty optional.
            if (request.call == Console::NAND::Call::FlushFile || request.call == Console::NAND::Call::FlushFolder)
            {
                return Console::NAND::Result_Ok;
            }
            return std::nullopt;
        });
        Console::DVD::RunCommandsAtOnce(true);
        std::filesystem::create_directories(discPath + "/graphics");
        Put("graphics/banner.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(192, 64, 0x8000)}));
        Orvan_FileAccess::Initialise();
    }
    ~Folders()
    {
        Orvan_FileAccess::Shutdown();
        Console::NAND::Shutdown();
        Console::DVD::Shutdown();
        // The error_code overloads keep a failed delete from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(discPath, ignored);
        std::filesystem::remove_all(nandPath, ignored);
    }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        DoskFuzz_WriteDiscFile(discPath, name.c_str(), bytes.data(), bytes.size());
    }
    std::string discPath;
    std::string nandPath;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Folders s_xFolders;
    // One MiB at most, which also keeps the cast of size to 32 bits lossless.
    if (size > (1u << 20))
    {
        return 0;
    }
    Console::TPL::Palette palette;
    if (Console::TPL::Bind(palette, data, static_cast<uint32_t>(size)))
    {
        Console::TPL::Image image;
        // The descriptor count comes from the input, so the cap of 64 bounds the time spent on one
        // run.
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
    // The file is written even when Bind refused the bytes, so the banner writer meets malformed
    // icons too.
    DoskFuzz_WriteDiscFile(s_xFolders.discPath, "graphics/icon.tpl", data, size);
    Orvan_Vela_NAND::WriteBanner(u"title", u"subtitle", "/graphics/banner.tpl", "/graphics/icon.tpl", false);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    TPLWriterImage wrongFormat = TPLWriter_SolidRGB5A3(48, 48, 1);
    wrongFormat.format = 4;
    const std::vector<uint8_t> icon = TPLWriter_Write({TPLWriter_SolidRGB5A3(48, 48, 0x1234)});
    // In order: a valid icon, its first 12 bytes, the icon less its last byte, two images, a
    // changed format field over unchanged texels, a width of 47, no images, and no bytes.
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
