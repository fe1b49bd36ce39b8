/*
 * Keeps the fog settings in static members and fills them from a level chunk. Each setter stores
 * its value first and calls the platform hook second, so the hook can read the new state from the
 * members. The chunk reader takes the two switches from its header flags and the values from its
 * body, and passes both through the same setters.
 */
#include "engine/effects/Orvan_Fog.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"

#include <algorithm>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Fog::s_bFogIsEnabled = false;
Orvan_RGBA Orvan_Fog::s_xFogColour = {0.0f, 0.0f, 0.0f, 0.0f};
float Orvan_Fog::s_fFogNearPlane = 0.0f;
float Orvan_Fog::s_fFogFarPlane = 0.0f;
float Orvan_Fog::s_fFogValueAtFarPlane = 0.0f;
float Orvan_Fog::s_fSkyboxFogBlendFactor = 0.0f;
bool Orvan_Fog::s_bGraphFogEnabled = false;
Orvan_Vector_2 Orvan_Fog::s_xGraphFogExtraPoint = {0.5f, 0.5f};

void Orvan_Fog::EnableFog(bool bEnable)
{
    s_bFogIsEnabled = bEnable;
    Platform_UpdateForNewParameters();
}

void Orvan_Fog::SetFogColour(const Orvan_RGBA& xColour)
{
    s_xFogColour = {xColour.r, xColour.g, xColour.b, 0.0f};
    Platform_UpdateForNewParameters();
}

void Orvan_Fog::SetFogNearPlane(float fDistance)
{
    s_fFogNearPlane = fDistance;
    Platform_UpdateForNewParameters();
}

void Orvan_Fog::SetFogFarPlane(float fDistance)
{
    s_fFogFarPlane = fDistance;
    Platform_UpdateForNewParameters();
}

void Orvan_Fog::SetFogValueAtFarPlane(float fValue)
{
    s_fFogValueAtFarPlane = fValue;
    Platform_UpdateForNewParameters();
}

// A factor of 2.5 is stored as 1, and -0.5 as 0.
void Orvan_Fog::SetSkyboxFogBlendFactor(float fFactor)
{
    // A NaN keeps no meaning: it counts as 0.
    s_fSkyboxFogBlendFactor = fFactor > 0.0f ? std::min(fFactor, 1.0f) : 0.0f;
    Platform_UpdateForNewParameters();
}

void Orvan_Fog::EnableGraphFog(bool bEnable)
{
    s_bGraphFogEnabled = bEnable;
    Platform_UpdateForNewParameters();
}

void Orvan_Fog::SetGraphFogPoint(const Orvan_Vector_2& xPoint)
{
    s_xGraphFogExtraPoint = xPoint;
    Platform_UpdateForNewParameters();
}

int Orvan_Chunk_Fog::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_Fog::Process(Orvan_Chunk_Stream& rxStream) const
{
    // The switches are set before the version test, so they take effect even when no values
    // follow. Flags of 2 give graph fog on with plain fog off.
    Orvan_Fog::EnableFog((m_uFlags & 1) != 0);
    Orvan_Fog::EnableGraphFog((m_uFlags & 2) != 0);
    // Without a value body the chunk still counts as processed, and the earlier colour, planes and
    // factors stay.
    if (m_uVersion != 1)
        return 1;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    Orvan_RGBA xColour = {0.0f, 0.0f, 0.0f, 0.0f};
    float fNear = 0.0f, fFar = 0.0f, fValue = 0.0f, fBlend = 0.0f;
    Orvan_Vector_2 xPoint = {0.0f, 0.0f};
    // The order of the reads is the layout of the body. They fill locals, so the setters run only
    // once the whole body is in.
    xBody >> xColour >> fNear >> fFar >> fValue >> fBlend >> xPoint;
    if (xBody.HasFailed())
    {
        // A cut body changes none of the values.
        Orvan_CommandConsole::Printf("FOG: the body is cut");
        return 0;
    }
    Orvan_Fog::SetFogColour(xColour);
    Orvan_Fog::SetFogNearPlane(fNear);
    Orvan_Fog::SetFogFarPlane(fFar);
    Orvan_Fog::SetFogValueAtFarPlane(fValue);
    Orvan_Fog::SetSkyboxFogBlendFactor(fBlend);
    Orvan_Fog::SetGraphFogPoint(xPoint);
    return 1;
}
