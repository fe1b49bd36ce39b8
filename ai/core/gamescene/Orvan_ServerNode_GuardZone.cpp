/*
 * Tells which guard point of a zone is free and whether a position lies inside the zone or too far
 * outside it. Guard points are kept as GUIDs and looked up again for each query, so a point that
 * has gone is passed over rather than left as a stale pointer. The area is either a set of
 * oriented volumes or a sphere around the node, and m_bUsesVolumes decides which one the position
 * tests use. Loading and saving share one description, with the arrays lent to the Record by
 * swapping.
 */
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerNode_GuardZone> Orvan_ServerNode_GuardZone::s_xGuardZoneList(4);

Orvan_ServerNode_GuardZone::Orvan_ServerNode_GuardZone(unsigned int uGUID) : Orvan_ServerEntity_Node(uGUID)
{
    SetClassification(CLASS_ID);
    s_xGuardZoneList.Insert(this);
}

Orvan_ServerNode_GuardZone::~Orvan_ServerNode_GuardZone() { s_xGuardZoneList.Remove(this); }

Orvan_ServerNode_GuardZone* Orvan_ServerNode_GuardZone::CreateFromChunkBuffer(unsigned int uGUID,
                                                                              Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerNode_GuardZone>(uGUID, rxRecord);
}

Orvan_ServerNode_GuardZone* Orvan_ServerNode_GuardZone::FindZone(u32 uGUID)
{
    return uGUID == NO_GUID ? nullptr : s_xGuardZoneList.FindLive(uGUID);
}

Orvan_ServerEntity_Node* Orvan_ServerNode_GuardZone::FindGuardPoint(u32 uGUID)
{
    // Searches the list of general nodes, so a guard point need not be a gamescene node.
    return uGUID == NO_GUID ? nullptr : Orvan_ServerEntity_Node::s_xNodeList.FindLive(uGUID);
}

bool Orvan_ServerNode_GuardZone::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASS_ID || Orvan_ServerEntity_Node::IsBaseOrDerivativeOf(uClassification);
}

void Orvan_ServerNode_GuardZone::DescribeGuardZone(Orvan_RecordCodec& c, Record& x)
{
    x.iVersion = c.Version(x.iVersion);
    if (x.iVersion < 0 || x.iVersion > 2)
        return;
    DescribeNode(c, x.xNode);
    i32 iCount = static_cast<i32>(x.auGuardPoints.Size());
    c.I32(iCount);
    if (iCount < 0)
        c.Fail("a negative guard point count");
    // After a failure zero elements are asked for, so a count of -1 is never used as 4294967295.
    c.Elements(x.auGuardPoints, c.Ok() ? static_cast<u32>(iCount) : 0, 4, [](Orvan_RecordCodec& r, u32& u) { r.U32(u); });
    c.F32(x.fRadius);
    if (x.iVersion == 0)
        return;
    if (x.iVersion == 2)
        c.Bool32(x.bUsesVolumes);
    else
    {
        // Version 1 keeps this flag in one byte, where version 2 uses a 32-bit word. Any byte
        // other than 0 reads as true.
        u8 ucVolumes = x.bUsesVolumes ? 1 : 0;
        c.U8(ucVolumes);
        x.bUsesVolumes = ucVolumes != 0;
    }
    Orvan_RecordArray<Orvan_OrientedVolume> axNone;
    // When writing a zone that does not use its volumes, the empty array stands in, so a count of
    // 0 is written and the volumes are left out of the record.
    Orvan_RecordArray<Orvan_OrientedVolume>& raxVolumes = c.IsReading() || x.bUsesVolumes ? x.axVolumes : axNone;
    i32 iVolumes = static_cast<i32>(raxVolumes.Size());
    c.I32(iVolumes);
    if (iVolumes < 0)
        c.Fail("a negative volume count");
    c.Elements(raxVolumes, c.Ok() ? static_cast<u32>(iVolumes) : 0, Orvan_OrientedVolume::CHUNK_BYTES,
               [](Orvan_RecordCodec& r, Orvan_OrientedVolume& v) { r.Box(v.m_xBox).Quat(v.m_xRotation); });
}

void Orvan_ServerNode_GuardZone::LendTo(Record& x)
{
    Orvan_ServerEntity_Node::LendTo(x.xNode);
    // The swap leaves the member empty, so each LendTo needs a TakeBack before the zone is used
    // again.
    x.auGuardPoints.Swap(m_auGuardPoints);
    x.fRadius = m_fRadius;
    x.bUsesVolumes = m_bUsesVolumes;
    x.axVolumes.Swap(m_axVolumes);
}

void Orvan_ServerNode_GuardZone::TakeBack(Record& x, const Orvan_RecordCodec& c)
{
    Orvan_ServerEntity_Node::TakeBack(x.xNode, c);
    // The arrays go back in every case, after writing and after a failed read too, because the
    // members hold only the empty arrays from the swap.
    m_auGuardPoints.Swap(x.auGuardPoints);
    const bool bRead = c.IsReading() && c.Ok() && x.iVersion >= 0 && x.iVersion <= 2;
    if (bRead && x.iVersion >= 1)
        m_axVolumes.Swap(x.axVolumes);
    else
        x.axVolumes.Swap(m_axVolumes);
    if (!bRead)
        return;
    m_fRadius = x.fRadius;
    // A version 0 record ends at the radius, so the zone's current flag stays.
    if (x.iVersion >= 1)
        m_bUsesVolumes = x.bUsesVolumes;
}

void Orvan_ServerNode_GuardZone::DescribeRecord(Orvan_RecordCodec& c)
{
    Record x;
    LendTo(x);
    DescribeGuardZone(c, x);
    TakeBack(x, c);
}

void Orvan_ServerNode_GuardZone::PostLoadInitialise()
{
    // Reset first, so a first point that cannot be found leaves NO_GUID. Guard points must already
    // be in the node list when this runs.
    m_uFirstGuardPoint = NO_GUID;
    if (m_auGuardPoints.Size() > 0 && FindGuardPoint(m_auGuardPoints[0]))
        m_uFirstGuardPoint = m_auGuardPoints[0];
}

Orvan_ServerEntity_Node* Orvan_ServerNode_GuardZone::GetRandomUnoccupiedGuardPoint() const
{
    const u32 uCount = m_auGuardPoints.Size();
    Orvan_ServerEntity_Node* pxFirstFree = nullptr;
    // This pass shows that a free point exists before any draw and also keeps uCount above 0 for
    // the remainder below. IsFree is handed the lookup result directly, so it must accept null.
    for (u32 i = 0; i < uCount && !pxFirstFree; ++i)
        if (Orvan_ServerEntity_Node* pxPoint = FindGuardPoint(m_auGuardPoints[i]); IsFree(pxPoint))
            pxFirstFree = pxPoint;
    if (!pxFirstFree)
        return nullptr;
    // Drawing again until a free point comes could go on for ever: after a
    // bounded number of draws the first free point is taken.
    for (u32 uDraw = 0; uDraw < RANDOM_DRAWS; ++uDraw)
    {
        // With 5 points a draw of 13 gives index 3. A point listed twice is drawn twice as often.
        const u32 uIndex = Orvan_Random::s_xSeededGenerator.GetRandom31() % uCount;
        if (Orvan_ServerEntity_Node* pxPoint = FindGuardPoint(m_auGuardPoints[uIndex]); IsFree(pxPoint))
            return pxPoint;
    }
    return pxFirstFree;
}

Orvan_ServerEntity_Node* Orvan_ServerNode_GuardZone::GetNextGuardPoint(u32 uCurrentGUID, u32 uPreviousGUID) const
{
    // Neither GUID is used, so the current or previous point can be returned again if it is free.
    return GetRandomUnoccupiedGuardPoint();
}

Orvan_ServerEntity_Node* Orvan_ServerNode_GuardZone::GetNearestGuardPoint(const Orvan_Vector_3& xPosition,
                                                                         bool bFarthest) const
{
    Orvan_ServerEntity_Node* pxBest = nullptr;
    // Both comparisons are strict, so of equally distant points the earlier one wins, and a point
    // exactly at xPosition is never the farthest.
    float fBest = bFarthest ? 0.0f : 1.0e30f;
    for (u32 i = 0; i < m_auGuardPoints.Size(); ++i)
    {
        Orvan_ServerEntity_Node* pxPoint = FindGuardPoint(m_auGuardPoints[i]);
        if (!IsFree(pxPoint))
            continue;
        // Squared lengths sort in the same order as lengths and need no square root.
        const float fDistance = (pxPoint->GetPosition() - xPosition).LengthSquared();
        if (bFarthest ? fDistance > fBest : fDistance < fBest)
        {
            fBest = fDistance;
            pxBest = pxPoint;
        }
    }
    return pxBest;
}

bool Orvan_ServerNode_GuardZone::IsPointInsideGuardZone(const Orvan_Vector_3& xPoint) const
{
    // One volume is enough. A zone set to use volumes but holding none contains no point, whatever
    // its radius.
    if (m_bUsesVolumes)
    {
        for (const Orvan_OrientedVolume& rxVolume : m_axVolumes)
            if (rxVolume.Contains(xPoint))
                return true;
        return false;
    }
    // A point exactly on the sphere counts as outside, and a radius of 0 contains nothing.
    return (xPoint - GetPosition()).LengthSquared() < m_fRadius * m_fRadius;
}

bool Orvan_ServerNode_GuardZone::IsPointTooFarOutsideGuardZone(const Orvan_Vector_3& xPoint, float fAllowed) const
{
    if (IsPointInsideGuardZone(xPoint))
        return false;
    if (m_bUsesVolumes)
    {
        // Without volumes this start value remains, and the point counts as too far for any
        // ordinary allowance.
        float fBest = 1.0e38f;
        for (const Orvan_OrientedVolume& rxVolume : m_axVolumes)
        {
            Orvan_Vector_3 xInto;
            rxVolume.CalcMinVectorIntoVolume(xPoint, xInto);
            const float fDistance = xInto.LengthSquared();
            if (fDistance < fBest)
                fBest = fDistance;
        }
        // Both sides are squared: a nearest way in of (3, 4, 0) gives 25, too far for an allowance
        // of 4 (16) but not for 5 (25). fAllowed must not be negative, as squaring would lose the
        // sign.
        return fBest > fAllowed * fAllowed;
    }
    // Measured from the sphere's surface: at distance 12 with radius 10 the point is 2 outside,
    // which an allowance of 3 accepts.
    return (xPoint - GetPosition()).Length() - m_fRadius > fAllowed;
}
