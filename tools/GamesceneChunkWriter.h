#pragma once
// Chunk buffers of the gamescene entities (nodes, attractors, cover points,
// links, guard zones) and of the game's guard zones and oriented nodes, in
// every layout their readers accept, built through the classes' own record
// descriptions, for tests, fuzz seeds and the demo disc.
#include "ai/core/gamescene/Orvan_ServerNode_Coverpoint.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneAttractor.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneNode.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneSpline.h"
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "game/objects/Dosk_ServerNode_GuardZone.h"
#include "game/objects/Dosk_ServerNode_OrientedNode.h"

#include <vector>

namespace GamesceneChunkWriter
{
// A record array holding the values.
template <class T> Orvan_RecordArray<T> ArrayOf(const std::vector<T>& xItems)
{
    Orvan_RecordArray<T> ax;
    ax.Allocate(static_cast<u32>(xItems.size()));
    for (u32 i = 0; i < ax.Size(); ++i)
        ax[i] = xItems[i];
    return ax;
}

// A node part at a place with links (bits 20-27 of its flags count them).
Orvan_ServerEntity_Node::Record NodePart(const Orvan_Vector_3& xPosition, const std::vector<u32>& xLinks = {},
                                         u32 uFlags = 0x80040000u);

std::vector<u8> GamesceneNodeBuffer(Orvan_ServerNode_GamesceneNode::Record& rxNode);
std::vector<u8> AttractorBuffer(Orvan_ServerNode_GamesceneAttractor::Record& rxAttractor);
std::vector<u8> CoverpointBuffer(Orvan_ServerNode_Coverpoint::Record& rxCover);
std::vector<u8> LinkBuffer(Orvan_ServerNode_GamesceneSpline::Record& rxLink);
std::vector<u8> GuardZoneBuffer(Orvan_ServerNode_GuardZone::Record& rxZone);
std::vector<u8> GameGuardZoneBuffer(Dosk_ServerNode_GuardZone::Record& rxZone);
std::vector<u8> GameOrientedNodeBuffer(Dosk_ServerNode_OrientedNode::Record& rxNode);

// A straight link from one place to another over n control points (the
// outer two extend the line), its time table ((0, 0), (1, fTime)), and a
// constant speed curve.
Orvan_ServerNode_GamesceneSpline::Record StraightLink(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo,
                                                      u32 uStartNode, u32 uEndNode, float fTime, float fSpeed = 1.75f);
} // namespace GamesceneChunkWriter
