/*
 * Loads the sun, glare and glow settings from one chunk and the reflectance map's name from
 * another, and asks for the sun effects whose flag bits are set. Both chunk readers wrap the file
 * in a stream, bound it to the chunk's body and check for a failed read before storing anything.
 * The settings are static, so Render and the glow system work from what the last accepted chunk
 * left. Initialise clears the flags, while Reset touches only the fog and the platform side.
 */
#include "engine/effects/Orvan_Weather_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_Glow_System.h"
#include "engine/core/Orvan_String.h"
#include "engine/effects/Orvan_Fog.h"
#include "engine/effects/Orvan_SpecialFX_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/render/Orvan_Render.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_Weather_System::s_uSunFlags = 0;
Orvan_Vector_3 Orvan_Weather_System::s_xSunPos = {0.0f, 0.0f, 0.0f};
float Orvan_Weather_System::s_fSunColourR = 0.0f;
float Orvan_Weather_System::s_fSunColourG = 0.0f;
float Orvan_Weather_System::s_fSunColourB = 0.0f;
float Orvan_Weather_System::s_fHorizonGlareSizeDown = 0.0f;
float Orvan_Weather_System::s_fHorizonGlareSizeUp = 0.0f;
Orvan_RGBA Orvan_Weather_System::s_xGlowTint = {1.0f, 1.0f, 1.0f, 1.0f};
float Orvan_Weather_System::s_fGlowLevel = 0.0f;
// Initialise and Reset leave these counts alone, so they run on across levels.
u32 Orvan_Weather_System::s_uSunEffectsRendered[3] = {};

void Orvan_Weather_System::Initialise()
{
    // With no bits set, Render asks for nothing until a chunk brings flags.
    s_uSunFlags = 0;
    Orvan_Fog::Reset();
    Platform_Reset();
    Orvan_Fog::Initialise();
    Platform_Initialise();
}

void Orvan_Weather_System::Reset()
{
    Orvan_Fog::Reset();
    Platform_Reset();
}

void Orvan_Weather_System::Shutdown()
{
    // Shuts down in the reverse order of Initialise: the platform side first, then the fog.
    Platform_Shutdown();
    Orvan_Fog::Shutdown();
}

void Orvan_Weather_System::Render()
{
    if (s_uSunFlags & HORIZON_GLARE)
        Platform_RenderHorizonGlare();
    if (s_uSunFlags & SUN_GLARE)
        Platform_RenderSunGlare();
    if (s_uSunFlags & LENS_FLARE)
        Platform_RenderLensFlare();
}

int Orvan_Chunk_WeatherSystem::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_WeatherSystem::Process(Orvan_Chunk_Stream& rxStream) const
{
    typedef Orvan_Weather_System WS;
    static constexpr u32 HEADER_LENGTH = 16;
    static constexpr u32 LEGACY_BLOCK_BYTES = 24;
    static constexpr u32 LEGACY_RECORD_BYTES = 36;
    static constexpr u32 LAST_LEGACY_VERSION = 9;
    // Runs before the body is checked, so a refused chunk still resets the fog although the sun
    // and glow settings stay.
    WS::Reset();
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    if (m_uVersion <= LAST_LEGACY_VERSION)
    {
        u32 uLegacy = 0;
        xBody >> uLegacy;
        // The count just read is the first 4 of the block's 24 bytes, so 20 remain to be passed
        // over.
        xBody.Skip(LEGACY_BLOCK_BYTES - 4);
        // Checked before the multiplication below, so the skip stays within the body. Two old
        // records, for example, skip 72 bytes.
        if (!xBody.Fits(uLegacy, LEGACY_RECORD_BYTES))
        {
            Orvan_CommandConsole::Printf("WTHR: %u old records do not fit the chunk", uLegacy);
            return 0;
        }
        xBody.Skip(uLegacy * LEGACY_RECORD_BYTES);
    }
    // Everything goes into locals first, so the single failure check below covers all the fields.
    u32 uFlags = 0, uTint = 0;
    Orvan_Vector_3 xSun = {0.0f, 0.0f, 0.0f};
    float r = 0.0f, g = 0.0f, b = 0.0f, fLevel = 0.0f, fDown = 0.0f, fUp = 0.0f;
    xBody >> uFlags >> xSun >> r >> g >> b >> uTint >> fLevel >> fDown >> fUp;
    if (xBody.HasFailed())
    {
        // A cut body changes none of the settings.
        Orvan_CommandConsole::Printf("WTHR: the body is cut");
        return 0;
    }
    WS::s_uSunFlags = uFlags;
    WS::s_xSunPos = xSun;
    WS::s_fSunColourR = r;
    WS::s_fSunColourG = g;
    WS::s_fSunColourB = b;
    // The tint is packed with alpha in the top byte, then red, green and blue. 0x80FF4000 gives
    // red 1.0, green 64 / 255 = 0.25, blue 0 and alpha 128 / 255 = 0.5.
    WS::s_xGlowTint = {static_cast<float>((uTint >> 16) & 255) / 255.0f, static_cast<float>((uTint >> 8) & 255) / 255.0f,
                       static_cast<float>(uTint & 255) / 255.0f, static_cast<float>(uTint >> 24) / 255.0f};
    WS::s_fGlowLevel = fLevel;
    Orvan_Glow_System::SetGlowTint(WS::s_xGlowTint);
    Orvan_Glow_System::SetGlowLevel(fLevel);
    WS::s_fHorizonGlareSizeDown = fDown;
    WS::s_fHorizonGlareSizeUp = fUp;
    return 1;
}

int Orvan_Chunk_RenderSettings::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_RenderSettings::Process(Orvan_Chunk_Stream& rxStream) const
{
    // A later version is refused before any of the body is read.
    if (m_uVersion > 0)
        return 0;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    Orvan_String xName;
    xBody.ReadString(&xName);
    // A cut name leaves the current reflectance map in place.
    if (xBody.HasFailed())
    {
        Orvan_CommandConsole::Printf("REND: the name is cut");
        return 0;
    }
    Orvan_Render::SetReflectanceMapName(xName.GetText());
    return 1;
}
