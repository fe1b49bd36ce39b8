#pragma once
// Physics objects. Only the game's default polygon flags so far.

class Orvan_Physics_Object
{
public:
    // The environment polygon flags every new physics object ignores.
    typedef unsigned short (*DefaultFlagsCallback)();
    static void SetDefaultFlagsOfPolysToIgnoreCallback(DefaultFlagsCallback pfnCallback)
    {
        s_pfnDefaultFlagsOfPolysToIgnore = pfnCallback;
    }
    static DefaultFlagsCallback s_pfnDefaultFlagsOfPolysToIgnore;
};
