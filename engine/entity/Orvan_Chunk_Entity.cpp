#include "engine/entity/Orvan_Chunk_Entity.h"

#include "ai/core/Orvan_ServerNode_Coverpoint.h"
#include "ai/core/Orvan_ServerNode_GamesceneAttractor.h"
#include "ai/core/Orvan_ServerNode_GamesceneNode.h"
#include "ai/core/Orvan_ServerNode_GamesceneSpline.h"
#include "ai/core/Orvan_ServerNode_GuardZone.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/cutscene/Orvan_ServerEntity_CutsceneController.h"
#include "engine/cutscene/Orvan_ServerEntity_DialogueTrigger.h"
#include "engine/cutscene/Orvan_ServerEntity_FMVTrigger.h"
#include "engine/entity/Orvan_ClientEntity_ClientVolumeTrigger.h"
#include "engine/entity/Orvan_ClientEntity_ConsoleVar.h"
#include "engine/entity/Orvan_ClientEntity_LookAtTrigger.h"
#include "engine/entity/Orvan_ClientEntity_StartPoint.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_AttractorController.h"
#include "engine/entity/Orvan_ServerEntity_ClientVolumeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_ClockTrigger.h"
#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_ForceField_Conveyor.h"
#include "engine/entity/Orvan_ServerEntity_LogicTrigger.h"
#include "engine/entity/Orvan_ServerEntity_LookAtTrigger.h"
#include "engine/entity/Orvan_ServerEntity_Node.h"
#include "engine/entity/Orvan_ServerEntity_ProxyTrigger.h"
#include "engine/entity/Orvan_ServerEntity_SplitterBlock.h"
#include "engine/entity/Orvan_ServerEntity_StartPoint.h"
#include "engine/entity/Orvan_ServerEntity_TeleportDestination.h"
#include "engine/entity/Orvan_ServerEntity_Teleporter.h"
#include "engine/entity/Orvan_ServerEntity_Template.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_TimelineTrigger.h"
#include "engine/entity/Orvan_ServerNode_LiftNode.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"
#include "engine/entity/Orvan_ServerNode_OrientedNode.h"
#include "engine/entity/Orvan_ServerNode_Spline.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/particles/Orvan_ClientEntity_PFX_Effect.h"
#include "engine/particles/Orvan_ServerEntity_PFX_Effect.h"
#include "engine/render/Orvan_ServerEntity_EnvTextureAnimControl.h"
#include "engine/sound/Orvan_ClientEntity_SoundController.h"
#include "engine/sound/Orvan_ServerEntity_MetaMusicTrigger.h"
#include "engine/sound/Orvan_ServerEntity_MusicTrigger.h"
#include "engine/sound/Orvan_ServerEntity_SoundController.h"
#include "engine/sound/Orvan_ServerEntity_StreamingBackgroundSoundController.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// A live half of the GUID on that side blocks the chunk's half, unless it
// allows overwriting and is of the same class.
template <class T> bool BlockedByLiveHalf(const T& rxList, u32 uGUID, u16 uClassId)
{
    if (uGUID == Orvan_Entity::NO_GUID)
        return false;
    const Orvan_Entity* pxLive = rxList.FindLive(uGUID);
    if (!pxLive)
        return false;
    return !(pxLive->AllowOverwriteOnLoad() && pxLive->GetClassification() == uClassId);
}

// The half of class T from the record; nothing when it was refused.
template <class T> void Make(u32 uGUID, Orvan_RecordCodec& rxRecord) { (void)Orvan_EntityRecord::Create<T>(uGUID, rxRecord); }
} // namespace

int Orvan_Chunk_Entity::Process(int iFile) const
{
    if (m_uSize < HEADER_LENGTH)
        return 0;
    const u32 uBody = m_uSize - HEADER_LENGTH;
    char* pcBody = nullptr;
    if (uBody)
    {
        pcBody = Orvan_ChunkLoading_System::ReadChunkBody(iFile, uBody);
        if (!pcBody)
        {
            Orvan_FileAccess::ReportBadFile(iFile, "ENTI chunk cannot be read whole");
            return 0;
        }
    }
    Process(pcBody ? pcBody : "");
    if (pcBody)
        Orvan_ChunkLoading_System::Platform_ReturnTempChunkMemory(pcBody);
    return 1;
}

int Orvan_Chunk_Entity::Process(const char* pcBody) const
{
    // A size below the header's own would make the body's length wrap.
    if (m_uSize < HEADER_LENGTH || !pcBody)
    {
        Orvan_CommandConsole::Printf("ENTI chunk of %u bytes is smaller than its header", m_uSize);
        return 0;
    }
    const u32 uGUID = GetGUID();
    if (uGUID >= Orvan_Entity_System::FIRST_RUN_TIME_GUID)
        Orvan_Entity_System::RegisterGameCreatedGuid(uGUID);

    const char* pcEnd = pcBody + (m_uSize - HEADER_LENGTH);
    if (Orvan_Network::IsServer() && !(m_uFlags & FLAG_NO_SERVER_HALF) &&
        !BlockedByLiveHalf(Orvan_Entity_Server::s_xList, uGUID, GetClassId()))
    {
        Orvan_RecordCodec xRecord = Orvan_RecordCodec::Reader(pcBody, pcEnd);
        CreateServerHalf(xRecord);
    }
    // The client half reads the same buffer from its start.
    if (Orvan_Network::HasClientHandler() && !(m_uFlags & FLAG_NO_CLIENT_HALF) &&
        !BlockedByLiveHalf(Orvan_Entity_Client::s_xList, uGUID, GetClassId()))
    {
        Orvan_RecordCodec xRecord = Orvan_RecordCodec::Reader(pcBody, pcEnd);
        CreateClientHalf(xRecord);
    }
    return 1;
}

void Orvan_Chunk_Entity::CreateServerHalf(Orvan_RecordCodec& R) const
{
    if (Project_Process(R))
        return;
    const u32 uGUID = GetGUID();
    switch (GetClassId())
    {
    case 1:
        Make<Orvan_ServerEntity_TimeTrigger>(uGUID, R);
        break;
    case 3:
        Make<Orvan_ServerEntity_CutsceneController>(uGUID, R);
        break;
    case 11:
        Make<Orvan_ServerEntity_SplitterBlock>(uGUID, R);
        break;
    case 13:
        Make<Orvan_ServerEntity_CountedTrigger>(uGUID, R);
        break;
    case 14:
        Make<Orvan_ServerEntity_SoundController>(uGUID, R);
        break;
    case 24:
        Make<Orvan_ServerEntity_MusicTrigger>(uGUID, R);
        break;
    case 28:
        Make<Orvan_ServerEntity_FMVTrigger>(uGUID, R);
        break;
    case 31:
        Make<Orvan_ServerEntity_MetaMusicTrigger>(uGUID, R);
        break;
    case 33:
        Make<Orvan_ServerEntity_PFX_Effect>(uGUID, R);
        break;
    case 34:
        Make<Orvan_ServerEntity_Template>(uGUID, R);
        break;
    case 35:
        Make<Orvan_ServerEntity_LookAtTrigger>(uGUID, R);
        break;
    case 36:
        Make<Orvan_ServerEntity_ClockTrigger>(uGUID, R);
        break;
    case 38:
        Orvan_ServerEntity_LogicTrigger::CreateFromChunkBuffer(uGUID, R);
        break;
    case 40:
        Make<Orvan_ServerEntity_ClientVolumeTrigger>(uGUID, R);
        break;
    case 41:
        Orvan_ServerEntity_StartPoint::CreateFromChunkBuffer(uGUID, R);
        break;
    case 42:
        Make<Orvan_ServerEntity_TimelineTrigger>(uGUID, R);
        break;
    case 43:
        Make<Orvan_ServerEntity_EnvTextureAnimControl>(uGUID, R);
        break;
    case 52:
        Orvan_ServerEntity_ProxyTrigger::CreateFromChunkBuffer(uGUID, R);
        break;
    case 53:
        Orvan_ServerEntity_Node::CreateFromChunkBuffer(uGUID, R);
        break;
    case 54:
        Orvan_ServerNode_OrientedNode::CreateFromChunkBuffer(uGUID, R);
        break;
    case 55:
        Orvan_ServerNode_GamesceneNode::CreateFromChunkBuffer(uGUID, R);
        break;
    case 56:
        Orvan_ServerNode_Coverpoint::CreateFromChunkBuffer(uGUID, R);
        break;
    case 57:
        Orvan_ServerNode_GuardZone::CreateFromChunkBuffer(uGUID, R);
        break;
    case 58:
        Orvan_ServerNode_GamesceneAttractor::CreateFromChunkBuffer(uGUID, R);
        break;
    case 59:
        Orvan_ServerNode_Spline::CreateFromChunkBuffer(uGUID, R);
        break;
    case 60:
        Orvan_ServerNode_GamesceneSpline::CreateFromChunkBuffer(uGUID, R);
        break;
    case 62:
        Orvan_ServerEntity_DialogueTrigger::CreateFromChunkBuffer(uGUID, R);
        break;
    case 63:
        Orvan_ServerNode_LiftNode::CreateFromChunkBuffer(uGUID, R);
        break;
    case 64:
        Orvan_ServerNode_LiftSpline::CreateFromChunkBuffer(uGUID, R);
        break;
    case 68:
        Orvan_EntityRecord::Fill(Orvan_ServerEntity_Teleporter::Create(uGUID), R);
        break;
    case 69:
        Orvan_EntityRecord::Fill(Orvan_ServerEntity_TeleportDestination::Create(uGUID), R);
        break;
    case 72:
        Orvan_ServerEntity_ForceField_Conveyor::Create(uGUID, R);
        break;
    case 73:
        Orvan_ServerEntity_AttractorController::Create(uGUID, R);
        break;
    case 74:
        Make<Orvan_ServerEntity_ConsoleVar>(uGUID, R);
        break;
    case 76:
        Orvan_ServerEntity_StreamingBackgroundSoundController::Create(uGUID, R);
        break;
    default:
        // Ids 7, 9, 17, 20, 21, 22 and 51 are made only by the game's
        // subclasses; every other id names nothing.
        break;
    }
}

void Orvan_Chunk_Entity::CreateClientHalf(Orvan_RecordCodec& R) const
{
    if (Project_ProcessClientEntities(R))
        return;
    const u32 uGUID = GetGUID();
    switch (GetClassId())
    {
    case 14:
        Orvan_EntityRecord::CreatePending<Orvan_ClientEntity_SoundController>(uGUID, R);
        break;
    case 33:
        Orvan_EntityRecord::CreatePending<Orvan_ClientEntity_PFX_Effect>(uGUID, R);
        break;
    case 35:
        Orvan_ClientEntity_LookAtTrigger::Create(uGUID);
        break;
    case 40:
        Make<Orvan_ClientEntity_ClientVolumeTrigger>(uGUID, R);
        break;
    case 41:
        Orvan_ClientEntity_StartPoint::Create(uGUID, R);
        break;
    case 74:
        Orvan_ClientEntity_ConsoleVar::Create(uGUID, R);
        break;
    default:
        break;
    }
}

int Orvan_Chunk_Entity::Create(Orvan_Entity_Server* pxEntity, Orvan_ProtoSaveBlock& rxBlock)
{
    if (!pxEntity || !pxEntity->CanBeSavedToChunk())
        return 0;
    const u32 uFlags = pxEntity->IsChunkBufferServerOnly() ? FLAG_NO_CLIENT_HALF : 0;
    if (pxEntity->IsFilledFromChunkBuffer())
    {
        const u32 uSize = pxEntity->GetChunkBufferSize();
        if (uSize == 0 || uSize > 0x7FFFFFFFu - HEADER_LENGTH)
            return 0;
        u8* pucChunk = rxBlock.GetAccessPointer(static_cast<int>(uSize + HEADER_LENGTH));
        if (!pucChunk)
            return 0;
        std::memset(pucChunk, 0, uSize + HEADER_LENGTH);
        Orvan_BE_WriteU32(pucChunk, ID);
        Orvan_BE_WriteU32(pucChunk + 4, uSize + HEADER_LENGTH);
        Orvan_BE_WriteU32(pucChunk + 12, uFlags);
        Orvan_BE_WriteU32(pucChunk + 16, pxEntity->GetGUID());
        Orvan_BE_WriteU16(pucChunk + 20, pxEntity->GetClassification());
        char* pcBody = reinterpret_cast<char*>(pucChunk + HEADER_LENGTH);
        pxEntity->FillInChunkBuffer(pcBody);
        return 1;
    }
    Orvan_Chunk_SaveBlock_Stream xStream(&rxBlock);
    xStream.WriteChunk_Start(static_cast<int>(ID), 0, static_cast<int>(uFlags));
    xStream << pxEntity->GetGUID() << pxEntity->GetClassification();
    xStream.WritePadding(2, Orvan_Chunk_Stream::s_ucPaddingValue);
    pxEntity->WriteToChunkStream(xStream);
    xStream.WriteChunk_End();
    return 1;
}

int Orvan_Chunk_Entity_ToolsData::Process(int) const { return 0; }
