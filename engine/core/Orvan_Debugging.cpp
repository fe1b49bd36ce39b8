/*
 * Holds five on/off flags that are false from program load; Initialise clears them again, so a
 * value set before it runs is lost.
 */
#include "engine/core/Orvan_Debugging.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Debugging::HighlightCurves = false;
bool Orvan_Debugging::GraphicNovel = false;
bool Orvan_Debugging::GraphicNovel2 = false;
bool Orvan_Debugging::Wireframe = false;
bool Orvan_Debugging::WolfVision = false;

void Orvan_Debugging::Initialise()
{
    HighlightCurves = false;
    GraphicNovel = false;
    GraphicNovel2 = false;
    Wireframe = false;
    WolfVision = false;
}
