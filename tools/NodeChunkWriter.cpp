/*
 * Turns the writer's plain structs for nodes, splines, lifts and start points into record bytes.
 * Each Buffer function calls Build, which fills the engine class's own Record through the matching
 * ToRecord and passes it to that class's describe function, so the layout is defined there and not
 * here. Two helpers at the end make straight tracks ready to be written.
 */
#include "tools/NodeChunkWriter.h"

#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_ServerEntity_StartPoint.h"
#include "engine/entity/Orvan_ServerNode_LiftNode.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"

namespace NodeChunkWriter
{
namespace
{
// Allocates to the exact size, then converts item by item; an empty vector gives an array of size
// 0.
template <class T, class U> Orvan_RecordArray<T> ArrayOf(const std::vector<U>& xItems)
{
    Orvan_RecordArray<T> ax;
    ax.Allocate(static_cast<u32>(xItems.size()));
    for (u32 i = 0; i < ax.Size(); ++i)
        ax[i] = T(xItems[i]);
    return ax;
}

Orvan_RecordArray<Orvan_Entity_Server::Event> EventsOf(const std::vector<Event>& xEvents)
{
    Orvan_RecordArray<Orvan_Entity_Server::Event> ax;
    ax.Allocate(static_cast<u32>(xEvents.size()));
    for (u32 i = 0; i < ax.Size(); ++i)
        ax[i] = {xEvents[i].uEventId, xEvents[i].uBlock};
    return ax;
}

// The link count replaces whatever the caller put in its bits: flags 0x80000001 with three links
// become 0x80300001.
void ToRecord(const Node& x, Orvan_ServerEntity_Node::Record& r)
{
    r.iVersion = x.iVersion;
    r.axEvents = EventsOf(x.xEvents);
    // Bits 20 to 27 count the links.
    r.uFlags = (x.uFlags & ~0x0FF00000u) | ((static_cast<u32>(x.xLinks.size()) & 0xFF) << 20);
    r.xPosition = x.xPosition;
    r.auLinks = ArrayOf<u32>(x.xLinks);
}

// A record holds its base's record whole, each with a version of its own, so the inner ToRecord
// fills that part.
void ToRecord(const OrientedNode& x, Orvan_ServerNode_OrientedNode::Record& r)
{
    r.iVersion = x.iVersion;
    ToRecord(x.xNode, r.xNode);
    r.xAngles = x.xAngles;
}

void ToRecord(const Spline& x, Orvan_ServerNode_Spline::Record& r)
{
    r.iVersion = x.iVersion;
    ToRecord(x.xNode, r.xNode);
    r.uFlags = x.uFlags;
    r.uFirstGUID = x.uFirstGUID;
    r.uStartNode = x.uStartNode;
    r.uEndNode = x.uEndNode;
    r.fValue = x.fValue;
    // COUNT_OF_POINTS stands for the real number of points; any other value is written as given,
    // even if it disagrees with the points.
    r.iPointCount = x.iPointCount != Spline::COUNT_OF_POINTS ? x.iPointCount : static_cast<i32>(x.xPoints.size());
    r.axOrientations = ArrayOf<Orvan_Quat>(x.xOrientations);
    r.axPoints = ArrayOf<Orvan_Vector_3>(x.xPoints);
    r.afDistances = ArrayOf<f32>(x.xDistances);
}

// Nests three deep: the lift spline fills its spline, which fills its node.
void ToRecord(const LiftSpline& x, Orvan_ServerNode_LiftSpline::Record& r)
{
    r.iVersion = x.iVersion;
    ToRecord(x.xSpline, r.xSpline);
    r.uFlags = x.uFlags;
    r.xGraph.uVersion = x.xGraph.uVersion;
    r.xGraph.uLegacyPoints = x.xGraph.uLegacyPoints;
    r.xGraph.afSamples = ArrayOf<f32>(x.xGraph.xSamples);
    r.fDuration = x.fDuration;
    r.fSecondTime = x.fSecondTime;
    r.uDroppedPairs = x.uDroppedPairs;
}

void ToRecord(const LiftNode& x, Orvan_ServerNode_LiftNode::Record& r)
{
    r.iVersion = x.iVersion;
    ToRecord(x.xOrientedNode, r.xOrientedNode);
    r.uFlags = x.uFlags;
}

void ToRecord(const StartPoint& x, Orvan_ServerEntity_StartPoint::Record& r)
{
    r.iVersion = x.iVersion;
    r.axEvents = EventsOf(x.xEvents);
    r.xPosition = x.xPosition;
    r.xOrientation = x.xOrientation;
    r.uFlags = x.uFlags;
}

// The bytes the class's own description writes for the writer's record.
template <class R, class T> std::vector<u8> Build(void (*pfnDescribe)(Orvan_RecordCodec&, R&), const T& rxRecord)
{
    R xRecord;
    // The overload is chosen by the types of both arguments. Build has to stay below the ToRecord
    // functions, since one declared after it would not be found.
    ToRecord(rxRecord, xRecord);
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { pfnDescribe(c, xRecord); });
}
} // namespace

// The describe function's second parameter tells Build which Record to create.
std::vector<u8> NodeBuffer(const Node& rxNode) { return Build(Orvan_ServerEntity_Node::DescribeNode, rxNode); }
std::vector<u8> OrientedNodeBuffer(const OrientedNode& rxNode)
{
    return Build(Orvan_ServerNode_OrientedNode::DescribeOrientedNode, rxNode);
}
std::vector<u8> SplineBuffer(const Spline& rxSpline) { return Build(Orvan_ServerNode_Spline::DescribeSpline, rxSpline); }
std::vector<u8> LiftSplineBuffer(const LiftSpline& rxSpline)
{
    return Build(Orvan_ServerNode_LiftSpline::DescribeLiftSpline, rxSpline);
}
std::vector<u8> LiftNodeBuffer(const LiftNode& rxNode) { return Build(Orvan_ServerNode_LiftNode::DescribeLiftNode, rxNode); }
std::vector<u8> StartPointBuffer(const StartPoint& rxPoint)
{
    return Build(Orvan_ServerEntity_StartPoint::DescribeStartPoint, rxPoint);
}

// Four points lie at x = -10, 0, 10 and 20, with two orientations and the distances 0, 10 and 20:
// always two fewer orientations than points and one fewer distance, from two points up.
Spline StraightSpline(int iPoints)
{
    Spline xSpline;
    for (int k = 0; k < iPoints; ++k)
    {
        xSpline.xPoints.push_back({static_cast<f32>(k - 1) * 10.0f, 0.0f, 0.0f});
        if (k < iPoints - 2)
            xSpline.xOrientations.push_back({0.0f, 0.0f, 0.0f, 1.0f});
        if (k < iPoints - 1)
            xSpline.xDistances.push_back(static_cast<f32>(k) * 10.0f);
    }
    return xSpline;
}

// The four points are one step before xFrom, xFrom, xTo and one step beyond. From y 0 to y 6 in 3
// seconds they have y = -6, 0, 6 and 12, and the distances are 0, 6 and 12.
LiftSpline StraightLiftTrack(u32 uStartNode, u32 uEndNode, const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo,
                             f32 fSeconds)
{
    LiftSpline xTrack;
    xTrack.xSpline.uStartNode = uStartNode;
    xTrack.xSpline.uEndNode = uEndNode;
    const Orvan_Vector_3 xStep = xTo - xFrom;
    const f32 fLength = xStep.Length();
    for (int k = 0; k < 4; ++k)
    {
        xTrack.xSpline.xPoints.push_back(xFrom + xStep * static_cast<f32>(k - 1));
        // The identity quaternion, so the track adds no turn.
        if (k < 2)
            xTrack.xSpline.xOrientations.push_back({0.0f, 0.0f, 0.0f, 1.0f});
        if (k < 3)
            xTrack.xSpline.xDistances.push_back(static_cast<f32>(k) * fLength);
    }
    xTrack.fDuration = fSeconds;
    // Two equal samples hold the speed constant, 6 / 3 = 2 units a second in that example;
    // fSeconds must not be 0.
    xTrack.xGraph.xSamples = {fLength / fSeconds, fLength / fSeconds};
    return xTrack;
}
} // namespace NodeChunkWriter
