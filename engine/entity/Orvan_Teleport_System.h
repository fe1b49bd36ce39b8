#pragma once
// Teleporters. Lifecycle entry points only, so far.

struct Orvan_Message;

class Orvan_Teleport_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // The client side's teleport messages (type 0x89); true for that type.
    static bool HandleClientMessages(const Orvan_Message* pxMessage);
};
