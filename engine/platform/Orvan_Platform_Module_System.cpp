// The console half of the module system: the world geometry draws itself.
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/files/Orvan_Module_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Module_Handler::Platform_Initialise() {}

void Orvan_Module_Handler::Platform_Shutdown() {}

void Orvan_Module_Handler::Platform_BeginRender() {}

void Orvan_Module_Handler::Platform_Render() { Orvan_GX_Environment::Render(); }

void Orvan_Module_Handler::Platform_EndRender() {}
