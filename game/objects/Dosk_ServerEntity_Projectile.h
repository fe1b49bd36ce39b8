#pragma once
// The game's projectiles. Not built yet: only its per-level console commands,
// of which there are none so far.

class Dosk_ServerEntity_Projectile
{
public:
    static void AddConsoleCommands() {}
};
