/*
 * Runs the life of a server half: joining and leaving the entity lists, telling the client half
 * about destruction, and saving and loading. Client update requests are passed to the shared
 * periodic list, which later calls MakeClientUpdateMessage. The saving methods all run the one
 * virtual DescribeRecord through a codec set up to size, write or read, so a derived class that
 * extends the description changes all the forms together. Events loaded with the record are what
 * SendMessagesForEvent later looks through.
 */
#include "engine/entity/Orvan_Entity_Server.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_RecordCodec.h"


static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Combined_List<Orvan_Entity_Server> Orvan_Entity_Server::s_xList(32);
Orvan_Classified_List<Orvan_Entity_Server> Orvan_Entity_Server::s_xUpdateableList;

namespace
{
// Two U16 fields for each event; this has to change together with the element description in
// DescribeServerPart.
constexpr u32 EVENT_BYTES = 4;
} // namespace

Orvan_Entity_Server::Orvan_Entity_Server(unsigned int uGUID)
{
    // The GUID must be settled before the lists are joined, because the periodic list files its
    // entry under GetGUID().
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
    // The lists hold plain pointers to this entity, so it has to leave them here. No periodic
    // entry means that it may be in the constant list instead.
    if (!Orvan_Entity_System::s_xPeriodicClientUpdateList.RemoveFromList(this))
        Orvan_Entity_System::s_xConstantClientUpdateList.Remove(this);
    m_axEvents.Clear();
    s_xUpdateableList.Remove(this);
    s_xList.Remove(this);
}

void Orvan_Entity_Server::SendToClient(u16 uType, bool bGuaranteed) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, 0, nullptr);
    // Without a message nothing is sent, and the caller is not told.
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
    // False leaves other message types, and null, for an overriding class to deal with.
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

// Not final: a later RequestClientUpdate or SetAlwaysUpdateClient files a new entry.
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

// --- Record ------------------------------------------------------------------

void Orvan_Entity_Server::DescribeServerPart(Orvan_RecordCodec& rxRecord, Orvan_RecordArray<Event>& raxEvents)
{
    rxRecord.Pad(4);
    rxRecord.Array(raxEvents, EVENT_BYTES, [](Orvan_RecordCodec& c, Event& e) { c.U16(e.uEventId).U16(e.uBlock); });
}

void Orvan_Entity_Server::DescribeAbsentServerPart(Orvan_RecordCodec& rxRecord)
{
    // Reading fills a local array that is then dropped, and writing finds it empty; either way the
    // layout matches that of a real server part.
    Orvan_RecordArray<Event> axNone;
    DescribeServerPart(rxRecord, axNone);
}

void Orvan_Entity_Server::DescribeRecord(Orvan_RecordCodec& rxRecord) { DescribeServerPart(rxRecord); }

unsigned int Orvan_Entity_Server::GetChunkBufferSize()
{
    // A dry run of the description: the sizer's end position is the length of the record, parts
    // added by derived classes included.
    Orvan_RecordCodec xRecord = Orvan_RecordCodec::Sizer();
    DescribeRecord(xRecord);
    return xRecord.GetPosition();
}

void Orvan_Entity_Server::FillInChunkBuffer(char*& rpcBuffer)
{
    // The caller must provide at least GetChunkBufferSize() bytes from rpcBuffer on. The pointer
    // then moves past the record, so that the next one can follow directly.
    Orvan_RecordCodec xRecord = Orvan_RecordCodec::Writer(rpcBuffer, rpcBuffer + GetChunkBufferSize());
    DescribeRecord(xRecord);
    rpcBuffer += xRecord.GetPosition();
}

bool Orvan_Entity_Server::InitialiseFromChunkBuffer(const char*& rpcBuffer, const char* pcEnd)
{
    Orvan_RecordCodec xRecord = Orvan_RecordCodec::Reader(rpcBuffer, pcEnd);
    DescribeRecord(xRecord);
    // On failure rpcBuffer stays at the start of the record, but fields already read may have
    // changed.
    if (!Orvan_EntityRecord::Accept(m_uGUID, xRecord, "not read"))
        return false;
    rpcBuffer += xRecord.GetPosition();
    return true;
}

void Orvan_Entity_Server::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_RecordCodec xRecord = Orvan_RecordCodec::StreamReader(rxStream);
    // Set before the description runs, so that the whole record is read in restoring mode.
    xRecord.SetRestoring(true);
    DescribeRecord(xRecord);
    // The result is not passed on: this method has no way to tell its caller that the record was
    // refused.
    Orvan_EntityRecord::Accept(m_uGUID, xRecord, "not restored");
}

void Orvan_Entity_Server::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_RecordCodec xRecord = Orvan_RecordCodec::StreamWriter(rxStream);
    // Writing leaves the entity as it is.
    const_cast<Orvan_Entity_Server*>(this)->DescribeRecord(xRecord);
}

void Orvan_Entity_Server::SendMessagesForEvent(int iEvent)
{
    // Count and table are read again at every turn: a block may replace them.
    for (u32 i = 0; i < m_axEvents.Size(); ++i)
    {
        // Each matching entry sends its block, so one event can set off several blocks in table
        // order. Entries with NO_BLOCK are skipped, and an iEvent outside 0 to 65535 matches
        // nothing.
        if (static_cast<int>(m_axEvents[i].uEventId) == iEvent && m_axEvents[i].uBlock != NO_BLOCK)
            Orvan_StaticMessage_System::s_xHandler.SendMessages(m_axEvents[i].uBlock, m_uGUID, 0.0f);
    }
}
