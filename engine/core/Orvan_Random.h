#pragma once
// The engine's random numbers: two generators of the same kind, one shared
// and one for seeded sequences. Both restart from a fixed state, so a run
// gives the same sequence every time.
#include "engine/core/Orvan_Types.h"

class Orvan_RandomGenerator
{
public:
    void Reset()
    {
        a = 0xFFFFFFFFu;
        b = 0;
    }
    // One step; returns the new a.
    u32 Step()
    {
        a = (a << 16) + static_cast<u32>(static_cast<i32>(a) >> 16) + b;
        b += a;
        return a;
    }
    // A non-negative 31-bit draw: the new a shifted right by one.
    u32 GetRandom31() { return Step() >> 1; }
    // A draw in [0, 1): the 31-bit draw divided by 2^31. Draws that round up
    // to 1 in single precision are held just below it, so that an index made
    // from the value stays in range.
    float GetFloat01()
    {
        const float fValue = static_cast<float>(GetRandom31()) * (1.0f / 2147483648.0f);
        return fValue < 1.0f ? fValue : 0.99999994f;
    }
    // A value in [iMin, iMax] (either order of bounds gives a defined value).
    int GetInt(int iMin, int iMax)
    {
        const u32 uSpan = static_cast<u32>(iMax) - static_cast<u32>(iMin) + 1u;
        const u32 uDraw = GetRandom31();
        // A span of 2^32 wraps to 0: every value is in range.
        return static_cast<int>(static_cast<u32>(iMin) + (uSpan != 0 ? uDraw % uSpan : uDraw));
    }

    u32 a = 0xFFFFFFFFu;
    u32 b = 0;
};

class Orvan_Random
{
public:
    // Resets both generators to their starting state.
    static void Initialise();
    // From the shared generator.
    static int GetInt(int iMin, int iMax) { return s_xSharedGenerator.GetInt(iMin, iMax); }

    static Orvan_RandomGenerator s_xSharedGenerator;
    static Orvan_RandomGenerator s_xSeededGenerator;
};
