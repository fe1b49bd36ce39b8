#pragma once
// Values set before their variable is registered. While deferral is on, a
// console line that sets a variable not registered yet keeps its value,
// and the variable takes it when it is registered (the program's +NAME VALUE
// arguments run before a level registers its variables). Values never taken
// are reported at the console's shutdown.
#include "engine/core/Orvan_Types.h"

class Orvan_CommandConsole_Deferred
{
public:
    static void SetActive(bool bActive);
    static bool IsActive();
    // The values still waiting for their variable.
    static unsigned int GetCount();

    // Keeps the value for the variable (a later value replaces it).
    static void Defer(const Orvan_WChar* pszName, const Orvan_WChar* pszValue);
    // The variable was registered: sets the value waiting for it, if any.
    static void Apply(const Orvan_WChar* pszName);
    // Reports the values never taken and forgets them; deferral ends.
    static void ReportAndClear();
};
