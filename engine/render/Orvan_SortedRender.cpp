#include "engine/render/Orvan_SortedRender.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_SortedRender::s_bActive = false;

bool Orvan_SortedRender::Start()
{
    s_bActive = true;
    return true;
}
