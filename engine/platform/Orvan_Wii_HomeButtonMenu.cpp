/*
 * Keeps a permission flag, true at start, that Allow sets and IsAllowed reads; IsActive reports a
 * separate flag that nothing here changes, and Render draws nothing.
 */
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

bool Orvan_Wii_HomeButtonMenu::s_bInitialised = false;
bool Orvan_Wii_HomeButtonMenu::s_bActive = false;

bool Orvan_Wii_HomeButtonMenu::IsActive() { return s_bActive; }

void Orvan_Wii_HomeButtonMenu::Render() {}
