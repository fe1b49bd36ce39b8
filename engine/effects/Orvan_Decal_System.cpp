/*
 * Runs start-up, reset, shutdown and drawing for decals. Templates are set up before the platform
 * part starts, and reset and shutdown clear the handler before the platform's own clean-up.
 * Drawing depends on the render switch.
 */
#include "engine/effects/Orvan_Decal_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Render.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Decal_Handler Orvan_Decal_System::s_xHandler;

void Orvan_Decal_System::Initialise()
{
    Project_SetupTemplates();
    Platform_Initialise();
}

void Orvan_Decal_System::Reset()
{
    s_xHandler.Clear();
    Platform_Reset();
}

void Orvan_Decal_System::Shutdown()
{
    s_xHandler.Clear();
    Platform_Shutdown();
}

void Orvan_Decal_System::Render()
{
    if (Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_DECALS])
        Orvan_Decal_Handler::Platform_Render();
}
