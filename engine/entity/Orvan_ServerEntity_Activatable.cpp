/*
 * Keeps the active flag of a server entity in step with its update list, whether the change comes
 * from a control message, a record or a direct call. These paths meet in SetActive, which sets
 * both together. The variant with a position stays in a shared list for its lifetime and adds its
 * placement after the base record.
 */
#include "engine/entity/Orvan_ServerEntity_Activatable.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_ActivatableWithPosition> Orvan_ServerEntity_ActivatableWithPosition::s_xList(16);

Orvan_ServerEntity_Activatable::Orvan_ServerEntity_Activatable(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetNeverUpdateClient();
}

void Orvan_ServerEntity_Activatable::SetActive(bool bActive)
{
    m_bActive = bActive;
    SetNeverUpdates(!bActive);
}

void Orvan_ServerEntity_Activatable::DescribePart(Orvan_RecordCodec& rxRecord, bool& rbActive,
                                                  Orvan_RecordArray<Event>* paxEvents)
{
    if (rxRecord.IsReading() && rxRecord.PeekU32() == 1)
        return;
    // A record read with a version below 3 has no server part, and the flag follows the version
    // directly.
    if (rxRecord.Version(CHUNK_VERSION) >= 3)
    {
        if (paxEvents)
            DescribeServerPart(rxRecord, *paxEvents);
        else
            DescribeAbsentServerPart(rxRecord);
    }
    rxRecord.Bool32(rbActive);
}

void Orvan_ServerEntity_Activatable::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // Works on a copy, so that a failed read leaves the flag and update list alone and the old
    // flag can still be compared with the new one.
    bool bActive = m_bActive;
    DescribePart(rxRecord, bActive, &m_axEvents);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    if (rxRecord.IsRestoring() && bActive != m_bActive)
    {
        if (bActive)
            OnActivation();
        else
            OnDeactivation();
    }
    // Needed even after the handlers, since an override may not call the base version; it also
    // matches the update list when the flag did not change.
    SetActive(bActive);
}

bool Orvan_ServerEntity_Activatable::HandleMessage(const Orvan_Message* pxMessage)
{
    return Orvan_Activatable_HandleControlMessage(*this, pxMessage, [this](bool bActive) { SetActive(bActive); });
}

void Orvan_ServerEntity_Activatable::OnActivation() { SetActive(true); }

void Orvan_ServerEntity_Activatable::OnDeactivation() { SetActive(false); }

void Orvan_ServerEntity_Activatable::OnDestruction()
{
    SetAsDestroyed();
    SetActive(false);
}

// --- With position ----------------------------------------------------------------

Orvan_ServerEntity_ActivatableWithPosition::Orvan_ServerEntity_ActivatableWithPosition(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    s_xList.Insert(this);
}

Orvan_ServerEntity_ActivatableWithPosition::~Orvan_ServerEntity_ActivatableWithPosition() { s_xList.Remove(this); }

void Orvan_ServerEntity_ActivatableWithPosition::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // On a restore the activation handlers run inside this call, before the position and
    // orientation are read, so an override still sees the old placement.
    Orvan_ServerEntity_Activatable::DescribeRecord(rxRecord);
    DescribePosition(rxRecord, m_xPosition, m_xOrientation);
}

void Orvan_ServerEntity_ActivatableWithPosition::DescribePosition(Orvan_RecordCodec& rxRecord,
                                                                  Orvan_Vector_3& rxPosition,
                                                                  Orvan_Matrix_3x3& rxOrientation)
{
    rxRecord.Pad(4).Vector(rxPosition).Matrix(rxOrientation);
}
