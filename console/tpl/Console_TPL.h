#pragma once
// TPL texture files: header, descriptor table and image headers, read in
// place from the file's bytes by base and offset (nothing is patched).
// Every offset and size is checked against the bytes given.
#include <cstdint>

namespace Console::TPL
{
constexpr uint32_t kVersion = 0x0020AF30;

enum Format : uint32_t
{
    Format_I4 = 0,
    Format_I8 = 1,
    Format_IA4 = 2,
    Format_IA8 = 3,
    Format_RGB565 = 4,
    Format_RGB5A3 = 5,
    Format_RGBA8 = 6,
    Format_CI4 = 8,
    Format_CI8 = 9,
    Format_CI14X2 = 10,
    Format_CMPR = 14,
};

// A bound file: the caller keeps the bytes alive while it is used.
struct Palette
{
    const uint8_t* base = nullptr;
    uint32_t size = 0;
    uint32_t descriptorCount = 0;
    uint32_t descriptorTableOffset = 0;
};

struct Image
{
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t format = 0;
    uint32_t wrapS = 0;
    uint32_t wrapT = 0;
    uint32_t minFilter = 0;
    uint32_t magFilter = 0;
    float lodBias = 0.0f;
    uint8_t edgeLODEnable = 0;
    uint8_t minLOD = 0;
    uint8_t maxLOD = 0;
    const uint8_t* data = nullptr; // texels of the top level, inside the file
    uint32_t dataSize = 0;         // bytes of the top level
};

// Bytes of one image level in a format, tiles included; 0 for an unknown
// format or an empty size.
uint32_t ImageByteSize(uint32_t format, uint32_t width, uint32_t height);

// Checks the version word and that the descriptor table lies in the file.
bool Bind(Palette& palette, const void* data, uint32_t size);

// Image of descriptor `index`: false when the index is out of range, the
// descriptor has no image, or the header or its texels leave the file.
bool Get(const Palette& palette, uint32_t index, Image& image);
} // namespace Console::TPL
