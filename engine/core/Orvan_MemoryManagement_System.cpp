/*
 * Sets the main heap up once, from whichever static guard object is constructed first, and
 * registers its shutdown to run at exit.
 */
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cstdlib>

namespace
{
// Constant-initialised, so it holds before any static constructor runs.
bool g_bHeapNotSetUp = true;
} // namespace

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_MemoryManagement_System::Orvan_MemoryManagement_System()
{
    if (!g_bHeapNotSetUp)
    {
        return;
    }
    // Cleared before Platform_Initialise, so a guard constructed during that call returns at once.
    g_bHeapNotSetUp = false;
    Platform_Initialise();
    std::atexit(Platform_Shutdown);
}

bool Orvan_MemoryManagement_System::IsHeapSetUp()
{
    return !g_bHeapNotSetUp;
}
