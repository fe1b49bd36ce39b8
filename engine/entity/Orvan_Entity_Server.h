#pragma once
// The authoritative half of an entity: its state, its saving, the designer's
// event wiring and the decision to update its client half.
#include "engine/entity/Orvan_Classified_List.h"
#include "engine/entity/Orvan_Combined_List.h"
#include "engine/entity/Orvan_Entity.h"

class Orvan_Chunk_Stream;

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
    virtual unsigned int GetChunkBufferSize();
    virtual void FillInChunkBuffer(char*& rpcBuffer);
    virtual void InitialiseFromChunkBuffer(const char*& rpcBuffer);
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

    // The event block without its leading word: u32 count, then the entries.
    void ReadEventsFromChunkBuffer(const char*& rpcBuffer);
    static void SkipDataInChunkBuffer(const char*& rpcBuffer);
    static void SkipDataInChunkStream(Orvan_Chunk_Stream& rxStream);
    // The stream form of the server part; false when the stream cut it short.
    bool ReadServerPart(Orvan_Chunk_Stream& rxStream);

    void SendMessagesForEvent(int iEvent);

    int GetEventCount() const { return m_iEventCount; }
    const Event* GetEvents() const { return m_pxEvents; }

    // The end of the chunk buffer being read, set by its reader around the
    // read; null for buffers the engine wrote itself.
    static const char* s_pcChunkBufferEnd;

    static Orvan_Combined_List<Orvan_Entity_Server> s_xList;
    static Orvan_Classified_List<Orvan_Entity_Server> s_xUpdateableList;

protected:
    // A message without payload from this half to its client half.
    void SendToClient(u16 uType, bool bGuaranteed) const;

private:
    void SendDestroyToClient() const;
    // Reads count and entries; false (nothing changed) when they overrun
    // the buffer's end.
    bool ReadEvents(const char*& rpcBuffer);
    void TakeEvents(Event* pxEvents, int iCount);

    int m_iEventCount = 0;
    Event* m_pxEvents = nullptr;
};
