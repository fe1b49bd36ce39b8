#pragma once
// Teleporters. Lifecycle entry points only, so far.

struct Orvan_Message;
class Orvan_Quat;
class Orvan_Vector_3;

class Orvan_Teleport_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // The client side's teleport messages (type 0x89); true for that type.
    static bool HandleClientMessages(const Orvan_Message* pxMessage);

    // The game's teleport of what a GUID names (position, orientation),
    // asked first; false lets the engine teleport the physical object itself.
    static bool (*s_pfnProjectTeleportServerEntity)(unsigned int, const Orvan_Vector_3&, const Orvan_Quat&);
};
