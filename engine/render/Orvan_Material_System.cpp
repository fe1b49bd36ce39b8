/*
 * Keeps a fixed pool of material records, looked up by id, and fills it from material chunks.
 * Process opens a conversion list for the chunk, CreateMaterial takes a free record and writes its
 * id into that list, and ConvertIndex later turns a chunk-local index into the id. The load group
 * of a record doubles as its live mark, zero meaning free, and the lookups by id go through
 * LiveRecord, which tests it. Initialise has to run before materials can be created.
 */
#include "engine/render/Orvan_Material_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/render/Orvan_TextureAnimation_System.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Material* Orvan_Material_System::s_pxMaterials = nullptr;
Orvan_Handle_List* Orvan_Material_System::s_pxHandleList = nullptr;
i32* Orvan_Material_System::s_piLoadGroups = nullptr;
i32* Orvan_Material_System::s_piConversionArray = nullptr;
i32 Orvan_Material_System::s_iConversionArraySize = 0;

namespace
{
void FreeConversionArray()
{
    // The size drops to zero with the pointer, so the bounds tests in CreateMaterial and
    // ConvertIndex turn away every index while there is no list.
    delete[] Orvan_Material_System::s_piConversionArray;
    Orvan_Material_System::s_piConversionArray = nullptr;
    Orvan_Material_System::s_iConversionArraySize = 0;
}

// The live record of an id, or null.
Orvan_Material* LiveRecord(int iMaterial)
{
    // Id 1000 becomes index 0 and 1499 becomes 499; the "none" id -1 becomes -1001 and fails the
    // range test.
    const int iIndex = iMaterial - Orvan_Material_System::FIRST_MATERIAL_ID;
    // The range is tested before the load group is read. The null test on the records covers the
    // load groups too, because Initialise keeps all its allocations or none.
    if (iIndex < 0 || iIndex >= Orvan_Material_System::MAX_MATERIALS || Orvan_Material_System::s_pxMaterials == nullptr ||
        Orvan_Material_System::s_piLoadGroups[iIndex] == 0)
        return nullptr;
    return &Orvan_Material_System::s_pxMaterials[iIndex];
}
} // namespace

void Orvan_Material_System::Initialise()
{
    // Frees the pool of an earlier call, so calling this again does not leak.
    Shutdown();
    s_pxMaterials = new (std::nothrow) Orvan_Material[MAX_MATERIALS];
    s_pxHandleList = new (std::nothrow) Orvan_Handle_List(MAX_MATERIALS);
    // The trailing parentheses zero the array, which makes every record start out free.
    s_piLoadGroups = new (std::nothrow) i32[MAX_MATERIALS]();
    if (s_pxMaterials == nullptr || s_pxHandleList == nullptr || s_piLoadGroups == nullptr)
        Shutdown();
}

void Orvan_Material_System::Reset()
{
    if (s_pxMaterials == nullptr)
        return;
    // A new list makes all the handles available again. If it cannot be allocated the pointer
    // stays null and CreateMaterial returns -1.
    delete s_pxHandleList;
    s_pxHandleList = new (std::nothrow) Orvan_Handle_List(MAX_MATERIALS);
    // The records keep their old contents; clearing the groups is what hides them from LiveRecord.
    for (int i = 0; i < MAX_MATERIALS; ++i)
        s_piLoadGroups[i] = 0;
    FreeConversionArray();
}

void Orvan_Material_System::Shutdown()
{
    delete[] s_pxMaterials;
    s_pxMaterials = nullptr;
    delete s_pxHandleList;
    s_pxHandleList = nullptr;
    delete[] s_piLoadGroups;
    s_piLoadGroups = nullptr;
    FreeConversionArray();
}

int Orvan_Material_System::CreateMaterial(int iLocalIndex)
{
    int iMaterial = -1;
    const int iIndex = s_pxHandleList != nullptr ? s_pxHandleList->TakeHandle() : -1;
    if (iIndex >= 0 && s_pxMaterials != nullptr)
    {
        // Makes the record live. The current reset group must not be zero here, since zero marks a
        // free record.
        s_piLoadGroups[iIndex] = static_cast<i32>(Orvan_Texture_Management::s_uCurResetGroup);
        Orvan_Material& rxMaterial = s_pxMaterials[iIndex];
        // A reused record still holds its former material's values. Slots that an older chunk
        // version does not supply stay at -1.
        for (i32& riTexture : rxMaterial.m_aiTextures)
            riTexture = -1;
        rxMaterial.m_uFlags = 0;
        rxMaterial.m_uProjectFlags = 0;
        rxMaterial.m_uTextureAnimationHash = 0;
        iMaterial = iIndex + FIRST_MATERIAL_ID;
    }
    // Written on failure too, so the list then holds -1. An index outside the list still creates
    // the material, but its id is only returned.
    if (iLocalIndex >= 0 && iLocalIndex < s_iConversionArraySize)
        s_piConversionArray[iLocalIndex] = iMaterial;
    return iMaterial;
}

void Orvan_Material_System::NewConversionList(int iCount)
{
    FreeConversionArray();
    if (iCount <= 0)
        return;
    s_piConversionArray = new (std::nothrow) i32[static_cast<u32>(iCount)];
    if (s_piConversionArray == nullptr)
        return;
    // Set only once the allocation has succeeded, so a non-zero size means that there is an array
    // to read.
    s_iConversionArraySize = iCount;
    for (int i = 0; i < iCount; ++i)
        s_piConversionArray[i] = -1;
}

int Orvan_Material_System::ConvertIndex(int iLocalIndex)
{
    if (iLocalIndex < 0 || iLocalIndex >= s_iConversionArraySize)
        return -1;
    return s_piConversionArray[iLocalIndex];
}

Orvan_Material* Orvan_Material_System::GetMaterial(int iMaterial) { return LiveRecord(iMaterial); }

int Orvan_Material_System::GetTextureID(int iMaterial, int iPosition)
{
    const Orvan_Material* pxMaterial = LiveRecord(iMaterial);
    if (pxMaterial == nullptr || iPosition < 0 || iPosition >= 6)
        return -1;
    return pxMaterial->m_aiTextures[iPosition];
}

bool Orvan_Material_System::GetTextureAnimationState(int iMaterial, const Orvan_TextureAnimationController* pxController,
                                                     Orvan_TextureAnimationOutput* pxOutput)
{
    const Orvan_Material* pxMaterial = LiveRecord(iMaterial);
    if (pxMaterial == nullptr || pxMaterial->m_uTextureAnimationHash == 0 || pxOutput == nullptr)
        return false;
    return Orvan_TextureAnimation_System::s_xHandler.GetAnimationState(pxMaterial->m_uTextureAnimationHash,
                                                                       pxController, pxOutput);
}

unsigned int Orvan_Material_System::GetAnimatedMaterialFlags(const Orvan_Material* pxMaterial)
{
    if (pxMaterial == nullptr)
        return 0;
    return Orvan_TextureAnimation_System::s_xHandler.GetMaterialFlags(pxMaterial->m_uTextureAnimationHash, nullptr,
                                                                      pxMaterial->m_uFlags);
}

unsigned int Orvan_Material_System::GetProjectFlags(int iMaterial)
{
    const Orvan_Material* pxMaterial = LiveRecord(iMaterial);
    return pxMaterial != nullptr ? pxMaterial->m_uProjectFlags : 0;
}

unsigned int Orvan_Material_System::GetMaterialFlags(int iMaterial)
{
    const Orvan_Material* pxMaterial = LiveRecord(iMaterial);
    if (pxMaterial == nullptr)
        return 0;
    // Without an animation the stored flags are the answer and the animation handler is not asked.
    return pxMaterial->m_uTextureAnimationHash == 0 ? pxMaterial->m_uFlags : GetAnimatedMaterialFlags(pxMaterial);
}

bool Orvan_Material_System::IsMaterialTransparent(int iMaterial)
{
    const Orvan_Material* pxMaterial = LiveRecord(iMaterial);
    // Tests the stored flags, not the animated ones, so an animation that switches this bit does
    // not change the result.
    return pxMaterial != nullptr && (pxMaterial->m_uFlags & Orvan_Material::FLAG_TRANSPARENT) != 0;
}

int Orvan_Chunk_Material::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    // Limits reading to the chunk's own body, whatever count the chunk states.
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(HEADER_LENGTH));
    const u32 v = m_uVersion;
    const u32 uCount = GetWord(4);
    const u32 uLayers = v < 2 ? 1 : 2;
    const u32 uPerLayer = 1 + (v >= 3 ? 1 : 0) + (v >= 5 ? 1 : 0);
    // Every field is one four-byte word. Version 0 has one texture and the flags, 8 bytes; version
    // 5 has two layers of three textures and three more words, 36 bytes. This sum must match the
    // reads in the loop below.
    const u32 uRecordBytes = 4 * (uLayers * uPerLayer + 1 + (v >= 1 ? 1 : 0) + (v >= 4 ? 1 : 0));
    // Tested before the list is replaced, so a bad count allocates nothing and leaves the previous
    // list in place.
    if (!xBody.Fits(uCount, uRecordBytes))
    {
        Orvan_CommandConsole::Printf("MTRL: %u materials do not fit the chunk", uCount);
        return 0;
    }
    Orvan_Material_System::NewConversionList(static_cast<int>(uCount));
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_Material* pxMaterial =
            Orvan_Material_System::GetMaterial(Orvan_Material_System::CreateMaterial(static_cast<int>(i)));
        // The pool is full or was never set up. Materials already made from this chunk stay live,
        // and the rest of the list stays at -1.
        if (pxMaterial == nullptr)
            return 0;
        // Layer l's k-th texture goes to position 2k + l.
        for (u32 l = 0; l < uLayers; ++l)
        {
            // The file holds all of layer 0 before layer 1, so version 5 fills positions 0, 2, 4,
            // then 1, 3, 5.
            for (u32 k = 0; k < uPerLayer; ++k)
                xBody >> pxMaterial->m_aiTextures[2 * k + l];
        }
        xBody >> pxMaterial->m_uFlags;
        if (v >= 1)
            xBody >> pxMaterial->m_uProjectFlags;
        if (v >= 4)
            xBody >> pxMaterial->m_uTextureAnimationHash;
        for (i32& riTexture : pxMaterial->m_aiTextures)
        {
            // The file names textures by chunk-local index, so the texture table's conversion list
            // must already be the matching one. An index of -1 means no texture and is kept.
            if (riTexture != -1)
                riTexture = Orvan_Texture_Management::ConvertIndex(riTexture);
        }
        // Yields only after the record's textures are converted, so work done meanwhile does not
        // find it half filled.
        Orvan_ChunkLoading_System::YieldBackgroundProcessing();
    }
    return 1;
}
