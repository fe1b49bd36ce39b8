#pragma once
// The game's entity factories: its own classes and its subclasses in place
// of some engine classes, registered with the engine at start-up and asked
// before the engine's table.

class Dosk_EntityFactories
{
public:
    static void Register();
};
