// Chunk files of texture animations (and the texture names, flags and
// materials beside them) through LoadOrvanFile; then every animation is
// evaluated for every sequence at times around its cycle, the default
// controllers advanced, and the stores reset. Refused chunks file nothing;
// every read stays inside its chunk and no evaluation reads a missing frame.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "engine/core/Orvan_Timers.h"
#include "engine/render/Orvan_Material_System.h"
#include "engine/render/Orvan_TextureAnimation_System.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "tools/ChunkFileWriter.h"
#include "tools/TextureAnimationWriter.h"

#include <cmath>
#include <vector>

namespace
{
const char* const FILE_NAME = "txan.orvBE";
u32 g_uSink = 0;

// Called by Traverse for each stored animation. Results are added to g_uSink so that the compiler
// can't drop the evaluations as unused.
void Exercise(unsigned int uHash, Orvan_TextureAnimation* pxAnimation)
{
    Orvan_TextureAnimationOutputComplete xOut;
    // The bound is inclusive on purpose: with two sequences, s takes 0, 1 and 2, so the index just
    // past the end is tried too. An animation without sequences still gets one pass.
    for (u32 s = 0; s <= pxAnimation->m_axSequences.Size(); ++s)
    {
        for (f32 t : {-3.5f, -0.0f, 0.25f, 1.0f, 7.75f, NAN, INFINITY, -INFINITY})
        {
            Orvan_TextureAnimationController c;
            c.m_uSequence = s;
            c.m_fTime = t;
            g_uSink += pxAnimation->GetAnimationState(&c, &xOut) ? xOut.m_uSetMask : 0;
        }
    }
    g_uSink += pxAnimation->GetAnimationState(nullptr, &xOut) ? 1 : 0;
    g_uSink += Orvan_TextureAnimation_System::s_xHandler.GetMaterialFlags(uHash, nullptr, 0x5);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(nullptr);
    static const bool s_bStarted = [] {
        Orvan_Texture_Management::Initialise();
        Orvan_Material_System::Initialise();
        return true;
    }();
    (void)s_bStarted;
    // Inputs above 1 MiB are skipped before anything is written or loaded.
    if (size > (1u << 20))
        return 0;
    // The same file name is overwritten for every input, so it must be written before
    // LoadOrvanFile reads it.
    DoskFuzz_WriteDiscFile(s_xRoot, FILE_NAME, data, size);
    Orvan_ChunkLoading_System::LoadOrvanFile(FILE_NAME);
    Orvan_TextureAnimation_Handler& rxHandler = Orvan_TextureAnimation_System::s_xHandler;
    rxHandler.Traverse(&Exercise);
    // The first Traverse saw the animations as loaded. Now the clock is set, Update runs and the
    // frame number moves on, so the second Traverse evaluates them after an update.
    Orvan_Timers::s_fGameTime = 0.5f;
    rxHandler.Update();
    ++Orvan_Timers::s_uFrameNumber;
    rxHandler.Traverse(&Exercise);
    for (int iMaterial = 999; iMaterial <= 1010; ++iMaterial)
        g_uSink += Orvan_Material_System::GetMaterialFlags(iMaterial);
    // Emptying the stores keeps one input's animations, materials and textures from changing the
    // result of the next, which a reproducible crash depends on.
    Orvan_TextureAnimation_System::Reset();
    Orvan_Material_System::Reset();
    Orvan_Texture_Management::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace TextureAnimationWriter;
    using Seq = Orvan_TextureAnimationSequence;
    std::vector<std::vector<uint8_t>> xSeeds;
    const std::vector<Frame> xFrames = {{0, 0, 0.0f, 0, 0}, {0.5f, 1, 0.5f, 2, 1}, {1, 0, 0.75f, 0, 2}};
    for (u32 uVersion : {0u, 1u, 2u})
    {
        ChunkFileWriter w;
        Write(w, "loop", {{1.0f, Seq::FLAG_LOOP | Seq::FLAG_INTERPOLATE, xFrames}}, uVersion);
        // The second sequence has zero as its first number, and the "random" animation below ends
        // with a sequence that has no frames at all. Both give the evaluation degenerate data to
        // start from.
        Write(w, "pingpong", {{2.0f, Seq::FLAG_PING_PONG, xFrames}, {0.0f, Seq::FLAG_LOOP, xFrames}}, uVersion);
        Write(w, "random", {{0.5f, Seq::FLAG_RANDOM, xFrames}, {1.0f, 0, {}}}, uVersion);
        xSeeds.push_back(w.FinishPlainFile());
    }
    return xSeeds;
}
