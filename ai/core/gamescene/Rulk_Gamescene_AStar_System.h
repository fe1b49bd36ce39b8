#pragma once
// The route search over the gamescene graph: nodes and links are both
// vertices; a node leads to the links it lists, a link to its end node and
// its branch links. The cost of a path is the length of its links, the
// estimate the straight distance to the destination. Only the first step is
// answered; the behaviour asks again at the next node.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_ServerEntity_Node;

struct Rulk_Gamescene_AStar_Node
{
    f32 fG;
    f32 fH;
    f32 fF;
    u32 uIndex;
    u8 ucOpen;
    u8 ucClosed;
    Rulk_Gamescene_AStar_Node* pxParent;
    u32 uGUID;
};

class Rulk_Gamescene_AStar_System
{
public:
    // One record per live gamescene node, then per live link; an entity
    // made after the build (search index -1) makes the next search rebuild.
    static void InitialiseArrayIfNecessary();
    // Drops the array: the next search builds it for the level loaded then.
    static void Reset();
    // The GUID of the first entity after the start on the best path to the
    // destination node; false without a start, at the destination, or
    // without a path. Reserved nodes other than the start stop paths when
    // asked to avoid them.
    static bool GetNextLinkToTake(const Orvan_ServerEntity_Node* pxStart, unsigned int uDestinationGUID,
                                  unsigned int& ruNextGUID, bool bAvoidReserved);
    static void ProcessLink(unsigned int uGUID, Rulk_Gamescene_AStar_Node* pxFrom);

    static Rulk_Gamescene_AStar_Node* s_pxAStarList;
    static u32 s_uAStarListSize;
    static Orvan_Vector_3 s_xGoalCostEstimateLocation;

private:
    // The record of an entity of the current array; null when it has none.
    static Rulk_Gamescene_AStar_Node* RecordOf(const Orvan_ServerEntity_Node* pxEntity);
    static void Build();
};
