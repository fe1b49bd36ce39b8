#pragma once
// Chunk buffers of nodes, oriented nodes, splines, lift nodes, lift splines
// and start points, in every layout their readers accept, for tests, fuzz
// seeds and the benchmarks, built through the classes' own record
// descriptions.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

#include <vector>

namespace NodeChunkWriter
{
struct Event
{
    u16 uEventId = 0;
    u16 uBlock = 0;
};

struct Node
{
    i32 iVersion = 1;
    // The server part, written from version 1.
    std::vector<Event> xEvents;
    // Bits 20 to 27 are replaced by the number of links.
    u32 uFlags = 0x80040000u;
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    std::vector<u32> xLinks;
};

struct OrientedNode
{
    i32 iVersion = 0;
    Node xNode;
    Orvan_Euler_3 xAngles = {0.0f, 0.0f, 0.0f};
};

struct Spline
{
    i32 iVersion = 0;
    Node xNode;
    u32 uFlags = 0;
    u32 uFirstGUID = 999;
    u32 uStartNode = 999;
    u32 uEndNode = 999;
    f32 fValue = 0.0f;
    // The point count written; by default the number of points given.
    static constexpr i32 COUNT_OF_POINTS = -0x7FFFFFFF - 1;
    i32 iPointCount = COUNT_OF_POINTS;
    std::vector<Orvan_Quat> xOrientations;
    std::vector<Orvan_Vector_3> xPoints;
    std::vector<f32> xDistances;
};

// A speed or distance graph block of any version; older blocks carry
// legacy points, which the writer fills with zeros.
struct Graph
{
    u32 uVersion = 10003;
    u32 uLegacyPoints = 0;
    std::vector<f32> xSamples;
};

struct LiftSpline
{
    i32 iVersion = 1;
    Spline xSpline;
    u32 uFlags = 0;
    Graph xGraph;
    f32 fDuration = 0.0f;
    // Version 1 and above.
    f32 fSecondTime = 0.0f;
    // Version 0: pairs of floats the reader drops.
    u32 uDroppedPairs = 0;
};

struct LiftNode
{
    i32 iVersion = 0;
    OrientedNode xOrientedNode;
    u32 uFlags = 0;
};

struct StartPoint
{
    i32 iVersion = 1;
    std::vector<Event> xEvents;
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    u32 uFlags = 0x80000000u;
};

std::vector<u8> NodeBuffer(const Node& rxNode);
std::vector<u8> OrientedNodeBuffer(const OrientedNode& rxNode);
std::vector<u8> SplineBuffer(const Spline& rxSpline);
std::vector<u8> LiftSplineBuffer(const LiftSpline& rxSpline);
std::vector<u8> LiftNodeBuffer(const LiftNode& rxNode);
std::vector<u8> StartPointBuffer(const StartPoint& rxPoint);

// A spline of n points along x (point k at (k - 1) * 10, 0, 0), identity
// orientations and distances k * 10: the fixture of the lift tests.
Spline StraightSpline(int iPoints);

// A lift's track straight from node to node, xFrom to xTo, with a control
// point beyond each end, covered at a steady speed in fSeconds.
LiftSpline StraightLiftTrack(u32 uStartNode, u32 uEndNode, const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo,
                             f32 fSeconds);
} // namespace NodeChunkWriter
