/*
 * Keeps client halves on two static lists: both constructors join s_xList, s_xUpdateableList is
 * joined only through AddToUpdateableList, and the destructor leaves both.
 */
#include "engine/entity/Orvan_Entity_Client.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Entity_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Combined_List<Orvan_Entity_Client> Orvan_Entity_Client::s_xList(32);
Orvan_Classified_List<Orvan_Entity_Client> Orvan_Entity_Client::s_xUpdateableList;

Orvan_Entity_Client::Orvan_Entity_Client()
{
    Orvan_Entity_System::RegisterClientEntity(this);
    s_xList.Insert(this);
}

// Sets the GUID directly, so the pending GUID and RegisterClientEntity play no part.
Orvan_Entity_Client::Orvan_Entity_Client(unsigned int uGUID)
{
    m_uGUID = uGUID;
    s_xList.Insert(this);
}

Orvan_Entity_Client::~Orvan_Entity_Client()
{
    s_xList.Remove(this);
    // A subclass leaves the updateable list itself; an entry it left behind
    // (or a second one from joining twice) would outlive the half.
    while (s_xUpdateableList.Remove(this))
    {
    }
}

void Orvan_Entity_Client::AddToUpdateableList() { s_xUpdateableList.Insert(this); }

void Orvan_Entity_Client::RemoveFromUpdateableList(bool) { s_xUpdateableList.Remove(this); }

bool Orvan_Entity_Client::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_RecordCodec xRecord = Orvan_RecordCodec::StreamReader(rxStream);
    DescribeRecord(xRecord);
    // The verdict comes after DescribeRecord has run, so a refused record may leave some fields
    // already filled; unlike Orvan_EntityRecord::Fill, this does not delete the half.
    return Orvan_EntityRecord::Accept(m_uGUID, xRecord, "not read");
}
