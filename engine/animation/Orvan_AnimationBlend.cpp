#include "engine/animation/Orvan_AnimationBlend.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_AnimationBlend* Orvan_AnimationBlend::Clone() const
{
    return new (std::nothrow) Orvan_AnimationBlend(*this);
}
