/*
 * Passes each phase of the game's frame on to the effect systems; beyond two optional project
 * hooks it holds no state, so the order of the calls is what matters here. Initialise must run
 * before the other phases. Update then advances the systems, and the separate render functions let
 * the caller place decals, sky, world and 2D effects at different points of the frame.
 */
#include "engine/effects/Orvan_SpecialFX_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/effects/Orvan_Beam_System.h"
#include "engine/effects/Orvan_Corona_System.h"
#include "engine/effects/Orvan_Decal_System.h"
#include "engine/effects/Orvan_DepthOfField_System.h"
#include "engine/effects/Orvan_Fog.h"
#include "engine/effects/Orvan_FullScreenSFX_System.h"
#include "engine/effects/Orvan_PerlinNoise_System.h"
#include "engine/effects/Orvan_Shard_System.h"
#include "engine/effects/Orvan_Skybox.h"
#include "engine/effects/Orvan_Weather_System.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/physics/Orvan_SphereMesh.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_TextureAnimation_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Both hooks are optional. The initialise hook must be set before Initialise runs, or it is not
// called.
void (*Orvan_SpecialFX_System::s_pfnProjectInitialise)() = nullptr;
void (*Orvan_SpecialFX_System::s_pfnProjectShutdown)() = nullptr;

void Orvan_SpecialFX_System::Initialise()
{
    Generate_Sphere();
    Orvan_Shard_System::Initialise();
    Orvan_Decal_System::Initialise();
    Orvan_Corona_System::Initialise();
    Orvan_Skybox::Initialise();
    Orvan_Weather_System::Initialise();
    Orvan_PFX_System::Initialise();
    Orvan_PerlinNoise_System::Initialise();
    Orvan_Beam_System::Initialise();
    Orvan_FullScreenSFX_System::Initialise();
    Orvan_DepthOfField_System::Initialise();
    // Called last, so the project's effects can rely on the systems above being up.
    if (s_pfnProjectInitialise)
        s_pfnProjectInitialise();
}

// Runs in the reverse of the starting order, except that the particles come last. Perlin noise is
// started above but has no step here or in Shutdown.
void Orvan_SpecialFX_System::Reset()
{
    Orvan_DepthOfField_System::Reset();
    Orvan_FullScreenSFX_System::Reset();
    Orvan_Beam_System::Reset();
    Orvan_Weather_System::Reset();
    Orvan_Skybox::Reset();
    Orvan_Corona_System::Reset();
    Orvan_Decal_System::Reset();
    Orvan_Shard_System::Reset();
    Orvan_PFX_System::Reset();
}

void Orvan_SpecialFX_System::Shutdown()
{
    // Called first, while the systems that the project's effects may use are still running.
    if (s_pfnProjectShutdown)
        s_pfnProjectShutdown();
    Orvan_DepthOfField_System::Shutdown();
    Orvan_FullScreenSFX_System::Shutdown();
    Orvan_Beam_System::Shutdown();
    Orvan_Weather_System::Shutdown();
    Orvan_Skybox::Shutdown();
    Orvan_Corona_System::Shutdown();
    Orvan_Decal_System::Shutdown();
    Orvan_Shard_System::Shutdown();
    Orvan_PFX_System::Shutdown();
}

// Skybox, coronas and decals have no step here.
void Orvan_SpecialFX_System::Update()
{
    Orvan_Shard_System::Update();
    Orvan_Weather_System::Update();
    Orvan_Beam_System::Update();
    Orvan_PFX_System::Update();
    Orvan_FullScreenSFX_System::Update();
    Orvan_DepthOfField_System::Update();
    Orvan_TextureAnimation_System::s_xHandler.Update();
}

void Orvan_SpecialFX_System::RenderDecals() { Orvan_Decal_System::Render(); }

void Orvan_SpecialFX_System::RenderProjectEffects() { Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE_PROJECT); }

// Heat haze is drawn here for the sky and again in Render after the world's particles.
void Orvan_SpecialFX_System::RenderSkyboxEffects()
{
    Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE_SKYBOX);
    Orvan_PFX_System::RenderHeatHaze();
}

void Orvan_SpecialFX_System::Render()
{
    // Fog needs both the render switch and its own setting.
    if (Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_FOG] && Orvan_Fog::s_bFogIsEnabled)
        Orvan_Fog::Platform_Render();
    Orvan_Shard_System::Render();
    Orvan_Corona_System::Render();
    Orvan_Beam_System::Render();
    Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE_WORLD);
    Orvan_PFX_System::RenderHeatHaze();
    Orvan_DepthOfField_System::Render();
    // The full-screen effects are split around the weather: the early part is drawn before it, the
    // late part after it.
    Orvan_FullScreenSFX_System::Render_Early();
    Orvan_Weather_System::Render();
    Orvan_FullScreenSFX_System::Render_Late();
}

// The fade lies under the widescreen bars and both kinds of subtitle.
void Orvan_SpecialFX_System::Render2DEffects(bool bSubtitles)
{
    Orvan_FullScreenSFX_System::Render2DEffects();
    if (Orvan_Cutscene_System::ShouldRenderWidescreenBars())
        Orvan_Cutscene_System::RenderWidescreenBars();
    // Without subtitles the fade and the widescreen bars have still been drawn.
    if (!bSubtitles)
        return;
    Orvan_Cutscene_System::TraverseCurrentCutscenes(Orvan_Cutscene_System::RenderSubtitles_Callback, true);
    Orvan_Dialogue_System::RenderSubtitles();
}
