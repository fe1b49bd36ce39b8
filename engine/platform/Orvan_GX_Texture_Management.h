#pragma once
// The console half of the texture table: per slot the TPL file read from
// the disc, the texture object of its first image and the alpha texture
// (the file's second image, or another slot named by an alpha mapping), and
// putting a slot on a texture stage with the texture that supplies its alpha.
#include "console/gx/Console_GX.h"
#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_Types.h"

class Orvan_GX_Texture_Management
{
public:
    static constexpr int MAX_TEXTURES = 350;

    struct AlphaStorage
    {
        Console::GX::TexObj* pxAlphaTexture; // the file's second image, or null
        i32 iPartner;                        // the slot whose texture supplies the alpha, or -1
        u32 uChannel;                        // the partner's channel that holds it (0 blue, 1 green, 2 red)
    };

    // The slot's TPL file (its bytes in the second memory bank), or a null base.
    static Console::TPL::Palette s_axTexturePaletteStorage[MAX_TEXTURES];
    // Set last, once the slot's other parts are in place, and read first,
    // through atomic references: the level-loading thread fills slots while
    // the main thread draws.
    static Console::GX::TexObj* s_apxTextureStorage[MAX_TEXTURES];
    static AlphaStorage s_axAlphaStorage[MAX_TEXTURES];
    // The palette of a colour-index image, loaded with it on each bind.
    static Console::GX::TlutObj s_axImagePalette[MAX_TEXTURES];

    // Reads alpha mappings (a colour texture, the texture whose channel
    // supplies its alpha) from uBytes of the open file; 0 when they do not fit.
    static int InitialiseAlphaMapping(int iFile, u32 uBytes);

    // Binds the slot's texture to map iStage and its alpha texture to the
    // next map, counting them in Orvan_GX::s_cTexturesLoaded. -1, or a slot
    // without a texture, binds nothing and leaves the swap table alone.
    static void SetTextureIndex(int iStage, int iSlot);
    // The slot's first image read as 8-bit colour indices into the palette
    // (loaded into palette slot 0); only for 8-bit texel formats.
    static void SetTextureIndexTLUT(int iStage, int iSlot, const Console::GX::TlutObj& rxPalette);
    // The slot's first image point-sampled without mipmaps.
    static void SetTextureIndexUnfiltered(int iStage, int iSlot);
    // A texture object over a TPL image's texels, with its wrap, filters and
    // levels (colour-index images read the palette of their map).
    static bool InitTexObjFromImage(const Console::TPL::Image& rxImage, Console::GX::TexObj& rxObj);

    // Makes the slot's texture objects from a TPL file held in memory that
    // the slot then owns; false (memory freed) for a file whose first image
    // cannot be used.
    static bool LoadSlot(int iSlot, u8* pucFile, u32 uBytes);
    // Makes the slot's texture object over texels made in code (one level,
    // second memory bank) that the slot then owns, filtered bilinearly.
    static bool LoadSlotFromTexels(int iSlot, u8* pucTexels, u32 uBytes, u16 uWidth, u16 uHeight, u32 uFormat,
                                   Console::GX::TexWrap eWrap);
    // Frees the slot's file and texture objects; the partner becomes -1.
    static void ReleaseSlot(int iSlot);

private:
    static void BindAlpha(int iSlot, u32 uMap);
    static bool BindView(int iStage, int iSlot, const Console::GX::TlutObj* pxPalette);
};
