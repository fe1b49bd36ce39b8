// The game camera: volumes choose its modes, changes blend, the hand-power
// camera cuts behind a fade, shakes rock the view, and the engine camera
// gets the pose, the field of view and its part of the screen.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/render/Orvan_Camera.h"
#include "game/core/Dosk_CameraMode.h"
#include "game/core/Dosk_CameraMode_Default.h"
#include "game/core/Dosk_CameraShake.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "tests/game/core/CameraFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Drives one player's camera through a small level frame by frame and compares modes, pose, shakes
// and engine camera with values worked out by hand. A test places volumes, moves the player and
// calls Frame. That picks the volume, adds or swaps a mode in the mode list, steps the blend
// weights and hands the result to Orvan_Camera. During a blend the mode being left sits in slot 1
// of the list. Timers, settings and the follow camera's distance are globals, so tests that write
// them put the settings back at their end.
constexpr f32 FRAME = 1.0f / 60.0f;

class GameCamera : public CameraLevel
{
protected:
    Dosk_CameraModeList& Modes() { return Camera().GetModeList(); }
    // Empty slots give null and are skipped, so the sum also holds while fewer than MAX_MODES
    // modes are present. The tests expect 1 after each change.
    f32 WeightSum()
    {
        f32 f = 0.0f;
        for (int i = 0; i < Dosk_CameraModeList::MAX_MODES; ++i)
            if (Modes().GetMode(i))
                f += Modes().GetMode(i)->GetWeight();
        return f;
    }
    // Two overlapping volumes: 3001 everywhere below x = 10, 3002 on x 5 to 20.
    void TwoVolumes(const Dosk_CameraVolumeData& xFirst, const Dosk_CameraVolumeData& xSecond)
    {
        // At x = 0 the player is in 3001 alone. At x = 8 both boxes hold the player and the tests
        // expect 3002, which is given 60 against 50.
        MakeCameraVolume(3001, {Box(-20, -20, -20, 10, 20, 20)}, 50, xFirst);
        MakeCameraVolume(3002, {Box(5, -20, -20, 20, 20, 20)}, 60, xSecond);
    }
    void MoveTo(f32 fX) { m_pxPlayer->SetPose(Orvan_Vector_3(fX, 0, 0), 0.0f, Orvan_Vector_3(0, 0, 0)); }
};

// Blends from every volume, with the blend time given.
Dosk_CameraVolumeData Blending(i32 iType, f32 fBlendTime)
{
    Dosk_CameraVolumeData x = CameraData(iType, Dosk_CameraVolumeData::FLAG_USE_BLEND_TIME);
    x.m_xShared.fBlendTime = fBlendTime;
    // The count decides whether the entries below matter: with it set to 0 the change cuts,
    // although both guids are still stored.
    x.m_xShared.iInterpolateFromCount = 2;
    x.m_auInterpolateFrom[0] = 3001;
    x.m_auInterpolateFrom[1] = 3002;
    return x;
}
} // namespace

TEST_F(GameCamera, WithoutAVolumeTheFollowCameraRuns)
{
    Frame();
    ASSERT_NE(Camera().GetCameraMode(), nullptr);
    EXPECT_TRUE(Camera().IsDefaultCameraActive());
    // A mode that no volume made reports the guid 999.
    EXPECT_EQ(Camera().GetCameraMode()->GetCameraVolumeGuid(), 999u);
    EXPECT_EQ(Modes().GetCount(), 1);
    // It stands the desired distance behind the player and looks ahead.
    EXPECT_NEAR((Camera().GetPosition() - Camera().GetCameraMode()->GetTargetPosition()).Length(), 7.0f, 1e-4f);
    EXPECT_TRUE(Orvan_Camera::GetPosition() == Camera().GetPosition());
}

TEST_F(GameCamera, AChangeBlendsOverTheVolumesBlendTime)
{
    // The two times differ so that the weights show whose time counts. Entering 3002 uses its own
    // 2 s; with the 1 s of 3001 the weight would rise by 1/60 a frame.
    TwoVolumes(Blending(0, 1.0f), Blending(1, 2.0f));
    Frame();
    ASSERT_EQ(Camera().GetCameraMode()->GetCameraVolumeGuid(), 3001u);
    EXPECT_EQ(Modes().GetCount(), 1) << "the first mode does not blend from nothing";
    MoveTo(8.0f);
    Frame();
    ASSERT_EQ(Camera().GetCameraMode()->GetCameraVolumeGuid(), 3002u);
    // The frame that adds a mode does not step it, so the weight after i more frames is i/120.
    EXPECT_EQ(Camera().GetCameraMode()->GetWeight(), 0.0f);
    // 2 s at 1/60 s a frame: 1/120 a frame, the old mode takes the rest.
    for (int i = 1; i < 120; ++i)
    {
        // The loop stops at 119/120, about 0.992, because slot 1 is dereferenced and must still
        // hold the old mode.
        Frame();
        ASSERT_NEAR(Camera().GetCameraMode()->GetWeight(), i / 120.0f, 1e-4f) << i;
        ASSERT_NEAR(Modes().GetMode(1)->GetWeight(), 1.0f - i / 120.0f, 1e-4f) << i;
    }
    // The 120th frame ends it (the 121st when the sum of the steps falls a
    // rounding short of 1).
    Frame();
    if (Modes().GetCount() != 1)
        Frame();
    EXPECT_EQ(Camera().GetCameraMode()->GetWeight(), 1.0f);
    EXPECT_EQ(Modes().GetCount(), 1);
    EXPECT_EQ(Modes().GetMode(1), nullptr);
}

TEST_F(GameCamera, QuickChangesKeepFourModesWhoseWeightsSumToOne)
{
    // At 5 s a blend gains 1/300 a frame, so no blend started by these changes ends before the
    // next change comes.
    TwoVolumes(Blending(0, 5.0f), Blending(1, 5.0f));
    Frame();
    Dosk_CameraMode* pxFirst = Camera().GetCameraMode();
    // Back and forth: returning within the blend brings the same mode back.
    MoveTo(8.0f);
    Frame();
    Frame();
    MoveTo(0.0f);
    Frame();
    // Pointers are compared: a second mode made for volume 3001 would have the same guid but fail
    // here.
    EXPECT_EQ(Camera().GetCameraMode(), pxFirst) << "the old mode, state and all";
    EXPECT_EQ(Modes().GetCount(), 2);
    EXPECT_NEAR(WeightSum(), 1.0f, 1e-5f);

    // Modes added faster than they blend: four at most, the oldest dropped
    // with its weight passed on.
    for (int i = 0; i < 4; ++i)
    {
        // The two modes already held and four more would make six, so the list has to drop some on
        // the way. The test hands each mode over and does not delete it.
        Modes().AddNewMode(new Dosk_CameraMode_Default(Camera(), true), true);
        Frame();
        EXPECT_LE(Modes().GetCount(), 4);
        EXPECT_NEAR(WeightSum(), 1.0f, 1e-5f) << i;
    }
    EXPECT_EQ(Modes().GetCount(), 4);
    // Without blending nothing swaps and a new mode replaces them all.
    EXPECT_FALSE(Modes().TrySwapModes(Modes().GetMode(2)->GetCameraVolumeGuid(), false));
    // With false as the last argument the other modes go at once: the list falls from four to one
    // at full weight without a Frame in between.
    Modes().AddNewMode(new Dosk_CameraMode_Default(Camera(), true), false);
    EXPECT_EQ(Modes().GetCount(), 1);
    EXPECT_EQ(Modes().GetCurrent()->GetWeight(), 1.0f);
}

TEST_F(GameCamera, ChangesThatDoNotBlendCut)
{
    // The first two rows each differ from the last in one flag, so a cut can be put down to that
    // flag alone.
    struct Case
    {
        const char* pszName;
        bool bListed;
        bool bSnap;
        f32 fBlendTime;
        // 1 after a cut, as the old mode is gone in the same frame; 2 while it still blends out.
        int iCountAfter;
    } const axCases[] = {
        {"not in the list", false, false, 1.0f, 1},
        {"a snap frame", true, true, 1.0f, 1},
        {"listed", true, false, 1.0f, 2},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Dosk_CameraVolumeData xSecond = Blending(1, c.fBlendTime);
        if (!c.bListed)
            xSecond.m_xShared.iInterpolateFromCount = 0;
        TwoVolumes(Blending(0, 1.0f), xSecond);
        MoveTo(0.0f);
        Frame();
        MoveTo(8.0f);
        // Set just before the frame that changes volume. Any earlier frame would clear it and the
        // change would blend.
        Camera().SetSnap(c.bSnap);
        Frame();
        EXPECT_EQ(Modes().GetCount(), c.iCountAfter);
        EXPECT_FALSE(Camera().IsSnap()) << "cleared by every volume update";
        // The next round makes volumes with the guids 3001 and 3002 again, so these go first. The
        // mode list is reset too, or the next first frame could blend from this round's mode.
        Orvan_ClientEntity_CameraVolume::s_xList.ForEach([](Orvan_ClientEntity_CameraVolume* p) { delete p; });
        Modes().Reset();
    }
    // A blend time of 0 ends the blend in one frame.
    TwoVolumes(Blending(0, 0.0f), Blending(1, 0.0f));
    MoveTo(0.0f);
    Frame();
    MoveTo(8.0f);
    Frame();
    // The frame before added the new mode at weight 0; this one has to complete the blend in a
    // single step.
    Frame();
    EXPECT_EQ(Modes().GetCount(), 1);
}

TEST_F(GameCamera, TheHandPowerCameraCutsHalfWayBehindAFade)
{
    Dosk_CameraVolumeData xHand = Blending(6, 1.0f);
    xHand.m_xFixedAngle.fDistance = 3.0f;
    TwoVolumes(Blending(0, 1.0f), xHand);
    Frame();
    MoveTo(8.0f);
    Frame();
    EXPECT_TRUE(Dosk_Game_Core::FadingOut(0)) << "entering fades out over half a second";
    // Half a second is half of the 1 s blend, so the fade-out ends as the weight reaches 0.5,
    // where the view cuts.
    EXPECT_EQ(Dosk_Game_Core::s_axFade[0].fTime, 0.5f);
    Dosk_CameraMode* pxHand = Camera().GetCameraMode();
    ASSERT_EQ(pxHand->GetType(), 6);
    const Orvan_Vector_3 xOld = Modes().GetMode(1)->GetPosition();
    // Before half way the pose is the old mode's, whole; after, the new one's.
    int iFrames = 0;
    // From 0 to 0.5 in steps of 1/60 takes 30 frames, or 31 if the sum falls just short. The limit
    // of 100 ends the loop should the weight stop rising.
    for (; pxHand->GetWeight() < 0.5f && iFrames < 100; ++iFrames)
    {
        EXPECT_TRUE(Camera().GetPosition() == Modes().GetMode(1)->GetPosition()) << iFrames;
        EXPECT_TRUE(Orvan_Module_System::UseModLinks);
        Frame();
    }
    EXPECT_GE(iFrames, 30);
    EXPECT_LE(iFrames, 31);
    EXPECT_FALSE(Dosk_Game_Core::FadingOut(0)) << "the fade back in starts at the cut";
    EXPECT_FALSE(Orvan_Module_System::UseModLinks) << "no visibility culling while it shows";
    EXPECT_TRUE(Camera().GetPosition() == pxHand->GetPosition());
    EXPECT_FALSE(Camera().GetPosition() == xOld);
    Modes().Reset();
    EXPECT_TRUE(Orvan_Module_System::UseModLinks) << "a reset turns culling back on";
}

TEST_F(GameCamera, ShakesFadeWithTimeAndDistance)
{
    Frame();
    Dosk_CameraShake xShake;
    const Orvan_Vector_3 xAt(0, 0, 0);
    xShake.Start(0.2f, 10.0f, 2.0f, xAt, 0.0f);
    // The seconds add up, as each step moves the clock on from the last. At 1 s of 2 the amplitude
    // is 0.2 * (1 - 1/2) = 0.1, at 1.99 s it is 0.2 * (1 - 1.99/2) = 0.001, and at 2.01 s the
    // shake is over.
    struct Step
    {
        f32 fSeconds;
        f32 fAmplitude;
        bool bActive;
    } const axTime[] = {{0.0f, 0.2f, true}, {1.0f, 0.1f, true}, {0.99f, 0.001f, true}, {0.02f, 0.0f, false}};
    for (const Step& s : axTime)
    {
        // Update takes no time of its own but reads this clock, so moving it by hand ages the
        // shake without running a frame.
        Orvan_Timers::s_fLocalScaledTime += s.fSeconds;
        xShake.Update(&xAt);
        EXPECT_NEAR(xShake.GetAmplitude(), s.fAmplitude, 1e-4f) << s.fSeconds;
        EXPECT_EQ(xShake.IsActive(), s.bActive);
    }
    // With distance: half at half the range, nothing beyond it; a shake
    // that never ends keeps running.
    xShake.Start(0.2f, 10.0f, 0.0f, Orvan_Vector_3(10, 0, 0), 20.0f);
    // The source is at x = 10 with a range of 20. From x = 0 it is 10 away, giving 0.2 * (1 -
    // 10/20) = 0.1; from x = 30 it is 20 away, giving 0.
    for (f32 fX : {0.0f, 30.0f})
    {
        // A duration of 0 means no end, so 100 s more a round neither weaken nor stop the shake.
        // Being out of range makes it still, not inactive.
        Orvan_Timers::s_fLocalScaledTime += 100.0f;
        const Orvan_Vector_3 xCamera(fX, 0, 0);
        xShake.Update(&xCamera);
        EXPECT_NEAR(xShake.GetAmplitude(), fX == 0.0f ? 0.1f : 0.0f, 1e-5f);
        EXPECT_TRUE(xShake.IsActive());
    }
    // The waves: x = A sin(ft), y = 0.3 A sin(0.7 ft), z = 0.5 A sin(2.3 ft).
    xShake.Start(0.2f, 1.0f, 0.0f, xAt, 0.0f);
    Orvan_Timers::s_fLocalScaledTime += 0.5f;
    xShake.Update(&xAt);
    // Apply turns the matrix it is given, so starting from the identity leaves the shake's own
    // angles to read back. With f = 1 and t = 0.5 the x angle is 0.2 * sin(0.5).
    Orvan_Matrix_3x3 xShaken = Orvan_Maths::IdentityMatrix3x3;
    xShake.Apply(&xShaken);
    Orvan_Euler_3 xAngles;
    xAngles.FromMatrix(xShaken);
    EXPECT_NEAR(xAngles.x, 0.2f * std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(xAngles.y, 0.06f * std::sin(0.35f), 1e-5f);
    EXPECT_NEAR(xAngles.z, 0.1f * std::sin(1.15f), 1e-5f);
}

TEST_F(GameCamera, ShakesStartInFreeSlotsForSourcesInRange)
{
    Frame();
    const Orvan_Vector_3 xNear = Camera().GetPosition() + Orvan_Vector_3(1, 0, 0);
    Camera().StartShake(0.1f, 10.0f, 1.0f, Camera().GetPosition() + Orvan_Vector_3(5, 0, 0), 5.0f);
    EXPECT_FALSE(Camera().GetShake(0).IsActive()) << "a source at the range never starts";
    Camera().StartShake(0.1f, 10.0f, 1.0f, 4242u, 100.0f);
    EXPECT_FALSE(Camera().GetShake(0).IsActive()) << "nor one that names no live entity";
    // The two refused starts above left the slots free. These sources are 1 away with a range of
    // 5, so they start and fill the slots.
    for (int i = 0; i < 5; ++i)
        Camera().StartShake(0.1f * static_cast<f32>(i + 1), 10.0f, 1.0f, xNear, 5.0f);
    for (int i = 0; i < Dosk_GameCamera::NUM_SHAKES; ++i)
        EXPECT_TRUE(Camera().GetShake(i).IsActive()) << i;
    // The stored pose stays unshaken; the engine camera gets the shaken one.
    Orvan_Timers::s_fLocalScaledTime += 0.1f;
    // The clock has to move on first: at age 0 each wave is sin(0) = 0 and the shaken matrix would
    // equal the stored one. After 0.1 s at frequency 10 the x wave stands at sin(1).
    Frame();
    EXPECT_FALSE(Orvan_Camera::GetOrientationMatrix().ApproximatelyEquals(Camera().GetOrientation(), 1e-4f));
    EXPECT_TRUE(Orvan_Camera::GetPosition() == Camera().GetPosition());
}

TEST_F(GameCamera, TheEngineCameraGetsItsFieldOfViewAndScreenArea)
{
    struct Case
    {
        const char* pszName;
        u32 uPlayers;
        u32 uGameType;
        u32 uIndex;
        bool bChat;
        Orvan_ViewingArea xArea;
        f32 fFOVDegrees;
    } const axCases[] = {
        {"one player", 1, 0, 0, false, {1, 1, 0, 0}, 46.826f},
        {"second of two", 2, 0, 1, false, {0.5f, 1, 0.5f, 0}, 24.433f},
        {"mini-game", 2, 6, 0, false, {1, 1, 0, 0}, 46.826f},
        {"full-screen chat of the second", 2, 0, 1, true, {1, 1, 0, 0}, 24.433f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Dosk_Settings::SetNumberOfLocalPlayers(c.uPlayers);
        Dosk_Settings::s_eGameType = c.uGameType;
        // Needed after the settings and before the frame, as it sets up the engine cameras for
        // this number of players and game type.
        Dosk_Game_Core::UpdatePlayerCameras();
        Orvan_ClientEntity_CameraVolume::s_xList.ForEach([](Orvan_ClientEntity_CameraVolume* p) { delete p; });
        // The volume has no box, yet it applies to the player wherever it stands.
        if (c.bChat)
            MakeCameraVolume(3001, {}, 50, CameraData(4, Dosk_CameraVolumeData::FLAG_FULL_SCREEN_CHAT));
        Camera().SetCameraIndex(c.uIndex);
        // Without this the mode of the case before would remain, and the change could blend from
        // its field of view.
        Modes().Reset();
        Frame();
        EXPECT_EQ(Orvan_Camera::s_pxCurrentCamera->m_xViewingArea.m_fWidth, c.xArea.m_fWidth);
        EXPECT_EQ(Orvan_Camera::s_pxCurrentCamera->m_xViewingArea.m_fLeft, c.xArea.m_fLeft);
        EXPECT_EQ(Camera().IsFullscreenChatCamActive(), c.bChat);
        // The factor turns degrees into radians. Half the width halves the tangent of the half
        // angle, not the angle: tan(23.413) = 0.433 and tan(12.2165) = 0.2165.
        EXPECT_NEAR(Dosk_GameCamera::GetDefaultFOV(), c.fFOVDegrees * 0.017453292f, 1e-6f);
        // The engine camera stores half the horizontal angle, hence the doubling.
        EXPECT_NEAR(2.0f * Orvan_Camera::s_pxCurrentCamera->m_fHalfHorizontalFOV,
                    Camera().GetCameraMode()->GetFOV(), 1e-5f);
    }
    Dosk_Settings::SetNumberOfLocalPlayers(1);
    Dosk_Settings::s_eGameType = 0;
}

TEST_F(GameCamera, AFieldOfViewDriftBelowHalfADegreeIsNotSent)
{
    Dosk_Game_Core::UpdatePlayerCameras();
    Frame();
    const f32 fSent = 2.0f * Orvan_Camera::s_axCameraStorage[0].m_fHalfHorizontalFOV;
    const Orvan_Vector_3 xPosition = Camera().GetPosition();
    const Orvan_Matrix_3x3 xOrientation = Camera().GetOrientation();
    // Half a degree is about 0.0087 radians, so a change of 0.008 is held back and the engine
    // camera keeps its old value.
    Camera().SetCamera(xPosition, xOrientation, fSent + 0.008f, false);
    EXPECT_NEAR(2.0f * Orvan_Camera::s_axCameraStorage[0].m_fHalfHorizontalFOV, fSent, 1e-6f);
    Camera().SetCamera(xPosition, xOrientation, fSent + 0.008f, true);
    EXPECT_NEAR(2.0f * Orvan_Camera::s_axCameraStorage[0].m_fHalfHorizontalFOV, fSent + 0.008f, 1e-5f) << "unless it is changing";
    // The last value sent is now fSent + 0.008, so this is a step of 0.012, about 0.69 degrees,
    // and it goes through without the flag.
    Camera().SetCamera(xPosition, xOrientation, fSent + 0.02f, false);
    EXPECT_NEAR(2.0f * Orvan_Camera::s_axCameraStorage[0].m_fHalfHorizontalFOV, fSent + 0.02f, 1e-5f);
}

TEST_F(GameCamera, LookOrientationAndHeading)
{
    EXPECT_EQ(Camera().GetCameraLookOrient().x, 0.0f) << "no mode: zero angles";
    m_pxPlayer->SetPose(Orvan_Vector_3(0, 0, 0), 0.5f, Orvan_Vector_3(0, 0, 0));
    Camera().SetDefaultCameraOrient(-0.3f, 0.5f);
    // No frame has run yet, so setting the orientation must itself have left the default camera
    // active.
    ASSERT_TRUE(Camera().IsDefaultCameraActive());
    // The re-aimed camera swings there over a few frames.
    for (int i = 0; i < 30; ++i)
        Frame();
    const Orvan_Euler_3 xLook = Camera().GetCameraLookOrient();
    EXPECT_NEAR(xLook.x, -0.3f, 1e-5f);
    EXPECT_NEAR(xLook.y, 0.5f, 1e-5f);
    Orvan_Matrix_3x3 xFlat;
    // The flat matrix keeps the heading of 0.5 and drops the pitch of -0.3, which is why its
    // middle element is exactly 1.
    Camera().GetFlatCameraOri(xFlat);
    EXPECT_NEAR(xFlat[0], std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(xFlat[2], std::sin(0.5f), 1e-5f);
    EXPECT_EQ(xFlat[4], 1.0f);
    EXPECT_NEAR(xFlat[6], -std::sin(0.5f), 1e-5f);
}

TEST_F(GameCamera, TheCameraSettingsOutliveLevelResets)
{
    Frame();
    for (int i = 0; i < 2; ++i)
    {
        EnterLevel("envs\\empty.vela");
        // Entering a level removes the entities of the last one, so the player is made again and
        // the fixture's pointer replaced before the next frame.
        m_pxPlayer = MakeTestPlayer(2000);
        Frame();
        Orvan_CommandConsole::Execute(u"Camera.DesiredDistance 9", nullptr, nullptr);
        EXPECT_EQ(Dosk_CameraMode_Default::s_fDesiredDistance, 9.0f) << i;
        // Put back so that the second round's 9 can come only from its own command, and so that
        // game type 0 below finds 7.
        Dosk_CameraMode_Default::s_fDesiredDistance = 7.0f;
    }
    struct Case
    {
        u32 uGameType;
        f32 fDistance;
    } const axCases[] = {{0, 7.0f}, {7, 5.0f}, {8, 15.0f}};
    for (const Case& c : axCases)
    {
        Dosk_Settings::s_eGameType = c.uGameType;
        EXPECT_EQ(GetDesiredDistance(), c.fDistance);
    }
    Dosk_Settings::s_eGameType = 0;
}
