#pragma once
// The game's physical objects. Not built yet: only its per-level console
// commands, of which there are none so far.

class Dosk_ServerEntity_PhysicalObject
{
public:
    static void AddConsoleCommands() {}
};
