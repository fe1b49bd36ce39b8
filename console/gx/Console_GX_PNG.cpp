// PNG files of frames, through libpng.
#include "console/gx/Console_GX_Internal.h"
#include "console/os/Console_OS_HostFile.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Console::GX
{
// Both directions use libpng's simplified API with tightly packed 8-bit RGBA rows, top row first.
// Failed encodes and file writes warn; bad arguments and failed reads only return false.
bool WritePNG(const char* szPath, const uint8_t* pRGBA, int iWidth, int iHeight)
{
    if (szPath == nullptr || pRGBA == nullptr || iWidth <= 0 || iHeight <= 0)
    {
        return false;
    }
    png_image xImage = {};
    xImage.version = PNG_IMAGE_VERSION;
    xImage.width = png_uint_32(iWidth);
    xImage.height = png_uint_32(iHeight);
    xImage.format = PNG_FORMAT_RGBA;
    // Encoded in memory and written by us: libpng's own file writer removes
    // the file it names when a write fails, even a device.
    std::vector<uint8_t> xBytes(PNG_IMAGE_PNG_SIZE_MAX(xImage));
    // Holds the buffer's capacity going in and the encoded length coming out, so only that many
    // bytes reach the file.
    png_alloc_size_t uSize = xBytes.size();
    if (!png_image_write_to_memory(&xImage, xBytes.data(), &uSize, 0, pRGBA, 0, nullptr))
    {
        Warn("cannot write the picture %s: %s", szPath, xImage.message);
        return false;
    }
    std::string sProblem;
    if (!Console::OS::WriteNamedFile(szPath, xBytes.data(), size_t(uSize), sProblem))
    {
        Warn("cannot write the picture %s: %s", szPath, sProblem.c_str());
        return false;
    }
    return true;
}

bool ReadPNG(const char* szPath, std::vector<uint8_t>& rxRGBA, int& riWidth, int& riHeight)
{
    png_image xImage = {};
    xImage.version = PNG_IMAGE_VERSION;
    if (szPath == nullptr || !png_image_begin_read_from_file(&xImage, szPath))
    {
        return false;
    }
    // The header alone gives the size, so this bounds the allocation below: 4096 x 4096 x 4 bytes
    // is 64 MiB at most.
    if (xImage.width == 0 || xImage.height == 0 || xImage.width > 4096 || xImage.height > 4096)
    {
        // Leaving before the finishing read would otherwise leak the open file and libpng's state.
        png_image_free(&xImage);
        return false;
    }
    // Replaces the file's own format, so libpng converts grey, palette or 16-bit pictures.
    xImage.format = PNG_FORMAT_RGBA;
    rxRGBA.assign(size_t(PNG_IMAGE_SIZE(xImage)), 0);
    if (!png_image_finish_read(&xImage, nullptr, rxRGBA.data(), 0, nullptr))
    {
        png_image_free(&xImage);
        return false;
    }
    // Set only on success; a failed decode leaves rxRGBA already resized.
    riWidth = int(xImage.width);
    riHeight = int(xImage.height);
    return true;
}
} // namespace Console::GX
