#include "engine/platform/Orvan_Wii_HomeButtonMenu.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
bool s_bAllowed = true;
} // namespace

void Orvan_Wii_HomeButtonMenu::Allow(bool bAllow)
{
    s_bAllowed = bAllow;
}

bool Orvan_Wii_HomeButtonMenu::IsAllowed()
{
    return s_bAllowed;
}
