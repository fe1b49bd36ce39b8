#pragma once
// Three-dimensional noise for effects. Not built yet: the noise is flat, so
// particle turbulence pushes nothing.
class Orvan_PerlinNoise_System
{
public:
    static float GetNoise(float, float, float) { return 0.0f; }
};
