// The ragdoll description chunk (RAGD) over arbitrary bytes: the input is
// the body after the header. It is read twice (the second time its name is
// held already, so it must be refused), every lookup is asked for nodes 0
// to 300, and a description that loads is laid over a small skeleton and
// stepped; the store is emptied after.
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/physics/Orvan_Physics_Ragdoll_System.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "fuzz/driver/DoskFuzz.h"
#include "tools/ChunkFileWriter.h"
#include "tools/HierarchyWriter.h"
#include "tools/RagdollWriter.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
volatile int g_iSink = 0;

int Process(const uint8_t* data, size_t size)
{
    Orvan_Chunk_RagdollDescription xHeader;
    xHeader.m_uSize = static_cast<u32>(size) + 16;
    Orvan_Chunk_Memory_Stream xStream(data, static_cast<u32>(size));
    return xHeader.Process(xStream);
}

// A chain of five bones along +x with a branch along +y from the root.
void LoadSkeleton()
{
    HierarchyWriter::Skin k;
    k.xName = "fuzz";
    k.xParents = {0, 0, 1, 2, 0};
    k.xFrames = {{{0, 0, 0}, {0, 0, 0, 1}},
                 {{0.4f, 0, 0}, {0, 0, 0, 1}},
                 {{0.4f, 0, 0}, {0, 0, 0, 1}},
                 {{0.4f, 0, 0}, {0, 0, 0, 1}},
                 {{0, 0.4f, 0}, {0, 0, 0, 1}}};
    HierarchyWriter::LoadSkin(k);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bReady = [] {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_Physics_System::Initialise();
        Orvan_Animation_System::Initialise();
        LoadSkeleton();
        return true;
    }();
    (void)s_bReady;
    if (size > 0x10000)
        return 0;
    static const int s_iNull = open("/dev/null", O_WRONLY);
    const int iSaved = dup(1);
    dup2(s_iNull, 1);
    const int iFirst = Process(data, size);
    const int iSecond = Process(data, size);
    if (iFirst == 1 && iSecond != 0)
        __builtin_trap();
    Orvan_Physics_Ragdoll_System::s_xRagdollDescriptionTree.Traverse(
        [](unsigned int, Orvan_Physics_Ragdoll_Description* p) {
            for (unsigned int u = 0; u <= 300; ++u)
                g_iSink = g_iSink + p->GetRagdollNodeFromAnimationNode(u) + p->GetMasterOrientationAnimNode(u);
        });
    if (iFirst == 1)
    {
        Orvan_Animation xModel("fuzz");
        const Orvan_Physics_Ragdoll_Description* pxAny =
            Orvan_Physics_Ragdoll_System::s_xRagdollDescriptionTree.GetRoot() != nullptr
                ? &Orvan_Physics_Ragdoll_System::s_xRagdollDescriptionTree.GetRoot()->m_xValue
                : nullptr;
        if (pxAny != nullptr && pxAny->GetName().GetText() != nullptr)
        {
            const int h = Orvan_Physics_Ragdoll_System::CreateRagdoll(pxAny->GetName().GetText(), &xModel, {0, 0, 0});
            Orvan_Timers::s_fGameTime = 0.02f;
            for (int i = 0; h >= 0 && i < 5; ++i)
                Orvan_Physics_System::Update();
            Orvan_Physics_Ragdoll_System::DestroyRagdoll(h);
        }
    }
    dup2(iSaved, 1);
    close(iSaved);
    Orvan_Physics_Ragdoll_System::Reset();
    Orvan_Physics_Ragdoll_System::s_xRagdollDescriptionTree.Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    RagdollWriter::Description d;
    d.xName = "fuzz";
    d.uAnimationNodes = 5;
    d.xNodes = {{0, 0, 0}, {1, 2, 1}, {2, 3, 0}, {3, 0, 0}, {4, 0, 1}};
    d.xLinks = {{0, 1}, {1, 2}, {2, 3}, {0, 4}, {1, 4}};
    d.xLimits = {{1, 2, {-0.3f, 0.3f, -0.2f, 0.2f}}, {2, 3, {-0.5f, 0.5f, -0.1f, 0.1f}}};
    d.aucRootFrame = {0, 1, 0, 4};
    std::vector<std::vector<uint8_t>> xSeeds = {RagdollWriter::Body(d)};
    d.xMasters = {{3, 2}, {3, 1}};
    d.uAnimationNodes = 6;
    xSeeds.push_back(RagdollWriter::Body(d));
    RagdollWriter::Description e;
    e.xName = "empty";
    xSeeds.push_back(RagdollWriter::Body(e));
    return xSeeds;
}
