/*
 * Reads and writes cover points and keeps a list of those whose node flags ask for it.
 * DescribeRecord copies the members into a Record, lets DescribeCoverpoint pass it through the
 * codec in either direction, and takes the result back only after a good read. The same step then
 * derives the half-arc cosine and enters the node in the list, which the destructor leaves again.
 */
#include "ai/core/gamescene/Orvan_ServerNode_Coverpoint.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerNode_Coverpoint> Orvan_ServerNode_Coverpoint::s_xCoverpointList(4);

Orvan_ServerNode_Coverpoint::Orvan_ServerNode_Coverpoint(unsigned int uGUID) : Orvan_ServerNode_OrientedNode(uGUID)
{
    SetClassification(CLASS_ID);
}

Orvan_ServerNode_Coverpoint::~Orvan_ServerNode_Coverpoint()
{
    if (m_bListed)
        s_xCoverpointList.Remove(this);
}

Orvan_ServerNode_Coverpoint* Orvan_ServerNode_Coverpoint::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerNode_Coverpoint>(uGUID, rxRecord);
}

bool Orvan_ServerNode_Coverpoint::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASS_ID || Orvan_ServerNode_OrientedNode::IsBaseOrDerivativeOf(uClassification);
}

void Orvan_ServerNode_Coverpoint::DescribeCoverpoint(Orvan_RecordCodec& c, Record& x)
{
    x.iVersion = c.Version(x.iVersion);
    DescribeOrientedNode(c, x.xOrientedNode);
    // The oriented node has been handled by now, so a version outside 5 to 7 loses only the cover
    // fields; these keep the values lent to the Record.
    if (x.iVersion < 5 || x.iVersion > 7)
        return;
    c.F32(x.fArc);
    if (x.iVersion >= 6)
        c.F32(x.fValueA);
    else if (c.IsReading())
        x.fValueA = 0.0f;
    c.F32(x.fValueB).U32(x.uFlags);
    // Two bits can say 0 to 3, but there is room for two points: 0x20000000 means one, 0x40000000
    // two, and 0x60000000 is refused.
    const u32 uCount = (x.uFlags >> 29) & 3;
    if (uCount > MAX_POINTS)
    {
        c.Fail("a cover point with more attached points than it holds");
        return;
    }
    const bool bReading = c.IsReading();
    // Reading goes by the count, writing by the POINT_SET marks. The number of marks must equal
    // the count, since the padding below is worked out from the count alone.
    const auto IsPresent = [&](u32 i) { return bReading ? i < uCount : (x.aucPointFlags[i] & POINT_SET) != 0; };
    for (u32 i = 0; i < MAX_POINTS; ++i)
        if (IsPresent(i))
            c.U8(x.aucPointFlags[i]);
    // One flag byte is followed by 3 bytes of padding, two by 2, and none by 0, which is what the
    // outer % 4 is for.
    c.Pad((4 - uCount) % 4);
    for (u32 i = 0; i < MAX_POINTS; ++i)
    {
        if (!IsPresent(i))
            continue;
        c.Vector(x.axPositions[i]);
        if (x.iVersion == 7)
            c.Euler(x.axOrientations[i]);
    }
}

void Orvan_ServerNode_Coverpoint::DescribeRecord(Orvan_RecordCodec& c)
{
    Record x;
    LendTo(x.xOrientedNode);
    x.fArc = m_fArc;
    x.fValueA = m_fValueA;
    x.fValueB = m_fValueB;
    x.uFlags = m_uCoverFlags;
    for (u32 i = 0; i < MAX_POINTS; ++i)
    {
        x.aucPointFlags[i] = m_aucPointFlags[i];
        x.axPositions[i] = m_axPointPositions[i];
        x.axOrientations[i] = m_axPointOrientations[i];
    }
    DescribeCoverpoint(c, x);
    TakeBack(x.xOrientedNode, c);
    if (!c.IsReading() || !c.Ok())
        return;
    if (x.iVersion >= 5 && x.iVersion <= 7)
    {
        m_fArc = x.fArc;
        m_fValueA = x.fValueA;
        m_fValueB = x.fValueB;
        m_uCoverFlags = x.uFlags;
        for (u32 i = 0; i < MAX_POINTS; ++i)
        {
            m_aucPointFlags[i] = x.aucPointFlags[i];
            m_axPointPositions[i] = x.axPositions[i];
            m_axPointOrientations[i] = x.axOrientations[i];
        }
    }
    // An arc of 90 degrees gives cos 45 = 0.7071, the member's default. Code that changes m_fArc
    // elsewhere has to renew this value as well.
    m_fHalfArcCosine = std::cos(0.5f * m_fArc * 3.14159265f / 180.0f);
    // m_bListed holds the result of Insert, so a second read does not list the node twice and the
    // destructor removes only what went in.
    if (!m_bListed && (GetNodeFlags() & LISTED_FLAG))
        m_bListed = s_xCoverpointList.Insert(this);
}
