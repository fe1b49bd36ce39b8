/*
 * Forwards the game's static calls to the one system instance and runs the library's frame.
 * Initialise registers the chunk readers and entity factories and then starts the instance;
 * Shutdown undoes this. In a frame the brains run first, then the behaviour and knowledge
 * schedulers, and the sound registry ages last. The brain list, the schedulers and the registry
 * pointer are static, so they can be reached without the instance, and the registry pointer may be
 * null.
 */
#include "ai/core/Rulk_System.h"

#include "ai/core/Orvan_Chunk_Navigation.h"
#include "ai/core/gamescene/Orvan_ServerNode_Coverpoint.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneAttractor.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneNode.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneSpline.h"
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "ai/core/Rulk_Brain.h"
#include "ai/core/Rulk_Sound_Registry.h"
#include "ai/core/gamescene/Rulk_Chunk_AnimTemplates.h"
#include "ai/core/gamescene/Rulk_Gamescene_AStar_System.h"
#include "ai/core/gamescene/Rulk_Gamescene_AnimTemplate_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityFactories.h"
#include "engine/files/Orvan_ChunkLoading_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Rulk_System* Rulk_System::s_pxRulkSystem = nullptr;
Rulk_Sound_Registry* Rulk_System::s_pxSoundRegistry = nullptr;
Orvan_List<Rulk_Brain> Rulk_System::s_xBrainList;
Orvan_Scheduler Rulk_System::s_xBehaviourUpdateScheduler;
Orvan_Scheduler Rulk_System::s_xKnowledgeUpdateScheduler;

namespace
{
using OCLS = Orvan_ChunkLoading_System;
using OEF = Orvan_EntityFactories;

// The AI library's chunks.
const OCLS::ChunkReader s_axReaders[] = {
    {Orvan_ChunkID("NAV1"), Orvan_Chunk_Navigation::HEADER_LENGTH, &OCLS::CallReader<Orvan_Chunk_Navigation>},
    {Orvan_ChunkID("AXAT"), Rulk_Chunk_AnimTemplates::HEADER_LENGTH, &OCLS::CallReader<Rulk_Chunk_AnimTemplates>},
};

// The gamescene entities, ids of the engine's table.
const OEF::Row s_axFactories[] = {
    {55, &OEF::Call<&Orvan_ServerNode_GamesceneNode::CreateFromChunkBuffer>},
    {56, &OEF::Call<&Orvan_ServerNode_Coverpoint::CreateFromChunkBuffer>},
    {57, &OEF::Call<&Orvan_ServerNode_GuardZone::CreateFromChunkBuffer>},
    {58, &OEF::Call<&Orvan_ServerNode_GamesceneAttractor::CreateFromChunkBuffer>},
    {60, &OEF::Call<&Orvan_ServerNode_GamesceneSpline::CreateFromChunkBuffer>},
};
} // namespace

void Rulk_System::Initialise()
{
    OCLS::RegisterReaders(s_axReaders, std::size(s_axReaders));
    OEF::Register(OEF::LIBRARY, OEF::SERVER, s_axFactories, std::size(s_axFactories));
    if (!s_pxRulkSystem)
        s_pxRulkSystem = Project_CreateRulkSystem();
    if (s_pxRulkSystem)
        s_pxRulkSystem->InitialiseThis();
}

void Rulk_System::Update()
{
    if (s_pxRulkSystem)
        s_pxRulkSystem->UpdateThis();
}

void Rulk_System::Reset()
{
    if (s_pxRulkSystem)
        s_pxRulkSystem->ResetThis();
}

void Rulk_System::PostLoadInitialise()
{
    if (s_pxRulkSystem)
        s_pxRulkSystem->PostLoadInitialiseThis();
}

void Rulk_System::Shutdown()
{
    if (s_pxRulkSystem)
    {
        // ShutdownThis has to run while the object is whole: called from the base destructor, it
        // would no longer reach a derived class's override.
        s_pxRulkSystem->ShutdownThis();
        delete s_pxRulkSystem;
        s_pxRulkSystem = nullptr;
    }
    // Outside the test above, because Initialise registers both tables even when no instance could
    // be made.
    OCLS::UnregisterReaders(s_axReaders, std::size(s_axReaders));
    OEF::Unregister(OEF::LIBRARY, OEF::SERVER, s_axFactories, std::size(s_axFactories));
}

void Rulk_System::InitialiseThis()
{
    Rulk_Gamescene_AnimTemplate_System::Initialise();
    // The library's own CreateSoundRegistry returns null, so without an override there is no
    // registry and each use has to test the pointer.
    s_pxSoundRegistry = CreateSoundRegistry();
    if (s_pxSoundRegistry)
        s_pxSoundRegistry->Initialise();
}

void Rulk_System::UpdateThis()
{
    const float fDt = Orvan_Timers::s_fGameTime;
    for (Orvan_List<Rulk_Brain>::Node* pxNode = s_xBrainList.GetHead(); pxNode;)
    {
        // Taken before the update, so a brain that leaves the list during its own update does not
        // break the walk.
        Orvan_List<Rulk_Brain>::Node* pxNext = pxNode->pxNext;
        pxNode->pxData->DoPerFrameUpdate(fDt);
        pxNode = pxNext;
    }
    s_xBehaviourUpdateScheduler.Update();
    s_xKnowledgeUpdateScheduler.Update();
    // Ageing comes after the knowledge updates, so a sound registered earlier in the frame is
    // still listed for them, however long the frame was.
    if (s_pxSoundRegistry)
        s_pxSoundRegistry->Update();
}

void Rulk_System::ShutdownThis()
{
    if (s_pxSoundRegistry)
        s_pxSoundRegistry->Shutdown();
    // Passed by reference so that the static pointer is null afterwards; an override that frees
    // the registry in its own way has to clear it too.
    DestroySoundRegistry(s_pxSoundRegistry);
    Rulk_Gamescene_AnimTemplate_System::Shutdown();
    Rulk_Gamescene_AStar_System::Reset();
}

void Rulk_System::ResetThis()
{
    // Only the entries go; the registry keeps its pool and takes new sounds without another
    // Initialise.
    if (s_pxSoundRegistry)
        s_pxSoundRegistry->Clear();
    // The gamescene search indexes the entities of one level only.
    Rulk_Gamescene_AStar_System::Reset();
}

void Rulk_System::DestroySoundRegistry(Rulk_Sound_Registry*& rpxRegistry)
{
    delete rpxRegistry;
    rpxRegistry = nullptr;
}
