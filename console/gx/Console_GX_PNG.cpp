// PNG files of frames, through libpng.
#include "console/gx/Console_GX_Internal.h"

#include <png.h>

#include <cstdio>

namespace Console::GX
{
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
    if (!png_image_write_to_file(&xImage, szPath, 0, pRGBA, 0, nullptr))
    {
        Warn("cannot write the picture %s: %s", szPath, xImage.message);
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
    if (xImage.width == 0 || xImage.height == 0 || xImage.width > 4096 || xImage.height > 4096)
    {
        png_image_free(&xImage);
        return false;
    }
    xImage.format = PNG_FORMAT_RGBA;
    rxRGBA.assign(size_t(PNG_IMAGE_SIZE(xImage)), 0);
    if (!png_image_finish_read(&xImage, nullptr, rxRGBA.data(), 0, nullptr))
    {
        png_image_free(&xImage);
        return false;
    }
    riWidth = int(xImage.width);
    riHeight = int(xImage.height);
    return true;
}
} // namespace Console::GX
