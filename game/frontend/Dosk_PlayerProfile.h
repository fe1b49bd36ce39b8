#pragma once
// A player's profile. Only its defaults entry point so far.

class Dosk_PlayerProfile
{
public:
    // The defaults for profile uIndex; the flag is not used.
    void SetToDefault(unsigned int uIndex, bool bUnused);
};
