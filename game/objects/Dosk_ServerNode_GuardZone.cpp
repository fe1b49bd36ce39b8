/*
 * Reads and writes the guard zone's record and chooses the next point for a guard to walk to. One
 * describe function serves both directions, and the record's first word decides which layout is
 * used. Zones refer to their points by GUID, so both the walk and the clearing after loading look
 * each point up in the oriented nodes' own list. The choice of a point follows the follow-on links
 * first and falls back to a random unoccupied point.
 */
#include "game/objects/Dosk_ServerNode_GuardZone.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/objects/Dosk_ServerNode_OrientedNode.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerNode_GuardZone> Dosk_ServerNode_GuardZone::s_xList(4);

namespace
{
Dosk_ServerNode_OrientedNode* FindPoint(u32 uGUID)
{
    // The value 999 stands for no node, so it gives null without a search of the list.
    return uGUID == 999 ? nullptr : Dosk_ServerNode_OrientedNode::s_xList.FindLive(uGUID);
}
} // namespace

Dosk_ServerNode_GuardZone::Dosk_ServerNode_GuardZone(unsigned int uGUID) : Orvan_ServerNode_GuardZone(uGUID)
{
    // Runs after the base constructor, so the game's class id is the one that stays.
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerNode_GuardZone::~Dosk_ServerNode_GuardZone() { s_xList.Remove(this); }

Dosk_ServerNode_GuardZone* Dosk_ServerNode_GuardZone::CreateFromChunkBuffer(unsigned int uGUID,
                                                                            Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerNode_GuardZone>(uGUID, rxRecord);
}

bool Dosk_ServerNode_GuardZone::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASS_ID || Orvan_ServerNode_GuardZone::IsBaseOrDerivativeOf(uClassification);
}

void Dosk_ServerNode_GuardZone::DescribeGameGuardZone(Orvan_RecordCodec& c, Record& x)
{
    // The word is only peeked at, because below 1000 it belongs to the plain zone record, which
    // must still read it itself. The cast is signed, so a word with its top bit set is negative
    // and takes the plain path too.
    if (c.IsReading())
        x.iGameVersion = static_cast<i32>(c.PeekU32());
    if (x.iGameVersion < FIRST_GAME_VERSION)
    {
        DescribeGuardZone(c, x.xZone);
        return;
    }
    c.I32(x.iGameVersion);
    DescribeGuardZone(c, x.xZone);
    // A field that the version lacks keeps the value it came with: 1001 reads the flags and leaves
    // both waits alone, and 1000 reads neither.
    if (x.iGameVersion == 1001 || x.iGameVersion == 1002)
        c.U32(x.uGuardFlags);
    if (x.iGameVersion == 1002)
        c.F32(x.fMinimumWait).F32(x.fMaximumWait);
}

void Dosk_ServerNode_GuardZone::DescribeRecord(Orvan_RecordCodec& c)
{
    Record x;
    LendTo(x.xZone);
    // The record starts from the present values, so that writing has them to write and an older
    // layout leaves the fields it lacks unchanged.
    x.uGuardFlags = m_uGuardFlags;
    x.fMinimumWait = m_fMinimumWait;
    x.fMaximumWait = m_fMaximumWait;
    DescribeGameGuardZone(c, x);
    // What was lent is taken back before the return below, so this happens on writing and after a
    // failed read as well.
    TakeBack(x.xZone, c);
    // A failed read leaves the flags and waits as they were.
    if (!c.IsReading() || !c.Ok())
        return;
    m_uGuardFlags = x.uGuardFlags;
    m_fMinimumWait = x.fMinimumWait;
    m_fMaximumWait = x.fMaximumWait;
}

void Dosk_ServerNode_GuardZone::PostLoadInitialise()
{
    Orvan_ServerNode_GuardZone::PostLoadInitialise();
    for (u32 i = 0; i < m_auGuardPoints.Size(); ++i)
        if (Dosk_ServerNode_OrientedNode* pxPoint = FindPoint(m_auGuardPoints[i]))
            pxPoint->SetNodeFlags(pxPoint->GetNodeFlags() & ~POINT_OCCUPIED);
}

Orvan_ServerEntity_Node* Dosk_ServerNode_GuardZone::GetNextGuardPoint(u32 uCurrentGUID, u32 uPreviousGUID) const
{
    if (m_auGuardPoints.Size() == 0)
        return nullptr;
    // With neither a current nor a previous point there are no links to follow.
    if (uCurrentGUID == 999 && uPreviousGUID == 999)
        return GetRandomUnoccupiedGuardPoint();
    const Dosk_ServerNode_OrientedNode* pxCurrent = FindPoint(uCurrentGUID);
    const Dosk_ServerNode_OrientedNode* pxPrevious = FindPoint(uPreviousGUID);
    const u32 uCurrentCount = pxCurrent ? pxCurrent->GetFollowOnCount() : 0;
    // The only link leads back to where the guard came from: point 12, linked only to 7 and
    // reached from 7, is a dead end.
    if (pxCurrent && pxPrevious && uCurrentCount == 1 && pxCurrent->GetFollowOn(0) == uPreviousGUID)
        return GetRandomUnoccupiedGuardPoint();
    const Dosk_ServerNode_OrientedNode* pxList = uCurrentCount ? pxCurrent : pxPrevious;
    const u32 uCount = pxList ? pxList->GetFollowOnCount() : 0;
    if (uCount < 1)
        return GetRandomUnoccupiedGuardPoint();
    const auto IsCandidate = [&](u32 i) {
        const u32 uGUID = pxList->GetFollowOn(i);
        return uGUID != uPreviousGUID && IsFree(FindPoint(uGUID));
    };
    // The candidates are counted first and then walked again to the drawn one, which needs no
    // array. With 3 candidates and a draw of 7, uPick is 1, so the second candidate is returned.
    u32 uCandidates = 0;
    for (u32 i = 0; i < uCount; ++i)
        uCandidates += IsCandidate(i) ? 1 : 0;
    // This return also keeps the remainder below from dividing by zero.
    if (uCandidates == 0)
        return GetRandomUnoccupiedGuardPoint();
    u32 uPick = Orvan_Random::s_xSharedGenerator.GetRandom31() % uCandidates;
    // The order of the test matters: uPick goes down only on a candidate, since && skips the
    // decrement for the others.
    for (u32 i = 0; i < uCount; ++i)
        if (IsCandidate(i) && uPick-- == 0)
            return FindPoint(pxList->GetFollowOn(i));
    return nullptr;
}
