#pragma once
// The authoritative half of an entity: its state, its saving, the designer's
// event wiring and the decision to update its client half.
#include "engine/entity/Orvan_Classified_List.h"
#include "engine/entity/Orvan_Combined_List.h"
#include "engine/core/Orvan_RecordArray.h"
#include "engine/entity/Orvan_Entity.h"

class Orvan_Chunk_Stream;
class Orvan_RecordCodec;

class Orvan_Entity_Server : public virtual Orvan_Entity
{
public:
    static constexpr u16 NO_BLOCK = 65535;

    struct Event
    {
        u16 uEventId;
        u16 uBlock;
    };

    // 999 asks for a new run-time GUID. Joins the server lists, the periodic
    // client-update list (always mode) and the updateable list.
    explicit Orvan_Entity_Server(unsigned int uGUID);
    ~Orvan_Entity_Server() override;

    // Type 2: destroys this half and tells the client half.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    virtual void PostLoadInitialise() {}
    virtual bool IsFilledFromChunkBuffer() const { return true; }
    virtual bool CanBeSavedToChunk() const { return false; }
    // The class's record, described once: the codec reads, writes or sizes
    // it. A class calls its base's description where its layout puts it.
    // The server half's own record is the server part.
    virtual void DescribeRecord(Orvan_RecordCodec& rxRecord);
    // The record's four forms, run through the description. Reading a
    // buffer is bounded by pcEnd; the pointer moves past the record only
    // when it was read whole (false otherwise). Reading a stream restores
    // a live entity from its saved form.
    virtual unsigned int GetChunkBufferSize();
    virtual void FillInChunkBuffer(char*& rpcBuffer);
    virtual bool InitialiseFromChunkBuffer(const char*& rpcBuffer, const char* pcEnd);
    virtual void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    virtual void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const;
    virtual bool IsChunkBufferServerOnly() const { return false; }
    virtual bool GetCanBeQuicksaved() const { return true; }
    virtual bool IsDestroyedOnQuickload() const { return true; }
    // Builds and sends the client update; nothing for a class without one.
    virtual void MakeClientUpdateMessage() {}

    void SetThisAndClientsAsDestroyed();
    void SetAlwaysUpdateClient(bool bAlways);
    void SetNeverUpdateClient();
    void RequestClientUpdate();
    int GetClientUpdateMode() const;
    void SetNeverUpdates(bool bNever);

    // The server part: a word written 0 and ignored, the event count, the
    // events. A count of 0 keeps no events; a table cut short changes nothing.
    static void DescribeServerPart(Orvan_RecordCodec& rxRecord, Orvan_RecordArray<Event>& raxEvents);
    void DescribeServerPart(Orvan_RecordCodec& rxRecord) { DescribeServerPart(rxRecord, m_axEvents); }
    // A server part read and dropped (for client halves), or written empty.
    static void DescribeAbsentServerPart(Orvan_RecordCodec& rxRecord);

    void SendMessagesForEvent(int iEvent);

    int GetEventCount() const { return static_cast<int>(m_axEvents.Size()); }
    const Event* GetEvents() const { return m_axEvents.Data(); }

    static Orvan_Combined_List<Orvan_Entity_Server> s_xList;
    static Orvan_Classified_List<Orvan_Entity_Server> s_xUpdateableList;

protected:
    // A message without payload from this half to its client half.
    void SendToClient(u16 uType, bool bGuaranteed) const;

    Orvan_RecordArray<Event> m_axEvents;

private:
    void SendDestroyToClient() const;
};
