#include "engine/platform/Orvan_PlatformFileAccessUtils.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_PlatformFileAccessUtils::s_bAllowHomeButton = false;

int Orvan_PlatformFileAccessUtils::MapDriveStatus(i32 iStatus)
{
    switch (iStatus)
    {
    case Console::DVD::kStateFatalError:
    case Console::DVD::kStateRetry:
        return 3;
    case Console::DVD::kStateNoDisc:
        return 1;
    case Console::DVD::kStateWrongDisc:
        return 2;
    default:
        return 0;
    }
}

bool Orvan_PlatformFileAccessUtils::CheckDiscStatus(BINK* pxMovie)
{
    if (MapDriveStatus(Console::DVD::GetDriveStatus()) == 0)
    {
        return false;
    }
    return true;
}
