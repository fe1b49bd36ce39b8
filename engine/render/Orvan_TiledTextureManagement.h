#pragma once
// Tiled textures: named rectangles (icons, button faces) on shared texture
// sheets, up to 128, read from TTXT chunks. A tile keeps the first
// definition of its name; its sheet's slot is looked up by
// SetTextureHandlesFromNames once the sheets are in the texture table.
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_TiledTextureInfo
{
    Orvan_String m_xTextureName; // the sheet
    i32 m_iTexture = -1;
    f32 m_fLeftU = 0.0f;
    f32 m_fTopV = 0.0f;
    f32 m_fRightU = 0.0f;
    f32 m_fLowerV = 0.0f;
    // The sheet's size in texels: the tile's drawn size is its texture
    // rectangle times these.
    f32 m_fWidthFactor = 0.0f;
    f32 m_fHeightFactor = 0.0f;
};

struct InternalTiledTextureInfo : Orvan_TiledTextureInfo
{
    u32 m_uHash = 0;
    u32 m_uResetGroup = 0;
    bool m_bInUse = false;
};

class Orvan_TiledTextureManagement
{
public:
    static constexpr int MAX_TILES = 128;

    static void Initialise() {}
    // Frees the tiles of reset group 2 and above, and their sheets when no
    // other tile uses them.
    static void Reset();
    static void Shutdown();

    // The tile's index (the existing one for a known name), -1 when full.
    static int AddTile(unsigned int uHash, const Orvan_TiledTextureInfo& rxInfo);
    static int GetHandleOfTile(unsigned int uHash);
    // Null for an index out of range or free.
    static const InternalTiledTextureInfo* GetTileInfo(int iTile);
    // The tile's sheet slot as it stands (the loading thread looks sheets up).
    static i32 GetSheet(const InternalTiledTextureInfo& rxTile);
    static void SetTextureHandlesFromNames();

private:
    static void FreeTiles(u32 uLowestGroup);
};

// Chunk "TTXT": tiles on one sheet.
class Orvan_Chunk_TiledTexture : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile) const;
};
