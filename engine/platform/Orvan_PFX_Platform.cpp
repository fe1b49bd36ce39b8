// The console half of the particle system. Drawing waits for the renderer:
// a batch handed over is counted, not drawn, and heat haze is not offered.
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/particles/Orvan_PFX_Platform.h"
#include "engine/particles/Orvan_PFX_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_PFX_Statistics Orvan_PFX_Statistics::s_xFrame;

void Orvan_PFX_System::Platform_Initialise() { Orvan_PFX_Statistics::s_xFrame = {}; }

void Orvan_PFX_System::Platform_Reset() {}

void Orvan_PFX_System::Platform_Shutdown() {}

void Orvan_PFX_System::Platform_BeginRender() { ++Orvan_PFX_Statistics::s_xFrame.uRenderPasses; }

void Orvan_PFX_System::Platform_EndRender() {}

bool Orvan_PFX_System::Platform_SupportsHeatHaze() { return false; }

void Orvan_PFX_System::Platform_RenderParticles(const Orvan_PFX_Particle*, unsigned int uCount,
                                                const Orvan_PFX_Particle_Template*, const Orvan_RGBA&)
{
    ++Orvan_PFX_Statistics::s_xFrame.uBatches;
    Orvan_PFX_Statistics::s_xFrame.uParticles += uCount;
}
