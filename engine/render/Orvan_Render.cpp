#include "engine/render/Orvan_Render.h"

#include "engine/render/Orvan_GX.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Overlay_Quad Orvan_Render::Overlay;
u32 Orvan_Render::s_uDisplayFlushes = 0;

void Orvan_Render::Platform_FlushDisplay() { ++s_uDisplayFlushes; }

void Orvan_Render::Initialise() { Orvan_GX::Initialise(); }

void Orvan_Render::Reset() {}

void Orvan_Render::EarlyShutdown() {}

void Orvan_Render::LateShutdown() { Orvan_GX::Shutdown(); }

bool Orvan_Render::s_bEnableScreenClear = false;
u32 Orvan_Render::s_uFramesEnded = 0;
bool Orvan_Render::s_bRenderForWidescreen = false;
bool Orvan_Render::s_bCutsceneHasCameraControl = false;
bool Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_COUNT] = {true, true, true, true, true, true, true, true, true,
                                                                 true, true, true, true, true, true, true, true};

void Orvan_Render::BeginFrame() { Orvan_GX::BeginFrame(); }

void Orvan_Render::EndFrame()
{
    Orvan_GX::EndFrame();
    ++s_uFramesEnded;
}
