// Cutscene chunk runs (CUTS, CTAC, CTTR, CTAT, CTEV) as a whole file loaded
// through LoadOrvanFile. Every cutscene that loads is started, stepped
// through a few frames of different lengths, jumped back and forward,
// skipped and restarted with a cleared condition mask; its actors' places
// and the store's actor search are asked for, and every actor, attachment
// and event is laid out by its flat writer into exactly the bytes it
// counts; then the store is reset.
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/cutscene/Orvan_Cutscene_Attachment.h"
#include "engine/cutscene/Orvan_Cutscene_Event.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"
#include "tools/CutsceneWriter.h"

#include <vector>

using namespace CutsceneWriter;

namespace
{
volatile float g_fSink = 0.0f;

// The record laid out into a buffer of the counted size; a writer that
// writes another count stops the run.
template <class Record> void LayOut(const Record& rxRecord, u32 uHeaderBytes)
{
    const u32 uSize = rxRecord.GetChunkSize();
    if (uSize < uHeaderBytes)
        __builtin_trap();
    std::vector<char> xBuffer(uSize - uHeaderBytes);
    char* q = xBuffer.data();
    rxRecord.SaveToChunk(q);
    if (q != xBuffer.data() + xBuffer.size())
        __builtin_trap();
}

void LayOutAll(const Orvan_Cutscene& c)
{
    for (int i = 0; i < c.GetActorCount(); ++i)
        if (const Orvan_Cutscene_Actor* a = c.GetActor(i))
        {
            LayOut(*a, 0);
            if (const auto* h = dynamic_cast<const Orvan_Cutscene_Actor_Hierarchy*>(a))
                for (int j = 0; j < h->GetAttachmentCount(); ++j)
                    if (const Orvan_Cutscene_Attachment* x = h->GetAttachment(j))
                        LayOut(*x, 0);
        }
    for (int i = 0; i < c.GetEventCount(); ++i)
        if (const Orvan_Cutscene_Event* e = c.GetEvent(i))
            LayOut(*e, Orvan_Cutscene_Event::CHUNK_HEADER_BYTES);
}

void Play(unsigned int, Orvan_Cutscene** ppxCutscene)
{
    Orvan_Cutscene* c = *ppxCutscene;
    if (!c)
        return;
    LayOutAll(*c);
    c->Initialise();
    for (float fStep : {0.0f, 0.016f, 0.5f, 3.0f, 0.016f})
    {
        Orvan_Timers::s_fGameTime = fStep;
        c->Update(-1.0f);
        c->Render();
        for (int i = 0; i < c->GetActorCount(); ++i)
            if (const Orvan_Cutscene_Actor* a = c->GetActor(i))
                g_fSink = g_fSink + a->GetPosition().x + a->GetOrientation()[8];
    }
    c->AdvanceToTime(1.0f);
    c->AdvanceToTime(0.25f);
    c->SkipToEndOfCutscene();
    c->SetEventConditionMask(0);
    c->Initialise();
    c->Update(0.5f);
    c->Finish();
    Orvan_Cutscene_System::s_xHandler.FindCutsceneActor(5);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(nullptr);
    if (size > (1u << 18))
        return 0;
    DoskFuzz_WriteDiscFile(s_xRoot, "cut.orvBE", data, size);
    Orvan_Timers::s_fGameTimeScale = 1.0f;
    Orvan_ChunkLoading_System::LoadOrvanFile("cut.orvBE");
    // Playing reaches the store's walk; a copy of the tree's values keeps
    // the walk itself out of the way of the starts and finishes.
    std::vector<Orvan_Cutscene*> xAll;
    Orvan_Cutscene_System::s_xHandler.m_xAll.Traverse(
        [](unsigned int, Orvan_Cutscene** pp, void* pUser) {
            static_cast<std::vector<Orvan_Cutscene*>*>(pUser)->push_back(*pp);
            return true;
        },
        &xAll);
    for (Orvan_Cutscene* c : xAll)
        Play(0, &c);
    Orvan_Cutscene_System::Update();
    Orvan_Cutscene_System::Reset();
    Orvan_Timers::s_fGameTimeScale = 1.0f;
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    const auto Add = [&](const Cutscene& c) {
        ChunkFileWriter w;
        AddCutscene(w, c);
        xSeeds.push_back(w.FinishPlainFile());
    };
    Cutscene c = SampleCutscene("seed");
    Add(c);
    // Older layouts of every record.
    for (u32 v : {4u, 12u, 15u})
    {
        Cutscene d = c;
        d.uVersion = v;
        for (Actor& a : d.xActors)
        {
            a.uVersion = v == 4 ? 4 : 13;
            for (Track& t : a.xTracks)
            {
                t.uVersion = 5;
                t.uTrackFlags = 0x7F;
            }
        }
        for (Event& e : d.xEvents)
            e.uVersion = v == 4 ? 3 : 9;
        Add(d);
    }
    // Every kind of actor and event, looping, with a loop-back.
    Cutscene e = c;
    e.uFlags |= 0x3;
    Actor h;
    h.uType = 2;
    h.xName = "hero";
    // One attachment of every kind.
    for (u32 uKind = 0; uKind < 6; ++uKind)
    {
        Attachment x;
        x.uKind = uKind;
        x.uID = uKind + 1;
        x.xMarker = "hand";
        x.iModel = 0;
        x.iAnimation = 0;
        x.uHash = 0x1234;
        x.xText = "rock";
        h.xAttachments.push_back(x);
    }
    h.iAttachments = static_cast<i32>(h.xAttachments.size());
    Track t;
    t.xPoints = {{{0, 0, 0}}, {{1, 0, 1}}, {{2, 1, 0}}, {{0, 0, 0}}};
    t.xTimes = {0.0f, 0.5f, 1.0f, 2.0f};
    t.xPointFlags = {0, 1, 2, 0};
    t.xPauses = {0.0f, 0.1f, 0.0f, 0.2f};
    t.uTrackFlags = 0xFF;
    h.xTracks = {t, t};
    h.xTracks[1].xTimes = {3.0f, 3.5f, 4.0f, 5.0f};
    Actor s;
    s.uType = 3;
    s.xName = "rock";
    s.xTracks = {t};
    e.xActors.push_back(h);
    e.xActors.push_back(s);
    for (u32 uType = 0; uType < 20; ++uType)
    {
        Event x;
        x.uType = uType;
        x.fTime = 0.1f * static_cast<float>(uType);
        x.xActorName = uType % 2 ? "Camera" : "hero";
        x.xTriggerActorName = uType == 7 ? "hero" : "";
        x.iCondition = static_cast<i32>(uType % 3);
        x.f0 = 0.5f;
        x.f1 = 60.0f;
        x.i0 = 2;
        x.xText = "Target";
        e.xEvents.push_back(x);
    }
    Add(e);
    return xSeeds;
}
