#include "tools/TPLWriter.h"

#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_Endian.h"

#include <algorithm>

namespace
{
size_t AlignUp32(size_t n) { return (n + 31) & ~static_cast<size_t>(31); }
} // namespace

std::vector<u8> TPLWriter_Write(const std::vector<TPLWriterImage>& images)
{
    const size_t tableOffset = 12;
    size_t cursor = AlignUp32(tableOffset + images.size() * 8);
    std::vector<u8> file(cursor, 0);
    Orvan_BE_WriteU32(&file[0], Console::TPL::kVersion);
    Orvan_BE_WriteU32(&file[4], static_cast<u32>(images.size()));
    Orvan_BE_WriteU32(&file[8], static_cast<u32>(tableOffset));
    for (size_t i = 0; i < images.size(); ++i)
    {
        const TPLWriterImage& image = images[i];
        const size_t headerOffset = cursor;
        const size_t dataOffset = AlignUp32(headerOffset + 36);
        const u32 bytes = Console::TPL::ImageByteSize(image.format, image.width, image.height);
        file.resize(AlignUp32(dataOffset + bytes), 0);
        Orvan_BE_WriteU32(&file[tableOffset + i * 8], static_cast<u32>(headerOffset));
        Orvan_BE_WriteU32(&file[tableOffset + i * 8 + 4], 0);
        u8* header = &file[headerOffset];
        Orvan_BE_WriteU16(header, image.height);
        Orvan_BE_WriteU16(header + 2, image.width);
        Orvan_BE_WriteU32(header + 4, image.format);
        Orvan_BE_WriteU32(header + 8, static_cast<u32>(dataOffset));
        Orvan_BE_WriteU32(header + 20, 1); // linear filters
        Orvan_BE_WriteU32(header + 24, 1);
        std::copy_n(image.texels.begin(), std::min<size_t>(image.texels.size(), bytes), file.begin() + dataOffset);
        cursor = file.size();
    }
    return file;
}

TPLWriterImage TPLWriter_SolidRGB5A3(u16 width, u16 height, u16 texel)
{
    TPLWriterImage image;
    image.width = width;
    image.height = height;
    image.format = Console::TPL::Format_RGB5A3;
    image.texels.resize(Console::TPL::ImageByteSize(image.format, width, height));
    for (size_t i = 0; i + 1 < image.texels.size(); i += 2)
    {
        Orvan_BE_WriteU16(&image.texels[i], texel);
    }
    return image;
}
