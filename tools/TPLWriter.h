#pragma once
// Writes TPL texture files for tests, fuzz seeds and the demo disc.
#include "engine/core/Orvan_Types.h"

#include <vector>

struct TPLWriterImage
{
    u16 width = 0;
    u16 height = 0;
    u32 format = 0;
    std::vector<u8> texels; // padded with zeros or cut to the format's size
};

// One descriptor per image, in order; image headers and texels 32-byte aligned.
std::vector<u8> TPLWriter_Write(const std::vector<TPLWriterImage>& images);

// A solid RGB5A3 image of the given size, every texel `texel`.
TPLWriterImage TPLWriter_SolidRGB5A3(u16 width, u16 height, u16 texel);
