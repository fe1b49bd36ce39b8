#pragma once
// Static messages. Lifecycle entry points only, so far.

class Orvan_StaticMessage_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
