#pragma once
// The swept box every camera places itself with: a box of half-size 0.25
// moved from a point along a displacement by one movement query (the world
// as one sphere of that radius, bodies as the box) until it meets the world
// or a body.
#include "engine/core/Orvan_Vector.h"

class Dosk_CameraSweep
{
public:
    static constexpr float HALF_SIZE = 0.25f;
    // Faces with these flags are passed through.
    static constexpr unsigned short POLY_FLAGS_TO_IGNORE = 0x6184;
    // The world meets the box's one sphere.
    static constexpr unsigned int PROXY = 1;
    static constexpr unsigned int OWN_GROUPS = 2;
    static constexpr unsigned int GROUPS_TO_COLLIDE_WITH = 0xFFFFFFFFu;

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
