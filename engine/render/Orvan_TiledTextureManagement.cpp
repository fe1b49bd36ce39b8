/*
 * Keeps a fixed table of named rectangles on shared texture sheets and frees them by reset group.
 * TTXT chunks fill it through AddTile, which leaves each sheet slot at -1 until
 * SetTextureHandlesFromNames looks the sheets up in the texture table. Readers turn a hash into an
 * index and the index into a tile. The in-use flag publishes a tile to the other thread, so its
 * other fields must be written before that flag is set.
 */
#include "engine/render/Orvan_TiledTextureManagement.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <atomic>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// The level-loading thread adds tiles and looks their sheets up while the
// main thread draws them inside texts: a tile is marked in use only once it
// is whole, and its sheet's slot is read and written whole.
InternalTiledTextureInfo g_axTiles[Orvan_TiledTextureManagement::MAX_TILES];

// The acquire load pairs with the release store in SetInUse: a thread that sees true also sees the
// fields written before it. The const_cast is there for atomic_ref; nothing is written through it.
bool InUse(const InternalTiledTextureInfo& t)
{
    return std::atomic_ref<bool>(const_cast<bool&>(t.m_bInUse)).load(std::memory_order_acquire);
}

void SetInUse(InternalTiledTextureInfo& t, bool bInUse)
{
    std::atomic_ref<bool>(t.m_bInUse).store(bInUse, std::memory_order_release);
}

void SetSheet(InternalTiledTextureInfo& t, i32 iTexture)
{
    std::atomic_ref<i32>(t.m_iTexture).store(iTexture, std::memory_order_relaxed);
}
} // namespace

i32 Orvan_TiledTextureManagement::GetSheet(const InternalTiledTextureInfo& rxTile)
{
    return std::atomic_ref<i32>(const_cast<i32&>(rxTile.m_iTexture)).load(std::memory_order_relaxed);
}

int Orvan_TiledTextureManagement::AddTile(unsigned int uHash, const Orvan_TiledTextureInfo& rxInfo)
{
    const int iKnown = GetHandleOfTile(uHash);
    if (iKnown >= 0)
        return iKnown;
    for (int i = 0; i < MAX_TILES; ++i)
    {
        InternalTiledTextureInfo& t = g_axTiles[i];
        if (InUse(t))
            continue;
        // A name that cannot be stored is cleared, so the tile still exists but its sheet looks up
        // as -1.
        if (!t.m_xTextureName.Set(rxInfo.m_xTextureName.GetText() ? rxInfo.m_xTextureName.GetText() : ""))
            t.m_xTextureName.Clear();
        t.m_fLeftU = rxInfo.m_fLeftU;
        t.m_fTopV = rxInfo.m_fTopV;
        t.m_fRightU = rxInfo.m_fRightU;
        t.m_fLowerV = rxInfo.m_fLowerV;
        t.m_fWidthFactor = rxInfo.m_fWidthFactor;
        t.m_fHeightFactor = rxInfo.m_fHeightFactor;
        t.m_uHash = uHash;
        t.m_uResetGroup = Orvan_Texture_Management::s_uCurResetGroup;
        // Done before the flag is set, so a reused entry does not show the sheet of the tile that
        // held it before.
        SetSheet(t, -1);
        SetInUse(t, true);
        return i;
    }
    return -1;
}

int Orvan_TiledTextureManagement::GetHandleOfTile(unsigned int uHash)
{
    for (int i = 0; i < MAX_TILES; ++i)
    {
        if (InUse(g_axTiles[i]) && g_axTiles[i].m_uHash == uHash)
            return i;
    }
    return -1;
}

const InternalTiledTextureInfo* Orvan_TiledTextureManagement::GetTileInfo(int iTile)
{
    if (iTile < 0 || iTile >= MAX_TILES || !InUse(g_axTiles[iTile]))
        return nullptr;
    return &g_axTiles[iTile];
}

void Orvan_TiledTextureManagement::SetTextureHandlesFromNames()
{
    for (InternalTiledTextureInfo& t : g_axTiles)
    {
        if (!InUse(t))
            continue;
        const char* szName = t.m_xTextureName.GetText();
        SetSheet(t, szName != nullptr && szName[0] != 0
                        ? Orvan_Texture_Management::GetIndexFromHashID(Orvan_GetHashID_IgnoreExtension(szName))
                        : -1);
    }
}

// Frees the tiles whose group is at least uLowestGroup: Reset passes 2 and spares groups 0 and 1,
// Shutdown passes 0 and takes them all.
void Orvan_TiledTextureManagement::FreeTiles(u32 uLowestGroup)
{
    for (InternalTiledTextureInfo& t : g_axTiles)
    {
        if (!InUse(t) || t.m_uResetGroup < uLowestGroup)
            continue;
        // Cleared before the scan, so the tile does not count itself as a user of its sheet. With
        // tiles A and B on slot 12, freeing A finds B and keeps the sheet; freeing B then destroys
        // it.
        SetInUse(t, false);
        bool bShared = false;
        for (const InternalTiledTextureInfo& o : g_axTiles)
            bShared = bShared || (InUse(o) && GetSheet(o) == GetSheet(t));
        // The sheet goes with its last tile, whatever group the sheet was loaded in.
        if (!bShared && GetSheet(t) >= 0)
            Orvan_Texture_Management::DestroyTexture(GetSheet(t));
        SetSheet(t, -1);
        t.m_xTextureName.Clear();
    }
}

void Orvan_TiledTextureManagement::Reset() { FreeTiles(2); }

void Orvan_TiledTextureManagement::Shutdown() { FreeTiles(0); }

int Orvan_Chunk_TiledTexture::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(HEADER_LENGTH));
    const u32 uCount = GetWord(4);
    // One record serves the whole chunk: the sheet name is read once and stays in it, while the
    // floats are overwritten for each tile.
    Orvan_TiledTextureInfo xInfo;
    xBody.ReadString(&xInfo.m_xTextureName);
    // Six floats and a name of at least a word per tile.
    if (xBody.HasFailed() || !xBody.Fits(uCount, 28))
    {
        Orvan_CommandConsole::Printf("TTXT: %u tiles do not fit the chunk", uCount);
        return 0;
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        xBody >> xInfo.m_fLeftU >> xInfo.m_fTopV >> xInfo.m_fRightU >> xInfo.m_fLowerV >> xInfo.m_fWidthFactor >>
            xInfo.m_fHeightFactor;
        char acName[256];
        xBody.ReadString(acName, sizeof acName);
        // Tiles added before the break stay in the table; the one cut short is not added.
        if (xBody.HasFailed())
            return 0;
        Orvan_TiledTextureManagement::AddTile(Orvan_GetHashID(acName), xInfo);
    }
    return 1;
}
