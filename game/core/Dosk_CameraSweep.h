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
    // The world meets the box's one sphere.
    static constexpr unsigned int PROXY = 1;

    // What a sweep ignores and meets.
    struct Settings
    {
        // Faces with these flags are passed through.
        unsigned short uPolyFlagsToIgnore;
        bool bStopAtFirst;
        bool bActors;
        unsigned int uOwnGroups;
        unsigned int uGroupsToCollideWith;
        // -1: none.
        int iBodyToIgnore;
    };
    // The follow camera's: actors met, its player's body passed through.
    static constexpr unsigned short POLY_FLAGS_TO_IGNORE = 0x6184;
    static Settings Follow(bool bStopAtFirst, int iBodyToIgnore)
    {
        return {POLY_FLAGS_TO_IGNORE, bStopAtFirst, true, 2, 0xFFFFFFFFu, iBodyToIgnore};
    }
    // The chase and spring sweeps: stop at the first contact, no actors,
    // every group, no body passed through. The default flags are the
    // level's usual ones (0x6104); 0x200 more lets the first arm by.
    static constexpr unsigned short DEFAULT_POLY_FLAGS = 0x6104;
    static constexpr Settings Chase(unsigned short uPolyFlagsToIgnore)
    {
        return {uPolyFlagsToIgnore, true, false, 0xFFFFFFFFu, 0xFFFFFFFFu, -1};
    }

    struct Result
    {
        Orvan_Vector_3 xMoved;
        Orvan_Vector_3 xEnd;
        Orvan_Vector_3 xNormal;
    };

    static Result Sweep(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xDelta, const Settings& rxSettings);
    static Result Sweep(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xDelta, bool bStopAtFirst,
                        int iBodyToIgnore)
    {
        return Sweep(xFrom, xDelta, Follow(bStopAtFirst, iBodyToIgnore));
    }
    // The box did not cover the displacement.
    static bool IsBlocked(const Result& rxResult, const Orvan_Vector_3& xDelta)
    {
        return (rxResult.xMoved - xDelta).LengthSquared() > 1e-5f;
    }
    // Sweeps made since start-up (tests and benchmarks count them).
    static unsigned int s_uSweeps;
};
