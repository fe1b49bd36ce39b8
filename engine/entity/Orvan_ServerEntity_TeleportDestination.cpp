/*
 * Holds the position and orientation that a teleporter looks up by GUID through s_xList at the
 * moment it sends a player. The constructor lists the object and the destructor takes it off, so
 * the list holds no destroyed destination.
 */
#include "engine/entity/Orvan_ServerEntity_TeleportDestination.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_TeleportDestination> Orvan_ServerEntity_TeleportDestination::s_xList(4);

Orvan_ServerEntity_TeleportDestination* Orvan_ServerEntity_TeleportDestination::Create(unsigned int uGUID)
{
    return new (std::nothrow) Orvan_ServerEntity_TeleportDestination(uGUID);
}

Orvan_ServerEntity_TeleportDestination::Orvan_ServerEntity_TeleportDestination(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    SetNeverUpdateClient();
    s_xList.Insert(this);
}

Orvan_ServerEntity_TeleportDestination::~Orvan_ServerEntity_TeleportDestination() { s_xList.Remove(this); }

void Orvan_ServerEntity_TeleportDestination::DescribeDestination(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    // Any other version ends the description here, with the place in r untouched.
    if (r.iVersion == 0)
        rxRecord.Vector(r.xPosition).Quat(r.xOrientation);
}

void Orvan_ServerEntity_TeleportDestination::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // Works on a copy, so a failed read or an unknown version leaves the present place whole.
    Record r = m_xRecord;
    r.iVersion = CHUNK_VERSION;
    DescribeDestination(rxRecord, r);
    if (rxRecord.IsReading() && rxRecord.Ok() && r.iVersion == 0)
        m_xRecord = r;
}
