#pragma once
// Classified entity lists. Lifecycle entry points only, so far.

class Orvan_ClassifiedList_System
{
public:
    static void Initialise();
    static void Shutdown();
};
