/*
 * Keeps a table of texture slots for GX and binds them to texture maps. A slot is filled from a
 * TPL file or from bare texels and from then on owns that memory, until a release or the next load
 * frees it. Loading and drawing may run on different threads, so the slot's texture object pointer
 * acts as its ready flag: it is set last and checked before a draw uses the slot. Binding puts the
 * colour texture on the requested map, then an alpha source, if the slot has one, on the map after
 * it. That source is either the second image of the slot's own file or a partner slot named by an
 * alpha mapping resource.
 */
#include "engine/platform/Orvan_GX_Texture_Management.h"

#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/platform/Orvan_Vela_MEM2.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <atomic>
#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;
namespace TPL = Console::TPL;

// The base pointer doubles as the record of ownership: ReleaseSlot frees whatever it points to, a
// whole TPL file or bare texels.
Console::TPL::Palette Orvan_GX_Texture_Management::s_axTexturePaletteStorage[MAX_TEXTURES] = {};
// Null means the slot is empty or still loading. Go through Published and Publish rather than
// touching an entry directly, or the ordering between the threads is lost.
Console::GX::TexObj* Orvan_GX_Texture_Management::s_apxTextureStorage[MAX_TEXTURES] = {};
Orvan_GX_Texture_Management::AlphaStorage Orvan_GX_Texture_Management::s_axAlphaStorage[MAX_TEXTURES] = {};
// Filled only when a file's first image brings a palette; LoadOnMap reads it only for colour-index
// textures.
Console::GX::TlutObj Orvan_GX_Texture_Management::s_axImagePalette[MAX_TEXTURES] = {};

namespace
{
// A stored channel number to the channel that supplies the alpha.
constexpr GX::TevColorChan COLOUR_CHANNELS[3] = {GX::CHAN_BLUE, GX::CHAN_GREEN, GX::CHAN_RED};
// Colour-index images of the table look their colours up here, one palette
// slot per texture map, clear of the slots the game's own passes load.
constexpr u32 IMAGE_PALETTE_BASE = 8;

bool ValidSlot(int iSlot) { return iSlot >= 0 && iSlot < Orvan_GX_Texture_Management::MAX_TEXTURES; }

// The level-loading thread fills pending slots (the level's pictures, and
// any the load page named) while the main thread draws: a slot's texture
// object is set last, once its texels, palettes and alpha are in place, and
// a draw reads the slot's other parts only after finding it set.
GX::TexObj* Published(int iSlot)
{
    // The acquire pairs with the release in Publish: whoever sees a non-null pointer also sees the
    // palette and alpha entries written before it.
    return std::atomic_ref<GX::TexObj*>(Orvan_GX_Texture_Management::s_apxTextureStorage[iSlot])
        .load(std::memory_order_acquire);
}

void Publish(int iSlot, GX::TexObj* pxObj)
{
    std::atomic_ref<GX::TexObj*>(Orvan_GX_Texture_Management::s_apxTextureStorage[iSlot])
        .store(pxObj, std::memory_order_release);
}

// A texture object of a TPL image as the file describes it.
GX::TexObj* MakeTexObj(const TPL::Image& rxImage)
{
    // Returns null when memory runs out, so callers must check the result.
    GX::TexObj* pxObj = new (std::nothrow) GX::TexObj;
    if (pxObj != nullptr)
        Orvan_GX_Texture_Management::InitTexObjFromImage(rxImage, *pxObj);
    return pxObj;
}

// Colour-index textures need their palette loaded along with them. The palette slot depends on the
// map, so two such textures on neighbouring maps do not overwrite each other's colours: map 2 uses
// palette slot 10, map 3 uses 11.
void LoadOnMap(int iSlot, const GX::TexObj& rxObj, u32 uMap)
{
    if (!rxObj.bColourIndex)
    {
        GX::LoadTexObj(rxObj, uMap);
        return;
    }
    // Works on a copy because the stored object is shared by every map the texture may be bound
    // to.
    GX::TexObj xObj = rxObj;
    xObj.uTlut = IMAGE_PALETTE_BASE + uMap;
    GX::LoadTlut(Orvan_GX_Texture_Management::s_axImagePalette[iSlot], xObj.uTlut);
    GX::LoadTexObj(xObj, uMap);
}
} // namespace

// The swap table for a plain texture, then the texture that supplies the
// slot's alpha on the next map.
void Orvan_GX_Texture_Management::BindAlpha(int iSlot, u32 uMap)
{
    GX::SetTevSwapModeTable(1, GX::CHAN_RED, GX::CHAN_RED, GX::CHAN_RED, GX::CHAN_ALPHA);
    // The last map has no next one, so a texture there is drawn without a separate alpha source
    // and the loaded count stays at 1.
    if (uMap + 1 >= static_cast<u32>(GX::kTexMaps))
        return;
    const AlphaStorage& rxAlpha = s_axAlphaStorage[iSlot];
    // The slot's own alpha image wins over a mapped partner, and keeps the plain swap table set
    // above.
    if (rxAlpha.pxAlphaTexture != nullptr)
    {
        LoadOnMap(iSlot, *rxAlpha.pxAlphaTexture, uMap + 1);
        Orvan_GX::s_cTexturesLoaded = 2;
        return;
    }
    // A mapping is set with its channel before its partner.
    const i32 iPartner = std::atomic_ref<i32>(const_cast<i32&>(rxAlpha.iPartner)).load(std::memory_order_acquire);
    // A partner that is not loaded yet, or a slot number of -1, leaves the texture without
    // separate alpha for this draw; the lookup is repeated at each bind, so a partner loaded later
    // is picked up then.
    const GX::TexObj* pxPartner = ValidSlot(iPartner) ? Published(iPartner) : nullptr;
    if (pxPartner != nullptr && rxAlpha.uChannel < 3)
    {
        LoadOnMap(iPartner, *pxPartner, uMap + 1);
        Orvan_GX::s_cTexturesLoaded = 2;
        GX::SetTevSwapModeTable(1, GX::CHAN_RED, GX::CHAN_RED, GX::CHAN_RED, COLOUR_CHANNELS[rxAlpha.uChannel]);
    }
}

// The loaded count tells how far the bind got: 0 for an empty slot or bad stage, 1 for colour
// alone, 2 with an alpha texture on the next map.
void Orvan_GX_Texture_Management::SetTextureIndex(int iStage, int iSlot)
{
    Orvan_GX::s_cTexturesLoaded = 0;
    const GX::TexObj* pxObj = ValidSlot(iSlot) ? Published(iSlot) : nullptr;
    if (pxObj == nullptr || iStage < 0 || iStage >= GX::kTexMaps)
        return;
    const u32 uMap = static_cast<u32>(iStage);
    LoadOnMap(iSlot, *pxObj, uMap);
    Orvan_GX::s_cTexturesLoaded = 1;
    BindAlpha(iSlot, uMap);
}

// Builds a temporary texture object over the slot's texels, so the stored one keeps its own format
// and filters. With a palette the texels are read as indices into it; without one they keep their
// format but are sampled unfiltered. False means nothing was bound and the loaded count is 0.
bool Orvan_GX_Texture_Management::BindView(int iStage, int iSlot, const GX::TlutObj* pxPalette)
{
    Orvan_GX::s_cTexturesLoaded = 0;
    if (!ValidSlot(iSlot) || iStage < 0 || iStage >= GX::kTexMaps || Published(iSlot) == nullptr)
        return false;
    // The stage no longer holds what the cache thinks it does.
    if (Orvan_Render::CurrentStates.GetTextureIndex(iStage) != -1)
        Orvan_Render::CurrentStates.SetTextureIndex(iStage, -1);
    TPL::Image xImage;
    // The view needs the file's image descriptor, which slots made by LoadSlotFromTexels do not
    // have.
    if (s_axTexturePaletteStorage[iSlot].base == nullptr || !TPL::Get(s_axTexturePaletteStorage[iSlot], 0, xImage))
        return false;
    GX::TexObj xObj;
    const GX::TexWrap eWrapS = xImage.wrapS <= GX::MIRROR ? static_cast<GX::TexWrap>(xImage.wrapS) : GX::CLAMP;
    const GX::TexWrap eWrapT = xImage.wrapT <= GX::MIRROR ? static_cast<GX::TexWrap>(xImage.wrapT) : GX::CLAMP;
    // The size of an 8 by 8 block gives the texel depth: 64 bytes means 8 bits each, while a 4-bit
    // format gives 32 and a 16-bit one 128.
    if (pxPalette != nullptr)
    {
        // Only 8-bit texels can be read as colour indices.
        if (TPL::ImageByteSize(xImage.format, 8, 8) != 64)
        {
            Orvan_CommandConsole::Printf("Texture %d: not 8 bits a texel, no palette view", iSlot);
            return false;
        }
        GX::InitTexObjCI(xObj, xImage.data, xImage.width, xImage.height, GX::TF_C8, eWrapS, eWrapT,
                         xImage.minLOD != xImage.maxLOD, 0);
        const GX::TexFilter eMin =
            xImage.minFilter <= GX::LIN_MIP_LIN ? static_cast<GX::TexFilter>(xImage.minFilter) : GX::LINEAR;
        const GX::TexFilter eMag = xImage.magFilter <= GX::LINEAR ? static_cast<GX::TexFilter>(xImage.magFilter) : GX::LINEAR;
        GX::InitTexObjLOD(xObj, eMin, eMag, xImage.minLOD, xImage.maxLOD, xImage.lodBias, false,
                          xImage.edgeLODEnable != 0, 0);
    }
    else
    {
        GX::InitTexObj(xObj, xImage.data, xImage.width, xImage.height, xImage.format, eWrapS, eWrapT, false);
        GX::InitTexObjLOD(xObj, GX::NEAR_MIP_NEAR, GX::NEAR, xImage.minLOD, xImage.maxLOD, xImage.lodBias, false,
                          xImage.edgeLODEnable != 0, 0);
    }
    const u32 uMap = static_cast<u32>(iStage);
    GX::LoadTexObj(xObj, uMap);
    // Palette slot 0 must match the last argument given to InitTexObjCI above.
    if (pxPalette != nullptr)
        GX::LoadTlut(*pxPalette, 0);
    Orvan_GX::s_cTexturesLoaded = 1;
    BindAlpha(iSlot, uMap);
    return true;
}

void Orvan_GX_Texture_Management::SetTextureIndexTLUT(int iStage, int iSlot, const GX::TlutObj& rxPalette)
{
    BindView(iStage, iSlot, &rxPalette);
}

void Orvan_GX_Texture_Management::SetTextureIndexUnfiltered(int iStage, int iSlot) { BindView(iStage, iSlot, nullptr); }

// Returns 0 if the resource is cut short, though mappings read before that point stay in force. A
// count of zero succeeds.
int Orvan_GX_Texture_Management::InitialiseAlphaMapping(int iFile, u32 uBytes)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, uBytes);
    u32 uCount = 0;
    xBody >> uCount;
    // Two names of at least a word each and the channel word.
    if (xBody.HasFailed() || !xBody.Fits(uCount, 12))
    {
        Orvan_CommandConsole::Printf("Alpha mapping: %u mappings do not fit the resource", uCount);
        return 0;
    }
    // Names carry a 9-character folder prefix that is not part of them.
    auto AddName = [](const char* szName) {
        const size_t uLength = std::strlen(szName);
        // A name of nine characters or fewer has nothing after the prefix and is passed on as an
        // empty name.
        return Orvan_Texture_Management::AddTextureWithResetGroup(uLength > 9 ? szName + 9 : "",
                                                                  Orvan_Texture_Management::s_uCurResetGroup, nullptr);
    };
    for (u32 i = 0; i < uCount; ++i)
    {
        char acColour[256], acAlpha[256];
        xBody.ReadString(acColour, sizeof acColour);
        xBody.ReadString(acAlpha, sizeof acAlpha);
        u32 uChannel = 0;
        xBody >> uChannel;
        if (xBody.HasFailed())
            return 0;
        const int iColour = AddName(acColour);
        const int iAlpha = AddName(acAlpha);
        // The first mapping of a slot stays.
        if (!ValidSlot(iColour))
            continue;
        std::atomic_ref<i32> xPartner(s_axAlphaStorage[iColour].iPartner);
        if (xPartner.load(std::memory_order_relaxed) == -1)
        {
            // The channel is stored unchecked; BindAlpha ignores the mapping if it is above 2. It
            // must be written before the partner, whose release store makes both visible to a
            // draw.
            s_axAlphaStorage[iColour].uChannel = uChannel;
            xPartner.store(iAlpha, std::memory_order_release);
        }
    }
    return 1;
}

// Takes ownership of the file in every case: it is freed here on failure, or later by ReleaseSlot.
// The old texture is released before the new file is checked, so a bad file leaves the slot empty.
bool Orvan_GX_Texture_Management::LoadSlot(int iSlot, u8* pucFile, u32 uBytes)
{
    if (!ValidSlot(iSlot))
    {
        Orvan_Vela_MEM2::Free(pucFile);
        return false;
    }
    ReleaseSlot(iSlot);
    TPL::Palette xFile;
    TPL::Image xImage;
    if (!TPL::Bind(xFile, pucFile, uBytes) || !TPL::Get(xFile, 0, xImage))
    {
        Orvan_Vela_MEM2::Free(pucFile);
        return false;
    }
    GX::TexObj* pxObj = MakeTexObj(xImage);
    if (pxObj == nullptr)
    {
        Orvan_Vela_MEM2::Free(pucFile);
        return false;
    }
    s_axTexturePaletteStorage[iSlot] = xFile;
    if (xImage.paletteData != nullptr)
        GX::InitTlutObj(s_axImagePalette[iSlot], xImage.paletteData, static_cast<GX::TlutFormat>(xImage.paletteFormat),
                        static_cast<u16>(xImage.paletteEntries));
    TPL::Image xAlpha;
    // A second image that cannot be read is not an error: the alpha pointer stays null and the
    // slot loads with its colour image alone.
    if (xFile.descriptorCount > 1 && TPL::Get(xFile, 1, xAlpha))
        s_axAlphaStorage[iSlot].pxAlphaTexture = MakeTexObj(xAlpha);
    Publish(iSlot, pxObj);
    // New texels may sit where an image freed earlier lay.
    GX::InvalidateTexAll();
    return true;
}

// Also takes ownership of the texels whatever the result. Unlike LoadSlot, it checks everything
// before releasing, so a refused call leaves the slot's old texture in place.
bool Orvan_GX_Texture_Management::LoadSlotFromTexels(int iSlot, u8* pucTexels, u32 uBytes, u16 uWidth, u16 uHeight,
                                                     u32 uFormat, GX::TexWrap eWrap)
{
    // The buffer may be larger than the image needs but not smaller, and a computed size of 0 is
    // refused.
    const u32 uNeeded = TPL::ImageByteSize(uFormat, uWidth, uHeight);
    GX::TexObj* pxObj = ValidSlot(iSlot) ? new (std::nothrow) GX::TexObj : nullptr;
    if (pxObj == nullptr || uNeeded == 0 || uNeeded > uBytes)
    {
        delete pxObj;
        Orvan_Vela_MEM2::Free(pucTexels);
        return false;
    }
    ReleaseSlot(iSlot);
    GX::InitTexObj(*pxObj, pucTexels, uWidth, uHeight, uFormat, eWrap, eWrap, false);
    GX::InitTexObjLOD(*pxObj, GX::LINEAR, GX::LINEAR, 0.0f, 0.0f, 0.0f, false, false, 0);
    // No descriptors: the slot owns the texels, but has no file to view.
    TPL::Palette xOwned;
    xOwned.base = pucTexels;
    xOwned.size = uBytes;
    s_axTexturePaletteStorage[iSlot] = xOwned;
    Publish(iSlot, pxObj);
    GX::InvalidateTexAll();
    return true;
}

// Empties a slot and may be called on one that is already empty, in which case it skips the GPU
// wait. Alpha settings go too, so a partner of -1 lets InitialiseAlphaMapping set a new one.
void Orvan_GX_Texture_Management::ReleaseSlot(int iSlot)
{
    if (!ValidSlot(iSlot))
        return;
    AlphaStorage& rxAlpha = s_axAlphaStorage[iSlot];
    GX::TexObj* pxObj = Published(iSlot);
    // Hidden before anything is freed, so that binds from here on find the slot empty.
    Publish(iSlot, nullptr);
    if (pxObj != nullptr || s_axTexturePaletteStorage[iSlot].base != nullptr)
    {
        // The GPU may still read the texels of frames already recorded.
        Orvan_GX::SyncGPU();
        Orvan_Vela_MEM2::Free(const_cast<u8*>(s_axTexturePaletteStorage[iSlot].base));
        delete pxObj;
        delete rxAlpha.pxAlphaTexture;
    }
    s_axTexturePaletteStorage[iSlot] = TPL::Palette();
    s_axImagePalette[iSlot] = GX::TlutObj();
    rxAlpha.pxAlphaTexture = nullptr;
    std::atomic_ref<i32>(rxAlpha.iPartner).store(-1, std::memory_order_relaxed);
    rxAlpha.uChannel = 0;
}

// Filter and wrap values come from the file, so out-of-range ones are replaced before the cast:
// wrapping falls back to CLAMP and filtering to LINEAR.
bool Orvan_GX_Texture_Management::InitTexObjFromImage(const TPL::Image& rxImage, GX::TexObj& rxObj)
{
    const GX::TexWrap eWrapS = rxImage.wrapS <= GX::MIRROR ? static_cast<GX::TexWrap>(rxImage.wrapS) : GX::CLAMP;
    const GX::TexWrap eWrapT = rxImage.wrapT <= GX::MIRROR ? static_cast<GX::TexWrap>(rxImage.wrapT) : GX::CLAMP;
    // Differing LOD limits mark a mipmapped image: 0 to 3 has mipmaps, 0 to 0 is a single level.
    const bool bMipmap = rxImage.minLOD != rxImage.maxLOD;
    // The palette slot given here is only a starting value; LoadOnMap replaces it with the one for
    // the map in use.
    if (TPL::IsColourIndexFormat(rxImage.format))
        GX::InitTexObjCI(rxObj, rxImage.data, rxImage.width, rxImage.height, rxImage.format, eWrapS, eWrapT, bMipmap,
                         IMAGE_PALETTE_BASE);
    else
        GX::InitTexObj(rxObj, rxImage.data, rxImage.width, rxImage.height, rxImage.format, eWrapS, eWrapT, bMipmap);
    const GX::TexFilter eMin =
        rxImage.minFilter <= GX::LIN_MIP_LIN ? static_cast<GX::TexFilter>(rxImage.minFilter) : GX::LINEAR;
    const GX::TexFilter eMag = rxImage.magFilter <= GX::LINEAR ? static_cast<GX::TexFilter>(rxImage.magFilter) : GX::LINEAR;
    GX::InitTexObjLOD(rxObj, eMin, eMag, rxImage.minLOD, rxImage.maxLOD, rxImage.lodBias, false,
                      rxImage.edgeLODEnable != 0, 0);
    return true;
}
