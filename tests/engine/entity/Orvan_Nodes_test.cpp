/*
 * Checks level nodes, oriented nodes and spline tracks from their binary records through to the
 * answers they give. Records are described with NodeChunkWriter, turned into buffers, read by Load
 * or ReadInto, queried, and in several tests written back for a byte comparison. Load builds an
 * entity from a class number and a GUID and gives null when the record is refused; ReadInto fills
 * an object the test already has. Class 53 is the plain node, and 54 and 59 both build on it.
 * Spline tests take their expected positions from SmoothTrackPosition and blends from Slerp, which
 * have tests of their own.
 */
#include "engine/cutscene/Orvan_Cutscene_Track.h"
#include "engine/entity/Orvan_ServerEntity_Node.h"
#include "engine/entity/Orvan_ServerNode_OrientedNode.h"
#include "engine/entity/Orvan_ServerNode_Spline.h"
#include "tests/engine/entity/NodeTestSupport.h"

#include <cmath>
#include <limits>

using namespace LevelTest;
using namespace NodeTest;

namespace
{
class Nodes : public Fixture
{
};

// Counts the activation hooks.
class CountingNode : public Orvan_ServerEntity_Node
{
public:
    explicit CountingNode(u32 uGUID) : Orvan_ServerEntity_Node(uGUID) {}
    // The hooks count real changes of the active bit, not messages received.
    void OnActivation() override { ++m_iActivations; }
    void OnDeactivation() override { ++m_iDeactivations; }
    void SetFlags(u32 uFlags) { m_uNodeFlags = uFlags; }
    int m_iActivations = 0;
    int m_iDeactivations = 0;
};

// NaN fails every ordered comparison, so an ordinary range clamp can let it through; the spline
// tests feed it in as a distance and as a proportion.
const float s_fNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectNear(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// Compares component by component and so tells q from -q; use it only where the sign is settled,
// and ExpectSameRotation otherwise.
void ExpectNear(const Orvan_Quat& a, const Orvan_Quat& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
    EXPECT_NEAR(a.w, b.w, fTolerance);
}

// q and -q are the same rotation.
void ExpectSameRotation(const Orvan_Quat& a, const Orvan_Quat& b)
{
    // For unit quaternions the dot product is 1 or -1 when the rotations agree, and the absolute
    // value drops the sign. Unnormalised input would give a wrong answer.
    EXPECT_NEAR(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, 1e-5f);
}

// Six points on a bent path; stations are points 1 to 4, each with its own
// orientation; the last distance is not used.
NodeChunkWriter::Spline SixPoints()
{
    NodeChunkWriter::Spline x;
    x.xNode.xEvents = {{11, 3}};
    x.xNode.xLinks = {70, 71};
    x.xNode.xPosition = {1.0f, 2.0f, 3.0f};
    x.uFlags = 0x00000005u;
    x.uFirstGUID = 900;
    x.uStartNode = 901;
    x.uEndNode = 902;
    x.fValue = 2.5f;
    // The first and last points only shape the ends of the curve; the path itself runs from point
    // 1 to point 4.
    x.xPoints = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 1}, {4, 0, 1}, {5, 0, 0}};
    const float s = std::sqrt(0.5f);
    // No turn, a quarter turn about z, a quarter turn about y, then identity written negated,
    // which makes the last segment depend on the choice of the shorter arc.
    x.xOrientations = {{0, 0, 0, 1}, {0, 0, s, s}, {0, s, 0, s}, {0, 0, 0, -1}};
    // Measured from the first station, so the fourth value, 4.25, is the path length. 99 is far
    // off on purpose: it would show at once if it were used.
    x.xDistances = {0.0f, 1.5f, 3.0f, 4.25f, 99.0f};
    return x;
}
} // namespace

TEST_F(Nodes, ANodeReadsItsRecordOfEachVersion)
{
    NodeChunkWriter::Node xRecord;
    xRecord.uFlags = 0xC0000000u;
    xRecord.xPosition = {4.0f, 5.0f, 6.0f};
    xRecord.xLinks = {10, 20, 30};
    xRecord.xEvents = {{1, 7}, {2, 8}};

    // Version 1: server part, flags, position, links; written back byte for byte.
    auto* pxNode = Load<Orvan_ServerEntity_Node>(53, 5000, NodeChunkWriter::NodeBuffer(xRecord));
    ASSERT_NE(pxNode, nullptr);
    EXPECT_EQ(pxNode->GetClassification(), 53);
    EXPECT_EQ(Orvan_ServerEntity_Node::s_xNodeList.Find(5000), pxNode);
    // Reading adds 0x00300000 to the stored 0xC0000000. The written record matches the original
    // again, so those two bits are not saved.
    EXPECT_EQ(pxNode->GetNodeFlags(), 0xC0300000u);
    EXPECT_EQ(pxNode->GetPosition(), (Orvan_Vector_3{4.0f, 5.0f, 6.0f}));
    ASSERT_EQ(pxNode->GetLinkCount(), 3u);
    EXPECT_EQ(pxNode->GetLink(2), 30u);
    // An index past the last link answers 999 instead of reading beyond the list.
    EXPECT_EQ(pxNode->GetLink(3), 999u);
    EXPECT_EQ(pxNode->GetEventCount(), 2);
    EXPECT_EQ(Written(*pxNode), NodeChunkWriter::NodeBuffer(xRecord));
    // Never updated.
    EXPECT_EQ(Orvan_Entity_Server::s_xUpdateableList.FindFirst([](const Orvan_Entity_Server* p) {
                  return p->GetGUID() == 5000;
              }),
              nullptr);

    // Version 0: no server part; the flags follow the version word.
    xRecord.iVersion = 0;
    // xRecord still lists two events, but they travel in the server part, so this node ends up
    // with none.
    pxNode = Load<Orvan_ServerEntity_Node>(53, 5001, NodeChunkWriter::NodeBuffer(xRecord));
    ASSERT_NE(pxNode, nullptr);
    EXPECT_EQ(pxNode->GetNodeFlags(), 0xC0300000u);
    EXPECT_EQ(pxNode->GetEventCount(), 0);
    EXPECT_EQ(pxNode->GetLink(0), 10u);

    // Version 2: the server part only; the node keeps its construction values.
    xRecord.iVersion = 2;
    pxNode = Load<Orvan_ServerEntity_Node>(53, 5002, NodeChunkWriter::NodeBuffer(xRecord));
    ASSERT_NE(pxNode, nullptr);
    EXPECT_EQ(pxNode->GetEventCount(), 2);
    // 0x80040000 is the constructor's flag word; 0x80000000 in it is the active bit.
    EXPECT_EQ(pxNode->GetNodeFlags(), 0x80040000u);
    EXPECT_EQ(pxNode->GetPosition(), (Orvan_Vector_3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(pxNode->GetLinkCount(), 0u);
    EXPECT_TRUE(pxNode->IsBaseOrDerivativeOf(53));
    EXPECT_FALSE(pxNode->IsBaseOrDerivativeOf(54));

    // Without links nothing follows the position.
    xRecord = {};
    const std::vector<u8> xBare = NodeChunkWriter::NodeBuffer(xRecord);
    pxNode = Load<Orvan_ServerEntity_Node>(53, 5003, xBare);
    ASSERT_NE(pxNode, nullptr);
    EXPECT_EQ(pxNode->GetLinkCount(), 0u);
    EXPECT_EQ(Written(*pxNode), xBare);
}

TEST_F(Nodes, MessagesSwitchTheActiveBitAndAreAlwaysTaken)
{
    CountingNode xNode(5100);
    struct Case
    {
        u16 uType;
        bool bActiveAfter;
        int iActivations, iDeactivations;
    };
    // Starts active: 3 changes nothing, 4 deactivates once, 4 again nothing.
    const Case axCases[] = {{3, true, 0, 0}, {4, false, 0, 1}, {4, false, 0, 1}, {3, true, 1, 1}};
    // The rows share one node and the counts add up, so their order is part of the test.
    for (const Case& c : axCases)
    {
        // True even when the bit already had the wanted value: the message is taken whether or not
        // it changes anything.
        EXPECT_TRUE(Deliver(xNode, c.uType));
        EXPECT_EQ(xNode.IsAvailable(), c.bActiveAfter);
        EXPECT_EQ(xNode.m_iActivations, c.iActivations);
        EXPECT_EQ(xNode.m_iDeactivations, c.iDeactivations);
    }
    // Unavailable even while active.
    xNode.SetFlags(0xC0000000u);
    // 0xC0000000 is the active bit plus 0x40000000, and the latter is enough to make the node
    // unavailable.
    EXPECT_FALSE(xNode.IsAvailable());
    // A type the node does not handle and a null message are both answered with false.
    EXPECT_FALSE(Deliver(xNode, 5));
    EXPECT_FALSE(xNode.HandleMessage(nullptr));
}

TEST_F(Nodes, TheOrientedNodeReadsItsAnglesOnlyFromVersion0)
{
    NodeChunkWriter::OrientedNode xRecord;
    xRecord.xNode.xPosition = {1.0f, 1.0f, 1.0f};
    xRecord.xNode.xLinks = {44};
    xRecord.xAngles = {0.5f, -1.0f, 2.0f};

    Orvan_ServerNode_OrientedNode xNode(5200);
    EXPECT_EQ(xNode.GetClassification(), 54);
    EXPECT_TRUE(xNode.IsBaseOrDerivativeOf(54));
    EXPECT_TRUE(xNode.IsBaseOrDerivativeOf(53));
    EXPECT_FALSE(xNode.IsBaseOrDerivativeOf(59));
    ReadInto(xNode, NodeChunkWriter::OrientedNodeBuffer(xRecord));
    EXPECT_EQ(xNode.GetOrientation().y, -1.0f);
    EXPECT_EQ(xNode.GetLink(0), 44u);
    EXPECT_EQ(Written(xNode), NodeChunkWriter::OrientedNodeBuffer(xRecord));

    xRecord.iVersion = 1;
    Orvan_ServerNode_OrientedNode xLater(5201);
    // Version 1 still reads the node part, hence the position below, but leaves the angles at
    // zero.
    ReadInto(xLater, NodeChunkWriter::OrientedNodeBuffer(xRecord));
    EXPECT_EQ(xLater.GetPosition(), (Orvan_Vector_3{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(xLater.GetOrientation().x, 0.0f);
    EXPECT_EQ(xLater.GetOrientation().z, 0.0f);
}

TEST_F(Nodes, ACutNodeRecordIsRefused)
{
    NodeChunkWriter::Node xNode;
    xNode.xEvents = {{1, 2}};
    xNode.xLinks = {5, 6};
    NodeChunkWriter::Spline xSpline = SixPoints();
    for (const auto& [uClass, xRecord] :
         {std::pair{u16(53), NodeChunkWriter::NodeBuffer(xNode)}, std::pair{u16(59), NodeChunkWriter::SplineBuffer(xSpline)}})
    {
        // Cuts at lengths 0, 3, 6 and so on, so they fall inside four-byte fields as well as
        // between them.
        for (size_t n = 0; n < xRecord.size(); n += 3)
        {
            const std::vector<u8> xCut(xRecord.begin(), xRecord.begin() + static_cast<long>(n));
            // GUID 5300 is reused for every attempt and the node list must be empty at the end, so
            // a refused load has to clean up whatever it built.
            EXPECT_EQ(Load<Orvan_ServerEntity_Node>(uClass, 5300, xCut), nullptr) << uClass << " " << n;
        }
        EXPECT_NE(Load<Orvan_ServerEntity_Node>(uClass, 5300, xRecord), nullptr);
        delete Orvan_Entity_Server::s_xList.FindLive(5300);
    }
    EXPECT_TRUE(Orvan_ServerEntity_Node::s_xNodeList.IsEmpty());
}

TEST_F(Nodes, SmoothTrackPositionRunsThroughTheMiddlePoints)
{
    const Orvan_Vector_3 axP[4] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}};
    Orvan_Vector_3 xOut;
    // The curve runs between the second and third points; the outer two only set its slopes there.
    SmoothTrackPosition(axP, 0.0f, &xOut);
    EXPECT_EQ(xOut, axP[1]);
    SmoothTrackPosition(axP, 1.0f, &xOut);
    EXPECT_EQ(xOut, axP[2]);
    SmoothTrackPosition(axP, 0.5f, &xOut);
    // Halfway, the four points weigh -1, 9, 9 and -1 sixteenths: x = (9 + 18 - 3) / 16 = 1.5 and y
    // = 9 / 16 = 0.5625. Both are exact in binary, so equality can be asked for.
    EXPECT_EQ(xOut, (Orvan_Vector_3{1.5f, 0.5625f, 0.0f}));
}

TEST_F(Nodes, ASixPointSplineClampsHitsItsStationsAndBlends)
{
    const NodeChunkWriter::Spline xRecord = SixPoints();
    auto* pxSpline = Load<Orvan_ServerNode_Spline>(59, 5400, NodeChunkWriter::SplineBuffer(xRecord));
    ASSERT_NE(pxSpline, nullptr);
    EXPECT_EQ(pxSpline->GetClassification(), 59);
    EXPECT_TRUE(pxSpline->HasUsablePath());
    EXPECT_EQ(pxSpline->GetLength(), 4.25f);
    EXPECT_EQ(pxSpline->GetCumulativeDistance(1), 1.5f);
    // The fifth distance can still be read although it does not count towards the length; index 5
    // is past the end and gives 0.
    EXPECT_EQ(pxSpline->GetCumulativeDistance(4), 99.0f);
    EXPECT_EQ(pxSpline->GetCumulativeDistance(5), 0.0f);
    EXPECT_EQ(pxSpline->GetStartNode(), 901u);
    EXPECT_EQ(pxSpline->GetValue(), 2.5f);
    EXPECT_EQ(Written(*pxSpline), NodeChunkWriter::SplineBuffer(xRecord));

    Orvan_Vector_3 xPosition;
    Orvan_Quat xOrientation;
    // Clamped to the path.
    EXPECT_EQ(pxSpline->GetPositionFromDistance(-5.0f, xPosition, &xOrientation), 0.0f);
    EXPECT_EQ(xPosition, xRecord.xPoints[1]);
    // The return value is the distance after clamping, so the caller can see that 1e9 became 4.25.
    EXPECT_EQ(pxSpline->GetPositionFromDistance(1e9f, xPosition, &xOrientation), 4.25f);
    EXPECT_EQ(xPosition, xRecord.xPoints[4]);
    ExpectSameRotation(xOrientation, xRecord.xOrientations[3]);
    // The orientation pointer may be null when only the position is wanted.
    EXPECT_EQ(pxSpline->GetPositionFromDistance(s_fNaN, xPosition, nullptr), 0.0f);

    // At each station: that point, that orientation.
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(pxSpline->GetPositionFromDistance(xRecord.xDistances[k], xPosition, &xOrientation),
                  xRecord.xDistances[k]);
        // Station k is point k + 1, while distances and orientations are indexed by the station
        // itself.
        ExpectNear(xPosition, xRecord.xPoints[k + 1]);
        ExpectSameRotation(xOrientation, xRecord.xOrientations[k]);
    }

    // Inside segment 1 the parameter runs linearly with distance.
    pxSpline->GetPositionFromDistance(1.5f + 0.25f * 1.5f, xPosition, &xOrientation);
    Orvan_Vector_3 xExpected;
    // Distance 1.875 lies 0.375 into a segment 1.5 long, so the parameter is 0.25. The curve from
    // point 2 to point 3 needs points 1 to 4, hence the start at index 1.
    SmoothTrackPosition(&xRecord.xPoints[1], 0.25f, &xExpected);
    ExpectNear(xPosition, xExpected);
    ExpectNear(xOrientation, Orvan_ServerNode_Spline::Slerp(xRecord.xOrientations[1], xRecord.xOrientations[2], 0.25f));

    // Segment 2 blends towards (0, 0, 0, -1) along the shorter arc: halfway
    // is the half turn of (0, 0.7, 0, 0.7) towards identity.
    pxSpline->GetPositionFromDistance(3.0f + 0.5f * 1.25f, xPosition, &xOrientation);
    const float fHalf = std::sqrt(0.5f);
    // acos(fHalf) is pi/4, the half-angle of a quarter turn; halving it gives pi/8, which is a
    // turn of 45 degrees.
    const float fAngle = std::acos(fHalf) / 2.0f;
    ExpectNear(xOrientation, {0.0f, std::sin(fAngle), 0.0f, std::cos(fAngle)});

    // Proportions are clamped to [0, 1]; NaN counts as 0.
    struct Case
    {
        float fProportion;
        Orvan_Vector_3 xPoint;
    };
    for (const Case& c : {Case{-0.5f, xRecord.xPoints[1]}, Case{2.0f, xRecord.xPoints[4]}, Case{0.0f, xRecord.xPoints[1]},
                          Case{1.0f, xRecord.xPoints[4]}, Case{s_fNaN, xRecord.xPoints[1]}})
    {
        pxSpline->GetPositionFromProportion(c.fProportion, xPosition, nullptr);
        ExpectNear(xPosition, c.xPoint);
    }
}

TEST_F(Nodes, TheBlendKeepsItsExactThresholdAndTheShorterArc)
{
    const float fThreshold = Orvan_ServerNode_Spline::SLERP_THRESHOLD;
    // The value is 1 - 9/16384, which a float holds without rounding, so it can be compared for
    // equality.
    EXPECT_EQ(fThreshold, 0.99945068359375f);
    // Unnormalised ends, so that the two branches' weights show in the result.
    auto Expected = [](double c, double t, bool bSpherical) {
        // Weights for a straight mix. The ends are (1, 0) and (c, 1), whose dot product is c, so c
        // decides the branch, and the y part of the result shows the second weight.
        double a = 1.0 - t, b = t;
        if (bSpherical)
        {
            const double th = std::acos(c);
            a = std::sin((1.0 - t) * th) / std::sin(th);
            b = std::sin(t * th) / std::sin(th);
        }
        const double x = a + b * c, y = b;
        const double l = std::sqrt(x * x + y * y);
        return Orvan_Quat(static_cast<float>(x / l), static_cast<float>(y / l), 0.0f, 0.0f);
    };
    // The closest float under the threshold: at the threshold the mix is linear, one step below it
    // is spherical.
    const float fBelow = std::nextafter(fThreshold, 0.0f);
    const Orvan_Quat xAt = Orvan_ServerNode_Spline::Slerp({1, 0, 0, 0}, {fThreshold, 1, 0, 0}, 0.25f);
    const Orvan_Quat xBelow = Orvan_ServerNode_Spline::Slerp({1, 0, 0, 0}, {fBelow, 1, 0, 0}, 0.25f);
    ExpectNear(xAt, Expected(fThreshold, 0.25, false), 1e-6f);
    ExpectNear(xBelow, Expected(fBelow, 0.25, true), 1e-6f);
    // The branches differ by more than five times the 1e-6 tolerance above, so the two checks can
    // tell them apart.
    EXPECT_GT(std::fabs(xAt.y - xBelow.y), 5e-6f);

    // Opposite quaternions: the second is taken negated, so the blend stays put.
    ExpectNear(Orvan_ServerNode_Spline::Slerp({0, 0, 0, 1}, {0, 0, 0, -1}, 0.3f), {0, 0, 0, 1});
    // A negative dot product turns the long way round into the short one.
    const float s = std::sqrt(0.5f);
    // The dot product is -s, so the second end is taken as (0, 0, s, s), a quarter turn. Halfway
    // is 45 degrees, with the half-angle pi/8 = 0.3926991.
    ExpectNear(Orvan_ServerNode_Spline::Slerp({0, 0, 0, 1}, {0, 0, -s, -s}, 0.5f),
               {0.0f, 0.0f, std::sin(0.3926991f), std::cos(0.3926991f)});
    // A zero result stays zero.
    const Orvan_Quat xZero = Orvan_ServerNode_Spline::Slerp({0, 0, 0, 0}, {0, 0, 0, 0}, 0.5f);
    EXPECT_EQ(xZero.w, 0.0f);
    // Normalising by a zero length would divide zero by zero and give NaN.
    EXPECT_FALSE(std::isnan(xZero.x));
}

TEST_F(Nodes, AZeroLengthSegmentGivesItsFirstStation)
{
    NodeChunkWriter::Spline xRecord = SixPoints();
    // Segment 1 runs from 2 to 2, so working out a parameter by its length would divide by zero.
    xRecord.xDistances = {0.0f, 2.0f, 2.0f, 3.0f, 0.0f};
    auto* pxSpline = Load<Orvan_ServerNode_Spline>(59, 5500, NodeChunkWriter::SplineBuffer(xRecord));
    ASSERT_NE(pxSpline, nullptr);
    Orvan_Vector_3 xPosition;
    Orvan_Quat xOrientation;
    // Distance 2 is reached first at station 1, the end of segment 0.
    pxSpline->GetPositionFromDistance(2.0f, xPosition, &xOrientation);
    ExpectNear(xPosition, xRecord.xPoints[2]);
    ExpectNear(xOrientation, xRecord.xOrientations[1]);
    pxSpline->GetPositionFromDistance(2.5f, xPosition, &xOrientation);
    Orvan_Vector_3 xExpected;
    // 2.5 is halfway through segment 2, which runs from 2 to 3 between points 3 and 4, so the four
    // points start at index 2.
    SmoothTrackPosition(&xRecord.xPoints[2], 0.5f, &xExpected);
    ExpectNear(xPosition, xExpected);
}

TEST_F(Nodes, ASplineWithoutAUsablePathAnswersItsFirstStation)
{
    NodeChunkWriter::Spline xDecreasing = SixPoints();
    // Falling from 2 to 1 is enough to spoil the path; the next two records do it with a NaN and
    // with an infinite length.
    xDecreasing.xDistances = {0.0f, 2.0f, 1.0f, 3.0f, 0.0f};
    NodeChunkWriter::Spline xNaN = SixPoints();
    xNaN.xDistances[2] = s_fNaN;
    NodeChunkWriter::Spline xInfinite = SixPoints();
    xInfinite.xDistances[3] = std::numeric_limits<float>::infinity();
    NodeChunkWriter::Spline xThree = NodeChunkWriter::StraightSpline(3);
    NodeChunkWriter::Spline xOne = NodeChunkWriter::StraightSpline(1);
    NodeChunkWriter::Spline xNone;
    struct Case
    {
        const NodeChunkWriter::Spline* pxRecord;
        Orvan_Vector_3 xFirst;
    };
    u32 uGUID = 5600;
    // The first station is point 1, or point 0 when there is only one. A straight spline starts at
    // x = -10 in steps of 10, so three points give 0 and one gives -10. Without points the answer
    // is the origin.
    for (const Case& c : {Case{&xDecreasing, {1, 0, 0}}, Case{&xNaN, {1, 0, 0}}, Case{&xInfinite, {1, 0, 0}},
                          Case{&xThree, {0, 0, 0}}, Case{&xOne, {-10, 0, 0}}, Case{&xNone, {0, 0, 0}}})
    {
        SCOPED_TRACE(uGUID);
        auto* pxSpline = Load<Orvan_ServerNode_Spline>(59, uGUID++, NodeChunkWriter::SplineBuffer(*c.pxRecord));
        ASSERT_NE(pxSpline, nullptr);
        EXPECT_FALSE(pxSpline->HasUsablePath());
        for (float d : {-1.0f, 0.0f, 1.5f, 2.5f, 50.0f, s_fNaN})
        {
            // Filled with 7 so that an output left unwritten shows up.
            Orvan_Vector_3 xPosition = {7, 7, 7};
            Orvan_Quat xOrientation = {7, 7, 7, 7};
            EXPECT_EQ(pxSpline->GetPositionFromDistance(d, xPosition, &xOrientation), 0.0f);
            EXPECT_EQ(xPosition, c.xFirst);
            pxSpline->GetPositionFromProportion(d, xPosition, &xOrientation);
            EXPECT_EQ(xPosition, c.xFirst);
            // Without stored orientations the answer is identity, hence w = 1.
            EXPECT_EQ(xOrientation.w, c.pxRecord->xOrientations.empty() ? 1.0f : c.pxRecord->xOrientations[0].w);
        }
    }
    // A negative point count is refused.
    NodeChunkWriter::Spline xNegative = SixPoints();
    xNegative.iPointCount = -2;
    EXPECT_EQ(Load<Orvan_ServerNode_Spline>(59, 5700, NodeChunkWriter::SplineBuffer(xNegative)), nullptr);
}

TEST_F(Nodes, ReadingAgainTakesTheNewPointCount)
{
    Orvan_ServerNode_Spline xSpline(5800);
    ReadInto(xSpline, NodeChunkWriter::SplineBuffer(NodeChunkWriter::StraightSpline(4)));
    // Points lie 10 apart and the outer two are off the path, so n points give 10 * (n - 3): 10
    // for four and 90 for twelve.
    EXPECT_EQ(xSpline.GetLength(), 10.0f);
    // The same object takes a larger record, so storage sized for the first four points would not
    // do.
    ReadInto(xSpline, NodeChunkWriter::SplineBuffer(NodeChunkWriter::StraightSpline(12)));
    EXPECT_EQ(xSpline.GetPointCount(), 12);
    EXPECT_EQ(xSpline.GetLength(), 90.0f);
    Orvan_Vector_3 xPosition;
    xSpline.GetPositionFromDistance(87.5f, xPosition, nullptr);
    // Evenly spaced points on a line make the curve linear in its parameter, so distance and x
    // coincide.
    ExpectNear(xPosition, {87.5f, 0.0f, 0.0f});
    EXPECT_EQ(Written(xSpline), NodeChunkWriter::SplineBuffer(NodeChunkWriter::StraightSpline(12)));

    // A later version reads only its version word.
    NodeChunkWriter::Spline xLater = NodeChunkWriter::StraightSpline(6);
    xLater.iVersion = 1;
    Orvan_ServerNode_Spline xFresh(5801);
    ReadInto(xFresh, NodeChunkWriter::SplineBuffer(xLater));
    // The object keeps its construction values: no points, and 999 as the start node.
    EXPECT_EQ(xFresh.GetPointCount(), 0);
    EXPECT_EQ(xFresh.GetStartNode(), 999u);
    EXPECT_EQ(NodeChunkWriter::SplineBuffer(xLater).size(), 4u);
}

TEST_F(Nodes, BarringMessagesTouchOnlyTheBarredBit)
{
    NodeChunkWriter::Spline xRecord = SixPoints();
    xRecord.uFlags = 0x00000005u;
    auto* pxSpline = Load<Orvan_ServerNode_Spline>(59, 5900, NodeChunkWriter::SplineBuffer(xRecord));
    ASSERT_NE(pxSpline, nullptr);
    EXPECT_TRUE(Deliver(*pxSpline, 67));
    // This 0x80000000 belongs to the spline's own flags, not to the node flags, where the same
    // value is the active bit. The 5 must survive both messages.
    EXPECT_EQ(pxSpline->GetSplineFlags(), 0x80000005u);
    // Barring leaves the node available, because availability depends on the node flags.
    EXPECT_TRUE(pxSpline->IsAvailable());
    EXPECT_TRUE(Deliver(*pxSpline, 66));
    EXPECT_EQ(pxSpline->GetSplineFlags(), 0x00000005u);
    // The node's messages still reach the node.
    EXPECT_TRUE(Deliver(*pxSpline, 4));
    EXPECT_FALSE(pxSpline->IsAvailable());
    EXPECT_EQ(pxSpline->GetSplineFlags(), 0x00000005u);
    EXPECT_TRUE(pxSpline->IsBaseOrDerivativeOf(59));
    EXPECT_TRUE(pxSpline->IsBaseOrDerivativeOf(53));
    EXPECT_FALSE(pxSpline->IsBaseOrDerivativeOf(54));
}
