#pragma once
// Support of the particle tests: a started particle system whose template
// chunks are written by the chunk writers and read by the engine's readers,
// frames of game time, and the names of templates by hash.
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/particles/Orvan_Chunk_PFX.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "engine/render/Orvan_Camera.h"
#include "tools/PfxChunkWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace PfxTest
{
// Reads every particle chunk of the content; other chunks are stepped over.
inline void LoadChunks(const std::vector<u8>& xContent)
{
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xContent.data()), static_cast<u32>(xContent.size()));
    Orvan_Chunk_Header xHeader;
    while (xStream.ReadChunk_GetNextID(&xHeader) &&
           xStream.ReadChunk_GetNextHeader(&xHeader, Orvan_Chunk_PFX_Template::HEADER_LENGTH))
    {
        auto Read = [&](auto xChunk) {
            static_cast<Orvan_Chunk_Header&>(xChunk) = xHeader;
            EXPECT_EQ(xChunk.Process(xStream), 1);
        };
        if (xHeader.m_uID == Orvan_ChunkID("FXPT"))
            Read(Orvan_Chunk_PFX_ParticleTemp());
        else if (xHeader.m_uID == Orvan_ChunkID("FXST"))
            Read(Orvan_Chunk_PFX_SourceTemp());
        else if (xHeader.m_uID == Orvan_ChunkID("FXET"))
            Read(Orvan_Chunk_PFX_EffectTemp());
        ASSERT_TRUE(xStream.ReadChunk_End(true));
    }
}

// Loads an effect template of the hash with one source of one plain particle.
inline void LoadPlainEffect(u32 uHash)
{
    using namespace PfxChunkWriter;
    ChunkFileWriter w;
    AddParticleTemplate(w, 1, ParticleTemplate{});
    SourceTemplate xSource;
    xSource.uParticleTemplate = 1;
    AddSourceTemplate(w, 2, xSource);
    EffectTemplate xEffect;
    xEffect.xSources.resize(1);
    xEffect.xSources[0].uSourceTemplate = 2;
    AddEffectTemplate(w, uHash, xEffect);
    LoadChunks(w.Finish());
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_Random::Initialise();
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Camera::SetToDefaults();
        Orvan_PFX_System::Initialise();
        Orvan_Timers::s_fGameTime = 0.0f;
        Orvan_Timers::s_uFrameNumber = 100;
    }
    void TearDown() override
    {
        Orvan_PFX_System::Shutdown();
        Orvan_Timers::s_fGameTime = 0.0f;
    }
    // One frame of update at the step, then the passes of every type.
    static void Frame(float fStep = 1.0f / 60.0f)
    {
        Orvan_Timers::s_fGameTime = fStep;
        ++Orvan_Timers::s_uFrameNumber;
        Orvan_PFX_System::Update();
        for (ORVAN_PFX_RENDER_TYPE e : {ORVAN_PFX_RENDER_TYPE_PROJECT, ORVAN_PFX_RENDER_TYPE_SKYBOX,
                                        ORVAN_PFX_RENDER_TYPE_WORLD})
            Orvan_PFX_System::Render(e);
    }
};

inline const Orvan_Matrix_3x3 IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);
} // namespace PfxTest
