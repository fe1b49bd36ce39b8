#pragma once
// The random number generator. Lifecycle entry points only, so far.

class Orvan_Random
{
public:
    static void Initialise();
};
