/*
 * Defines the shared and the seeded generator; Initialise restarts both, so their sequences repeat
 * from the beginning.
 */
#include "engine/core/Orvan_Random.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_RandomGenerator Orvan_Random::s_xSharedGenerator;
Orvan_RandomGenerator Orvan_Random::s_xSeededGenerator;

void Orvan_Random::Initialise()
{
    s_xSharedGenerator.Reset();
    s_xSeededGenerator.Reset();
}
