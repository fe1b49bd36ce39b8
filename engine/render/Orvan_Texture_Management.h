#pragma once
// The texture table: every texture the renderer can bind has a slot, 0 to
// 349, found by the hash of its name without the extension. Adding only
// reserves a slot; pending textures are loaded in batches. Each slot keeps
// the reset group it was loaded in: 1 is permanent, the default 3 holds the
// level's textures, which Reset releases. The level-loading thread and the
// main thread share the table under one recursive lock.
#include "engine/core/Orvan_Mutex.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Handle_List;

struct Orvan_TextureTreeData
{
    i32 m_iSlot = -1;
    u32 m_uHash = 0;
    Orvan_String m_xName; // as it was added
    Orvan_String m_xNamedBy; // the file whose chunk added it, if any
};

class Orvan_Texture_Management
{
public:
    enum
    {
        MAX_TEXTURES = 350
    };
    static constexpr u32 PERMANENT_RESET_GROUP = 1;
    static constexpr u32 DEFAULT_RESET_GROUP = 3;
    // Loaded: a free slot, or one added and not loaded yet.
    static constexpr i32 SLOT_FREE = -1;
    static constexpr i32 SLOT_PENDING = 0;

    static void Initialise();
    static void Reset();
    static void Shutdown();

    // The slot of the named texture, found or added in the reset group
    // (*pbAdded: it was not in the table); -1 for no name, a full table or a
    // refused insert. A name already present keeps its group and state.
    static int AddTextureWithResetGroup(const char* szName, unsigned int uResetGroup, bool* pbAdded);
    // A slot for a texture the code makes itself: found or added under the
    // name and counted as loaded in the reset group, so that no file is
    // looked for; the caller fills it (*pbAdded: it was not in the table).
    // -1 for no name, a full table or a table not started.
    static int AddTextureMadeInCode(const char* szName, unsigned int uResetGroup, bool* pbAdded);
    // Adds in the current group and records the slot at the chunk-local index.
    static int AddTexture(const char* szName, int iLocalIndex);
    // Loads every pending texture.
    static void LoadTextures();
    // Loads an asset file with the textures it adds in the given group;
    // returns the chunk loader's result.
    // bMayBeMissing: a file of the game that a disc may lack (see
    // Orvan_ChunkLoading_System::LoadOrvanFileIfPresent).
    static int LoadOrvanFileUsingResetGroup(const char* szName, unsigned int uResetGroup, bool bMayBeMissing = false);
    // -1 for hash 0 or a hash not in the table. Takes no lock.
    static int GetIndexFromHashID(unsigned int uHash);
    static int GetLastAddedTexID() { return s_iLastAddedTextureID; }
    // A new chunk-local index list of iCount entries, all -1.
    static void NewConversionList(int iCount);
    // The slot of a chunk-local index; 0 (slot 0) outside the list.
    static int ConvertIndex(int iLocalIndex);
    // Releases a slot; a slot holding no entry is left alone.
    static void DestroyTexture(int iSlot);
    // A slot is loaded when it is not -1 and its Loaded entry is above 0.
    static bool IsLoaded(int iSlot) { return iSlot >= 0 && iSlot < MAX_TEXTURES && Loaded[iSlot] > 0; }

    static void LoadTexturesCallback(unsigned int uHash, Orvan_TextureTreeData* pxData);
    static bool GetTextureTreeDataCallback(unsigned int uHash, Orvan_TextureTreeData* pxData, void* pSlot);

    // The console half.
    static void Platform_Initialise();
    static void Platform_Reset();
    static void Platform_Shutdown();
    static void Platform_LoadTexture(const Orvan_String& xName, int iSlot);
    // Reads a TPL image of uBytes from the open file into the slot.
    static bool Platform_LoadTextureFromResource(int iFile, unsigned int uBytes, int iSlot, unsigned int uFlags);
    static void Platform_DestroyTexture(int iSlot);

    // Per slot: -1 free, 0 pending, otherwise the group it was loaded in.
    static i32 Loaded[MAX_TEXTURES];
    // Per slot: flags from TXFL chunks, resource files and GUI images.
    static u32 TextureFlags[MAX_TEXTURES];
    static i32 NumberOfTextures;
    static bool s_bTexturesAddedSinceLastLoad;
    static i32 s_iLastAddedTextureID;
    static i32* ConversionList;
    static i32 ConversionListSize;
    static u32 s_uCurResetGroup;
    static Orvan_Mutex s_xMutex;
    static Orvan_TemplateHashTree<Orvan_TextureTreeData>* s_pxTextureTree;
    static Orvan_Handle_List* s_pxTextureHandleList;

private:
    // A new slot under the hash and name, pending; -1 when none is free.
    static int InsertSlot(u32 uHash, const char* szName);
    static void LoadPendingTextures();
    static void DestroyTextureLocked(int iSlot);
};

// Chunk "TXFL": flags per texture of the last TEXT chunk.
class Orvan_Chunk_TextureFlags : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    // Version 0 gives these bits of each word to the material of that index.
    static constexpr u32 MATERIAL_FLAG_MASK = 0x5E87;
    int Process(int iFile) const;
};

// Chunk "TEXT": texture names, each given the next chunk-local index.
class Orvan_Chunk_TextureNames : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    // From this version on the MTRL chunk makes the materials.
    static constexpr u32 VERSION_WITHOUT_MATERIALS = 3;
    int Process(int iFile) const;
};
