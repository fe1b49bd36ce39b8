#include "engine/platform/Orvan_PlatformFileAccessUtils.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_PlatformFileAccessUtils::s_bAllowHomeButton = true;
