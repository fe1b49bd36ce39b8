#include "engine/render/Orvan_Shape_Instance.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_SortedRender.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Shape_Instance::Render(unsigned int uCameraMask)
{
    if (Orvan_SortedRender::m_bActive)
        Orvan_SortedRender::AddShape(this, uCameraMask);
}
