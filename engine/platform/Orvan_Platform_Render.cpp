/*
 * Joins the renderer's platform steps to the GX layer: start-up, reset, the frame's begin, flush
 * and end, and a shutdown in two parts. Each reset clears the three renderers and makes the
 * attenuation map, which early shutdown releases before late shutdown closes GX. The state set up
 * at the start of a frame depends on GX reporting that it is ready to draw.
 */
#include "console/gx/Console_GX.h"
#include "console/os/Console_OS.h"
#include "console/os/Console_OS_Verbose.h"
#include "engine/platform/Orvan_GX_HierarchyRenderer.h"
#include "engine/platform/Orvan_GX_SmoothSkinRenderer.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_ShapeRenderer.h"
#include "engine/render/Orvan_Render.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Console variables that nothing reads.
bool s_bShowFPS = false;
bool s_bShowDebugInfo = false;
bool s_bShowQAInfo = false;
} // namespace

void Orvan_Render::Platform_Initialise()
{
    s_bCutsceneHasCameraControl = false;
    Orvan_GX::Initialise();
    // The console is handed the addresses of these flags, so they have to outlive the
    // registration; file statics do.
    Orvan_CommandConsole::AddVar(u"Vela.ShowFPS", &s_bShowFPS, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    Orvan_CommandConsole::AddVar(u"Vela.ShowDebugInfo", &s_bShowDebugInfo, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    Orvan_CommandConsole::AddVar(u"Vela.ShowQAInfo", &s_bShowQAInfo, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
}

void Orvan_Render::Platform_Reset()
{
    Console::OS::ReportVerbose("Calling Orvan_Render::Reset\n");
    // The graphics backend reads display lists when it runs the frame's
    // draws: they are freed below only once it has run them all.
    Console::GX::DrawDone();
    Orvan_GX_ShapeRenderer::Reset();
    Orvan_GX_HierarchyRenderer::Reset();
    Orvan_GX_SmoothSkinRenderer::Reset();
    Orvan_GX_Environment::MakeAttenuationMap();
}

void Orvan_Render::Platform_EarlyShutdown() { Orvan_GX_Environment::ReleaseAttenuationMap(); }

void Orvan_Render::Platform_LateShutdown() { Orvan_GX::Shutdown(); }

void Orvan_Render::Platform_BeginFrame()
{
    Orvan_GX::BeginFrame();
    // When GX is not ready the frame has still begun, but no render state is requested for it.
    if (!Orvan_GX::ReadyToDraw())
        return;
    CurrentStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
    CurrentStates.RequestZBufferCompareMode(ORVAN_ZBUFFERCMP_LESSEQUAL);
    CurrentStates.RequestZBufferWriteEnabled(true);
    CurrentStates.RequestCullMode(ORVAN_CULLMODE_NONE);
    Console::GX::SetCullMode(Console::GX::CULL_NONE);
}

void Orvan_Render::Platform_EndFrame()
{
    // Both pass by a frame the warning screen draws.
    Orvan_GX::FlushFrame();
    Orvan_GX::EndFrame();
}

void Orvan_Render::Platform_FlushDisplay()
{
    // Counts the calls made here, whatever the flush then does; the flush in Platform_EndFrame is
    // not counted.
    ++s_uDisplayFlushes;
    Orvan_GX::FlushFrame();
}

void Orvan_Render::Platform_ClearZBuffer() { Orvan_GX::ClearZBuffer(); }

void Orvan_Render::Platform_ApplyCameraSettings() { Orvan_GX::SetViewingArea(); }

void Orvan_Render::Platform_AllowFullScreenRendering()
{
    // The rectangle starts at 0, 0 and spans the whole viewport, so a smaller scissor set earlier
    // no longer clips.
    if (Orvan_GX::ReadyToDraw())
        Console::GX::SetScissor(0, 0, Orvan_Viewport::Width, Orvan_Viewport::Height);
}
