#pragma once
// The level's fog parameters, kept for the whole run (a level without fog
// keeps the last level's). Every change goes to the console half, which
// applies no fog on this console.
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

class Orvan_Fog
{
public:
    static void Initialise() {}
    static void Reset() {}
    static void Shutdown() {}

    static void EnableFog(bool bEnable);
    // The alpha is stored as 0.
    static void SetFogColour(const Orvan_RGBA& xColour);
    static void SetFogNearPlane(float fDistance);
    static void SetFogFarPlane(float fDistance);
    static void SetFogValueAtFarPlane(float fValue);
    // Kept within 0 to 1.
    static void SetSkyboxFogBlendFactor(float fFactor);
    static void EnableGraphFog(bool bEnable);
    static void SetGraphFogPoint(const Orvan_Vector_2& xPoint);

    static void Platform_UpdateForNewParameters() {}
    static void Platform_Render() {}

    static bool s_bFogIsEnabled;
    static Orvan_RGBA s_xFogColour;
    static float s_fFogNearPlane;
    static float s_fFogFarPlane;
    static float s_fFogValueAtFarPlane;
    static float s_fSkyboxFogBlendFactor;
    static bool s_bGraphFogEnabled;
    static Orvan_Vector_2 s_xGraphFogExtraPoint;
};

// Chunk "FOG ": flags 1 fog on, 2 graph fog on; version 1 carries the values.
class Orvan_Chunk_Fog : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
