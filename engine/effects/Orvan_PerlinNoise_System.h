#pragma once
// Smooth gradient noise in one and three dimensions, with derivatives: a
// lattice of 16 random unit gradients and a permutation of 16, made once from
// the shared generator. The noise repeats every 16 units along each axis.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_PerlinNoise_System
{
public:
    static constexpr u32 TABLE_SIZE = 16;
    static constexpr u32 TABLE_ENTRIES = 2 * TABLE_SIZE + 2;

    // Builds the tables; later calls do nothing (and draw nothing).
    static void Initialise();

    // Noise at x, within -0.5 to 0.5; *pfDerivative gets d noise / dx.
    static float GetNoise(float fX, float* pfDerivative);
    // Noise at a point; *pxDerivative gets (d noise / dx, d noise / dy).
    static float GetNoise(const Orvan_Vector_3& rxPoint, Orvan_Vector_2* pxDerivative);

    static bool IsInitialised() { return s_bNoiseInitialised; }

    static i32 s_aiPermutation[TABLE_ENTRIES];
    static Orvan_Vector_3 s_axGradients[TABLE_ENTRIES];
    static bool s_bNoiseInitialised;
};
