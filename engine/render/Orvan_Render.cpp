/*
 * Runs the renderer's start, reset and stop and the bookkeeping around each frame, leaving the
 * console work to the Platform_ functions. Initialise turns the switches on and publishes them as
 * console variables. BeginFrame clears the statistics before drawing adds to them, and EndFrame
 * closes the frame and lets deferred memory go. The reflectance map is kept as a name and a
 * texture slot, which Reset forgets together.
 */
#include "engine/render/Orvan_Render.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_DeferredFree.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Texture_Management.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// One entry per switch: if SYSTEM_COUNT grows without a new entry here, the added switch is off
// until Initialise runs.
bool Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_COUNT] = {true, true, true, true, true, true, true, true, true,
                                                                 true, true, true, true, true, true, true, true};
// The order must follow the SYSTEM_ values, because Initialise pairs name and switch by index:
// entry 7 is Beams, as SYSTEM_BEAMS is 7.
const Orvan_WChar* const Orvan_Render::s_aszSystemEnableDVSName[Orvan_Render::SYSTEM_COUNT] = {
    u"Render.Enable.Skybox",   u"Render.Enable.Env",    u"Render.Enable.Objects",    u"Render.Enable.Botanicals",
    u"Render.Enable.Carpet",   u"Render.Enable.Water",  u"Render.Enable.Shadows",    u"Render.Enable.Beams",
    u"Render.Enable.Decals",   u"Render.Enable.Photons", u"Render.Enable.Projectors", u"Render.Enable.PFX",
    u"Render.Enable.Coronas",  u"Render.Enable.LightShafts", u"Render.Enable.Fog",   u"Render.Enable.FSFX",
    u"Render.Enable.HUD"};
Orvan_Render_States Orvan_Render::CurrentStates;
Orvan_Overlay_Quad Orvan_Render::Overlay;
bool Orvan_Render::s_bEnableScreenClear = true;
bool Orvan_Render::s_bCutsceneHasCameraControl = false;
bool Orvan_Render::s_bRenderForWidescreen = false;
bool Orvan_Render::s_bOffsetForWidescreen = false;
Orvan_Vector_2 Orvan_Render::s_xSubPixelOffset(0.0f, 0.0f);
Orvan_String Orvan_Render::s_xReflectanceMapTextureName;
int Orvan_Render::s_iReflectanceMapTextureIndex = -1;
int Orvan_Render::s_aiNumberOfTrianglesRendered[Orvan_Render::TRIANGLE_KINDS] = {};
int Orvan_Render::s_iNumTriPassesRendered = 0;
int Orvan_Render::s_iNumberOfPatchesRendered = 0;
u32 Orvan_Render::s_uNumParticlesRendered = 0;
u32 Orvan_Render::s_uNumSmoothSkinsRendered = 0;
u32 Orvan_Render::s_uNumHierarchiesRendered = 0;
u32 Orvan_Render::s_uNumShapesRendered = 0;
u32 Orvan_Render::s_uFramesEnded = 0;
u32 Orvan_Render::s_uDisplayFlushes = 0;

void Orvan_Render::Initialise()
{
    s_bCutsceneHasCameraControl = false;
    Platform_Initialise();
    for (int i = 0; i < SYSTEM_COUNT; ++i)
    {
        s_abSystemEnabled[i] = true;
        // Registers the address of the switch itself, which is static and so stays valid for as
        // long as the console holds it.
        Orvan_CommandConsole::AddVar(s_aszSystemEnableDVSName[i], &s_abSystemEnabled[i],
                                     Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    }
}

void Orvan_Render::Reset()
{
    Platform_Reset();
    // The slot was registered under a reset group, so it is not carried past a reset;
    // SetReflectanceMapName has to be called again to get one.
    s_iReflectanceMapTextureIndex = -1;
    s_xReflectanceMapTextureName.Clear();
}

void Orvan_Render::EarlyShutdown() { Platform_EarlyShutdown(); }

void Orvan_Render::LateShutdown() { Platform_LateShutdown(); }

void Orvan_Render::ResetFrameStatistics()
{
    for (int& riCount : s_aiNumberOfTrianglesRendered)
        riCount = 0;
    s_iNumTriPassesRendered = 0;
    s_iNumberOfPatchesRendered = 0;
    s_uNumParticlesRendered = 0;
    s_uNumSmoothSkinsRendered = 0;
    s_uNumHierarchiesRendered = 0;
    s_uNumShapesRendered = 0;
}

void Orvan_Render::BeginFrame()
{
    // Cleared before the platform's part, so whatever that adds to the counters belongs to the new
    // frame.
    ResetFrameStatistics();
    Platform_BeginFrame();
}

void Orvan_Render::EndFrame()
{
    Platform_EndFrame();
    // Counts the frames of every thread, unlike the release of deferred memory below.
    ++s_uFramesEnded;
    // The main thread's frame boundary: what the loading thread replaced
    // while the frame drew goes now. A frame another thread draws (the
    // disc error screen, on the loading thread or the warning screen's) is
    // none: the main thread may be between its reads.
    if (Orvan_Core::Platform_IsMainThread())
        Orvan_DeferredFree::FrameEnded();
}

int Orvan_Render::SetReflectanceMapName(const char* szName)
{
    // Compares addresses, not characters. A caller may pass the stored name's own text, and this
    // keeps the string from being copied over itself.
    if (szName != s_xReflectanceMapTextureName.GetText())
    {
        // A failed copy leaves the name empty.
        if (!s_xReflectanceMapTextureName.Set(szName))
            s_xReflectanceMapTextureName.Clear();
    }
    const char* szTexture = s_xReflectanceMapTextureName.GetLength() != 0 ? s_xReflectanceMapTextureName.GetText()
                                                                           : "\\specialfx\\spheremap1.bmp";
    // Runs even when the name is unchanged, so the texture is registered under the reset group
    // that is current now.
    s_iReflectanceMapTextureIndex =
        Orvan_Texture_Management::AddTextureWithResetGroup(szTexture, Orvan_Texture_Management::s_uCurResetGroup, nullptr);
    return s_iReflectanceMapTextureIndex;
}
