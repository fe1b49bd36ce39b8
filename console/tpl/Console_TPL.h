#pragma once
// TPL texture files: header, descriptor table, image and palette headers,
// read in place from the file's bytes by base and offset (nothing is
// patched). Every offset and size is checked against the bytes given.
// Also the console's texture formats: decoders to RGBA8 for every format and
// palette, and encoders for the formats that frame-buffer copies write.
#include <cstddef>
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

// Frame-buffer copy formats (the texel layouts a copy writes).
enum CopyFormat : uint32_t
{
    CopyFormat_Z16 = 0x13,
    CopyFormat_RGBA8 = 0x06,
    CopyFormat_R8 = 0x28,
    CopyFormat_RG8 = 0x2B,
    CopyFormat_GB8 = 0x2C,
};

// Palette entry formats.
enum PaletteFormat : uint32_t
{
    PaletteFormat_IA8 = 0,
    PaletteFormat_RGB565 = 1,
    PaletteFormat_RGB5A3 = 2,
};

constexpr uint32_t kMaxImageSide = 1024;
constexpr uint32_t kMaxPaletteEntries = 16384;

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
    uint32_t levels = 1;           // mipmap levels stored (maxLOD + 1 when mipmapped)
    uint32_t allLevelsSize = 0;    // bytes of every stored level
    // The descriptor's palette, for the colour-index formats (entries BE).
    const uint8_t* paletteData = nullptr;
    uint32_t paletteEntries = 0;
    uint32_t paletteFormat = 0;
};

// A palette handed to a decoder: BE entries unless the code built it in the
// host's order.
struct Tlut
{
    const uint8_t* data = nullptr;
    uint32_t entries = 0;
    uint32_t format = PaletteFormat_RGB565;
    bool hostOrder = false;
};

// Bytes of one image level in a format, tiles included; 0 for an unknown
// format or an empty size.
uint32_t ImageByteSize(uint32_t format, uint32_t width, uint32_t height);

// Bytes of `levels` mipmap levels, each half the size of the one before
// (at least one texel); 0 as above.
uint32_t MipmapByteSize(uint32_t format, uint32_t width, uint32_t height, uint32_t levels);

// Checks the version word and that the descriptor table lies in the file.
bool Bind(Palette& palette, const void* data, uint32_t size);

// Image of descriptor `index`: false when the index is out of range, the
// descriptor has no image, the header, its texels (every level) or its
// palette leave the file, a side exceeds kMaxImageSide or the palette has
// more than kMaxPaletteEntries entries or an unknown format.
bool Get(const Palette& palette, uint32_t index, Image& image);

// Most descriptors a file's extent is found for.
constexpr uint32_t kMaxExtentDescriptors = 1024;

// The bytes a TPL file holds as its own header says: the end of the last of
// its header, descriptor table, image and palette headers, texels (every
// level) and palette entries that lie within `fileSize`, read through
// `read` (bytes at an offset of the file; false when they cannot be had) in
// a few small reads; *partsPast (when given) tells whether any part leaves
// the file. 0 when the version is not kVersion, the header or descriptor
// table leaves the file, a read fails or there are more than
// kMaxExtentDescriptors descriptors. A file read as far as its extent binds
// as the whole file would.
uint64_t Extent(bool (*read)(void* context, uint32_t offset, void* to, uint32_t bytes), void* context,
                uint32_t fileSize, bool* partsPast = nullptr);

// ---- texel formats ---------------------------------------------------------

bool IsColourIndexFormat(uint32_t format);

// One palette entry as 0xRRGGBBAA (channels widened by bit replication).
uint32_t DecodePaletteEntry(uint16_t entry, uint32_t paletteFormat);

// Decodes one level of `width` x `height` texels from the tiled bytes at
// `data` into RGBA8, rows top first (width * height * 4 bytes at `rgba`).
// Colour-index formats look up `tlut`; an index past its entries reads
// transparent black. False for an unknown format or fewer bytes than the
// level needs.
bool Decode(uint32_t format, const uint8_t* data, size_t size, uint32_t width, uint32_t height, const Tlut& tlut,
            uint8_t* rgba);

// The colour indices of a C4, C8 or C14X2 level, rows top first.
bool DecodeIndices(uint32_t format, const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                   uint16_t* indices);

// Bytes a copy of `width` x `height` pixels writes in a copy format, with the
// 2x2 box reduction when `boxFilter` (the copy is then half the size); 0 for
// an unknown format.
uint32_t CopyByteSize(uint32_t copyFormat, uint32_t width, uint32_t height, bool boxFilter);

// Encodes RGBA8 pixels (rows top first) or, for Z16, 24-bit depths (one
// uint32_t per pixel) into the tiled layout of a copy format:
//   R8    one byte R per texel (I8 tiles)
//   RG8   16-bit texel 256 R + G (IA8 tiles)
//   GB8   16-bit texel 256 B + G (IA8 tiles)
//   Z16   16-bit texel z24 >> 8 (IA8 tiles)
//   RGBA8 AR and GB halves of 64-byte tiles
// With `boxFilter` each texel is the rounded mean of a 2x2 block. `out` holds
// CopyByteSize bytes. False for an unknown format.
bool EncodeCopy(uint32_t copyFormat, const void* pixels, uint32_t width, uint32_t height, bool boxFilter,
                uint8_t* out);
} // namespace Console::TPL
