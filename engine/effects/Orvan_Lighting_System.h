#pragma once
// The level's static lights and ambient colours (from its LITE chunk).
// Those flagged to light entities become static photons; the world's own
// lighting is baked into its geometry.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

// One static light: the first 84 bytes of its record.
class Orvan_Light
{
public:
    static constexpr u32 FLAG_ENTITY_LIGHT = 0x20000000u;
    static constexpr u32 FLAG_BOX_LIMITED = 0x04000000u;
    static constexpr u32 FLAG_SHADOW_VOLUME = 0x02000000u;

    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    f32 m_afUnused0[3] = {};
    f32 m_afColour[3] = {};
    f32 m_fIntensity = 0.0f;
    f32 m_fRange = 0.0f;
    f32 m_afUnused1[2] = {};
    f32 m_fShadowStrength = 0.0f;
    Orvan_Bounding_Box m_xBox{0, 0, 0, 0, 0, 0};
    u32 m_uFlags = 0;
};

class Orvan_Lighting_System
{
public:
    static constexpr i32 MAX_LIGHTS = 2048;

    // Initialises the photons.
    static void Initialise();
    // Drops the level's lights, ambients and every photon.
    static void Reset();
    static void Shutdown();

    // The next record of the storage; null when MAX_LIGHTS are held.
    static Orvan_Light* AllocateLight();
    // Remakes the static photons and their tree from the lights held.
    static void MakeStaticPhotonsList();

    static i32 NumberOfActiveLights;
    static Orvan_Light* LightStorage;
    static f32 AmbientR, AmbientG, AmbientB;
    static f32 s_fBottomAmbientR, s_fBottomAmbientG, s_fBottomAmbientB;
    static f32 s_fEntityAmbientR, s_fEntityAmbientG, s_fEntityAmbientB;
    // The entity ambient as 0x00RRGGBB.
    static u32 s_uEntityAmbientRGB;
    static bool s_bUseHemisphereAmbient;

private:
    static u32 s_uStorageSize;
    friend class Orvan_Chunk_Lights;
};

// Chunk "LITE": ambients in the header (light count, then red, green and
// blue), then entity and bottom ambients, the hemisphere word and the
// 108-byte light records. 1 when read, 0 when refused or cut at the
// 2048-light limit (then without static photons).
class Orvan_Chunk_Lights : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 32;
    static constexpr u32 BODY_HEAD_BYTES = 28;
    static constexpr u32 LIGHT_BYTES = 108;
    static constexpr u32 LIGHT_KEPT_BYTES = 84;

    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "LVIS": light visibilities, not used on this console: skipped.
class Orvan_Chunk_LightVisibilities : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
