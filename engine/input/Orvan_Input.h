#pragma once
// Controller input. Lifecycle entry points only, so far.

class Orvan_Input
{
public:
    static void Initialise();
    static void Shutdown();
    // Polls the controllers.
    static void Update();
};
