#pragma once
// Controller-button icons inside texts. Entry points only, so far.

class Dosk_SpecialCharSystem
{
public:
    static void SetupTileHandles() {}
};
