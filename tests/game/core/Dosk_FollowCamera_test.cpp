// The follow camera in rooms of the static collision world: where it
// settles, how the look input and the travel turn it, that it never ends in
// the walls, the side probes, the search for a new viewpoint and the swing
// that follows it; its older update's springs; the wings chase camera.
#include "engine/physics/Orvan_Physics_Environment.h"
#include "game/core/Dosk_CameraMode_Default.h"
#include "game/core/Dosk_CameraMode_PimmWings.h"
#include "game/core/Dosk_CameraSweep.h"
#include "game/core/Dosk_Settings.h"
#include "tests/game/core/CameraFixture.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace PEW = PhysicsEnvironmentWriter;
constexpr f32 PI = 3.14159265f;
constexpr f32 FRAME = 1.0f / 60.0f;

// A quad with its front along the normal.
void AddQuad(PEW::Sector& s, Orvan_Vector_3 a, Orvan_Vector_3 b, Orvan_Vector_3 c, Orvan_Vector_3 d,
             const Orvan_Vector_3& xFront)
{
    if ((b - a).Cross(c - a).Dot(xFront) < 0.0f)
        std::swap(b, d);
    const u16 u = static_cast<u16>(s.xVertices.size());
    s.xVertices.insert(s.xVertices.end(), {a, b, c, d});
    PEW::Face f;
    f.c = {u, static_cast<u16>(u + 1), static_cast<u16>(u + 2), static_cast<u16>(u + 3)};
    s.xFaces.push_back(f);
}

// A room: the floor at y 0 over x and z from -fHalfX to fHalfX (and the same
// for z), walls fHeight high, a ceiling when asked; all facing in.
PEW::World Room(f32 fHalfX, f32 fHalfZ, f32 fHeight, bool bCeiling)
{
    PEW::World w;
    PEW::Sector s;
    const f32 x = fHalfX, z = fHalfZ, y = -fHeight;
    AddQuad(s, {-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}, {0, -1, 0});
    AddQuad(s, {x, 0, -z}, {x, y, -z}, {x, y, z}, {x, 0, z}, {-1, 0, 0});
    AddQuad(s, {-x, 0, -z}, {-x, y, -z}, {-x, y, z}, {-x, 0, z}, {1, 0, 0});
    AddQuad(s, {-x, 0, z}, {-x, y, z}, {x, y, z}, {x, 0, z}, {0, 0, -1});
    AddQuad(s, {-x, 0, -z}, {-x, y, -z}, {x, y, -z}, {x, 0, -z}, {0, 0, 1});
    if (bCeiling)
        AddQuad(s, {-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}, {0, 1, 0});
    w.xSectors = {s};
    return w;
}

class FollowCamera : public CameraLevel
{
protected:
    void TearDown() override
    {
        Orvan_Physics_Environment::Reset();
        Dosk_Settings::s_eGameType = 0;
        Dosk_CameraMode_Default::s_bUseLegacyCamera = false;
        CameraLevel::TearDown();
    }
    void Load(const PEW::World& xWorld)
    {
        const PEW::Layout L = PEW::Build(xWorld);
        const std::vector<u8> xBody = PEW::Body(L);
        ASSERT_EQ(Orvan_Physics_Environment::s_xZone.Process(xBody.data(), static_cast<u32>(xBody.size()),
                                                             PEW::Header(L, xBody.size())),
                  1);
    }
    Dosk_CameraMode_Default& Mode()
    {
        return *static_cast<Dosk_CameraMode_Default*>(Camera().GetCameraMode());
    }
    // Walks the player by the velocity for the frames, the camera following.
    void Walk(const Orvan_Vector_3& xVelocity, int iFrames)
    {
        for (int i = 0; i < iFrames; ++i)
        {
            const Orvan_Vector_3 xNext = m_pxPlayer->GetPlayerPosition() + xVelocity * FRAME;
            const f32 fHeading = xVelocity.LengthSquared() > 0.0f ? std::atan2(xVelocity.x, xVelocity.z)
                                                                   : m_pxPlayer->GetYOrientation();
            m_pxPlayer->SetPose(xNext, fHeading, xVelocity);
            Frame(FRAME);
        }
    }
    f32 Distance() { return (Camera().GetPosition() - Mode().GetTargetPosition()).Length(); }
};

// Inside the room by at least the margin: walls, floor and ceiling.
bool InsideRoom(const Orvan_Vector_3& p, f32 fHalfX, f32 fHalfZ, f32 fHeight, f32 fMargin)
{
    return std::fabs(p.x) <= fHalfX - fMargin && std::fabs(p.z) <= fHalfZ - fMargin && p.y <= -fMargin &&
           p.y >= -fHeight + fMargin;
}
} // namespace

TEST_F(FollowCamera, InTheOpenItSettlesAtTheDesiredDistance)
{
    Load(Room(60, 60, 40, false));
    struct Case
    {
        u32 uGameType;
        f32 fDistance;
    } const axCases[] = {{0, 7.0f}, {7, 5.0f}, {8, 15.0f}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uGameType);
        Dosk_Settings::s_eGameType = c.uGameType;
        Camera().GetModeList().Reset();
        m_pxPlayer->SetPose(Orvan_Vector_3(0, 0, 0), 0.3f, Orvan_Vector_3(0, 0, 0));
        Walk(Orvan_Vector_3(0, 0, 0), 180);
        ASSERT_TRUE(Camera().IsDefaultCameraActive());
        EXPECT_NEAR(Distance(), c.fDistance, 0.05f);
        EXPECT_GE(Mode().GetPitch(), -1.0471976f);
        EXPECT_LE(Mode().GetPitch(), 0.5235988f);
        // Behind the player: the camera looks along the heading.
        EXPECT_NEAR(Mode().GetYaw(), 0.3f, 1e-3f);
        // The point followed is 1.9 above the feet.
        EXPECT_NEAR(Mode().GetTargetPosition().y, -1.9f, 1e-4f);
    }
}

TEST_F(FollowCamera, LookInputAndTravelTurnIt)
{
    Load(Room(60, 60, 40, false));
    Walk(Orvan_Vector_3(0, 0, 0), 60);
    // Full look input turns the yaw by pi a second.
    const f32 fBefore = Mode().GetYaw();
    m_pxPlayer->SetControlLook(1.0f, 0.0f);
    Walk(Orvan_Vector_3(0, 0, 0), 6);
    EXPECT_NEAR(Mode().GetYaw() - fBefore, 6 * FRAME * PI, 0.02f);
    m_pxPlayer->SetControlLook(0.0f, 0.0f);
    Walk(Orvan_Vector_3(0, 0, 0), 120);

    // Running straight away from the camera does not turn it; across the view does.
    const f32 fYaw = Mode().GetYaw();
    Walk(Orvan_Vector_3(std::sin(fYaw), 0, std::cos(fYaw)) * 6.0f, 60);
    EXPECT_NEAR(Mode().GetYaw(), fYaw, 1e-3f);
    Walk(Orvan_Vector_3(std::cos(fYaw), 0, -std::sin(fYaw)) * 6.0f, 60);
    EXPECT_GT(std::fabs(Mode().GetYaw() - fYaw), 0.2f);
}

TEST_F(FollowCamera, ScriptedRunsNeverLeaveItInTheWalls)
{
    const f32 X = 6.0f, Z = 10.0f, H = 4.0f;
    Load(Room(X, Z, H, true));
    const f32 fMargin = 0.2f;
    struct Leg
    {
        Orvan_Vector_3 xVelocity;
        int iFrames;
    } const axScript[] = {
        {{0, 0, 6}, 80},  {{6, 0, 0}, 40},   {{0, 0, -6}, 120}, {{-6, 0, 0}, 90},
        {{0, 0, 6}, 150}, {{4, 0, 4}, 60},   {{0, 0, 0}, 60},   {{-5, 0, -5}, 80},
    };
    int iFrame = 0;
    for (const Leg& l : axScript)
    {
        for (int i = 0; i < l.iFrames; ++i, ++iFrame)
        {
            // The player stays off the walls by its own size.
            Orvan_Vector_3 xNext = m_pxPlayer->GetPlayerPosition() + l.xVelocity * FRAME;
            xNext.x = std::fmax(-X + 0.5f, std::fmin(X - 0.5f, xNext.x));
            xNext.z = std::fmax(-Z + 0.5f, std::fmin(Z - 0.5f, xNext.z));
            m_pxPlayer->SetPose(xNext, l.xVelocity.LengthSquared() > 0 ? std::atan2(l.xVelocity.x, l.xVelocity.z)
                                                                        : m_pxPlayer->GetYOrientation(),
                                l.xVelocity);
            Frame(FRAME);
            ASSERT_TRUE(InsideRoom(Camera().GetPosition(), X, Z, H, fMargin))
                << "frame " << iFrame << ": " << Camera().GetPosition().x << " " << Camera().GetPosition().y << " "
                << Camera().GetPosition().z;
        }
    }
}

TEST_F(FollowCamera, AWallBesideThePlayerRaisesItsSidesBlockedTime)
{
    Load(Room(60, 60, 40, false));
    Walk(Orvan_Vector_3(0, 0, 0), 120);
    ASSERT_EQ(Mode().GetLeftBlockedTime(), -0.1f);
    // A wall across the left probe's way to the camera (the camera stands
    // behind the player, along -z), clear of the right probe's.
    PEW::World xWall = Room(60, 60, 40, false);
    PEW::Sector s;
    AddQuad(s, {-1, 0, -1}, {-1, -3, -1}, {-0.1f, -3, -1}, {-0.1f, 0, -1}, {0, 0, 1});
    xWall.xSectors.push_back(s);
    Orvan_Physics_Environment::Reset();
    Load(xWall);
    for (int i = 0; i < 10; ++i)
    {
        const f32 fBefore = Mode().GetLeftBlockedTime();
        Walk(Orvan_Vector_3(0, 0, 0), 1);
        EXPECT_NEAR(Mode().GetLeftBlockedTime(), fBefore + FRAME, 1e-5f) << i;
        EXPECT_EQ(Mode().GetRightBlockedTime(), -0.1f) << i;
    }
    ASSERT_GT(Mode().GetLeftBlockedTime(), 0.0f);
    // Clear again: straight to 0, then down to -0.1.
    Orvan_Physics_Environment::Reset();
    Load(Room(60, 60, 40, false));
    Walk(Orvan_Vector_3(0, 0, 0), 1);
    EXPECT_NEAR(Mode().GetLeftBlockedTime(), -FRAME, 1e-5f);
    Walk(Orvan_Vector_3(0, 0, 0), 10);
    EXPECT_EQ(Mode().GetLeftBlockedTime(), -0.1f);
}

TEST_F(FollowCamera, WithEveryViewpointBlockedTheSearchStopsAfterAHundredPasses)
{
    // A closet too small for the nearest distance the camera accepts.
    Load(Room(1.0f, 1.0f, 2.5f, true));
    Walk(Orvan_Vector_3(0, 0, 0), 10);
    const Orvan_Vector_3 xBefore = Camera().GetPosition();
    const unsigned int uSweeps = Dosk_CameraSweep::s_uSweeps;
    Camera().SetDefaultCameraOrient(0.0f, 1.0f);
    Walk(Orvan_Vector_3(0, 0, 0), 1);
    EXPECT_EQ(Mode().GetLastPassCount(), Dosk_CameraMode_Default::MAX_PLACEMENT_PASSES);
    EXPECT_TRUE(Mode().IsRepositionRequested()) << "asked again next frame";
    EXPECT_LE(Dosk_CameraSweep::s_uSweeps - uSweeps, 4u * 100u + 1u);
    EXPECT_TRUE(Camera().GetPosition() == xBefore) << "the camera stays where it was";
}

TEST_F(FollowCamera, ARepositionSwingsToTheNewViewpoint)
{
    Load(Room(60, 60, 40, false));
    Walk(Orvan_Vector_3(0, 0, 0), 120);
    const f32 fYaw = Mode().GetYaw();
    Camera().SetDefaultCameraOrient(0.0f, fYaw + 1.0f);
    int iFrames = 0;
    Walk(Orvan_Vector_3(0, 0, 0), 1);
    ASSERT_TRUE(Mode().IsCutTransitionRunning());
    f32 fLast = fYaw;
    while (Mode().IsCutTransitionRunning() && iFrames < 60)
    {
        // At most 20 rad/s of yaw a frame.
        EXPECT_LE(std::fabs(Mode().GetYaw() - fLast), 20.0f * FRAME + 1e-4f);
        fLast = Mode().GetYaw();
        Walk(Orvan_Vector_3(0, 0, 0), 1);
        ++iFrames;
    }
    EXPECT_GE((iFrames + 1) * FRAME, 0.05f) << "a 1 rad swing takes at least 0.05 s";
    EXPECT_LT(iFrames, 60);
    EXPECT_NEAR(Mode().GetYaw(), fYaw + 1.0f, 0.11f);
}

TEST_F(FollowCamera, TheOlderUpdateStandsOnItsSpringsForEveryCharacter)
{
    Load(Room(60, 60, 40, false));
    Dosk_CameraMode_Default::s_bUseLegacyCamera = true;
    // Wibb's camera is left alone by the current update, not by the older one.
    for (u32 uCharacter : {0u, 6u})
    {
        SCOPED_TRACE(uCharacter);
        static_cast<CameraTestPlayer*>(m_pxPlayer)->SetCharacterType(uCharacter);
        Camera().GetModeList().Reset();
        m_pxPlayer->SetPose(Orvan_Vector_3(0, 0, 0), 0.0f, Orvan_Vector_3(0, 0, 0));
        Walk(Orvan_Vector_3(0, 0, 0), 120);
        // 4 behind and 1.65 above the feet, then the back spring: the
        // desired distance in all.
        const Orvan_Vector_3 xCamera = Camera().GetPosition();
        EXPECT_NEAR(xCamera.x, 0.0f, 1e-3f);
        EXPECT_NEAR(xCamera.y, -1.65f, 1e-3f);
        EXPECT_NEAR(xCamera.z, -7.0f, 1e-3f);
        EXPECT_NEAR(Mode().GetSpringBackDistance(), 3.0f, 1e-3f);
    }
}

TEST_F(FollowCamera, TheOlderUpdatesSpringShortensAtAWallAndGrowsBackAtEightASecond)
{
    const f32 Z = 10.0f;
    Load(Room(60, Z, 40, false));
    Dosk_CameraMode_Default::s_bUseLegacyCamera = true;
    // A wall 2 behind the player.
    m_pxPlayer->SetPose(Orvan_Vector_3(0, 0, -Z + 2.0f), 0.0f, Orvan_Vector_3(0, 0, 0));
    Walk(Orvan_Vector_3(0, 0, 0), 60);
    const f32 fFull = std::sqrt(0.2f * 0.2f + 16.0f);
    ASSERT_LT(Mode().GetSpringDistance(), 2.0f);
    EXPECT_GT(Camera().GetPosition().z, -Z + 0.2f) << "stopped short of the wall";
    EXPECT_NEAR(Mode().GetSpringBackDistance(), 0.0f, 0.01f);
    // The wall gone: 8 units a second until the spring has its length.
    m_pxPlayer->SetPose(Orvan_Vector_3(0, 0, 0), 0.0f, Orvan_Vector_3(0, 0, 0));
    f32 fLast = Mode().GetSpringDistance();
    while (fLast + 8.0f * FRAME < fFull)
    {
        Walk(Orvan_Vector_3(0, 0, 0), 1);
        ASSERT_NEAR(Mode().GetSpringDistance(), fLast + 8.0f * FRAME, 1e-4f);
        fLast = Mode().GetSpringDistance();
    }
    Walk(Orvan_Vector_3(0, 0, 0), 1);
    EXPECT_NEAR(Mode().GetSpringDistance(), fFull, 1e-4f);
}

TEST_F(FollowCamera, TheWingsChaseCameraSettlesBehindTheAimPoint)
{
    Load(Room(60, 60, 40, false));
    Dosk_Settings::s_eGameType = 8;
    MakeCameraVolume(3001, {Box(-60, -40, -60, 60, 1, 60)}, 50, CameraData(Dosk_CameraVolumeData::TYPE_PIMM_WINGS));
    m_pxPlayer->SetPose(Orvan_Vector_3(0, 0, 0), 0.3f, Orvan_Vector_3(0, 0, 0));
    Walk(Orvan_Vector_3(0, 0, 0), 240);
    ASSERT_EQ(Camera().GetCameraMode()->GetType(), Dosk_CameraVolumeData::TYPE_PIMM_WINGS);
    const auto& rxWings = *static_cast<const Dosk_CameraMode_PimmWings*>(Camera().GetCameraMode());
    EXPECT_NEAR(rxWings.GetYaw(), 0.3f, 1e-4f);
    EXPECT_NEAR(rxWings.GetPitch(), 0.0f, 1e-4f);
    // The aim point 0.75 above the feet and 4 back, reached by the arm, then
    // 11 more behind it.
    const Orvan_Vector_3 xBack(-std::sin(0.3f), 0.0f, -std::cos(0.3f));
    const Orvan_Vector_3 xExpected = Orvan_Vector_3(0, -0.75f, 0) + xBack * 15.0f;
    EXPECT_LT((Camera().GetPosition() - xExpected).Length(), 1e-3f);
    EXPECT_NEAR(rxWings.GetTrailingDistance(), 11.0f, 1e-3f);
}

TEST_F(FollowCamera, TheWingsChaseCameraLinesUpWithTravelTowardIt)
{
    Load(Room(60, 60, 40, false));
    MakeCameraVolume(3001, {Box(-60, -40, -60, 60, 1, 60)}, 50, CameraData(Dosk_CameraVolumeData::TYPE_PIMM_WINGS));
    // Running at 170 degrees from the camera's yaw: the first frame's
    // average is a quarter of the velocity, speed 1.
    const f32 fTravel = 170.0f * PI / 180.0f;
    m_pxPlayer->SetPose(Orvan_Vector_3(0, 0, 0), 0.0f,
                        Orvan_Vector_3(std::sin(fTravel), 0.0f, std::cos(fTravel)) * 4.0f);
    Frame(FRAME);
    ASSERT_EQ(Camera().GetCameraMode()->GetType(), Dosk_CameraVolumeData::TYPE_PIMM_WINGS);
    const auto& rxWings = *static_cast<const Dosk_CameraMode_PimmWings*>(Camera().GetCameraMode());
    // Toward the mirrored direction, 10 degrees away: +10 degrees times k.
    EXPECT_NEAR(rxWings.GetYaw(), (PI - fTravel) * FRAME * 0.3f * 1.0f, 1e-5f);
    EXPECT_NEAR(rxWings.GetPitch(), 0.0f, 1e-6f);
}
