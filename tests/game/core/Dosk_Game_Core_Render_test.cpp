// A frame's drawing: the cameras first (a cutscene's, or each active
// player's), then the passes in their order, with the camera fades drawn
// over each view.
#include "engine/core/Orvan_Viewport.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Overlay_Quad.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "tests/game/core/CameraFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Calls the game's Render, UpdatePlayerCameras, UpdateFades and RenderFade directly and checks
// what they did through two hooks. The step hook gathers the names of the passes in order, the
// quad observer the fade quads. Both lists stand outside the fixture because the hooks are lambdas
// without captures; SetUp empties them. Players, game type and fade levels are set before a call,
// and a test that has already made calls clears a list before checking it again.
std::vector<std::string> s_axSteps;
std::vector<Orvan_Overlay_Quad> s_axQuads;

class GameRender : public CameraLevel
{
protected:
    // The level is made before the hooks go in and the lists are emptied, so nothing from its
    // start is recorded. RenderFade's rectangles are checked against the 640 by 480 set here.
    void SetUp() override
    {
        CameraLevel::SetUp();
        Orvan_Viewport::Width = 640;
        Orvan_Viewport::Height = 480;
        s_axSteps.clear();
        s_axQuads.clear();
        Dosk_Game_Core::s_pfnStepHook = [](const char* psz) { s_axSteps.push_back(psz); };
        Orvan_Overlay_Quad::s_pfnRenderObserver = [](const Orvan_Overlay_Quad& q) { s_axQuads.push_back(q); };
    }
    // The observer and the settings are globals that would outlive the test, so they are put back
    // before the level is taken down.
    void TearDown() override
    {
        Orvan_Overlay_Quad::s_pfnRenderObserver = nullptr;
        Orvan_Render::s_bCutsceneHasCameraControl = false;
        Orvan_Render::s_bRenderForWidescreen = false;
        Dosk_Settings::SetNumberOfLocalPlayers(1);
        Dosk_Settings::s_eGameType = 0;
        CameraLevel::TearDown();
    }
    // Sets both fades as fading out over 1 s. A level of 0 is clear and 1 is fully black.
    static void SetFades(f32 f0, f32 f1)
    {
        Dosk_Game_Core::s_axFade[0] = {true, f0, 1.0f};
        Dosk_Game_Core::s_axFade[1] = {true, f1, 1.0f};
    }
};
} // namespace

TEST_F(GameRender, AFrameDrawsItsPassesInOrder)
{
    Dosk_Game_Core::Render();
    const std::vector<std::string> axExpected = {
        "Cameras for the players",
        "Orvan_Environment_System::Update",
        "Orvan_Render::BeginFrame",
        "Orvan_Render::CurrentStates",
        "Dosk_SortedRender::BeginFrame",
        "Dosk_SpecialFX::BeginGeometryLineRendering",
        "Orvan_Module_System::Render",
        "Orvan_SpecialFX_System::RenderDecals",
        "Dosk_SortedRender::RenderEntities",
        "Orvan_SpecialFX_System::RenderProjectEffects",
        "Dosk_SortedRender::RenderTranslucentEntitiesEarly",
        "Dosk_SpecialFX::RenderLines",
        "Orvan_Skybox::Render",
        "Dosk_SortedRender::RenderTranslucentEntitiesLate",
        "Dosk_Player::Render",
        "Orvan_SpecialFX_System::Render",
        "Dosk_HUD::Render",
        "Dosk_HUD_System::Render",
        "Dosk_SortedRender::EndFrame",
        "Orvan_Render::EndFrame",
    };
    // The whole list is compared, so a pass that is missing, added or moved fails the test.
    EXPECT_EQ(s_axSteps, axExpected);
    EXPECT_NE(Camera().GetCameraMode(), nullptr) << "the player's camera ran";
    // The render states went in before anything drew: the alpha reference
    // recorded as 10.
    EXPECT_EQ(Orvan_Render::CurrentStates.m_uAlphaTestReference, 10u);
    EXPECT_EQ(s_axQuads.size(), 1u) << "one fade quad, drawn while clear";
}

TEST_F(GameRender, CamerasFollowTheActivePlayersOrTheCutscene)
{
    Dosk_ClientEntity_Player* pxSecond = MakeTestPlayer(2001);
    // Entity 2001 belongs to player 1001, who has local index 1. That chain is what leads
    // GetCameraIDFromGuid(2001) to camera 1 below, while guids that lead to no player give 0.
    pxSecond->SetOwnerGuid(1001);
    (new Dosk_Player(1001))->SetLocalPlayerIndex(1);
    // A camera gets its first mode when it runs, so after a reset a mode in place shows that this
    // update ran it.
    auto Ran = [](Dosk_ClientEntity_Player* p) { return p->GetGameCamera()->GetCameraMode() != nullptr; };
    struct Case
    {
        const char* pszName;
        u32 uPlayers;
        u32 uGameType;
        int iCameras;
        int iCamerasRun;
    } const axCases[] = {
        {"two players: both cameras", 2, 0, 2, 2},
        {"a mini-game: one camera, the first player's", 2, 5, 1, 1},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Dosk_Settings::SetNumberOfLocalPlayers(c.uPlayers);
        Dosk_Settings::s_eGameType = c.uGameType;
        // Without the reset the second player's mode from the two-player case would count as run
        // in the mini-game case.
        for (Dosk_ClientEntity_Player* p : {m_pxPlayer, pxSecond})
            p->GetGameCamera()->GetModeList().Reset();
        Dosk_Game_Core::UpdatePlayerCameras();
        EXPECT_EQ(Orvan_Camera::GetNumberOfCameras(), c.iCameras);
        EXPECT_EQ(static_cast<int>(Ran(m_pxPlayer)) + static_cast<int>(Ran(pxSecond)), c.iCamerasRun);
    }
    // Each local player's camera draws through its own engine camera.
    EXPECT_EQ(Dosk_Game_Core::GetCameraIDFromGuid(2001), 1u);
    EXPECT_EQ(Dosk_Game_Core::GetCameraIDFromGuid(999), 0u);
    EXPECT_EQ(Dosk_Game_Core::GetCameraIDFromGuid(4242), 0u);

    // A cutscene takes one whole-screen camera and clears any fade at once.
    Dosk_Settings::SetNumberOfLocalPlayers(2);
    Dosk_Settings::s_eGameType = 0;
    m_pxPlayer->GetGameCamera()->GetModeList().Reset();
    SetFades(0.5f, 0.0f);
    Orvan_Render::s_bCutsceneHasCameraControl = true;
    // The updates above recorded their own steps, and the comparison below expects a single one.
    s_axSteps.clear();
    Dosk_Game_Core::UpdatePlayerCameras();
    EXPECT_EQ(s_axSteps, std::vector<std::string>{"Cameras for a cutscene"});
    EXPECT_EQ(Orvan_Camera::GetNumberOfCameras(), 1);
    EXPECT_EQ(Orvan_Camera::s_pxCurrentCamera->m_xViewingArea.m_fWidth, 1.0f);
    EXPECT_FALSE(Ran(m_pxPlayer));
    Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
    // The cutscene only starts the fade-in; the level falls from 0.5 to 0 here. The slice must be
    // above 0, as a paused one moves no fade.
    Dosk_Game_Core::UpdateFades(Orvan_Timers::s_fGameTime);
    EXPECT_EQ(Dosk_Game_Core::s_axFade[0].fLevel, 0.0f);
}

TEST_F(GameRender, FadesStepByGameTime)
{
    using DGC = Dosk_Game_Core;
    EXPECT_TRUE(DGC::FadeFinished(0)) << "never faded";
    struct Case
    {
        const char* pszName;
        bool bAvailable;
        bool bOut;
        f32 fTime;
        f32 fSlice;
        f32 fLevelAfter;
        bool bFinished;
    } const axCases[] = {
        {"half of a one-second fade-out", true, true, 1.0f, 0.5f, 0.5f, false},
        {"a fade time of 0 ends in one frame", true, true, 0.0f, 1.0f / 60.0f, 1.0f, true},
        {"paused: nothing moves, even at time 0", true, true, 0.0f, 0.0f, 0.0f, false},
        {"no fade-out while fades are unavailable", false, true, 1.0f, 0.5f, 0.0f, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // Each case starts clear and not fading out, so the level afterwards is the step itself:
        // 0.5 s of a 1 s fade gives 0.5.
        DGC::s_axFade[0] = {false, 0.0f, 1.0f};
        // Set before the request, because FadeOut is refused when it is asked for, not when it is
        // stepped. The refused case therefore stays clear and counts as finished.
        DGC::SetFadeAvailable(c.bAvailable);
        if (c.bOut)
            DGC::FadeOut(0, c.fTime);
        DGC::UpdateFades(c.fSlice);
        EXPECT_FLOAT_EQ(DGC::s_axFade[0].fLevel, c.fLevelAfter);
        EXPECT_EQ(DGC::FadeFinished(0), c.bFinished);
    }
    // Fade-ins always act; unavailable fades turn into instant fade-ins.
    DGC::SetFadeAvailable(true);
    DGC::s_axFade[1] = {true, 1.0f, 1.0f};
    DGC::SetFadeAvailable(false);
    EXPECT_FALSE(DGC::FadingOut(1));
    // A single 1/60 s slice takes the level from 1 to 0, which shows that the fade-in has a time
    // of 0 and not the 1 s stored before.
    DGC::UpdateFades(1.0f / 60.0f);
    EXPECT_EQ(DGC::s_axFade[1].fLevel, 0.0f);
    DGC::s_axFade[1] = {true, 1.0f, 1.0f};
    // Fades are still unavailable here, yet the fade-in keeps its own time: 1 - 0.5 / 2 = 0.75.
    DGC::FadeIn(1, 2.0f);
    DGC::UpdateFades(0.5f);
    EXPECT_FLOAT_EQ(DGC::s_axFade[1].fLevel, 0.75f);
    // Cameras past the two fades are left alone.
    DGC::FadeOut(5, 1.0f);
    DGC::FadeIn(5, 1.0f);
    // A camera without a fade reports it as finished, so code that waits for the end is not held
    // up.
    EXPECT_TRUE(DGC::FadeFinished(5));
}

TEST_F(GameRender, EachViewsFadeCoversItsPartOfTheScreen)
{
    struct Quad
    {
        // Black with the level as alpha in the top byte, times 255 and rounded: 0.25 gives 63.75,
        // so 64 or 0x40, and 0.5 / 255 gives 0.5, which rounds up to 1.
        u32 uColour;
        // Left, top, width and height in pixels.
        f32 afRect[4];
    };
    struct Case
    {
        const char* pszName;
        u32 uPlayers;
        bool bWidescreen;
        // In the first row the second fade is fully black but has no view, so no quad may come
        // from it.
        f32 afFade[2];
        std::vector<Quad> axQuads;
        // One for the drawing; the widescreen row needs two more, and its flag must be on again
        // afterwards.
        u32 uFlushes;
    } const axCases[] = {
        {"one view, clear", 1, false, {0.0f, 1.0f}, {{0x00000000, {0, 0, 640, 480}}}, 1},
        {"one view, the rounding at half a step", 1, true, {0.5f / 255.0f, 0.0f}, {{0x01000000, {0, 0, 640, 480}}}, 3},
        {"two views", 2, false, {1.0f, 0.25f},
         {{0xFF000000, {0, 0, 320, 480}}, {0x40000000, {320, 0, 320, 480}}}, 1},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Dosk_Settings::SetNumberOfLocalPlayers(c.uPlayers);
        Orvan_Render::s_bRenderForWidescreen = c.bWidescreen;
        SetFades(c.afFade[0], c.afFade[1]);
        s_axQuads.clear();
        // The counter runs on across the cases, so the difference is what is checked.
        const u32 uFlushesBefore = Orvan_Render::s_uDisplayFlushes;
        Dosk_Game_Core::RenderFade();
        EXPECT_EQ(Orvan_Render::s_uDisplayFlushes - uFlushesBefore, c.uFlushes);
        EXPECT_EQ(Orvan_Render::s_bRenderForWidescreen, c.bWidescreen) << "restored";
        // Stops the test on a mismatch, since the loop below uses the same index for both lists.
        ASSERT_EQ(s_axQuads.size(), c.axQuads.size());
        for (size_t i = 0; i < s_axQuads.size(); ++i)
        {
            EXPECT_EQ(s_axQuads[i].m_uColour, c.axQuads[i].uColour) << i;
            EXPECT_EQ(s_axQuads[i].m_iTexture, -1);
            EXPECT_EQ(s_axQuads[i].m_iTranslucencyMode, 1);
            // Corners from the top left, clockwise.
            const f32* r = c.axQuads[i].afRect;
            // Corner 0 is the top left, 1 the top right and 2 the bottom right, so these four
            // values give all the edges. For the second of two views they are 320, 640, 0 and 480.
            EXPECT_EQ(s_axQuads[i].m_afX[0], r[0]) << i;
            EXPECT_EQ(s_axQuads[i].m_afX[1], r[0] + r[2]) << i;
            EXPECT_EQ(s_axQuads[i].m_afY[0], r[1]) << i;
            EXPECT_EQ(s_axQuads[i].m_afY[2], r[1] + r[3]) << i;
        }
    }
}
