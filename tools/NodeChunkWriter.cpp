#include "tools/NodeChunkWriter.h"

#include "engine/files/Orvan_Chunk_Stream.h"

namespace NodeChunkWriter
{
namespace
{
void PutServerPart(Orvan_Chunk_Stream& rxStream, const std::vector<Event>& xEvents)
{
    rxStream << 0u << static_cast<unsigned int>(xEvents.size());
    for (const Event& e : xEvents)
        rxStream << e.uEventId << e.uBlock;
}

void PutNode(Orvan_Chunk_Stream& rxStream, const Node& rxNode)
{
    rxStream << static_cast<int>(rxNode.iVersion);
    if (rxNode.iVersion > 0)
        PutServerPart(rxStream, rxNode.xEvents);
    if (rxNode.iVersion != 0 && rxNode.iVersion != 1)
        return;
    const u32 uFlags = (rxNode.uFlags & ~0x0FF00000u) | ((static_cast<u32>(rxNode.xLinks.size()) & 0xFF) << 20);
    rxStream << static_cast<unsigned int>(uFlags) << rxNode.xPosition;
    for (u32 uLink : rxNode.xLinks)
        rxStream << static_cast<unsigned int>(uLink);
}

void PutOrientedNode(Orvan_Chunk_Stream& rxStream, const OrientedNode& rxNode)
{
    rxStream << static_cast<int>(rxNode.iVersion);
    PutNode(rxStream, rxNode.xNode);
    if (rxNode.iVersion == 0)
        rxStream << rxNode.xAngles;
}

void PutSpline(Orvan_Chunk_Stream& rxStream, const Spline& rxSpline)
{
    rxStream << static_cast<int>(rxSpline.iVersion);
    if (rxSpline.iVersion != 0)
        return;
    PutNode(rxStream, rxSpline.xNode);
    const i32 iCount = rxSpline.iPointCount != Spline::COUNT_OF_POINTS ? rxSpline.iPointCount
                                                                   : static_cast<i32>(rxSpline.xPoints.size());
    rxStream << static_cast<unsigned int>(rxSpline.uFlags) << static_cast<unsigned int>(rxSpline.uFirstGUID)
             << static_cast<unsigned int>(rxSpline.uStartNode) << static_cast<unsigned int>(rxSpline.uEndNode)
             << rxSpline.fValue << static_cast<int>(iCount);
    for (const Orvan_Quat& q : rxSpline.xOrientations)
        rxStream << q;
    for (const Orvan_Vector_3& v : rxSpline.xPoints)
        rxStream << v;
    for (f32 f : rxSpline.xDistances)
        rxStream << f;
}

void PutGraph(Orvan_Chunk_Stream& rxStream, const Graph& rxGraph)
{
    const u32 G = rxGraph.uVersion;
    if (G >= 10002)
        rxStream << static_cast<unsigned int>(G) << 1u;
    else
    {
        // Below 10000 the version word is the point count itself.
        const u32 uPoints = G < 10000 ? G : rxGraph.uLegacyPoints;
        rxStream << static_cast<unsigned int>(G);
        if (G >= 10000)
            rxStream << static_cast<unsigned int>(uPoints);
        rxStream.WritePadding(8 * uPoints + (G == 10001 ? 12 : 0), 0);
    }
    rxStream << static_cast<unsigned int>(rxGraph.xSamples.size());
    for (f32 f : rxGraph.xSamples)
        rxStream << f;
}
void PutLiftSpline(Orvan_Chunk_Stream& rxStream, const LiftSpline& rxSpline)
{
    rxStream << static_cast<int>(rxSpline.iVersion);
    PutSpline(rxStream, rxSpline.xSpline);
    if (rxSpline.iVersion > 1)
        return;
    rxStream << static_cast<unsigned int>(rxSpline.uFlags);
    PutGraph(rxStream, rxSpline.xGraph);
    rxStream << rxSpline.fDuration;
    if (rxSpline.iVersion >= 1)
        rxStream << rxSpline.fSecondTime;
    else
    {
        rxStream << static_cast<unsigned int>(rxSpline.uDroppedPairs);
        rxStream.WritePadding(8 * rxSpline.uDroppedPairs, 0);
    }
}

void PutLiftNode(Orvan_Chunk_Stream& rxStream, const LiftNode& rxNode)
{
    rxStream << static_cast<int>(rxNode.iVersion);
    if (rxNode.iVersion > 0)
        return;
    PutOrientedNode(rxStream, rxNode.xOrientedNode);
    rxStream << static_cast<unsigned int>(rxNode.uFlags);
}

void PutStartPoint(Orvan_Chunk_Stream& rxStream, const StartPoint& rxPoint)
{
    rxStream << static_cast<int>(rxPoint.iVersion);
    if (rxPoint.iVersion >= 1)
        PutServerPart(rxStream, rxPoint.xEvents);
    if (rxPoint.iVersion < 2)
        rxStream << rxPoint.xPosition << rxPoint.xOrientation << static_cast<unsigned int>(rxPoint.uFlags);
}

template <class T> std::vector<u8> Build(void (*pfnPut)(Orvan_Chunk_Stream&, const T&), const T& rxRecord)
{
    Orvan_Chunk_Memory_Stream xStream;
    pfnPut(xStream, rxRecord);
    const u8* p = xStream.GetBuffer();
    return p ? std::vector<u8>(p, p + xStream.GetPosition()) : std::vector<u8>();
}
} // namespace

std::vector<u8> NodeBuffer(const Node& rxNode) { return Build(PutNode, rxNode); }
std::vector<u8> OrientedNodeBuffer(const OrientedNode& rxNode) { return Build(PutOrientedNode, rxNode); }
std::vector<u8> SplineBuffer(const Spline& rxSpline) { return Build(PutSpline, rxSpline); }
std::vector<u8> LiftSplineBuffer(const LiftSpline& rxSpline) { return Build(PutLiftSpline, rxSpline); }
std::vector<u8> LiftNodeBuffer(const LiftNode& rxNode) { return Build(PutLiftNode, rxNode); }
std::vector<u8> StartPointBuffer(const StartPoint& rxPoint) { return Build(PutStartPoint, rxPoint); }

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
} // namespace NodeChunkWriter
