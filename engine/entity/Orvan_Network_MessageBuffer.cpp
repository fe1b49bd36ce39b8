/*
 * Packs messages bound for one machine into a fixed area and sends them on as one platform
 * message. The manager picks a buffer by machine and by the message's guaranteed flag; the buffer
 * packs the message behind those it holds and flushes itself when the next one does not fit.
 * FlushAll sends whatever is left. A message too large for the area, or added from another thread,
 * goes straight to the platform and may overtake those still held.
 */
#include "engine/entity/Orvan_Network_MessageBuffer.h"

#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_MessagePacking.h"
#include "engine/entity/Orvan_Network.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Network_MessageBuffer::Orvan_Network_MessageBuffer()
    : m_pucArea(new (std::nothrow) u8[SIZE]), m_uBytesUsed(0), m_uMessagesHeld(0), m_uMachine(0), m_ucGuaranteed(0)
{
}

Orvan_Network_MessageBuffer::~Orvan_Network_MessageBuffer() { delete[] m_pucArea; }

void Orvan_Network_MessageBuffer::Set(u32 uMachine, bool bGuaranteed)
{
    m_uMachine = uMachine;
    m_ucGuaranteed = bGuaranteed ? 1 : 0;
}

void Orvan_Network_MessageBuffer::SendNow(const Orvan_Message* pxMessage) const
{
    // Machine 0 stands for the server, so its buffer sends upwards; any other number is a client
    // machine.
    if (m_uMachine)
        Orvan_Network::Platform_SendMessageToClientMachine(pxMessage, static_cast<int>(m_uMachine));
    else
        Orvan_Network::Platform_SendMessageToServer(pxMessage);
}

void Orvan_Network_MessageBuffer::AddMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || !m_pucArea)
        return;
    if (m_uMachine)
    {
        // A machine without players receives nothing.
        const Orvan_Network_ClientMachineStatus* pxStatus =
            Orvan_Network::s_pxClientMachineStatus && m_uMachine < Orvan_Network::s_uMaxNumberOfMachines
                ? &Orvan_Network::s_pxClientMachineStatus[m_uMachine]
                : nullptr;
        // One interested player is enough. Without a status table, or with a machine number past
        // its end, the loop does not run and the message is dropped.
        bool bWanted = false;
        for (u32 i = 0; pxStatus && i < pxStatus->uPlayerCount && i < Orvan_Network_ClientMachineStatus::MAX_PLAYERS;
             ++i)
            bWanted = bWanted ||
                      Orvan_Network::Project_ShouldMessageBeSentToClient(pxMessage, pxStatus->auPlayerGuids[i]);
        if (!bWanted)
            return;
    }
    // The area and its counters have no lock, so a message from another thread bypasses them.
    if (!Orvan_Core::Platform_IsMainThread())
    {
        SendNow(pxMessage);
        return;
    }
    // The sum is made in 64 bits so that a huge data size cannot wrap round. The largest payload
    // that is batched is 1266 - 20 = 1246 bytes.
    if (static_cast<u64>(pxMessage->uDataSize) + HEADER_ROOM > SIZE)
    {
        SendNow(pxMessage);
        return;
    }
    u32 uLength =
        Orvan_MessagePacking::PackMessageToBuffer(m_pucArea + m_uBytesUsed, SIZE - m_uBytesUsed, *pxMessage);
    // A length of 0 is taken as no room left: the held messages go out first, which keeps their
    // order, and the message is packed again at the start of the emptied area.
    if (!uLength)
    {
        Flush();
        uLength = Orvan_MessagePacking::PackMessageToBuffer(m_pucArea, SIZE, *pxMessage);
    }
    if (!uLength)
        return;
    m_uBytesUsed += uLength;
    ++m_uMessagesHeld;
}

void Orvan_Network_MessageBuffer::Flush()
{
    if (!m_uBytesUsed)
        return;
    Orvan_Message* pxMessage = nullptr;
    // A lone message is rebuilt under its own type and header fields, which spares the receiver a
    // bundle of one.
    if (m_uMessagesHeld == 1)
    {
        Orvan_MessageHeader xHeader;
        const void* pPayload = Orvan_MessagePacking::UnpackBufferToMessageHeader(m_pucArea, m_uBytesUsed, xHeader);
        if (pPayload)
        {
            pxMessage = Orvan_Network::CreateMessage(xHeader.uType, xHeader.uDataSize, xHeader.uClassification,
                                                     xHeader.uDataSize ? pPayload : nullptr);
            if (pxMessage)
            {
                pxMessage->uDestination = xHeader.uDestination;
                pxMessage->uSender = xHeader.uSender;
                pxMessage->fTime = xHeader.fTime;
            }
        }
    }
    else
    {
        // The payload is the area itself, neither copied nor owned by the message, so the bundle
        // must be sent and destroyed before the area is filled again.
        pxMessage = Orvan_Network::CreateMessage(BUNDLE_TYPE, m_uBytesUsed, 0, m_pucArea);
        if (pxMessage)
            pxMessage->uSender = Orvan_Network::s_pfnProject_ServerMessageHandler ? 0 : 1;
    }
    if (pxMessage)
    {
        if (m_ucGuaranteed)
            pxMessage->UseGuaranteedDelivery();
        SendNow(pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
    }
    // Emptied even when no message could be made, so that AddMessage finds the whole area free
    // after a flush.
    m_uBytesUsed = 0;
    m_uMessagesHeld = 0;
}

Orvan_Network_MsgBuffManager::Orvan_Network_MsgBuffManager(u32 uMachines)
    : m_pxOrdinary(new (std::nothrow) Orvan_Network_MessageBuffer[uMachines ? uMachines : 1]),
      m_pxGuaranteed(new (std::nothrow) Orvan_Network_MessageBuffer[uMachines ? uMachines : 1]), m_uMachines(0)
{
    // If either array is missing, the machine count stays 0: GetBuffer then returns null and
    // FlushAll does nothing, so neither touches a null array.
    if (!m_pxOrdinary || !m_pxGuaranteed)
        return;
    m_uMachines = uMachines;
    for (u32 i = 0; i < uMachines; ++i)
    {
        m_pxOrdinary[i].Set(i, false);
        m_pxGuaranteed[i].Set(i, true);
    }
}

Orvan_Network_MsgBuffManager::~Orvan_Network_MsgBuffManager()
{
    delete[] m_pxOrdinary;
    delete[] m_pxGuaranteed;
}

Orvan_Network_MessageBuffer* Orvan_Network_MsgBuffManager::GetBuffer(u32 uMachine, bool bGuaranteed)
{
    if (uMachine >= m_uMachines)
        return nullptr;
    return bGuaranteed ? &m_pxGuaranteed[uMachine] : &m_pxOrdinary[uMachine];
}

void Orvan_Network_MsgBuffManager::AddMessage(const Orvan_Message* pxMessage, u32 uMachine)
{
    if (!pxMessage)
        return;
    if (Orvan_Network_MessageBuffer* pxBuffer = GetBuffer(uMachine, pxMessage->IsGuaranteed()))
        pxBuffer->AddMessage(pxMessage);
}

void Orvan_Network_MsgBuffManager::FlushAll()
{
    for (u32 i = 0; i < m_uMachines; ++i)
    {
        m_pxOrdinary[i].Flush();
        m_pxGuaranteed[i].Flush();
    }
}
