#pragma once
// Localised text. Lifecycle entry points only, so far.

class Orvan_LocalisedText
{
public:
    static void Shutdown();
};
