/*
 * Loads lift nodes and lift splines from big-endian chunk records built by the test writers, then
 * checks what was read, how messages change it, and what bytes are written back. Straight makes
 * one spline of round numbers, so an expected position can be worked out by hand from its length,
 * duration and graph. Loaded nodes enter static lists keyed by GUID, which is why loops hand out a
 * new GUID for each record. The last test cuts or corrupts the same records and expects nothing to
 * load or stay listed.
 */
#include "engine/entity/Orvan_ServerNode_LiftNode.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"
#include "tests/engine/entity/LevelLogicTestSupport.h"
#include "tests/engine/entity/NodeTestSupport.h"

#include <cmath>
#include <limits>

using namespace LevelLogicTest;
using namespace NodeTest;

namespace
{
// Block n sends type 100 + n to the watcher.
class Lifts : public LogicFixture
{
};

// A straight lift spline of length L = 40 (six points, stations at x = 0 to
// 40) taking T = 8 seconds, with the given graph.
NodeChunkWriter::LiftSpline Straight(const std::vector<f32>& xSamples, u32 uFlags = 0)
{
    // The tests work with L = 40 and T = 8, so a constant speed of L / T = 5 covers the spline
    // exactly. The second time of 3 differs from the duration, so a reader that swapped the two
    // would be caught.
    NodeChunkWriter::LiftSpline x;
    x.xSpline = NodeChunkWriter::StraightSpline(7);
    x.xSpline.xDistances = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f, 0.0f};
    x.uFlags = uFlags;
    x.xGraph.xSamples = xSamples;
    x.fDuration = 8.0f;
    x.fSecondTime = 3.0f;
    return x;
}

Orvan_ServerNode_LiftSpline* LoadLiftSpline(u32 uGUID, const NodeChunkWriter::LiftSpline& rxRecord)
{
    return Load<Orvan_ServerNode_LiftSpline>(64, uGUID, NodeChunkWriter::LiftSplineBuffer(rxRecord));
}

// A null graph gives an empty vector, so a missing graph shows up as a failed comparison and not
// as a crash.
std::vector<f32> Samples(const Orvan_Graph<float>* pxGraph)
{
    return pxGraph ? std::vector<f32>(pxGraph->GetSamples(), pxGraph->GetSamples() + pxGraph->GetSampleCount())
                   : std::vector<f32>();
}
} // namespace

TEST_F(Lifts, ALiftNodeReadsItsFlagsAndKeepsItsLists)
{
    NodeChunkWriter::LiftNode xRecord;
    xRecord.xOrientedNode.xNode.xLinks = {300, 301};
    xRecord.xOrientedNode.xNode.xPosition = {0.0f, 5.0f, 0.0f};
    xRecord.xOrientedNode.xAngles = {0.0f, 1.5f, 0.0f};
    // The top bit is the one IsStopHere answers for; the low bits 0x11 are there to show that the
    // rest of the word is kept unchanged.
    xRecord.uFlags = 0x80000011u;
    auto* pxNode = Load<Orvan_ServerNode_LiftNode>(63, 6000, NodeChunkWriter::LiftNodeBuffer(xRecord));
    ASSERT_NE(pxNode, nullptr);
    EXPECT_EQ(pxNode->GetClassification(), 63);
    // The node is registered twice, in the list of its own class and in that of the base node, and
    // must be found through both.
    EXPECT_EQ(Orvan_ServerNode_LiftNode::s_xNodeList.Find(6000), pxNode);
    EXPECT_EQ(Orvan_ServerEntity_Node::s_xNodeList.Find(6000), pxNode);
    EXPECT_TRUE(pxNode->IsStopHere());
    EXPECT_EQ(pxNode->GetLiftNodeFlags(), 0x80000011u);
    EXPECT_EQ(pxNode->GetLink(1), 301u);
    EXPECT_EQ(pxNode->GetOrientation().y, 1.5f);
    // Class 63 descends from 54 and 53. Class 59 belongs to the lift spline's line, which shares
    // only 53 with this one.
    for (u16 c : {63, 54, 53})
        EXPECT_TRUE(pxNode->IsBaseOrDerivativeOf(c)) << c;
    EXPECT_FALSE(pxNode->IsBaseOrDerivativeOf(59));
    EXPECT_EQ(Written(*pxNode), NodeChunkWriter::LiftNodeBuffer(xRecord));

    // A later version reads nothing further.
    xRecord.iVersion = 1;
    pxNode = Load<Orvan_ServerNode_LiftNode>(63, 6001, NodeChunkWriter::LiftNodeBuffer(xRecord));
    ASSERT_NE(pxNode, nullptr);
    EXPECT_EQ(pxNode->GetLiftNodeFlags(), 0u);
    EXPECT_EQ(pxNode->GetLinkCount(), 0u);
    EXPECT_EQ(pxNode->GetPosition(), (Orvan_Vector_3{0.0f, 0.0f, 0.0f}));

    // Deletion has to take the node out of both lists; an entry left in either would point at
    // freed memory.
    delete pxNode;
    EXPECT_EQ(Orvan_ServerNode_LiftNode::s_xNodeList.Find(6001), nullptr);
    EXPECT_EQ(Orvan_ServerEntity_Node::s_xNodeList.Find(6001), nullptr);
}

TEST_F(Lifts, Message72SetsOrClearsTheStopBitAndClearingWins)
{
    // One node serves all the cases, so its stop bit carries over from one case to the next.
    Orvan_ServerNode_LiftNode xNode(6100);
    struct Case
    {
        std::vector<u32> xPayload;
        bool bBefore, bAfter;
    };
    // 0x80000000 sets the bit and 0x40000000 clears it. With both, 0xC0000000, the node ends up
    // cleared. A word with neither bit, or an empty payload, leaves the state alone but still
    // counts as handled, and a second word does not disturb the first.
    const Case axCases[] = {
        {{0x80000000u}, false, true}, {{0x40000000u}, true, false}, {{0xC0000000u}, true, false},
        {{0x00000001u}, true, true},  {{}, true, true},            {{0x80000000u, 0}, false, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.xPayload.empty() ? 0 : c.xPayload[0]);
        // Brings the node to the state the case starts from, using the message itself, and only if
        // the previous case left it otherwise.
        if (xNode.IsStopHere() != c.bBefore)
            Deliver(xNode, 72, {c.bBefore ? 0x80000000u : 0x40000000u});
        EXPECT_TRUE(Deliver(xNode, 72, c.xPayload));
        EXPECT_EQ(xNode.IsStopHere(), c.bAfter);
    }
    EXPECT_FALSE(xNode.HandleMessage(nullptr));
    // The node's messages still reach the node.
    EXPECT_TRUE(Deliver(xNode, 4));
    EXPECT_FALSE(xNode.IsAvailable());
}

TEST_F(Lifts, ArrivalSendsTheBlocksOfEvent11)
{
    NodeChunkWriter::LiftNode xRecord;
    // Event 10 is a decoy: its block 1 must stay silent, so exactly one message arrives, the one
    // of block 2, with the node as its sender.
    xRecord.xOrientedNode.xNode.xEvents = {{10, 1}, {11, 2}};
    auto* pxNode = Load<Orvan_ServerNode_LiftNode>(63, 6200, NodeChunkWriter::LiftNodeBuffer(xRecord));
    ASSERT_NE(pxNode, nullptr);
    pxNode->SendOnArrivalMessages();
    ASSERT_EQ(g_axReceived.size(), 1u);
    EXPECT_EQ(g_axReceived[0].uSender, 6200u);
    EXPECT_EQ(Fired(), std::vector<u16>{2});
}

TEST_F(Lifts, ALiftSplineStartsWithTheDefaultGraph)
{
    // Version 2 reads the spline alone.
    NodeChunkWriter::LiftSpline xRecord = Straight({5.0f});
    xRecord.iVersion = 2;
    auto* pxSpline = LoadLiftSpline(6300, xRecord);
    ASSERT_NE(pxSpline, nullptr);
    EXPECT_EQ(pxSpline->GetClassification(), 64);
    EXPECT_EQ(Orvan_ServerNode_LiftSpline::s_xLiftSplineList.Find(6300), pxSpline);
    EXPECT_EQ(pxSpline->GetLength(), 40.0f);
    EXPECT_EQ(pxSpline->GetDuration(), 0.0f);
    // Without a graph in the record the spline still has one: 16 samples of 1.75, a constant
    // speed, over x from 0 to 1.
    EXPECT_EQ(Samples(pxSpline->GetSpeedGraph()), std::vector<f32>(16, 1.75f));
    EXPECT_EQ(pxSpline->GetSpeedGraph()->GetPointCount(), 4u);
    EXPECT_EQ(pxSpline->GetSpeedGraph()->GetXEnd(), 1.0f);
    for (u16 c : {64, 59, 53})
        EXPECT_TRUE(pxSpline->IsBaseOrDerivativeOf(c)) << c;
    EXPECT_FALSE(pxSpline->IsBaseOrDerivativeOf(63));
    // The spline's own messages.
    EXPECT_TRUE(Deliver(*pxSpline, 67));
    EXPECT_TRUE(pxSpline->IsBarred());

    // The default graph is constant: written as one sample.
    const std::vector<u8> xWritten = Written(*pxSpline);
    // Reading the bytes into a second spline shows the round trip: 16 equal samples go out as one
    // and come back as one, which describes the same speed.
    Orvan_ServerNode_LiftSpline xBack(6301);
    ReadInto(xBack, xWritten);
    EXPECT_EQ(Samples(xBack.GetSpeedGraph()), std::vector<f32>{1.75f});
}

TEST_F(Lifts, EveryGraphBlockVersionGivesTheSameSamples)
{
    const std::vector<f32> xSamples = {0.5f, 2.0f, 3.5f};
    u32 uGUID = 6400;
    // The values lie on both sides of 10000 and go down to 0, because the graph block's layout
    // depends on its version. The five legacy points are skipped where present: the samples match
    // and the point count stays 0. Duration and second time follow the graph, so they would be
    // wrong if the reader consumed too much or too little.
    for (u32 uVersion : {9999u, 10000u, 10001u, 10002u, 10003u, 3u, 0u})
    {
        SCOPED_TRACE(uVersion);
        NodeChunkWriter::LiftSpline xRecord = Straight(xSamples);
        xRecord.xGraph.uVersion = uVersion;
        xRecord.xGraph.uLegacyPoints = 5;
        auto* pxSpline = LoadLiftSpline(uGUID++, xRecord);
        ASSERT_NE(pxSpline, nullptr);
        EXPECT_EQ(Samples(pxSpline->GetSpeedGraph()), xSamples);
        EXPECT_EQ(pxSpline->GetSpeedGraph()->GetPointCount(), 0u);
        EXPECT_EQ(pxSpline->GetDuration(), 8.0f);
        EXPECT_EQ(pxSpline->GetSecondTime(), 3.0f);
    }
    // Version 0 records drop their pairs and carry no second time.
    NodeChunkWriter::LiftSpline xOld = Straight(xSamples, 0x10000000u);
    // This is the version of the whole record, not of the graph block tested above. The second
    // time reads as 0 although Straight supplies 3.
    xOld.iVersion = 0;
    xOld.uDroppedPairs = 3;
    auto* pxOld = LoadLiftSpline(uGUID, xOld);
    ASSERT_NE(pxOld, nullptr);
    EXPECT_EQ(pxOld->GetLiftSplineFlags(), 0x10000000u);
    EXPECT_EQ(pxOld->GetDuration(), 8.0f);
    EXPECT_EQ(pxOld->GetSecondTime(), 0.0f);
}

TEST_F(Lifts, TimeOnTheSplineFollowsTheGraph)
{
    const float L = 40.0f, T = 8.0f;
    struct Case
    {
        const char* pszName;
        std::vector<f32> xSamples;
        u32 uFlags;
        float fTime, fX, fLeftOver;
    };
    // Samples are spread evenly over the duration, and a speed graph is integrated to give
    // distance. For the ramp 0 to 10 at 4 s the speed is 5, so the distance is 4 * 5 / 2 = 10, or
    // L / 4. At 6 s it is 6 * 7.5 / 2 = 22.5, or 9/16 of L. With flag 0x10000000 the sample is
    // multiplied by T instead: at 4 s, 2.5 * 8 = 20. Time past the end is returned as left over,
    // 12 - 8 = 4 s; negative time stays at the start.
    const Case axCases[] = {
        // One sample s = L / T: constant speed.
        {"constant", {L / T}, 0, 0.0f, 0.0f, 0.0f},
        {"constant", {L / T}, 0, T / 2, L / 2, 0.0f},
        {"constant", {L / T}, 0, T, L, 0.0f},
        {"constant", {L / T}, 0, 1.5f * T, L, 0.5f * T},
        // A ramp from 0 to 2 L / T: a quarter of the way at half the time.
        {"ramp", {0.0f, 2.0f * L / T}, 0, T / 2, L / 4, 0.0f},
        {"ramp", {0.0f, 2.0f * L / T}, 0, T, L, 0.0f},
        {"ramp", {0.0f, 1.0f * L / T, 2.0f * L / T}, 0, T / 4, L / 16, 0.0f},
        {"ramp", {0.0f, 1.0f * L / T, 2.0f * L / T}, 0, T * 0.75f, L * 9 / 16, 0.0f},
        // Distance graph of samples 0 and L / T: linear, holding the last sample.
        {"distance", {0.0f, L / T}, 0x10000000u, T / 2, L / 2, 0.0f},
        {"distance", {0.0f, L / T}, 0x10000000u, T, L, 0.0f},
        {"distance", {0.0f, L / T}, 0x10000000u, 2 * T, L, T},
        {"distance", {0.0f, L / T}, 0x10000000u, -T, 0.0f, 0.0f},
    };
    u32 uGUID = 6500;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(std::string(c.pszName) + " " + std::to_string(c.fTime));
        auto* pxSpline = LoadLiftSpline(uGUID++, Straight(c.xSamples, c.uFlags));
        ASSERT_NE(pxSpline, nullptr);
        Orvan_Vector_3 xPosition;
        Orvan_Quat xOrientation;
        EXPECT_FLOAT_EQ(pxSpline->GetPositionFromTime(c.fTime, xPosition, &xOrientation), c.fLeftOver);
        EXPECT_NEAR(xPosition.x, c.fX, 1e-4f);
        EXPECT_EQ(xOrientation.w, 1.0f);
    }
}

TEST_F(Lifts, ASplineOfNoDurationIsPassedAtOnce)
{
    u32 uGUID = 6600;
    // NaN compares false with everything, so it has to land in the same branch as zero and
    // negative durations.
    for (float fDuration : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(fDuration);
        NodeChunkWriter::LiftSpline xRecord = Straight({5.0f});
        xRecord.fDuration = fDuration;
        auto* pxSpline = LoadLiftSpline(uGUID++, xRecord);
        ASSERT_NE(pxSpline, nullptr);
        // Starts away from the origin, so the check below proves that the start position was
        // written. All of the 1.25 s comes back for the caller to spend further on, while a
        // negative time comes back as 0.
        Orvan_Vector_3 xPosition = {9, 9, 9};
        EXPECT_EQ(pxSpline->GetPositionFromTime(1.25f, xPosition, nullptr), 1.25f);
        EXPECT_EQ(xPosition, (Orvan_Vector_3{0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(pxSpline->GetPositionFromTime(-1.0f, xPosition, nullptr), 0.0f);
    }
    // No length: only the start.
    NodeChunkWriter::LiftSpline xFlat = Straight({5.0f});
    // With a length of 0 there is nothing to divide the distance by, so the proportion has to be 0
    // and not NaN.
    xFlat.xSpline.xDistances.assign(6, 0.0f);
    auto* pxFlat = LoadLiftSpline(uGUID, xFlat);
    ASSERT_NE(pxFlat, nullptr);
    EXPECT_EQ(pxFlat->GetProportionFromTime(4.0f), 0.0f);
}

TEST_F(Lifts, AGraphWithoutSamplesKeepsTheGraphThereIs)
{
    // An empty sample list replaces nothing, so the default of 1.75 remains, while the duration
    // behind it in the record is still read.
    NodeChunkWriter::LiftSpline xRecord = Straight({});
    auto* pxSpline = LoadLiftSpline(6700, xRecord);
    ASSERT_NE(pxSpline, nullptr);
    EXPECT_EQ(Samples(pxSpline->GetSpeedGraph()), std::vector<f32>(16, 1.75f));
    EXPECT_EQ(pxSpline->GetDuration(), 8.0f);
    // 1.75 units a second over 8 seconds: 14 of 40.
    EXPECT_NEAR(pxSpline->GetProportionFromTime(8.0f), 14.0f / 40.0f, 1e-6f);
}

TEST_F(Lifts, TheWriterShortensConstantAndStraightGraphs)
{
    Orvan_ServerNode_LiftSpline xSpline(6800);
    ReadInto(xSpline, NodeChunkWriter::LiftSplineBuffer(Straight({1.0f, 4.0f, 2.0f})));
    struct Case
    {
        Orvan_Graph<float>* pxGraph;
        std::vector<f32> xWritten;
    };
    // A null graph leaves the loaded one in place, and its bent samples must be written in full. A
    // straight run from 2 to 6 needs only its two ends, and a constant one a single sample.
    const Case axCases[] = {
        {nullptr, {1.0f, 4.0f, 2.0f}},
        {new Orvan_Graph<float>(5, 2.0f, 6.0f, 0.0f, 1.0f), {2.0f, 6.0f}},
        {new Orvan_Graph<float>(5, 3.0f, 3.0f, 0.0f, 1.0f), {3.0f}},
    };
    for (const Case& c : axCases)
    {
        xSpline.SetSpeedGraph(c.pxGraph);
        Orvan_ServerNode_LiftSpline xBack(6801);
        ReadInto(xBack, Written(xSpline));
        EXPECT_EQ(Samples(xBack.GetSpeedGraph()), c.xWritten);
        EXPECT_EQ(xBack.GetDuration(), 8.0f);
        EXPECT_EQ(xBack.GetSecondTime(), 3.0f);
        EXPECT_EQ(xBack.GetLength(), 40.0f);
    }
}

TEST_F(Lifts, ACutOrOversizedLiftRecordIsRefused)
{
    // Version 10001 with two legacy points gives the record every part a graph block can hold
    // here, so the cuts below also fall inside the legacy points.
    NodeChunkWriter::LiftSpline xRecord = Straight({1.0f, 2.0f});
    xRecord.xGraph.uVersion = 10001;
    xRecord.xGraph.uLegacyPoints = 2;
    const std::vector<u8> xSpline = NodeChunkWriter::LiftSplineBuffer(xRecord);
    NodeChunkWriter::LiftNode xNode;
    xNode.xOrientedNode.xNode.xLinks = {1};
    const std::vector<u8> xLiftNode = NodeChunkWriter::LiftNodeBuffer(xNode);
    for (const auto& [uClass, xFull] : {std::pair{u16(64), xSpline}, std::pair{u16(63), xLiftNode}})
    {
        // Tries every proper prefix, from no bytes to one short of the whole, so each read in both
        // loaders meets the end of the data once.
        for (size_t n = 0; n < xFull.size(); ++n)
        {
            const std::vector<u8> xCut(xFull.begin(), xFull.begin() + static_cast<long>(n));
            ASSERT_EQ(Load<Orvan_ServerEntity_Node>(uClass, 6900, xCut), nullptr) << uClass << " " << n;
        }
    }
    // Counts far beyond the record: legacy points, then samples.
    xRecord.xGraph.uVersion = 10000;
    xRecord.xGraph.uLegacyPoints = 0;
    std::vector<u8> xPoints = NodeChunkWriter::LiftSplineBuffer(xRecord);
    // Counting back from the end: second time 4, duration 4, two samples 8, sample count 4 and
    // legacy count 4 make 24 bytes. The sample count below sits at 16, since that record has one
    // sample and so 4 + 4 + 4 + 4.
    Orvan_BE_WriteU32(&xPoints[xPoints.size() - 24], 0xFFFFFFFFu);
    EXPECT_EQ(Load<Orvan_ServerNode_LiftSpline>(64, 6901, xPoints), nullptr);
    xRecord = Straight({1.0f});
    std::vector<u8> xSamples = NodeChunkWriter::LiftSplineBuffer(xRecord);
    Orvan_BE_WriteU32(&xSamples[xSamples.size() - 16], 0xFFFFFFFFu);
    EXPECT_EQ(Load<Orvan_ServerNode_LiftSpline>(64, 6902, xSamples), nullptr);
    // A refused record must not leave a half-built spline registered.
    EXPECT_TRUE(Orvan_ServerNode_LiftSpline::s_xLiftSplineList.IsEmpty());
}
