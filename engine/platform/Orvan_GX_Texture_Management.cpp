#include "engine/platform/Orvan_GX_Texture_Management.h"

#include "console/os/Console_OS.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Wii_MEM2.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;
namespace TPL = Console::TPL;

Console::TPL::Palette Orvan_GX_Texture_Management::s_axTexturePaletteStorage[MAX_TEXTURES] = {};
Console::GX::TexObj* Orvan_GX_Texture_Management::s_apxTextureStorage[MAX_TEXTURES] = {};
Orvan_GX_Texture_Management::AlphaStorage Orvan_GX_Texture_Management::s_axAlphaStorage[MAX_TEXTURES] = {};
Console::GX::TlutObj Orvan_GX_Texture_Management::s_axImagePalette[MAX_TEXTURES] = {};

namespace
{
// A stored channel number to the channel that supplies the alpha.
constexpr GX::TevColorChan COLOUR_CHANNELS[3] = {GX::CHAN_BLUE, GX::CHAN_GREEN, GX::CHAN_RED};
// Colour-index images of the table look their colours up here, one palette
// slot per texture map, clear of the slots the game's own passes load.
constexpr u32 IMAGE_PALETTE_BASE = 8;

bool ValidSlot(int iSlot) { return iSlot >= 0 && iSlot < Orvan_GX_Texture_Management::MAX_TEXTURES; }

// A texture object of a TPL image as the file describes it.
GX::TexObj* MakeTexObj(const TPL::Image& rxImage)
{
    GX::TexObj* pxObj = new (std::nothrow) GX::TexObj;
    if (pxObj == nullptr)
        return nullptr;
    const GX::TexWrap eWrapS = rxImage.wrapS <= GX::MIRROR ? static_cast<GX::TexWrap>(rxImage.wrapS) : GX::CLAMP;
    const GX::TexWrap eWrapT = rxImage.wrapT <= GX::MIRROR ? static_cast<GX::TexWrap>(rxImage.wrapT) : GX::CLAMP;
    const bool bMipmap = rxImage.minLOD != rxImage.maxLOD;
    if (TPL::IsColourIndexFormat(rxImage.format))
        GX::InitTexObjCI(*pxObj, rxImage.data, rxImage.width, rxImage.height, rxImage.format, eWrapS, eWrapT, bMipmap,
                         IMAGE_PALETTE_BASE);
    else
        GX::InitTexObj(*pxObj, rxImage.data, rxImage.width, rxImage.height, rxImage.format, eWrapS, eWrapT, bMipmap);
    const GX::TexFilter eMin =
        rxImage.minFilter <= GX::LIN_MIP_LIN ? static_cast<GX::TexFilter>(rxImage.minFilter) : GX::LINEAR;
    const GX::TexFilter eMag = rxImage.magFilter <= GX::LINEAR ? static_cast<GX::TexFilter>(rxImage.magFilter) : GX::LINEAR;
    GX::InitTexObjLOD(*pxObj, eMin, eMag, rxImage.minLOD, rxImage.maxLOD, rxImage.lodBias, false,
                      rxImage.edgeLODEnable != 0, 0);
    return pxObj;
}

void LoadOnMap(int iSlot, const GX::TexObj& rxObj, u32 uMap)
{
    if (!rxObj.bColourIndex)
    {
        GX::LoadTexObj(rxObj, uMap);
        return;
    }
    GX::TexObj xObj = rxObj;
    xObj.uTlut = IMAGE_PALETTE_BASE + uMap;
    GX::LoadTlut(Orvan_GX_Texture_Management::s_axImagePalette[iSlot], xObj.uTlut);
    GX::LoadTexObj(xObj, uMap);
}
} // namespace

void Orvan_GX_Texture_Management::SetTextureIndex(int iStage, int iSlot)
{
    Orvan_GX::s_cTexturesLoaded = 0;
    if (!ValidSlot(iSlot) || s_apxTextureStorage[iSlot] == nullptr || iStage < 0 || iStage >= GX::kTexMaps)
        return;
    const u32 uMap = static_cast<u32>(iStage);
    LoadOnMap(iSlot, *s_apxTextureStorage[iSlot], uMap);
    Orvan_GX::s_cTexturesLoaded = 1;
    GX::SetTevSwapModeTable(1, GX::CHAN_RED, GX::CHAN_RED, GX::CHAN_RED, GX::CHAN_ALPHA);
    if (uMap + 1 >= static_cast<u32>(GX::kTexMaps))
        return;
    const AlphaStorage& rxAlpha = s_axAlphaStorage[iSlot];
    if (rxAlpha.pxAlphaTexture != nullptr)
    {
        LoadOnMap(iSlot, *rxAlpha.pxAlphaTexture, uMap + 1);
        Orvan_GX::s_cTexturesLoaded = 2;
        return;
    }
    if (ValidSlot(rxAlpha.iPartner) && s_apxTextureStorage[rxAlpha.iPartner] != nullptr && rxAlpha.uChannel < 3)
    {
        LoadOnMap(rxAlpha.iPartner, *s_apxTextureStorage[rxAlpha.iPartner], uMap + 1);
        Orvan_GX::s_cTexturesLoaded = 2;
        GX::SetTevSwapModeTable(1, GX::CHAN_RED, GX::CHAN_RED, GX::CHAN_RED, COLOUR_CHANNELS[rxAlpha.uChannel]);
    }
}

bool Orvan_GX_Texture_Management::LoadSlot(int iSlot, u8* pucFile, u32 uBytes)
{
    if (!ValidSlot(iSlot))
    {
        Orvan_Wii_MEM2::Free(pucFile);
        return false;
    }
    ReleaseSlot(iSlot);
    TPL::Palette xFile;
    TPL::Image xImage;
    if (!TPL::Bind(xFile, pucFile, uBytes) || !TPL::Get(xFile, 0, xImage))
    {
        Orvan_Wii_MEM2::Free(pucFile);
        return false;
    }
    GX::TexObj* pxObj = MakeTexObj(xImage);
    if (pxObj == nullptr)
    {
        Orvan_Wii_MEM2::Free(pucFile);
        return false;
    }
    s_axTexturePaletteStorage[iSlot] = xFile;
    s_apxTextureStorage[iSlot] = pxObj;
    if (xImage.paletteData != nullptr)
        GX::InitTlutObj(s_axImagePalette[iSlot], xImage.paletteData, static_cast<GX::TlutFormat>(xImage.paletteFormat),
                        static_cast<u16>(xImage.paletteEntries));
    TPL::Image xAlpha;
    if (xFile.descriptorCount > 1 && TPL::Get(xFile, 1, xAlpha))
        s_axAlphaStorage[iSlot].pxAlphaTexture = MakeTexObj(xAlpha);
    // New texels may sit where an image freed earlier lay.
    GX::InvalidateTexAll();
    return true;
}

void Orvan_GX_Texture_Management::ReleaseSlot(int iSlot)
{
    if (!ValidSlot(iSlot))
        return;
    AlphaStorage& rxAlpha = s_axAlphaStorage[iSlot];
    if (s_apxTextureStorage[iSlot] != nullptr || s_axTexturePaletteStorage[iSlot].base != nullptr)
    {
        // The GPU may still read the texels of frames already recorded.
        Orvan_GX::SyncGPU();
        Orvan_Wii_MEM2::Free(const_cast<u8*>(s_axTexturePaletteStorage[iSlot].base));
        delete s_apxTextureStorage[iSlot];
        delete rxAlpha.pxAlphaTexture;
    }
    s_axTexturePaletteStorage[iSlot] = TPL::Palette();
    s_apxTextureStorage[iSlot] = nullptr;
    s_axImagePalette[iSlot] = GX::TlutObj();
    rxAlpha.pxAlphaTexture = nullptr;
    rxAlpha.iPartner = -1;
    rxAlpha.uChannel = 0;
}
