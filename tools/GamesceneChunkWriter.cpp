/*
 * Turns gamescene records into byte buffers by running each class's own Describe function through
 * Orvan_EntityRecord::Build, so the layout is stated in those classes and not repeated here.
 * NodePart makes the node part of a record, and StraightLink uses it for the node at the link's
 * start. A caller completes a record and then passes it to the Buffer function for its type.
 */
#include "tools/GamesceneChunkWriter.h"

#include "engine/entity/Orvan_EntityRecord.h"

namespace GamesceneChunkWriter
{
Orvan_ServerEntity_Node::Record NodePart(const Orvan_Vector_3& xPosition, const std::vector<u32>& xLinks, u32 uFlags)
{
    Orvan_ServerEntity_Node::Record x;
    // Bits 20 to 27 of the caller's flags are cleared and filled from the list, so a count passed
    // in uFlags is lost. Three links with 0x80040000 give 0x80340000. The field is 8 bits wide and
    // can state at most 255 links.
    x.uFlags = (uFlags & ~0x0FF00000u) | ((static_cast<u32>(xLinks.size()) & 0xFF) << 20);
    x.xPosition = xPosition;
    x.auLinks = ArrayOf(xLinks);
    return x;
}

std::vector<u8> GamesceneNodeBuffer(Orvan_ServerNode_GamesceneNode::Record& x)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { Orvan_ServerNode_GamesceneNode::DescribeGamesceneNode(c, x); });
}

std::vector<u8> AttractorBuffer(Orvan_ServerNode_GamesceneAttractor::Record& x)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { Orvan_ServerNode_GamesceneAttractor::DescribeAttractor(c, x); });
}

std::vector<u8> CoverpointBuffer(Orvan_ServerNode_Coverpoint::Record& x)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { Orvan_ServerNode_Coverpoint::DescribeCoverpoint(c, x); });
}

std::vector<u8> LinkBuffer(Orvan_ServerNode_GamesceneSpline::Record& x)
{
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Orvan_ServerNode_GamesceneSpline::DescribeGamesceneSpline(c, x); });
}

std::vector<u8> GuardZoneBuffer(Orvan_ServerNode_GuardZone::Record& x)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { Orvan_ServerNode_GuardZone::DescribeGuardZone(c, x); });
}

std::vector<u8> GameGuardZoneBuffer(Dosk_ServerNode_GuardZone::Record& x)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { Dosk_ServerNode_GuardZone::DescribeGameGuardZone(c, x); });
}

std::vector<u8> GameOrientedNodeBuffer(Dosk_ServerNode_OrientedNode::Record& x)
{
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Dosk_ServerNode_OrientedNode::DescribeGameOrientedNode(c, x); });
}

Orvan_ServerNode_GamesceneSpline::Record StraightLink(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo,
                                                      u32 uStartNode, u32 uEndNode, float fTime, float fSpeed)
{
    Orvan_ServerNode_GamesceneSpline::Record x;
    x.xSpline.xNode = NodePart(xFrom);
    x.xSpline.uStartNode = uStartNode;
    x.xSpline.uEndNode = uEndNode;
    const Orvan_Vector_3 d = xTo - xFrom;
    const float fLength = d.Length();
    // From (0, 0, 0) to (10, 0, 0) the points have x = -10, 0, 10 and 20. If both places are the
    // same, all four coincide and fLength is 0.
    std::vector<Orvan_Vector_3> xPoints = {xFrom - d, xFrom, xTo, xTo + d};
    // Set by hand, so it must change together with the entries of xPoints.
    x.xSpline.iPointCount = 4;
    x.xSpline.axPoints = ArrayOf(xPoints);
    x.xSpline.axOrientations = ArrayOf(std::vector<Orvan_Quat>{{0, 0, 0, 1}, {0, 0, 0, 1}});
    x.xSpline.afDistances = ArrayOf(std::vector<f32>{0.0f, fLength, 2.0f * fLength});
    x.xCurve.afSamples = ArrayOf(std::vector<f32>{fSpeed});
    x.axTimeTable = ArrayOf(std::vector<Orvan_ServerNode_GamesceneSpline::TimeEntry>{{0.0f, 0.0f}, {1.0f, fTime}});
    return x;
}
} // namespace GamesceneChunkWriter
