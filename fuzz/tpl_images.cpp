// TPL files of any bytes: the header, descriptor, image and palette checks,
// then the decode of every image's top level with its own palette.
#include "fuzz/driver/DoskFuzz.h"

#include "console/tpl/Console_TPL.h"
#include "tools/TPLWriter.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
    {
        return 0;
    }
    // The copy is exactly as long as the input, so an address sanitizer can catch a read past its
    // end. It also gives Bind writable storage, since data is const.
    std::vector<uint8_t> xFile(data, data + size);
    Console::TPL::Palette xPalette;
    if (!Console::TPL::Bind(xPalette, xFile.data(), static_cast<uint32_t>(xFile.size())))
    {
        return 0;
    }
    // At most four images are decoded, which limits the work a file with a large descriptor count
    // can cause.
    for (uint32_t i = 0; i < xPalette.descriptorCount && i < 4; ++i)
    {
        Console::TPL::Image xImage;
        if (!Console::TPL::Get(xPalette, i, xImage))
        {
            continue;
        }
        Console::TPL::Tlut xTlut;
        xTlut.data = xImage.paletteData;
        xTlut.entries = xImage.paletteEntries;
        xTlut.format = xImage.paletteFormat;
        // Four output bytes per pixel. The cast comes first so that the whole product is computed
        // in size_t.
        std::vector<uint8_t> xRGBA(size_t(xImage.width) * xImage.height * 4);
        if (!Console::TPL::Decode(xImage.format, xImage.data, xImage.allLevelsSize, xImage.width, xImage.height, xTlut,
                                  xRGBA.data()))
        {
            std::abort(); // an accepted image always decodes
        }
    }
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    TPLWriterImage xIndexed;
    xIndexed.width = 16;
    xIndexed.height = 8;
    xIndexed.format = Console::TPL::Format_CI8;
    xIndexed.palette = {0xF800, 0x07E0, 0x001F};
    xIndexed.paletteFormat = Console::TPL::PaletteFormat_RGB565;
    TPLWriterImage xMipmapped = TPLWriter_SolidRGB5A3(16, 16, 0x8421);
    xMipmapped.minFilter = 5;
    // A 16 by 16 image halves four times, through 8, 4 and 2, down to 1 by 1.
    xMipmapped.maxLOD = 4;
    std::vector<std::vector<uint8_t>> axSeeds = {TPLWriter_Write({xIndexed}), TPLWriter_Write({xMipmapped})};
    for (uint32_t eFormat : {0u, 1u, 2u, 3u, 4u, 6u, 10u, 14u})
    {
        TPLWriterImage xImage;
        // Neither 9 nor 5 is a multiple of 4, so the image ends in partly used tiles. The 1024
        // texel bytes are ample for its 45 pixels.
        xImage.width = 9;
        xImage.height = 5;
        xImage.format = eFormat;
        xImage.texels.assign(1024, 0xA5);
        axSeeds.push_back(TPLWriter_Write({xImage}));
    }
    return axSeeds;
}
