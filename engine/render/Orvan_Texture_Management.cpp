/*
 * Keeps the table of textures: each name gets a slot number, found again by a hash that ignores
 * the extension. Adding a name normally just marks its slot pending, and a later walk over the
 * tree hands the entries to the platform loader. The current reset group applies to whatever is
 * loaded while it is set, so code that switches groups loads the pending textures before and
 * after. While a chunk file is read, the conversion list maps the file's own texture indices to
 * slots. Initialise must run before names are added, and Shutdown frees the tree and the handle
 * list.
 */
#include "engine/render/Orvan_Texture_Management.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/render/Orvan_Material_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Holds SLOT_FREE, SLOT_PENDING or, once filled, the reset group that decides whether Reset spares
// the slot.
i32 Orvan_Texture_Management::Loaded[Orvan_Texture_Management::MAX_TEXTURES] = {};
u32 Orvan_Texture_Management::TextureFlags[Orvan_Texture_Management::MAX_TEXTURES] = {};
i32 Orvan_Texture_Management::NumberOfTextures = 0;
bool Orvan_Texture_Management::s_bTexturesAddedSinceLastLoad = false;
i32 Orvan_Texture_Management::s_iLastAddedTextureID = -1;
// Indexed by a texture's position in the names chunk; each entry is a slot, or -1 where none was
// given.
i32* Orvan_Texture_Management::ConversionList = nullptr;
i32 Orvan_Texture_Management::ConversionListSize = 0;
u32 Orvan_Texture_Management::s_uCurResetGroup = Orvan_Texture_Management::DEFAULT_RESET_GROUP;
Orvan_Mutex Orvan_Texture_Management::s_xMutex;
Orvan_TemplateHashTree<Orvan_TextureTreeData>* Orvan_Texture_Management::s_pxTextureTree = nullptr;
Orvan_Handle_List* Orvan_Texture_Management::s_pxTextureHandleList = nullptr;

namespace
{
// The entry the last slot search found.
Orvan_TextureTreeData* s_pxFoundTextureTreeData = nullptr;

void FreeConversionList()
{
    delete[] Orvan_Texture_Management::ConversionList;
    Orvan_Texture_Management::ConversionList = nullptr;
    Orvan_Texture_Management::ConversionListSize = 0;
}
} // namespace

void Orvan_Texture_Management::Initialise()
{
    Orvan_MutexLock xLock(s_xMutex);
    NumberOfTextures = 0;
    // Allocation may fail and leave null, which is why the methods using the tree or the handle
    // list test for it.
    if (s_pxTextureTree == nullptr)
        s_pxTextureTree = new (std::nothrow) Orvan_TemplateHashTree<Orvan_TextureTreeData>();
    if (s_pxTextureHandleList == nullptr)
        s_pxTextureHandleList = new (std::nothrow) Orvan_Handle_List(MAX_TEXTURES);
    FreeConversionList();
    s_uCurResetGroup = DEFAULT_RESET_GROUP;
    s_bTexturesAddedSinceLastLoad = false;
    s_iLastAddedTextureID = -1;
    for (int i = 0; i < MAX_TEXTURES; ++i)
    {
        Loaded[i] = SLOT_FREE;
        TextureFlags[i] = 0;
    }
    Platform_Initialise();
}

int Orvan_Texture_Management::AddTextureWithResetGroup(const char* szName, unsigned int uResetGroup, bool* pbAdded)
{
    if (szName == nullptr || szName[0] == 0)
        return -1;
    Orvan_MutexLock xLock(s_xMutex);
    const u32 uRemembered = s_uCurResetGroup;
    const bool bOtherGroup = uResetGroup != uRemembered;
    if (bOtherGroup)
    {
        // Textures still pending were named under the old group, so they must load before the
        // group changes.
        LoadPendingTextures();
        s_uCurResetGroup = uResetGroup;
    }
    const u32 uHash = Orvan_GetHashID_IgnoreExtension(szName);
    int iResult = -1;
    if (uHash != 0 && s_pxTextureTree != nullptr)
    {
        // A known name returns its existing slot, which stays in the group it already has.
        if (const Orvan_TextureTreeData* pxFound = s_pxTextureTree->GetDataByHash(uHash, false))
            iResult = pxFound->m_iSlot;
    }
    if (pbAdded != nullptr)
        *pbAdded = iResult == -1;
    if (iResult == -1)
    {
        iResult = InsertSlot(uHash, szName);
        if (iResult >= 0)
            s_bTexturesAddedSinceLastLoad = true;
    }
    if (bOtherGroup)
    {
        // A texture of another group is loaded at once, in that group.
        LoadPendingTextures();
        s_uCurResetGroup = uRemembered;
    }
    return iResult;
}

// Takes no lock itself, so the caller must hold s_xMutex. Tree entry, handle and count have to
// change together; a failure on the way returns -1 with none of them kept.
int Orvan_Texture_Management::InsertSlot(u32 uHash, const char* szName)
{
    if (NumberOfTextures >= MAX_TEXTURES || s_pxTextureTree == nullptr || s_pxTextureHandleList == nullptr)
        return -1;
    Orvan_TextureTreeData* pxNew = s_pxTextureTree->Insert(uHash);
    if (pxNew == nullptr)
        return -1;
    const int iSlot = s_pxTextureHandleList->TakeHandle();
    if (iSlot < 0)
    {
        // Without this the name would stay in the tree with no slot of its own, and later lookups
        // would find it.
        s_pxTextureTree->Remove(uHash);
        return -1;
    }
    pxNew->m_iSlot = iSlot;
    pxNew->m_uHash = uHash;
    pxNew->m_xName.Set(szName);
    // Loading happens later, perhaps while another file is being read, so the naming file is noted
    // now for problem reports.
    pxNew->m_xNamedBy.Set(Orvan_ChunkLoading_System::FileBeingRead());
    ++NumberOfTextures;
    Loaded[iSlot] = SLOT_PENDING;
    // Destroying a texture leaves its flags behind, so a reused slot is cleared here.
    TextureFlags[iSlot] = 0;
    s_iLastAddedTextureID = iSlot;
    return iSlot;
}

int Orvan_Texture_Management::AddTextureMadeInCode(const char* szName, unsigned int uResetGroup, bool* pbAdded)
{
    if (pbAdded != nullptr)
        *pbAdded = false;
    if (szName == nullptr || szName[0] == 0 || s_pxTextureTree == nullptr)
        return -1;
    Orvan_MutexLock xLock(s_xMutex);
    const u32 uHash = Orvan_GetHashID_IgnoreExtension(szName);
    if (uHash == 0)
        return -1;
    if (const Orvan_TextureTreeData* pxFound = s_pxTextureTree->GetDataByHash(uHash, false))
        return pxFound->m_iSlot;
    const int iSlot = InsertSlot(uHash, szName);
    if (iSlot < 0)
        return -1;
    // Replaces the pending mark from InsertSlot with the group, as the contents come from code and
    // no file load is due. The added-since-last-load flag is left alone for the same reason.
    Loaded[iSlot] = static_cast<i32>(uResetGroup);
    if (pbAdded != nullptr)
        *pbAdded = true;
    return iSlot;
}

int Orvan_Texture_Management::AddTexture(const char* szName, int iLocalIndex)
{
    // AddTextureWithResetGroup locks s_xMutex again on this thread, so the mutex must allow nested
    // locking.
    Orvan_MutexLock xLock(s_xMutex);
    const int iSlot = AddTextureWithResetGroup(szName, s_uCurResetGroup, nullptr);
    // A negative index, or one outside the list, still adds the texture but records no mapping.
    if (iLocalIndex >= 0 && iLocalIndex < ConversionListSize)
        ConversionList[iLocalIndex] = iSlot;
    return iSlot;
}

void Orvan_Texture_Management::LoadTextures()
{
    Orvan_MutexLock xLock(s_xMutex);
    LoadPendingTextures();
}

void Orvan_Texture_Management::LoadPendingTextures()
{
    if (!s_bTexturesAddedSinceLastLoad || s_pxTextureTree == nullptr)
        return;
    // Lowered before the walk, so a texture added during it raises the flag again and is not
    // forgotten.
    s_bTexturesAddedSinceLastLoad = false;
    s_pxTextureTree->Traverse(&LoadTexturesCallback);
}

// The walk is not limited to pending slots, so the platform loader is also called for textures
// loaded earlier or made in code.
void Orvan_Texture_Management::LoadTexturesCallback(unsigned int, Orvan_TextureTreeData* pxData)
{
    // Must live until the load returns, so that a problem with the texture is reported with the
    // file that named it.
    const Orvan_FileProblem::NamedBy xNamer(pxData->m_xNamedBy.GetText());
    Platform_LoadTexture(pxData->m_xName, pxData->m_iSlot);
}

// The tree is keyed by name hash, so finding a slot means walking it. True goes on to the next
// entry, false stops at the match.
bool Orvan_Texture_Management::GetTextureTreeDataCallback(unsigned int, Orvan_TextureTreeData* pxData, void* pSlot)
{
    if (pxData->m_iSlot != *static_cast<const int*>(pSlot))
        return true;
    s_pxFoundTextureTreeData = pxData;
    return false;
}

// Textures the file names take uResetGroup, because AddTexture uses the current group. The lock is
// held around the two switches but not during the file load itself.
int Orvan_Texture_Management::LoadOrvanFileUsingResetGroup(const char* szName, unsigned int uResetGroup,
                                                           bool bMayBeMissing)
{
    const u32 uRemembered = s_uCurResetGroup;
    if (uResetGroup != uRemembered)
    {
        Orvan_MutexLock xLock(s_xMutex);
        LoadPendingTextures();
        s_uCurResetGroup = uResetGroup;
    }
    const int iResult = (bMayBeMissing ? Orvan_ChunkLoading_System::LoadOrvanFileIfPresent(szName)
                                       : Orvan_ChunkLoading_System::LoadOrvanFile(szName))
                            ? 1
                            : 0;
    // Runs after a failed load too, so the old group comes back either way. If the group was never
    // switched, new textures stay pending for the next LoadTextures.
    if (s_uCurResetGroup != uRemembered)
    {
        Orvan_MutexLock xLock(s_xMutex);
        LoadPendingTextures();
        s_uCurResetGroup = uRemembered;
    }
    return iResult;
}

int Orvan_Texture_Management::GetIndexFromHashID(unsigned int uHash)
{
    if (uHash == 0 || s_pxTextureTree == nullptr)
        return -1;
    const Orvan_TextureTreeData* pxData = s_pxTextureTree->GetDataByHash(uHash, false);
    return pxData != nullptr ? pxData->m_iSlot : -1;
}

void Orvan_Texture_Management::NewConversionList(int iCount)
{
    Orvan_MutexLock xLock(s_xMutex);
    FreeConversionList();
    if (iCount <= 0)
        return;
    ConversionList = new (std::nothrow) i32[static_cast<u32>(iCount)];
    if (ConversionList == nullptr)
        return;
    // Set after the allocation has succeeded; until then the size is 0 and ConvertIndex does not
    // touch the null list.
    ConversionListSize = iCount;
    for (int i = 0; i < iCount; ++i)
        ConversionList[i] = -1;
}

int Orvan_Texture_Management::ConvertIndex(int iLocalIndex)
{
    // An index outside the list gives slot 0, while a listed texture that could not be added gives
    // -1, so callers must still check for negatives.
    if (iLocalIndex < 0 || iLocalIndex >= ConversionListSize)
        return 0;
    return ConversionList[iLocalIndex];
}

void Orvan_Texture_Management::DestroyTexture(int iSlot)
{
    Orvan_MutexLock xLock(s_xMutex);
    DestroyTextureLocked(iSlot);
}

// The caller holds s_xMutex. A slot without a tree entry is left alone, which lets Shutdown pass
// every slot number.
void Orvan_Texture_Management::DestroyTextureLocked(int iSlot)
{
    if (s_pxTextureTree == nullptr)
        return;
    s_pxFoundTextureTreeData = nullptr;
    s_pxTextureTree->Traverse(&GetTextureTreeDataCallback, &iSlot);
    if (s_pxFoundTextureTreeData == nullptr)
        return;
    // Copied out first, because Remove below ends the entry it is read from.
    const u32 uHash = s_pxFoundTextureTreeData->m_uHash;
    s_pxFoundTextureTreeData = nullptr;
    Platform_DestroyTexture(iSlot);
    Loaded[iSlot] = SLOT_FREE;
    s_pxTextureTree->Remove(uHash);
    // Released last, once the platform texture and the tree entry are gone, as the handle list may
    // then give the slot out again.
    if (s_pxTextureHandleList != nullptr)
        s_pxTextureHandleList->ReleaseHandle(iSlot);
    if (s_iLastAddedTextureID == iSlot)
        s_iLastAddedTextureID = -1;
    --NumberOfTextures;
}

void Orvan_Texture_Management::Reset()
{
    Orvan_MutexLock xLock(s_xMutex);
    for (int i = 0; i < MAX_TEXTURES; ++i)
    {
        // Pending slots go as well as loaded ones; permanent textures keep their slot numbers
        // across a reset.
        if (Loaded[i] != static_cast<i32>(PERMANENT_RESET_GROUP) && Loaded[i] != SLOT_FREE)
            DestroyTextureLocked(i);
    }
    FreeConversionList();
    Platform_Reset();
}

void Orvan_Texture_Management::Shutdown()
{
    Orvan_MutexLock xLock(s_xMutex);
    // Permanent textures are destroyed here too. This must come before the deletes, since finding
    // a slot's entry needs the tree.
    for (int i = 0; i < MAX_TEXTURES; ++i)
        DestroyTextureLocked(i);
    NumberOfTextures = 0;
    delete s_pxTextureTree;
    s_pxTextureTree = nullptr;
    delete s_pxTextureHandleList;
    s_pxTextureHandleList = nullptr;
    FreeConversionList();
    Platform_Shutdown();
}

int Orvan_Chunk_TextureNames::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(HEADER_LENGTH));
    const u32 uCount = GetWord(4);
    // Every name takes at least one word.
    if (!xBody.Fits(uCount, 4))
    {
        Orvan_CommandConsole::Printf("TEXT: %u names do not fit the chunk", uCount);
        return 0;
    }
    const bool bMaterials = m_uVersion < VERSION_WITHOUT_MATERIALS;
    // The list must exist before the first AddTexture, which drops mappings outside its size. The
    // third name, i 2, fills entry 2.
    Orvan_Texture_Management::NewConversionList(static_cast<int>(uCount));
    if (bMaterials)
        Orvan_Material_System::NewConversionList(static_cast<int>(uCount));
    for (u32 i = 0; i < uCount; ++i)
    {
        char acName[512];
        // Names added before a failure stay in the table, and the remaining list entries stay -1.
        if (xBody.ReadString(acName, sizeof acName) == 0 || xBody.HasFailed())
            return 0;
        const int iSlot = Orvan_Texture_Management::AddTexture(acName, static_cast<int>(i));
        if (bMaterials)
        {
            // Older chunks have no separate materials, so each texture gets one of its own with
            // the texture in first place.
            const int iMaterial = Orvan_Material_System::CreateMaterial(static_cast<int>(i));
            if (Orvan_Material* pxMaterial = Orvan_Material_System::GetMaterial(iMaterial))
                pxMaterial->m_aiTextures[0] = iSlot;
        }
        Orvan_ChunkLoading_System::YieldBackgroundProcessing();
    }
    return 1;
}

// Depends on the conversion lists made by the names chunk, so that chunk has to be processed
// first.
int Orvan_Chunk_TextureFlags::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(HEADER_LENGTH));
    const u32 uCount = GetWord(4);
    if (!xBody.Fits(uCount, 4))
    {
        Orvan_CommandConsole::Printf("TXFL: %u flag words do not fit the chunk", uCount);
        return 0;
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        u32 uWord = 0;
        xBody >> uWord;
        if (uWord == 0)
            continue;
        if (m_uVersion == 0)
        {
            // Version 0 packs material and texture flags in one word: bits inside the mask go to
            // the material, the rest to the texture.
            if (Orvan_Material* pxMaterial =
                    Orvan_Material_System::GetMaterial(Orvan_Material_System::ConvertIndex(static_cast<int>(i))))
                pxMaterial->m_uFlags |= uWord & MATERIAL_FLAG_MASK;
            uWord &= ~MATERIAL_FLAG_MASK;
        }
        const int iSlot = Orvan_Texture_Management::ConvertIndex(static_cast<int>(i));
        // Skips textures that got no slot. Flags are ORed in because several files may share a
        // texture, and one must not wipe another's bits.
        if (iSlot >= 0 && iSlot < Orvan_Texture_Management::MAX_TEXTURES)
            Orvan_Texture_Management::TextureFlags[iSlot] |= uWord;
    }
    return 1;
}
