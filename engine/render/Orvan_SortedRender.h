#pragma once
// Sorted rendering. Only the start of a frame exists so far.
class Orvan_SortedRender
{
public:
    // Begins the frame's sorted rendering; true.
    static bool Start();

    static bool s_bActive;
};
