/*
 * Gives the ROM font's three entry points empty bodies, so calling them has no effect.
 */
#include "engine/platform/Orvan_Wii_ROMFont.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Wii_ROMFont::Initialise() {}

void Orvan_Wii_ROMFont::SetSize(short, short) {}

void Orvan_Wii_ROMFont::RenderString(short, short, short, const char*) {}
