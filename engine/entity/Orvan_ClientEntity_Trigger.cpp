#include "engine/entity/Orvan_ClientEntity_Trigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 PART_BYTES = 16;
}

Orvan_ClientEntity_Trigger::Orvan_ClientEntity_Trigger(unsigned int uGUID) : Orvan_ClientEntity_Activatable(uGUID)
{
    AddToUpdateableList();
}

Orvan_ClientEntity_Trigger::Orvan_ClientEntity_Trigger(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_ClientEntity_Activatable(uGUID, rpcBuffer)
{
    AddToUpdateableList();
    if (!m_bPartRead)
        return;
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, PART_BYTES))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "trigger part cut short");
        m_bPartRead = false;
        return;
    }
    const char* p = rpcBuffer + 4;
    m_xBlocks.uActivation = Orvan_BE_ReadU16(p);
    m_xBlocks.uDeactivation = Orvan_BE_ReadU16(p + 2);
    m_xBlocks.uTrigger = Orvan_BE_ReadU16(p + 4);
    m_xBlocks.uDestruction = Orvan_BE_ReadU16(p + 6);
    m_xBlocks.uUnTrigger = Orvan_BE_ReadU16(p + 8);
    rpcBuffer += PART_BYTES;
}

Orvan_ClientEntity_Trigger::~Orvan_ClientEntity_Trigger() { RemoveFromUpdateableList(true); }

void Orvan_ClientEntity_Trigger::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_ClientEntity_Activatable::ReadFromChunkStream(rxStream);
    int iVersion = 0;
    rxStream >> iVersion >> m_xBlocks.uActivation >> m_xBlocks.uDeactivation >> m_xBlocks.uTrigger >>
        m_xBlocks.uDestruction >> m_xBlocks.uUnTrigger;
    rxStream.SkipPadding(2);
}

void Orvan_ClientEntity_Trigger::Update() { Orvan_Trigger_Update(*this); }

void Orvan_ClientEntity_Trigger::SendBlock(u16 uBlock) const
{
    if (uBlock != Orvan_StaticMessage_Handler::NO_BLOCK && SendMessagesOnClient())
        Orvan_StaticMessage_System::s_xHandler.SendMessages(uBlock, m_uGUID, 0.0f);
}

void Orvan_ClientEntity_Trigger::OnActivation()
{
    SendBlock(m_xBlocks.uActivation);
    Reset();
}

void Orvan_ClientEntity_Trigger::OnDeactivation() { SendBlock(m_xBlocks.uDeactivation); }

void Orvan_ClientEntity_Trigger::OnTrigger() { SendBlock(m_xBlocks.uTrigger); }

void Orvan_ClientEntity_Trigger::OnUnTrigger() { SendBlock(m_xBlocks.uUnTrigger); }

void Orvan_ClientEntity_Trigger::OnDestruction()
{
    SendBlock(m_xBlocks.uDestruction);
    SetAsDestroyed();
}
