/*
 * Switches on and off by message and, while active, either hands one entity to the teleport system
 * or broadcasts a player teleport to all clients. Settings come from a versioned record that is
 * taken over only when it was read completely. The destination is kept as a GUID and resolved when
 * a teleport is sent, so it need not exist when the record is read.
 */
#include "engine/entity/Orvan_ServerEntity_Teleporter.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_TeleportDestination.h"
#include "engine/entity/Orvan_Teleport_System.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_Teleporter> Orvan_ServerEntity_Teleporter::s_xList(4);

Orvan_ServerEntity_Teleporter* Orvan_ServerEntity_Teleporter::Create(unsigned int uGUID)
{
    return new (std::nothrow) Orvan_ServerEntity_Teleporter(uGUID);
}

Orvan_ServerEntity_Teleporter::Orvan_ServerEntity_Teleporter(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    SetNeverUpdateClient();
    s_xList.Insert(this);
}

Orvan_ServerEntity_Teleporter::~Orvan_ServerEntity_Teleporter() { s_xList.Remove(this); }

void Orvan_ServerEntity_Teleporter::DescribeTeleporter(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    if (r.iVersion != 0)
        return;
    rxRecord.U32(r.uFlags).F32(r.fFadeOut).F32(r.fFadeIn).U32(r.uFadeColour);
    u32 uCount = 1;
    rxRecord.U32(uCount);
    // On writing the count is still 1, so a teleporter without a destination writes NO_GUID, which
    // reads back as no destination.
    if (uCount != 0)
        rxRecord.U32(r.uDestination);
    else if (rxRecord.IsReading())
        r.uDestination = NO_GUID;
}

void Orvan_ServerEntity_Teleporter::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // The copy keeps a half-read record out of m_xRecord.
    Record r = m_xRecord;
    r.iVersion = CHUNK_VERSION;
    DescribeTeleporter(rxRecord, r);
    if (rxRecord.IsReading() && rxRecord.Ok() && r.iVersion == 0)
        m_xRecord = r;
}

// Returns whether the state changed. Only the active bit moves: 0x40000000 becomes 0xC0000000 when
// switched on, so the fade setting survives.
bool Orvan_ServerEntity_Teleporter::SetActive(bool bActive)
{
    if (bActive == IsActive())
        return false;
    m_xRecord.uFlags = bActive ? (m_xRecord.uFlags | FLAG_ACTIVE) : (m_xRecord.uFlags & ~FLAG_ACTIVE);
    return true;
}

bool Orvan_ServerEntity_Teleporter::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_ACTIVATE:
    case MSG_DEACTIVATE:
        SetActive(pxMessage->uType == MSG_ACTIVATE);
        return true;
    // While inactive, this message and the entity teleport below still count as handled but do
    // nothing.
    case MSG_TRIGGER:
        if (IsActive())
            SendBeginPlayerTeleport();
        return true;
    case MSG_TELEPORT_ENTITY:
        // The size is checked before the entity's GUID is read from the payload.
        if (IsActive() && pxMessage->HasData(4))
            Orvan_Teleport_System::TeleportEntity(Orvan_BE_ReadU32(pxMessage->GetData()), m_xRecord.uDestination);
        return true;
    default:
        return Orvan_Entity_Server::HandleMessage(pxMessage);
    }
}

void Orvan_ServerEntity_Teleporter::SendBeginPlayerTeleport() const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Orvan_Teleport_System::MSG_BEGIN_PLAYER_TELEPORT,
                                                            Orvan_Message_BeginPlayerTeleport::SIZE,
                                                            GetClassification(), nullptr);
    // A message without room for the whole request is given up before anything is written to it.
    // DestroyMessage is reached with null too, when none could be created.
    if (!pxMessage || !pxMessage->HasData(Orvan_Message_BeginPlayerTeleport::SIZE))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Orvan_Message_BeginPlayerTeleport xRequest;
    // Without the fade flag the request keeps its own default fade values.
    if (m_xRecord.uFlags & FLAG_FADE)
    {
        xRequest.uFadeColour = m_xRecord.uFadeColour;
        xRequest.fFadeIn = m_xRecord.fFadeIn;
        xRequest.fFadeOut = m_xRecord.fFadeOut;
    }
    const Orvan_ServerEntity_TeleportDestination* pxDestination =
        m_xRecord.uDestination == NO_GUID ? nullptr
                                          : Orvan_ServerEntity_TeleportDestination::s_xList.FindLive(m_xRecord.uDestination);
    // Clients get the pose itself because the destination exists on the server only. If it is
    // unset or not found, the message still goes out, without FLAG_DESTINATION.
    if (pxDestination)
    {
        xRequest.uFlags |= Orvan_Message_BeginPlayerTeleport::FLAG_DESTINATION;
        xRequest.xPosition = pxDestination->GetPosition();
        xRequest.xOrientation = pxDestination->GetOrientation();
    }
    xRequest.Write(pxMessage->GetData());
    pxMessage->UseGuaranteedDelivery();
    Send(pxMessage, Orvan_Message::TO_ALL_CLIENTS);
}
