#pragma once
// The swept box the follow camera places itself with: a box of half-size
// 0.25 moved from a point along a displacement until it meets the world.
// Until the engine's movement queries meet the world, the box is swept as
// its one sphere (radius 0.25) through the level's static collision world;
// bodies are not met yet.
#include "engine/core/Orvan_Vector.h"

class Dosk_CameraSweep
{
public:
    static constexpr float HALF_SIZE = 0.25f;
    // Faces with these flags are passed through.
    static constexpr unsigned short POLY_FLAGS_TO_IGNORE = 0x6184;

    struct Result
    {
        Orvan_Vector_3 xMoved;
        Orvan_Vector_3 xEnd;
        Orvan_Vector_3 xNormal;
    };

    // bStopAtFirst and the body to ignore are the movement query's.
    static Result Sweep(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xDelta, bool bStopAtFirst,
                        int iBodyToIgnore);
    // The box did not cover the displacement.
    static bool IsBlocked(const Result& rxResult, const Orvan_Vector_3& xDelta)
    {
        return (rxResult.xMoved - xDelta).LengthSquared() > 1e-5f;
    }
    // Sweeps made since start-up (tests and benchmarks count them).
    static unsigned int s_uSweeps;
};
