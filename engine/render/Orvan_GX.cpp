#include "engine/render/Orvan_GX.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

volatile bool Orvan_GX::s_bResetHasBeenPressed = false;
volatile bool Orvan_GX::s_bPowerHasBeenPressed = false;

void Orvan_GX::LoadWhiteTexture() {}
