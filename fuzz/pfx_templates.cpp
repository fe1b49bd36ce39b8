// Particle template chunks (FXPT, FXST, FXET) read from memory into a fresh
// particle system; then an effect is made from every stored effect
// template, runs a second of frames with its render passes, and everything
// is shut down. No read may leave its chunk, and a refused template leaves
// the store as it was.
#include "fuzz/driver/DoskFuzz.h"

#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/particles/Orvan_Chunk_PFX.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "engine/render/Orvan_Render.h"
#include "tools/PfxChunkWriter.h"

#include <vector>

namespace
{
// T must derive from Orvan_Chunk_Header: the header already read is copied into that base part,
// then Process takes the body from the stream. The chunk object dies on return.
template <class T> void Read(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxStream)
{
    T xChunk;
    static_cast<Orvan_Chunk_Header&>(xChunk) = rxHeader;
    xChunk.Process(rxStream);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs up to and including 262144 bytes are run. The test comes before Initialise, so this
    // return owes no Shutdown.
    if (size > (1u << 18))
        return 0;
    Orvan_PFX_System::Initialise();
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(data), static_cast<u32>(size));
    Orvan_Chunk_Header xHeader;
    // The ID and the rest of the header are read in two steps, and either one failing ends the
    // loop. All three chunk kinds share one header length.
    while (xStream.ReadChunk_GetNextID(&xHeader) &&
           xStream.ReadChunk_GetNextHeader(&xHeader, Orvan_Chunk_PFX_Template::HEADER_LENGTH))
    {
        if (xHeader.m_uID == Orvan_ChunkID("FXPT"))
            Read<Orvan_Chunk_PFX_ParticleTemp>(xHeader, xStream);
        else if (xHeader.m_uID == Orvan_ChunkID("FXST"))
            Read<Orvan_Chunk_PFX_SourceTemp>(xHeader, xStream);
        else if (xHeader.m_uID == Orvan_ChunkID("FXET"))
            Read<Orvan_Chunk_PFX_EffectTemp>(xHeader, xStream);
        // Reached for unknown IDs too, so a chunk of another kind is closed like the rest instead
        // of stopping the run.
        if (!xStream.ReadChunk_End(true))
            break;
    }
    std::vector<unsigned int> auEffects;
    const Orvan_Matrix_3x3 I(1, 0, 0, 0, 1, 0, 0, 0, 1);
    // Every stored effect template by its hash, walked from the tree.
    std::vector<u32> auHashes;
    // An explicit stack keeps the walk's depth off the call stack, since the input decides which
    // keys the tree holds. A root 4 with children 2 and 6 is listed as 4, 6, 2.
    std::vector<const Orvan_HashTree_Node*> axStack;
    // With no template stored the root is null, the walk is skipped and the frames below run
    // without effects.
    if (Orvan_PFX_System::s_xEffectTempTree.GetRoot())
        axStack.push_back(Orvan_PFX_System::s_xEffectTempTree.GetRoot());
    while (!axStack.empty())
    {
        const Orvan_HashTree_Node* p = axStack.back();
        axStack.pop_back();
        auHashes.push_back(p->m_uKey);
        for (const Orvan_HashTree_Node* c : {p->m_pxLeft, p->m_pxRight})
            if (c)
                axStack.push_back(c);
    }
    // Effects are made only after the walk is over, so no creation happens while tree nodes are
    // being followed. IDs are kept rather than pointers.
    for (u32 uHash : auHashes)
        auEffects.push_back(Orvan_PFX_Entity_Effect::Create({0, 0, 0}, I, uHash, nullptr, 0x000F));
    // 60 frames of 1/60 make the one second.
    Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
    for (int iFrame = 0; iFrame < 60; ++iFrame)
    {
        ++Orvan_Timers::s_uFrameNumber;
        Orvan_Render::ResetFrameStatistics();
        Orvan_PFX_System::Update();
        // The ID is looked up again each frame and a null result skipped, so an effect that has
        // gone is not touched. The others move along x from 0 to 5.9, between the update and the
        // render passes.
        for (unsigned int uID : auEffects)
            if (Orvan_PFX_Entity_Effect* pxEffect = Orvan_PFX_System::s_xHandler.GetEntityEffect(uID))
                pxEffect->SetPosition({0.1f * static_cast<float>(iFrame), 0, 0}, I, false);
        Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE_WORLD);
        Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE_TEMPLATE);
    }
    Orvan_PFX_System::Shutdown();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace PfxChunkWriter;
    std::vector<std::vector<uint8_t>> xSeeds;
    // One seed file per particle version, each with the same chain: effect 4 uses sources 2 and 3,
    // which both use particle template 1.
    for (u32 uVersion : {9u, 11u, 13u})
    {
        ChunkFileWriter w;
        ParticleTemplate p;
        p.uVersion = uVersion;
        p.xFrames = {Frame{}, Frame{{0, 0, 0.5f, 0.5f}, 0.5f}};
        p.xColour.uFormat = 2;
        p.xColour.xSamples.push_back({0, 0, 0, 0});
        AddParticleTemplate(w, 1, p);
        SourceTemplate s;
        // Source versions follow the particle version: 9 and 11 give 4, 13 gives 5.
        s.uVersion = uVersion < 13 ? 4 : 5;
        s.uParticleTemplate = 1;
        s.uFlags = Orvan_PFX_Source_Template::FLAG_ACCELERATION | Orvan_PFX_Source_Template::FLAG_DRAG;
        s.xSpeed.uFormat = 10001;
        s.xSpeed.uLegacyPoints = 1;
        AddSourceTemplate(w, 2, s);
        // The second source reuses s, so it keeps the version, particle template and speed set
        // above; its flags replace the first source's.
        s.uFlags = Orvan_PFX_Source_Template::FLAG_BURST | Orvan_PFX_Source_Template::FLAG_MOVING_SOURCE;
        s.iLinkedSource = 0;
        AddSourceTemplate(w, 3, s);
        EffectTemplate e;
        // Gives effect versions 9, 12 and 14 for particle versions 9, 11 and 13.
        e.uVersion = uVersion == 9 ? 9 : uVersion + 1;
        e.xSources.resize(2);
        // These numbers must match the ones passed to AddSourceTemplate above.
        e.xSources[0].uSourceTemplate = 2;
        e.xSources[0].xVolume = {Orvan_PFX_Volume::KIND_BOX, Orvan_PFX_Volume::FLAG_SURFACE, {-1, 1, -1, 1, 0, 0}};
        e.xSources[1].uSourceTemplate = 3;
        e.xSources[1].xVolume = {Orvan_PFX_Volume::KIND_SPHERE, 0, {2}};
        e.xSoundNames = {"fizz"};
        e.uSkippedRecords = 1;
        e.uFlags = Orvan_PFX_Effect_Template::FLAG_LOOPING | Orvan_PFX_Effect_Template::FLAG_PREFILL;
        AddEffectTemplate(w, 4, e);
        xSeeds.push_back(w.Finish());
    }
    return xSeeds;
}
