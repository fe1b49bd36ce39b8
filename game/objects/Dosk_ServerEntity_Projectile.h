#pragma once
// The game's projectiles. Not built yet: only its per-level console commands,
// of which there are none so far, and the request that makes one, which
// makes none.
#include "engine/core/Orvan_Types.h"

struct Orvan_Message;
class Dosk_ServerEntity_PhysicalObject;

class Dosk_ServerEntity_Projectile
{
public:
    static void AddConsoleCommands() {}
    // A projectile from the request (0x8052) on behalf of the owner; null until projectiles exist.
    static Dosk_ServerEntity_Projectile* CreateFromMessage(const Orvan_Message*, Dosk_ServerEntity_PhysicalObject*)
    {
        return nullptr;
    }
};
