#pragma once
// Making entity halves from their records. A factory makes the half with
// its GUID, runs the class's description over the record, and hands back
// the half only when the record was read whole: a refused record leaves no
// half behind and the factory returns null.
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <new>
#include <vector>

namespace Orvan_EntityRecord
{
// True when the record was read whole; otherwise reports on the console why
// the entity's record was refused, ending with pszOutcome ("not created").
bool Accept(u32 uGUID, const Orvan_RecordCodec& rxRecord, const char* pszOutcome);

// Fills a new half (server or client) from the record; the half is deleted
// again and null returned when the record was refused. Null stays null.
template <class T> T* Fill(T* pxEntity, Orvan_RecordCodec& rxRecord)
{
    if (!pxEntity)
        return nullptr;
    pxEntity->DescribeRecord(rxRecord);
    if (Accept(pxEntity->GetGUID(), rxRecord, "not created"))
        return pxEntity;
    delete pxEntity;
    return nullptr;
}

// A new half of class T with that GUID, filled from the record; null when
// the record was refused or memory ran out.
template <class T> T* Create(u32 uGUID, Orvan_RecordCodec& rxRecord)
{
    return Fill(new (std::nothrow) T(uGUID), rxRecord);
}

// The same for a client class that takes the pending client GUID.
template <class T> T* CreatePending(u32 uGUID, Orvan_RecordCodec& rxRecord)
{
    Orvan_Entity_System::NextClientGuid = uGUID;
    T* pxEntity = new (std::nothrow) T();
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
    return Fill(pxEntity, rxRecord);
}

// A record built by running a description in write mode: sized first, then
// written. For writers of records outside an entity (tools, tests).
template <class F> std::vector<u8> Build(F&& fnDescribe)
{
    Orvan_RecordCodec xSizer = Orvan_RecordCodec::Sizer();
    fnDescribe(xSizer);
    std::vector<u8> xBytes(xSizer.GetPosition());
    Orvan_RecordCodec xWriter = Orvan_RecordCodec::Writer(xBytes.data(), xBytes.data() + xBytes.size());
    fnDescribe(xWriter);
    return xBytes;
}
} // namespace Orvan_EntityRecord
