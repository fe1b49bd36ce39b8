/*
 * Serialises the active flag of a client entity and passes control messages to a shared helper,
 * which changes that flag only through the lambda it is given.
 */
#include "engine/entity/Orvan_ClientEntity_Activatable.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_Activatable::Orvan_ClientEntity_Activatable(unsigned int uGUID) : Orvan_Entity_Client(uGUID) {}

void Orvan_ClientEntity_Activatable::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // Older records have no server part, so at version 2 the flag comes straight after the version
    // word.
    if (rxRecord.Version(Orvan_ServerEntity_Activatable::CHUNK_VERSION) >= 3)
        Orvan_Entity_Server::DescribeAbsentServerPart(rxRecord);
    rxRecord.Bool32(m_bActive);
}

bool Orvan_ClientEntity_Activatable::HandleMessage(const Orvan_Message* pxMessage)
{
    return Orvan_Activatable_HandleControlMessage(*this, pxMessage, [this](bool bActive) { m_bActive = bActive; });
}
