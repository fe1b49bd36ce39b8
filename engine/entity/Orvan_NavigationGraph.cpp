/*
 * Holds the one installed graph pointer, null until Install sets it.
 */
#include "engine/entity/Orvan_NavigationGraph.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_NavigationGraph* Orvan_NavigationGraph::s_pxInstalled = nullptr;
