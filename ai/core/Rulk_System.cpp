#include "ai/core/Rulk_System.h"

#include "ai/core/Orvan_Chunk_Navigation.h"
#include "ai/core/Orvan_ServerNode_Coverpoint.h"
#include "ai/core/Orvan_ServerNode_GamesceneAttractor.h"
#include "ai/core/Orvan_ServerNode_GamesceneNode.h"
#include "ai/core/Orvan_ServerNode_GamesceneSpline.h"
#include "ai/core/Orvan_ServerNode_GuardZone.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactories.h"
#include "engine/files/Orvan_ChunkLoading_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Rulk_Sound_Registry* Rulk_System::s_pxSoundRegistry = nullptr;

namespace
{
using OCLS = Orvan_ChunkLoading_System;
using OEF = Orvan_EntityFactories;

// The AI library's chunks.
const OCLS::ChunkReader s_axReaders[] = {
    {Orvan_ChunkID("NAV1"), Orvan_Chunk_Navigation::HEADER_LENGTH, &OCLS::CallReader<Orvan_Chunk_Navigation>},
    {Orvan_ChunkID("AXAT"), 16, &OCLS::CallReader<Rulk_Chunk_AnimTemplates>},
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
}

void Rulk_System::Reset() {}

void Rulk_System::Shutdown()
{
    OCLS::UnregisterReaders(s_axReaders, std::size(s_axReaders));
    OEF::Unregister(OEF::LIBRARY, OEF::SERVER, s_axFactories, std::size(s_axFactories));
}

int Rulk_Chunk_AnimTemplates::Process(int) const
{
    return 0;
}
