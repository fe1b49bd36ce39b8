#pragma once
// The command console. Lifecycle entry points only, so far.

class Orvan_CommandConsole
{
public:
    static void EarlyInitialise();
    static void LateInitialise();
    static void Reset();
    static void Shutdown();
};
