#pragma once
// The presenting half of an entity: animates, renders, reads input. It
// carries its server half's GUID.
#include "engine/entity/Orvan_Classified_List.h"
#include "engine/entity/Orvan_Combined_List.h"
#include "engine/entity/Orvan_Entity.h"

class Orvan_Chunk_Stream;
class Orvan_RecordCodec;

class Orvan_Entity_Client : public virtual Orvan_Entity
{
public:
    // Takes the pending client GUID (set by whoever creates a client half
    // for a known GUID); joins the client list.
    Orvan_Entity_Client();
    explicit Orvan_Entity_Client(unsigned int uGUID);
    ~Orvan_Entity_Client() override;

    void SetAsDestroyed() override { Orvan_Entity::SetAsDestroyed(); }

    // The record the half is made from, described once (the layout of its
    // server half's record); nothing by default.
    virtual void DescribeRecord(Orvan_RecordCodec& rxRecord) {}
    // Reads the record from the stream's position; false when it was refused.
    virtual bool ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);

    void AddToUpdateableList();
    // The flag has no effect.
    void RemoveFromUpdateableList(bool bFlag);

    // Asked before a missing client half is created; no GUID says so here.
    static bool HasRecentlyBeenDestroyed(unsigned int uGUID) { return false; }

    static Orvan_Combined_List<Orvan_Entity_Client> s_xList;
    static Orvan_Classified_List<Orvan_Entity_Client> s_xUpdateableList;
};
