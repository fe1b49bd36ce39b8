#pragma once
// Shared set-up of the animation tests: empty stores and a known frame.
#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tools/ChunkFileWriter.h"
#include "tools/HierarchyWriter.h"

#include <gtest/gtest.h>

// Runs the one chunk the writer holds through reader T, as the chunk
// loading system hands it over: the header read, the body after it.
template <class T> int ProcessChunk(ChunkFileWriter& rxWriter)
{
    const std::vector<u8> x = rxWriter.Finish(false);
    T xHeader = ChunkHeaderOf<T>(x, T::HEADER_LENGTH);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data() + T::HEADER_LENGTH),
                                    static_cast<u32>(xHeader.m_uSize - T::HEADER_LENGTH));
    return xHeader.Process(xBody);
}

// One skin or animation chunk written and read into the stores.
inline int AddSkinChunk(const HierarchyWriter::Skin& rxSkin)
{
    ChunkFileWriter w;
    HierarchyWriter::AddSkin(w, rxSkin);
    return ProcessChunk<Orvan_Chunk_Hierarchy_Skin>(w);
}

inline int AddAnimChunk(const HierarchyWriter::Anim& rxAnim)
{
    ChunkFileWriter w;
    HierarchyWriter::AddAnim(w, rxAnim);
    return ProcessChunk<Orvan_Chunk_Hierarchy_Anim>(w);
}

inline int AddCompressedChunk(const HierarchyWriter::CompressedAnim& rxAnim)
{
    ChunkFileWriter w;
    HierarchyWriter::AddCompressedAnim(w, rxAnim);
    return ProcessChunk<Orvan_Chunk_Hierarchy_CompressedAnim>(w);
}

class AnimationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_Animation_System::Initialise();
        Orvan_Timers::s_uFrameNumber = 100;
        Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
    }
    void TearDown() override { Orvan_Animation_System::Shutdown(); }

    // A skin filed under the name with the given marker name hashes.
    static Orvan_Hierarchy_Skin* MakeSkin(const char* pszName, std::initializer_list<u32> xMarkers = {})
    {
        Orvan_Hierarchy_Skin* pxSkin = nullptr;
        EXPECT_TRUE(Orvan_Animation_System::s_xHandler.NewSkin(pszName, pxSkin));
        if (pxSkin != nullptr && xMarkers.size() != 0)
        {
            pxSkin->m_uNumMarkers = static_cast<u32>(xMarkers.size());
            pxSkin->m_pxMarkers = new Orvan_Hierarchy_Marker_Point[xMarkers.size()];
            u32 i = 0;
            for (u32 uHash : xMarkers)
                pxSkin->m_pxMarkers[i++].m_uNameHash = uHash;
        }
        return pxSkin;
    }
};
