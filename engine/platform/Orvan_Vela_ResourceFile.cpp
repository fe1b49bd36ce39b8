// The console half of embedded resources: resource type 0 by its sub-type.
#include "engine/platform/Orvan_GX_HierarchyRenderer.h"
#include "engine/platform/Orvan_GX_SmoothSkinRenderer.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_LevelChunks.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/platform/Orvan_Vela_Sound.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// The chunk's parameter chooses the handler, which gets the open file and the data size; its
// result is passed straight back as this method's own.
int Orvan_Chunk_ResourceFile::Platform_Process(int iFile, const char*)
{
    switch (GetParameter())
    {
    case PLATFORM_WORLD_GEOMETRY: return Orvan_GX_Environment::Initialise(iFile, GetDataSize());
    case PLATFORM_HIERARCHY: return Orvan_GX_HierarchyRenderer::AddHierarchy(iFile, static_cast<int>(m_uVersion), GetDataSize());
    case PLATFORM_SMOOTH_SKIN: return Orvan_GX_SmoothSkinRenderer::AddSmoothSkin(iFile, m_uVersion, m_uFlags, GetDataSize());
    case PLATFORM_ALPHA_MAPPING: return Orvan_GX_Texture_Management::InitialiseAlphaMapping(iFile, GetDataSize());
    case PLATFORM_STREAMED_SOUNDS: return Orvan_Chunk_ResourceFile_Vela_StreamedSounds::Process(*this, iFile);
    case PLATFORM_NONE: return 0;
    // A sub-type without a case of its own is stepped over, which moves the file position past its
    // data. SkipData takes a signed int, so 0x7FFFFFFF is the largest size that survives the cast;
    // a larger one would turn negative, and nothing is skipped for it.
    default:
        // The caller checked that the data fits the chunk.
        if (GetDataSize() <= 0x7FFFFFFFu)
            Orvan_FileAccess::SkipData(iFile, static_cast<int>(GetDataSize()));
        return 0;
    }
}
