/*
 * Gives the shared screen size and centre their storage, zero until other code sets them.
 */
#include "engine/core/Orvan_Viewport.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_Viewport::Width = 0;
u32 Orvan_Viewport::Height = 0;
f32 Orvan_Viewport::CentreX = 0.0f;
f32 Orvan_Viewport::CentreY = 0.0f;
