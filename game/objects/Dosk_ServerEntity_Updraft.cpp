/*
 * Answers how strongly rising air lifts at a point, by summing over the updrafts in s_xList. Each
 * updraft joins the list on construction and leaves it on destruction; its record sets the
 * column's size and strength, and switch messages flip the active bit that GetTotalInfluence
 * checks.
 */
#include "game/objects/Dosk_ServerEntity_Updraft.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Updraft> Dosk_ServerEntity_Updraft::s_xList(4);

Dosk_ServerEntity_Updraft::Dosk_ServerEntity_Updraft(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_PhysicalObject(uGUID)
{
    SetPhysicsObject(Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC));
    SetNeverUpdateClient();
    SetClassification(CLASS_ID);
    m_xOwn.uFlags |= FLAG_ACTIVE;
    s_xList.Insert(this);
}

Dosk_ServerEntity_Updraft::~Dosk_ServerEntity_Updraft() { s_xList.Remove(this); }

Dosk_ServerEntity_Updraft* Dosk_ServerEntity_Updraft::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    Dosk_ServerEntity_Updraft* pxUpdraft = Orvan_EntityRecord::Create<Dosk_ServerEntity_Updraft>(uGUID, rxRecord);
    // The body is set to be ignored because the column is only a region to ask about, not
    // something to bump into.
    if (pxUpdraft && pxUpdraft->m_pxPhysicsObject)
        pxUpdraft->m_pxPhysicsObject->SetIgnore(true);
    return pxUpdraft;
}

static void DescribeOwn(Orvan_RecordCodec& rxRecord, i32 iVersion, Dosk_ServerEntity_Updraft::Own& o)
{
    if (iVersion == 0)
        rxRecord.U32(o.uFlags).F32(o.fHeight).F32(o.fRadius).F32(o.fStrength);
}

void Dosk_ServerEntity_Updraft::DescribeUpdraft(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    Dosk_ServerEntity_PhysicalObject::DescribeGamePhysicalObject(rxRecord, r.xObject);
    DescribeOwn(rxRecord, r.iVersion, r.xOwn);
}

void Dosk_ServerEntity_Updraft::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    Dosk_ServerEntity_PhysicalObject::DescribeRecord(rxRecord);
    // Working on a copy keeps m_xOwn whole when the read fails. A successful read replaces the
    // entire flags word, so the record decides whether the updraft starts active.
    Own xOwn = m_xOwn;
    DescribeOwn(rxRecord, iVersion, xOwn);
    if (rxRecord.IsReading() && rxRecord.Ok())
        m_xOwn = xOwn;
}

float Dosk_ServerEntity_Updraft::GetTotalInfluence(const Orvan_Vector_3& p)
{
    float fTotal = 0.0f;
    for (Orvan_Hashed_List_It<Dosk_ServerEntity_Updraft> it(&s_xList); !it.Done(); it.Next())
    {
        const Dosk_ServerEntity_Updraft* u = it.GetCurrent();
        const Own& o = u->m_xOwn;
        const Orvan_Vector_3& X = u->GetPosition();
        // Up is smaller y: the column runs from X.y at its foot to X.y - fHeight at its top, both
        // ends included.
        if (!u->IsActive() || p.y > X.y || p.y < X.y - o.fHeight)
            continue;
        const float dx = X.x - p.x, dz = X.z - p.z;
        // Squared distances avoid a root; with a radius of 2, a point exactly 2 away gives 4 > 4
        // and still counts.
        if (dx * dx + dz * dz > o.fRadius * o.fRadius)
            continue;
        // A column of no height has nothing to fall over.
        if (o.fHeight == 0.0f)
            continue;
        // With height 10 and strength 10, a point 4 above the foot adds 10 * (1 - 0.4) = 6.
        // Overlapping columns add up.
        fTotal += o.fStrength * (1.0f - (X.y - p.y) / o.fHeight);
    }
    return fTotal;
}

bool Dosk_ServerEntity_Updraft::HandleMessage(const Orvan_Message* pxMessage)
{
    if (HandleSwitchMessage(pxMessage, m_xOwn.uFlags, FLAG_ACTIVE))
        return true;
    return Dosk_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
}
