/*
 * Connects the engine to the game through function pointers. Install fills the engine's hook table
 * and must run before the engine calls through it. On saving, SaveToBuffer writes the upgrades and
 * the statistics as two chunks; on loading, LoadFromBuffer is offered a chunk header and takes
 * only those two ids. ClientCreateEntity answers messages in the same way, with true for those it
 * deals with.
 */
#include "game/core/Dosk_ProjectHooks.h"

#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "game/core/Dosk_ChunkLoading_System.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_EntityFactories.h"
#include "game/core/Dosk_Entity_System.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/frontend/Dosk_GameStats.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/frontend/Dosk_SpecialCharSystem.h"
#include "game/objects/Dosk_ClientEntity_AdvancedLight.h"
#include "game/render/Dosk_SpecialFX.h"
#include "engine/effects/Orvan_SpecialFX_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_ProjectHooks::Install()
{
    // Filled by position, so the order here must match the order of the table's fields.
    Orvan_Core::s_xProjectHooks = {&AddSaveHeader,
                                   &SaveToBuffer,
                                   &LoadFromBuffer,
                                   &ResetBeforeLoad,
                                   &ClientCreateEntity,
                                   &Dosk_Core::PlatformProject_GetDiscErrorString,
                                   &Dosk_Rumble_System::PlatformProject_Initialise,
                                   &Dosk_Rumble_System::PlatformProject_Shutdown};
    Orvan_SpecialFX_System::s_pfnProjectInitialise = &Dosk_SpecialFX::Initialise;
    Orvan_SpecialFX_System::s_pfnProjectShutdown = &Dosk_SpecialFX::Shutdown;
    Dosk_EntityFactories::Register();
    Dosk_SpecialCharSystem::InstallFontHooks();
}

// The game adds nothing to the header, which counts as success.
bool Dosk_ProjectHooks::AddSaveHeader(Orvan_ProtoSaveBlock&) { return true; }

bool Dosk_ProjectHooks::SaveToBuffer(Orvan_ProtoSaveBlock& rxBlock)
{
    Orvan_Chunk_SaveBlock_Stream xStream(&rxBlock);
    // The first result is stored and the second call stands before the &&, so the statistics are
    // written even when the upgrades fail. Both must succeed for true.
    const bool bUpgrades = Dosk_Chunk_PlayerUpgrades::WriteToChunkStream(xStream);
    return Dosk_Chunk_GameStats::WriteToChunkStream(xStream) && bUpgrades;
}

// False means the chunk was not taken, and rpcPosition is then unchanged.
bool Dosk_ProjectHooks::LoadFromBuffer(const Orvan_Chunk_Header* pxHeader, const char*& rpcPosition, const char* pcEnd)
{
    if (!pxHeader)
        return false;
    const u32 uID = pxHeader->m_uID;
    if (uID != Dosk_Chunk_PlayerUpgrades::ID && uID != Dosk_Chunk_GameStats::ID)
        return false;
    // The body starts after the 16-byte header, of which the id is read.
    const char* pcBody = rpcPosition + (Orvan_Chunk_Header::BASE_LENGTH - 4);
    // A body that starts exactly at the end is accepted as empty.
    if (pcBody > pcEnd)
        return false;
    rpcPosition = pcBody;
    Orvan_Chunk_ChunkBuffer_Stream xStream(rpcPosition, pcEnd);
    // A chunk its reader refuses is stepped over, as one of a version it
    // does not read.
    if (uID == Dosk_Chunk_PlayerUpgrades::ID)
        Dosk_Chunk_PlayerUpgrades(*pxHeader).ReadFromChunkStream(xStream);
    else
        Dosk_Chunk_GameStats(*pxHeader).ReadFromChunkStream(xStream);
    return true;
}

void Dosk_ProjectHooks::ResetBeforeLoad() {}

bool Dosk_ProjectHooks::ClientCreateEntity(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case 0x6D:
        // Reported as handled whatever comes of the creation.
        Dosk_ClientEntity_AdvancedLight::Create(pxMessage);
        return true;
    case Dosk_Entity_System::MSG_CLIENT_UPDATE:
        return Dosk_Entity_System::HandleClientEntityCreationFromUpdate(pxMessage);
    // These reach no client half that does not exist yet.
    case 3:
    case 4:
    case 27:
    case 28:
    case 61:
    case 0x88:
    case 0x8023:
    case 0x8041:
        return true;
    default:
        return false;
    }
}
