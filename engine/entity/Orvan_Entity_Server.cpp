#include "engine/entity/Orvan_Entity_Server.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"

#include <new>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const char* Orvan_Entity_Server::s_pcChunkBufferEnd = nullptr;
Orvan_Combined_List<Orvan_Entity_Server> Orvan_Entity_Server::s_xList(32);
Orvan_Classified_List<Orvan_Entity_Server> Orvan_Entity_Server::s_xUpdateableList;

namespace
{
constexpr u32 PART_HEADER_BYTES = 8;
constexpr u32 EVENT_BYTES = 4;

// Bytes left before the reader's end; everything when the end is unknown.
u64 BytesLeft(const char* pcAt)
{
    const char* pcEnd = Orvan_Entity_Server::s_pcChunkBufferEnd;
    if (!pcEnd)
        return ~static_cast<u64>(0);
    return pcAt <= pcEnd ? static_cast<u64>(pcEnd - pcAt) : 0;
}
} // namespace

Orvan_Entity_Server::Orvan_Entity_Server(unsigned int uGUID)
{
    if (uGUID == NO_GUID)
        Orvan_Entity_System::RegisterServerEntity(this, false);
    else
        m_uGUID = uGUID;
    s_xList.Insert(this);
    Orvan_Entity_System::s_xPeriodicClientUpdateList.AddToList(this);
    s_xUpdateableList.Insert(this);
}

Orvan_Entity_Server::~Orvan_Entity_Server()
{
    if (!Orvan_Entity_System::s_xPeriodicClientUpdateList.RemoveFromList(this))
        Orvan_Entity_System::s_xConstantClientUpdateList.Remove(this);
    delete[] m_pxEvents;
    m_pxEvents = nullptr;
    m_iEventCount = 0;
    s_xUpdateableList.Remove(this);
    s_xList.Remove(this);
}

void Orvan_Entity_Server::SendToClient(u16 uType, bool bGuaranteed) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, 0, nullptr);
    if (!pxMessage)
        return;
    pxMessage->uDestination = Orvan_Message::TO_SENDERS_CLIENT;
    pxMessage->uSender = m_uGUID;
    if (bGuaranteed)
        pxMessage->UseGuaranteedDelivery();
    Orvan_Network::Send(pxMessage, true, true);
}

void Orvan_Entity_Server::SendDestroyToClient() const { SendToClient(MSG_DESTROY, true); }

bool Orvan_Entity_Server::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != MSG_DESTROY)
        return false;
    SetAsDestroyed();
    SendDestroyToClient();
    return true;
}

void Orvan_Entity_Server::SetThisAndClientsAsDestroyed()
{
    SetAsDestroyed();
    SendDestroyToClient();
}

void Orvan_Entity_Server::SetAlwaysUpdateClient(bool bAlways)
{
    Orvan_Entity_System::s_xPeriodicClientUpdateList.SetAlwaysUpdate(this, bAlways);
}

void Orvan_Entity_Server::SetNeverUpdateClient() { Orvan_Entity_System::s_xPeriodicClientUpdateList.RemoveFromList(this); }

void Orvan_Entity_Server::RequestClientUpdate() { Orvan_Entity_System::s_xPeriodicClientUpdateList.UpdateNeeded(this); }

int Orvan_Entity_Server::GetClientUpdateMode() const
{
    return Orvan_Entity_System::s_xPeriodicClientUpdateList.GetUpdateMode(m_uGUID);
}

void Orvan_Entity_Server::SetNeverUpdates(bool bNever)
{
    if (bNever)
    {
        s_xUpdateableList.Remove(this);
        return;
    }
    if (m_uGUID != NO_GUID)
    {
        const u32 uGUID = m_uGUID;
        // A GUID updates at most once through this call.
        if (s_xUpdateableList.FindFirst([uGUID](const Orvan_Entity_Server* p) {
                return p->GetGUID() == uGUID && !p->IsDestroyed();
            }))
            return;
    }
    s_xUpdateableList.Insert(this);
}

// --- Chunk buffer and stream --------------------------------------------------

unsigned int Orvan_Entity_Server::GetChunkBufferSize()
{
    return PART_HEADER_BYTES + EVENT_BYTES * static_cast<u32>(m_iEventCount > 0 ? m_iEventCount : 0);
}

void Orvan_Entity_Server::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_BE_WriteU32(rpcBuffer, 0);
    const u32 uCount = static_cast<u32>(m_iEventCount > 0 ? m_iEventCount : 0);
    Orvan_BE_WriteU32(rpcBuffer + 4, uCount);
    rpcBuffer += PART_HEADER_BYTES;
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_BE_WriteU16(rpcBuffer, m_pxEvents[i].uEventId);
        Orvan_BE_WriteU16(rpcBuffer + 2, m_pxEvents[i].uBlock);
        rpcBuffer += EVENT_BYTES;
    }
}

void Orvan_Entity_Server::TakeEvents(Event* pxEvents, int iCount)
{
    delete[] m_pxEvents;
    m_pxEvents = pxEvents;
    m_iEventCount = pxEvents ? iCount : 0;
}

bool Orvan_Entity_Server::ReadEvents(const char*& rpcBuffer)
{
    if (BytesLeft(rpcBuffer) < 4)
    {
        Orvan_CommandConsole::Printf("Entity %u: event table cut short", m_uGUID);
        return false;
    }
    const u32 uCount = Orvan_BE_ReadU32(rpcBuffer);
    if (uCount > 0x7FFFFFFFu / EVENT_BYTES || BytesLeft(rpcBuffer + 4) < static_cast<u64>(uCount) * EVENT_BYTES)
    {
        Orvan_CommandConsole::Printf("Entity %u: event table of %u entries overruns its chunk", m_uGUID, uCount);
        return false;
    }
    const char* pcEntry = rpcBuffer + 4;
    rpcBuffer = pcEntry + static_cast<size_t>(uCount) * EVENT_BYTES;
    // A count of 0 keeps no events, whatever was there before.
    if (uCount == 0)
    {
        TakeEvents(nullptr, 0);
        return true;
    }
    Event* pxEvents = new (std::nothrow) Event[uCount];
    if (!pxEvents)
    {
        Orvan_CommandConsole::Printf("Entity %u: no memory for %u events", m_uGUID, uCount);
        return true;
    }
    for (u32 i = 0; i < uCount; ++i, pcEntry += EVENT_BYTES)
    {
        pxEvents[i].uEventId = Orvan_BE_ReadU16(pcEntry);
        pxEvents[i].uBlock = Orvan_BE_ReadU16(pcEntry + 2);
    }
    TakeEvents(pxEvents, static_cast<int>(uCount));
    return true;
}

void Orvan_Entity_Server::InitialiseFromChunkBuffer(const char*& rpcBuffer)
{
    if (BytesLeft(rpcBuffer) < 4)
    {
        Orvan_CommandConsole::Printf("Entity %u: server part cut short", m_uGUID);
        return;
    }
    const char* pcAt = rpcBuffer + 4;
    if (ReadEvents(pcAt))
        rpcBuffer = pcAt;
}

void Orvan_Entity_Server::ReadEventsFromChunkBuffer(const char*& rpcBuffer) { ReadEvents(rpcBuffer); }

void Orvan_Entity_Server::SkipDataInChunkBuffer(const char*& rpcBuffer)
{
    if (BytesLeft(rpcBuffer) < PART_HEADER_BYTES)
        return;
    const u64 uSize = PART_HEADER_BYTES + static_cast<u64>(Orvan_BE_ReadU32(rpcBuffer + 4)) * EVENT_BYTES;
    if (BytesLeft(rpcBuffer) < uSize)
        return;
    rpcBuffer += uSize;
}

void Orvan_Entity_Server::SkipDataInChunkStream(Orvan_Chunk_Stream& rxStream)
{
    u32 uWord = 0;
    u32 uCount = 0;
    rxStream >> uWord >> uCount;
    if (rxStream.IsBroken())
        return;
    const u64 uBytes = static_cast<u64>(uCount) * EVENT_BYTES;
    rxStream.Skip(uBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(uBytes));
}

void Orvan_Entity_Server::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) { ReadServerPart(rxStream); }

bool Orvan_Entity_Server::ReadServerPart(Orvan_Chunk_Stream& rxStream)
{
    u8 aucWords[8];
    if (rxStream.Read(8, aucWords) != 8)
        return false;
    const u32 uCount = Orvan_BE_ReadU32(aucWords + 4);
    if (uCount == 0)
    {
        TakeEvents(nullptr, 0);
        return true;
    }
    // Entries come in one by one, so a count the stream cannot back costs
    // no more than the entries it holds.
    std::vector<Event> axEvents;
    axEvents.reserve(uCount < 1024 ? uCount : 1024);
    for (u32 i = 0; i < uCount; ++i)
    {
        u8 aucEntry[EVENT_BYTES];
        if (rxStream.Read(EVENT_BYTES, aucEntry) != EVENT_BYTES)
        {
            Orvan_CommandConsole::Printf("Entity %u: event table cut short", m_uGUID);
            return false;
        }
        axEvents.push_back({Orvan_BE_ReadU16(aucEntry), Orvan_BE_ReadU16(aucEntry + 2)});
    }
    Event* pxEvents = new (std::nothrow) Event[axEvents.size()];
    if (!pxEvents)
        return true;
    for (size_t i = 0; i < axEvents.size(); ++i)
        pxEvents[i] = axEvents[i];
    TakeEvents(pxEvents, static_cast<int>(axEvents.size()));
    return true;
}

void Orvan_Entity_Server::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    const u32 uCount = static_cast<u32>(m_iEventCount > 0 ? m_iEventCount : 0);
    rxStream << 0u << uCount;
    for (u32 i = 0; i < uCount; ++i)
        rxStream << m_pxEvents[i].uEventId << m_pxEvents[i].uBlock;
}

void Orvan_Entity_Server::SendMessagesForEvent(int iEvent)
{
    // Count and table are read again at every turn: a block may replace them.
    for (int i = 0; i < m_iEventCount; ++i)
    {
        if (static_cast<int>(m_pxEvents[i].uEventId) == iEvent && m_pxEvents[i].uBlock != NO_BLOCK)
            Orvan_StaticMessage_System::s_xHandler.SendMessages(m_pxEvents[i].uBlock, m_uGUID, 0.0f);
    }
}
