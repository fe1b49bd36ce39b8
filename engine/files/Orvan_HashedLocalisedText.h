#pragma once
// Text looked up by page and text hash. Lifecycle entry points only, so far.

class Orvan_HashedLocalisedText
{
public:
    static void Initialise();
    static void Shutdown();
};
