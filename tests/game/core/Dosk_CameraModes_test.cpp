// The rail, spiral and debug fly cameras, and every camera mode reached from
// the camera volumes of a level file.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Maths.h"
#include "game/actors/Dosk_Player.h"
#include "game/core/Dosk_CameraMode.h"
#include "game/core/Dosk_CameraMode_DebugFlyCam.h"
#include "game/core/Dosk_CameraMode_Rail.h"
#include "tests/game/core/CameraFixture.h"
#include "tools/ChunkFileWriter.h"
#include "tools/EntityChunkWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{
constexpr f32 PI = 3.14159265f;
constexpr f32 FRAME = 1.0f / 60.0f;

bool Near(const Orvan_Vector_3& a, const Orvan_Vector_3& b, f32 fTolerance)
{
    return (a - b).Length() <= fTolerance;
}

bool Finite(const Orvan_Vector_3& x) { return std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z); }

// A rail from A to B with the lateral freedom W (and the spiral radius R).
Dosk_CameraVolumeData RailData(i32 iType, const Orvan_Vector_3& A, const Orvan_Vector_3& B, f32 W, f32 R = 2.0f,
                               u32 uFlags = 0)
{
    Dosk_CameraVolumeData x = CameraData(iType, uFlags);
    x.m_xRail.xStart = A;
    x.m_xRail.xEnd = B;
    x.m_xRail.xTrackStart = A;
    x.m_xRail.xTrackEnd = B;
    x.m_xRail.fLateralFreedom = W;
    x.m_xRail.fSpiralRadius = R;
    return x;
}

class CameraModes : public CameraLevel
{
protected:
    Dosk_CameraMode* Make(const Dosk_CameraVolumeData& xData)
    {
        m_pxMode.reset(Dosk_CameraMode::Create(Camera(), xData, 3000));
        return m_pxMode.get();
    }
    // The player placed, then one step of the mode: tracking, update.
    void Step(const Orvan_Vector_3& xTarget)
    {
        m_pxPlayer->SetPose(xTarget, 0.0f, Orvan_Vector_3(0, 0, 0));
        m_pxMode->UpdateTargetPosOrient();
        m_pxMode->Update();
    }
    std::unique_ptr<Dosk_CameraMode> m_pxMode;
};
} // namespace

TEST_F(CameraModes, TheRailsSoftClampEasesIntoTheLateralFreedom)
{
    const struct
    {
        f32 W, d, fExpected;
    } axCases[] = {
        {1.0f, 0.5f, 0.5f},      // inside the band's start (0.6): unchanged
        {1.0f, 1.2f, 0.975f},    // on the quadratic
        {1.0f, -1.2f, -0.975f},  // the same on the other side
        {1.0f, 1.4f, 1.0f},      // the band's end: the freedom itself
        {1.0f, 3.0f, 3.0f},      // beyond the band: left to the caller's clamp
        {0.2f, 0.2f, 0.15f},     // a narrow freedom: the band runs from 0 to 2W
        {0.0f, 5.0f, 5.0f},      // no freedom: no easing
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.W << " " << c.d);
        auto* pxRail = static_cast<Dosk_CameraMode_RailCam*>(
            Make(RailData(Dosk_CameraVolumeData::TYPE_RAIL, {0, 0, 0}, {10, 0, 0}, c.W)));
        EXPECT_NEAR(pxRail->SmoothPerpDist(c.d), c.fExpected, 1e-5f);
    }
}

TEST_F(CameraModes, TheRailCameraRidesToTheNearestPointAndLeansWithinItsFreedom)
{
    // The rail along x; its side is +z.
    const struct
    {
        const char* pszCase;
        Dosk_CameraVolumeData xData;
        Orvan_Vector_3 xTarget;
        Orvan_Vector_3 xCamera;
    } axCases[] = {
        {"nearest point", RailData(2, {0, 0, 0}, {10, 0, 0}, 0.0f), {4, -1, 3}, {4, 0, 0}},
        {"before the start", RailData(2, {0, 0, 0}, {10, 0, 0}, 0.0f), {-5, 0, 0}, {0, 0, 0}},
        {"past the end", RailData(2, {0, 0, 0}, {10, 0, 0}, 0.0f), {15, 0, 1}, {10, 0, 0}},
        {"a rail of no length", RailData(2, {3, 0, 0}, {3, 0, 0.0005f}, 0.0f), {8, 0, 8}, {3, 0, 0}},
        {"lean inside the band", RailData(2, {0, 0, 0}, {10, 0, 0}, 1.0f), {5, 0, 0.5f}, {5, 0, 0.5f}},
        {"lean on the quadratic", RailData(2, {0, 0, 0}, {10, 0, 0}, 1.0f), {5, 0, -1.2f}, {5, 0, -0.975f}},
        {"lean at most the freedom", RailData(2, {0, 0, 0}, {10, 0, 0}, 1.0f), {5, 0, 3}, {5, 0, 1}},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        Make(c.xData);
        Step(c.xTarget);
        EXPECT_TRUE(Near(m_pxMode->GetPosition(), c.xCamera, 1e-4f))
            << m_pxMode->GetPosition().x << " " << m_pxMode->GetPosition().y << " " << m_pxMode->GetPosition().z;
        // Looking at the target.
        const Orvan_Vector_3 xToTarget = c.xTarget - m_pxMode->GetPosition();
        if (xToTarget.Length() > 0.0f)
        {
            EXPECT_NEAR(m_pxMode->GetOrientation().GetForward().Dot(xToTarget * (1.0f / xToTarget.Length())), 1.0f,
                        1e-4f);
        }
    }
    // With the tracking-line flag the point is found on the tracking line
    // and placed on the rail.
    Dosk_CameraVolumeData xTracked = RailData(2, {0, 0, 0}, {10, 0, 0}, 0.0f, 2.0f,
                                              Dosk_CameraVolumeData::FLAG_TRACK_LINE);
    xTracked.m_xRail.xTrackStart = {0, 0, 20};
    xTracked.m_xRail.xTrackEnd = {0, 0, 30};
    Make(xTracked);
    Step({7, 0, 25});
    EXPECT_TRUE(Near(m_pxMode->GetPosition(), {5, 0, 0}, 1e-4f));
}

TEST_F(CameraModes, TheSpiralCameraCirclesTheTargetAtTheRailPointsHeight)
{
    // The rail along x at height -2; the target 3 to the side of it.
    Make(RailData(Dosk_CameraVolumeData::TYPE_SPIRAL, {0, -2, 0}, {10, -2, 0}, 10.0f, 2.0f));
    Step({5, 0, 3});
    EXPECT_TRUE(Near(m_pxMode->GetPosition(), {3, -2, 3}, 1e-4f));
    // The other side with its flag.
    Make(RailData(3, {0, -2, 0}, {10, -2, 0}, 10.0f, 2.0f, Dosk_CameraVolumeData::FLAG_SPIRAL_OPPOSITE));
    Step({5, 0, 3});
    EXPECT_TRUE(Near(m_pxMode->GetPosition(), {7, -2, 3}, 1e-4f));

    // Further from the rail than the freedom: pushed out toward the rail
    // point; the look orientation is the one from the circle.
    Make(RailData(3, {0, 0, 0}, {10, 0, 0}, 1.0f, 2.0f));
    Step({5, 0, 3});
    EXPECT_TRUE(Near(m_pxMode->GetPosition(), {3, 0, 1}, 1e-4f));
    EXPECT_TRUE(Near(m_pxMode->GetLookOrientation().GetForward(), {1, 0, 0}, 1e-4f));
    const Orvan_Vector_3 xToTarget = Orvan_Vector_3(5, 0, 3) - m_pxMode->GetPosition();
    EXPECT_NEAR(m_pxMode->GetOrientation().GetForward().Dot(xToTarget * (1.0f / xToTarget.Length())), 1.0f, 1e-4f);

    // A target straight below the rail point: the camera stays on the rail
    // point and the look orientation keeps the last frame's.
    const Orvan_Matrix_3x3 xLook = m_pxMode->GetLookOrientation();
    Step({5, 4, 0});
    EXPECT_TRUE(Near(m_pxMode->GetPosition(), {5, 0, 0}, 1e-4f));
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(m_pxMode->GetLookOrientation().GetColumn(k) == xLook.GetColumn(k)) << k;
}

TEST_F(CameraModes, TheSpiralForcesACutOnlyFarFromItsRailWithItsFlag)
{
    const struct
    {
        u32 uFlags;
        Orvan_Vector_3 q;
        bool bCut;
    } axCases[] = {
        {0, {5, 0, 9}, false},                                       // no flag: never
        {Dosk_CameraVolumeData::FLAG_SPIRAL_CUT, {5, 0, 1.4f}, false}, // within W + 0.5
        {Dosk_CameraVolumeData::FLAG_SPIRAL_CUT, {5, 0, 1.6f}, true},
        {Dosk_CameraVolumeData::FLAG_SPIRAL_CUT, {5, -30, 1.4f}, false}, // height does not count
        {Dosk_CameraVolumeData::FLAG_SPIRAL_CUT, {11.2f, 0, 0}, false},  // past the end, near it
        {Dosk_CameraVolumeData::FLAG_SPIRAL_CUT, {12, 0, 0}, true},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.uFlags << " " << c.q.x << " " << c.q.y << " " << c.q.z);
        // The tracking line points elsewhere: the cut is measured on the rail.
        Dosk_CameraVolumeData x = RailData(3, {0, 0, 0}, {10, 0, 0}, 1.0f, 2.0f,
                                           c.uFlags | Dosk_CameraVolumeData::FLAG_TRACK_LINE);
        x.m_xRail.xTrackStart = {0, 0, 50};
        x.m_xRail.xTrackEnd = {0, 0, 60};
        EXPECT_EQ(Make(x)->IsCutForced(c.q), c.bCut);
    }
}

TEST_F(CameraModes, RandomRailsGiveFinitePoses)
{
    std::mt19937 xRandom(1234);
    std::uniform_real_distribution<f32> xCoord(-20.0f, 20.0f);
    std::uniform_real_distribution<f32> xSmall(-2.0f, 2.0f);
    for (int i = 0; i < 400; ++i)
    {
        const Orvan_Vector_3 A(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom));
        // Every fourth rail has no length; the freedom runs below zero.
        const Orvan_Vector_3 B = i % 4 == 0 ? A : Orvan_Vector_3(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom));
        const u32 uFlags = static_cast<u32>(xRandom()) & 0x68;
        Dosk_CameraVolumeData x = RailData(2 + i % 2, A, B, xSmall(xRandom), xSmall(xRandom), uFlags);
        x.m_xRail.xTrackStart = {xCoord(xRandom), 0, xCoord(xRandom)};
        x.m_xRail.xTrackEnd = i % 3 == 0 ? x.m_xRail.xTrackStart : Orvan_Vector_3(xCoord(xRandom), 0, 0);
        Make(x);
        // Every eighth target stands on the rail's start.
        const Orvan_Vector_3 xTarget = i % 8 == 0 ? A : Orvan_Vector_3(xCoord(xRandom), xCoord(xRandom), xCoord(xRandom));
        for (int j = 0; j < 2; ++j)
        {
            Step(xTarget);
            ASSERT_TRUE(Finite(m_pxMode->GetPosition())) << i;
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(Finite(m_pxMode->GetOrientation().GetColumn(k))) << i;
        }
    }
}

TEST_F(CameraModes, TheDebugFlyCameraTurnsAndFliesOnTheSticks)
{
    Dosk_Player* pxLocal = new Dosk_Player(1000);
    Dosk_Player_ControlData& d = *pxLocal->GetControlData();
    Frame();
    const Orvan_Vector_3 xView = Camera().GetPosition();
    Dosk_ClientEntity_Player::s_bFlyCamera = true;
    Frame();
    const Dosk_CameraMode* pxFly = Camera().GetModeList().GetDebugFlyCam();
    ASSERT_NE(pxFly, nullptr);
    EXPECT_EQ(pxFly->GetType(), 8);
    EXPECT_TRUE(pxFly->GetPosition() == xView) << "switching it on does not move the view";
    EXPECT_TRUE(Camera().GetPosition() == xView);

    // No stick: it stays exactly where it is.
    Frame();
    EXPECT_TRUE(pxFly->GetPosition() == xView);

    // The look stick up tilts it at pi/2 a second, to 0.4 pi at most.
    d.m_fLookVertical = 1.0f;
    for (int i = 0; i < 120; ++i)
        Frame();
    Orvan_Euler_3 a;
    a.FromMatrix(pxFly->GetOrientation());
    EXPECT_NEAR(a.x, -1.2566371f, 1e-4f);
    d.m_fLookVertical = 0.0f;

    // The yaw turns at pi a second and wraps without a jump in the view.
    d.m_fLookHorizontal = 1.0f;
    Orvan_Vector_3 xForward = pxFly->GetOrientation().GetForward();
    for (int i = 0; i < 150; ++i)
    {
        Frame();
        a.FromMatrix(pxFly->GetOrientation());
        ASSERT_GE(a.y, -PI - 1e-5f);
        ASSERT_LT(a.y, PI + 1e-5f);
        ASSERT_LT((pxFly->GetOrientation().GetForward() - xForward).Length(), PI * FRAME + 1e-3f) << i;
        xForward = pxFly->GetOrientation().GetForward();
    }
    d.m_fLookHorizontal = 0.0f;

    // Full stick forward for a second flies "Player.FlySpeed" along the view.
    Dosk_ClientEntity_Player::s_fFlySpeed = 15.0f;
    d.m_fMoveCopyY = 1.0f;
    const Orvan_Vector_3 xFrom = pxFly->GetPosition();
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_TRUE(Near(pxFly->GetPosition(), xFrom + pxFly->GetOrientation().GetForward() * 15.0f, 1e-3f));
    // The engine camera shows it alone.
    EXPECT_TRUE(Camera().GetPosition() == pxFly->GetPosition());

    // Without a local player it holds still.
    delete pxLocal;
    const Orvan_Vector_3 xHeld = pxFly->GetPosition();
    Frame();
    EXPECT_TRUE(pxFly->GetPosition() == xHeld);
    Dosk_ClientEntity_Player::s_bFlyCamera = false;
}

TEST_F(CameraModes, TheFlyCameraFollowsItsConsoleVariable)
{
    ASSERT_TRUE(Orvan_CommandConsole::Execute(u"Player.FlyCamera 1", nullptr, nullptr));
    Frame();
    EXPECT_NE(Camera().GetModeList().GetDebugFlyCam(), nullptr);
    Frame();
    EXPECT_NE(Camera().GetModeList().GetDebugFlyCam(), nullptr) << "kept while the variable stays on";
    ASSERT_TRUE(Orvan_CommandConsole::Execute(u"Player.FlyCamera 0", nullptr, nullptr));
    Frame();
    EXPECT_EQ(Camera().GetModeList().GetDebugFlyCam(), nullptr);
    EXPECT_FALSE(Dosk_ClientEntity_Player::s_bFlyCamera);
}

// A level file holding a camera volume of each type, side by side along x.
class CameraVolumeLevel : public CameraLevel
{
protected:
    void SetUp() override
    {
        GameLevel::SetUp();
        ChunkFileWriter w;
        for (i32 iType = 0; iType <= 7; ++iType)
        {
            const f32 x = 10.0f * static_cast<f32>(iType);
            Dosk_CameraVolumeData xData = CameraData(iType);
            xData.m_xRail.xStart = {x, -3, -5};
            xData.m_xRail.xEnd = {x + 5, -3, -5};
            xData.m_xRail.xTrackStart = xData.m_xRail.xStart;
            xData.m_xRail.xTrackEnd = xData.m_xRail.xEnd;
            // Client halves only.
            EntityChunkWriter::AddEntity(w, 1, GUID + static_cast<u32>(iType), 51,
                                         GameCameraVolumeBuffer({Box(x, -20, -20, x + 5, 20, 20)}, 50, xData));
        }
        m_xDisc.Write("envs/cameras.vela", w.FinishPlainFile());
        EnterLevel("envs\\cameras.vela");
        m_pxPlayer = MakeTestPlayer(2000);
        m_pxPlayer->SetOwnerGuid(1000);
    }
    static constexpr u32 GUID = 3100;
};

TEST_F(CameraVolumeLevel, EachCameraModeIsReachedFromItsVolume)
{
    for (i32 iType = 0; iType <= 7; ++iType)
    {
        SCOPED_TRACE(iType);
        m_pxPlayer->SetPose(Orvan_Vector_3(10.0f * static_cast<f32>(iType) + 2.5f, 0, 0), 0.0f,
                            Orvan_Vector_3(0, 0, 0));
        for (int i = 0; i < 90; ++i)
            Frame(FRAME);
        const Dosk_CameraMode* pxMode = Camera().GetCameraMode();
        ASSERT_NE(pxMode, nullptr);
        EXPECT_EQ(pxMode->GetType(), iType);
        EXPECT_EQ(pxMode->GetCameraVolumeGuid(), GUID + static_cast<u32>(iType));
        EXPECT_TRUE(Finite(Camera().GetPosition()));
    }
}
