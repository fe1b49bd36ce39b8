/*
 * A server entity that holds the hash, sequence and speed of one texture animation and reports
 * them to the clients. DescribeRecord fixes the order of the stored fields, HandleMessage changes
 * sequence or speed and requests an update, and MakeClientUpdateMessage packs the state into a
 * big-endian message.
 */
#include "engine/render/Orvan_ServerEntity_EnvTextureAnimControl.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/render/Orvan_TextureAnimation_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_EnvTextureAnimControl::Orvan_ServerEntity_EnvTextureAnimControl(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    SetAlwaysUpdateClient(false);
}

void Orvan_ServerEntity_EnvTextureAnimControl::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // Version 0 records have no server part; the three fields after it are common to all versions.
    if (rxRecord.Version(CHUNK_VERSION) >= 1)
        DescribeServerPart(rxRecord);
    rxRecord.U32(m_uAnimationHash).U32(m_uSequence).F32(m_fSpeed);
}

bool Orvan_ServerEntity_EnvTextureAnimControl::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    if (pxMessage->uType != MESSAGE_SET)
        return Orvan_Entity_Server::HandleMessage(pxMessage);
    // The payload is selector, sequence and speed, four bytes each. All twelve must be there even
    // when the selector picks one value.
    if (!pxMessage->HasData(12))
        return true; // a short payload sets nothing
    const u8* p = pxMessage->GetData();
    const u32 uSelector = Orvan_BE_ReadU32(p);
    if (uSelector & SET_SEQUENCE)
        m_uSequence = Orvan_BE_ReadU32(p + 4);
    if (uSelector & SET_SPEED)
        m_fSpeed = Orvan_BE_ReadF32(p + 8);
    RequestClientUpdate();
    return true;
}

void Orvan_ServerEntity_EnvTextureAnimControl::MakeClientUpdateMessage()
{
    // A zero hash names no animation, so there is nothing to report.
    if (m_uAnimationHash == 0)
        return;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Orvan_TextureAnimation_System::MESSAGE_STATE, 8, 0, nullptr);
    if (pxMessage == nullptr || !pxMessage->HasData(8))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p, m_uAnimationHash);
    Orvan_BE_WriteU16(p + 4, static_cast<u16>(Orvan_TextureAnimation_System::SpeedToHundredths(m_fSpeed)));
    // One byte carries the sequence, so only values from 0 to 255 reach the clients unchanged.
    p[6] = static_cast<u8>(m_uSequence);
    pxMessage->uDestination = Orvan_Message::TO_ALL_CLIENTS;
    pxMessage->uSender = m_uGUID;
    Orvan_Network::Send(pxMessage, true, true);
}
