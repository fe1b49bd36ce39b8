/*
 * Finds the first step of a route between two entities of the gamescene graph with an A* search
 * over a flat array of records. Build makes a record for each live node and link and stores its
 * index in the entity, so RecordOf gets from entity to record without a scan. GetNextLinkToTake
 * keeps taking the open record with the lowest fF, and ProcessLink opens or improves its
 * neighbours and sets their parents, which form the chain that gives the answer. The array and the
 * goal position are static, so one search must end before another starts.
 */
#include "ai/core/gamescene/Rulk_Gamescene_AStar_System.h"

#include "ai/core/gamescene/Orvan_ServerNode_GamesceneNode.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneSpline.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Rulk_Gamescene_AStar_Node* Rulk_Gamescene_AStar_System::s_pxAStarList = nullptr;
u32 Rulk_Gamescene_AStar_System::s_uAStarListSize = 0;
Orvan_Vector_3 Rulk_Gamescene_AStar_System::s_xGoalCostEstimateLocation = {0.0f, 0.0f, 0.0f};

namespace
{
bool s_bSearching = false;

const Orvan_Gamescene_Node_Base* SettingsOf(const Orvan_ServerEntity_Node* pxEntity)
{
    return dynamic_cast<const Orvan_Gamescene_Node_Base*>(pxEntity);
}

Orvan_ServerEntity_Node* FindEntity(u32 uGUID)
{
    // The value 999 stands for no entity and is turned into null before the list is asked.
    return uGUID == 999 ? nullptr : Orvan_ServerEntity_Node::s_xNodeList.FindLive(uGUID);
}
} // namespace

void Rulk_Gamescene_AStar_System::Reset()
{
    delete[] s_pxAStarList;
    s_pxAStarList = nullptr;
    s_uAStarListSize = 0;
}

void Rulk_Gamescene_AStar_System::Build()
{
    Reset();
    u32 uCount = 0;
    Orvan_ServerNode_GamesceneNode::s_xGamesceneNodeList.ForEach([&](Orvan_ServerNode_GamesceneNode* p) {
        uCount += p->IsDestroyed() ? 0 : 1;
    });
    Orvan_ServerNode_GamesceneSpline::s_xGamesceneSplineList.ForEach([&](Orvan_ServerNode_GamesceneSpline* p) {
        uCount += p->IsDestroyed() ? 0 : 1;
    });
    if (uCount == 0)
        return;
    s_pxAStarList = new (std::nothrow) Rulk_Gamescene_AStar_Node[uCount]();
    if (!s_pxAStarList)
        return;
    // The size is set only once the array exists; while it is 0, RecordOf finds no record for any
    // entity.
    s_uAStarListSize = uCount;
    u32 uAt = 0;
    const auto Fill = [&](Orvan_ServerEntity_Node* pxEntity, Orvan_Gamescene_Node_Base& rxSettings) {
        if (pxEntity->IsDestroyed() || uAt >= uCount)
            return;
        // Indices run on from nodes to links: with 3 nodes and 2 links the nodes get 0 to 2 and
        // the links 3 and 4.
        s_pxAStarList[uAt] = {0.0f, 0.0f, 0.0f, uAt, 0, 0, nullptr, pxEntity->GetGUID()};
        rxSettings.m_iSearchIndex = static_cast<i32>(uAt);
        ++uAt;
    };
    Orvan_ServerNode_GamesceneNode::s_xGamesceneNodeList.ForEach([&](Orvan_ServerNode_GamesceneNode* p) { Fill(p, *p); });
    Orvan_ServerNode_GamesceneSpline::s_xGamesceneSplineList.ForEach([&](Orvan_ServerNode_GamesceneSpline* p) { Fill(p, *p); });
}

void Rulk_Gamescene_AStar_System::InitialiseArrayIfNecessary()
{
    if (!s_pxAStarList)
        Build();
}

Rulk_Gamescene_AStar_Node* Rulk_Gamescene_AStar_System::RecordOf(const Orvan_ServerEntity_Node* pxEntity)
{
    const Orvan_Gamescene_Node_Base* pxSettings = SettingsOf(pxEntity);
    if (!pxSettings || pxSettings->m_iSearchIndex < 0 || static_cast<u32>(pxSettings->m_iSearchIndex) >= s_uAStarListSize)
        return nullptr;
    Rulk_Gamescene_AStar_Node* pxRecord = &s_pxAStarList[pxSettings->m_iSearchIndex];
    // An entity can still hold an index from an earlier array, where the slot may now belong to
    // another entity, so the GUID must match too.
    return pxRecord->uGUID == pxEntity->GetGUID() ? pxRecord : nullptr;
}

void Rulk_Gamescene_AStar_System::ProcessLink(unsigned int uGUID, Rulk_Gamescene_AStar_Node* pxFrom)
{
    const Orvan_ServerEntity_Node* pxEntity = FindEntity(uGUID);
    Rulk_Gamescene_AStar_Node* pxRecord = pxEntity ? RecordOf(pxEntity) : nullptr;
    if (!pxRecord)
        return;
    const Orvan_ServerNode_GamesceneSpline* pxLink = dynamic_cast<const Orvan_ServerNode_GamesceneSpline*>(pxEntity);
    // Entering a link costs its length and entering a node costs nothing: from fG 5 into a link of
    // length 3 gives 8, and its end node stays at 8.
    const float fG = pxFrom->fG + (pxLink ? pxLink->GetCumulativeDistance(-1) : 0.0f);
    // An fG counts only while the record is open or closed in this search; otherwise it is left
    // from an earlier one and is overwritten.
    if ((pxRecord->ucOpen || pxRecord->ucClosed) && pxRecord->fG <= fG)
        return;
    pxRecord->pxParent = pxFrom;
    pxRecord->fG = fG;
    pxRecord->fH = (pxEntity->GetPosition() - s_xGoalCostEstimateLocation).Length();
    pxRecord->fF = pxRecord->fG + pxRecord->fH;
    // A cheaper way into a closed record opens it again, so that its neighbours are worked out
    // anew from the lower cost.
    pxRecord->ucClosed = 0;
    pxRecord->ucOpen = 1;
}

bool Rulk_Gamescene_AStar_System::GetNextLinkToTake(const Orvan_ServerEntity_Node* pxStart,
                                                    unsigned int uDestinationGUID, unsigned int& ruNextGUID,
                                                    bool bAvoidReserved)
{
    if (!pxStart || pxStart->GetGUID() == uDestinationGUID || s_bSearching)
        return false;
    InitialiseArrayIfNecessary();
    // Entities made after the array was built have no record yet.
    if (!RecordOf(pxStart))
        Build();
    const Orvan_ServerEntity_Node* pxDestination = FindEntity(uDestinationGUID);
    // Fetched after the possible rebuild, because Build frees the array that an earlier record
    // pointer would point into.
    Rulk_Gamescene_AStar_Node* pxStartRecord = RecordOf(pxStart);
    if (!pxDestination || !pxStartRecord)
        return false;
    s_xGoalCostEstimateLocation = pxDestination->GetPosition();
    for (u32 i = 0; i < s_uAStarListSize; ++i)
        s_pxAStarList[i].ucOpen = s_pxAStarList[i].ucClosed = 0;
    pxStartRecord->ucOpen = 1;
    pxStartRecord->fG = 0.0f;
    pxStartRecord->fH = (pxStart->GetPosition() - s_xGoalCostEstimateLocation).Length();
    pxStartRecord->fF = pxStartRecord->fG + pxStartRecord->fH;
    pxStartRecord->pxParent = nullptr;

    s_bSearching = true;
    Rulk_Gamescene_AStar_Node* pxResult = nullptr;
    for (;;)
    {
        Rulk_Gamescene_AStar_Node* pxBest = nullptr;
        float fBest = 1.0e30f;
        for (u32 i = 0; i < s_uAStarListSize; ++i)
        {
            // The strict comparison gives ties to the lowest index.
            if (s_pxAStarList[i].ucOpen && s_pxAStarList[i].fF < fBest)
            {
                fBest = s_pxAStarList[i].fF;
                pxBest = &s_pxAStarList[i];
            }
        }
        if (!pxBest)
            break;
        const Orvan_ServerEntity_Node* E = FindEntity(pxBest->uGUID);
        const Orvan_ServerNode_GamesceneNode* pxNode = dynamic_cast<const Orvan_ServerNode_GamesceneNode*>(E);
        // A reserved node is closed without being expanded, and this holds for the destination as
        // well, so a reserved destination gives no path.
        const bool bBlocked = bAvoidReserved && pxBest != pxStartRecord && pxNode && pxNode->IsReserved();
        if (E && !bBlocked)
        {
            if (pxBest->uGUID == uDestinationGUID)
            {
                pxResult = pxBest;
                break;
            }
            if (const Orvan_ServerNode_GamesceneSpline* pxLink = dynamic_cast<const Orvan_ServerNode_GamesceneSpline*>(E))
                ProcessLink(pxLink->GetEndNode(), pxBest);
            for (u32 i = 0; i < E->GetLinkCount(); ++i)
                ProcessLink(E->GetLink(i), pxBest);
        }
        pxBest->ucClosed = 1;
        pxBest->ucOpen = 0;
    }
    s_bSearching = false;
    if (!pxResult)
        return false;
    // The record whose parent is the start's gives the first step; a chain
    // is at most one record per entity.
    u32 uNext = pxStart->GetGUID();
    u32 uSteps = 0;
    // Walks back from the destination: for start 10, link 20 and node 30 it visits 30, then 20,
    // whose parent is the start, so the answer is 20.
    for (Rulk_Gamescene_AStar_Node* p = pxResult; p && p != pxStartRecord && uSteps <= s_uAStarListSize; p = p->pxParent, ++uSteps)
        if (p->pxParent == pxStartRecord)
            uNext = p->uGUID;
    ruNextGUID = uNext;
    return true;
}
