#pragma once
// The game's physics settings.

class Dosk_Physics
{
public:
    // The environment polygon flags the game's physics objects ignore.
    static unsigned short GetDefaultFlagsOfPolysToIgnore();
};
