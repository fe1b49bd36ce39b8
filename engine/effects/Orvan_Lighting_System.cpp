/*
 * Reads the level's lights and ambient colours from a chunk and turns the lights meant for
 * entities into static photons. The chunk reader fills the light storage through AllocateLight,
 * then MakeStaticPhotonsList copies the qualifying lights into a new array for the photon system.
 * Light count, storage pointer and storage size are shared static state and have to change
 * together, since both the allocator and the photon pass index the storage by them.
 */
#include "engine/effects/Orvan_Lighting_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

i32 Orvan_Lighting_System::NumberOfActiveLights = 0;
Orvan_Light* Orvan_Lighting_System::LightStorage = nullptr;
u32 Orvan_Lighting_System::s_uStorageSize = 0;
f32 Orvan_Lighting_System::AmbientR = 20.0f;
f32 Orvan_Lighting_System::AmbientG = 20.0f;
f32 Orvan_Lighting_System::AmbientB = 20.0f;
f32 Orvan_Lighting_System::s_fBottomAmbientR = 0.0f;
f32 Orvan_Lighting_System::s_fBottomAmbientG = 0.0f;
f32 Orvan_Lighting_System::s_fBottomAmbientB = 0.0f;
f32 Orvan_Lighting_System::s_fEntityAmbientR = 0.0f;
f32 Orvan_Lighting_System::s_fEntityAmbientG = 0.0f;
f32 Orvan_Lighting_System::s_fEntityAmbientB = 0.0f;
u32 Orvan_Lighting_System::s_uEntityAmbientRGB = 0;
bool Orvan_Lighting_System::s_bUseHemisphereAmbient = false;

void Orvan_Lighting_System::Initialise() { Orvan_Photon_System::Initialise(); }

// Leaves the light count and storage size alone; callers set both to 0 so that nothing indexes the
// freed array.
static void FreeStorage()
{
    delete[] Orvan_Lighting_System::LightStorage;
    Orvan_Lighting_System::LightStorage = nullptr;
}

void Orvan_Lighting_System::Reset()
{
    NumberOfActiveLights = 0;
    AmbientR = AmbientG = AmbientB = 20.0f;
    s_fBottomAmbientR = s_fBottomAmbientG = s_fBottomAmbientB = 0.0f;
    s_fEntityAmbientR = s_fEntityAmbientG = s_fEntityAmbientB = 0.0f;
    s_uEntityAmbientRGB = 0;
    s_bUseHemisphereAmbient = false;
    // With the light count already 0 this takes the empty path and clears the static photon list
    // without touching the storage.
    MakeStaticPhotonsList();
    Orvan_Photon_System::Reset();
    FreeStorage();
    s_uStorageSize = 0;
}

void Orvan_Lighting_System::Shutdown()
{
    NumberOfActiveLights = 0;
    Orvan_Photon_System::Shutdown();
    FreeStorage();
    s_uStorageSize = 0;
}

Orvan_Light* Orvan_Lighting_System::AllocateLight()
{
    // The storage's own size bounds it too, not only the light limit.
    if (NumberOfActiveLights >= MAX_LIGHTS || static_cast<u32>(NumberOfActiveLights) >= s_uStorageSize || !LightStorage)
        return nullptr;
    return &LightStorage[NumberOfActiveLights++];
}

void Orvan_Lighting_System::MakeStaticPhotonsList()
{
    u32 uCount = 0;
    // A NaN range fails this comparison as well. The filling loop below repeats the same test, so
    // it writes exactly uCount photons; change both together.
    for (i32 i = 0; i < NumberOfActiveLights; ++i)
        if ((LightStorage[i].m_uFlags & Orvan_Light::FLAG_ENTITY_LIGHT) && LightStorage[i].m_fRange > 0.0f)
            ++uCount;
    if (uCount == 0)
    {
        Orvan_Photon_System::SetStaticPhotons(nullptr, 0);
        return;
    }
    Orvan_Photon* pxPhotons = new (std::nothrow) Orvan_Photon[uCount];
    if (!pxPhotons)
    {
        Orvan_CommandConsole::Printf("LITE: no memory for %u static photons", uCount);
        Orvan_Photon_System::SetStaticPhotons(nullptr, 0);
        return;
    }
    u32 uNext = 0;
    for (i32 i = 0; i < NumberOfActiveLights; ++i)
    {
        const Orvan_Light& l = LightStorage[i];
        if (!(l.m_uFlags & Orvan_Light::FLAG_ENTITY_LIGHT) || !(l.m_fRange > 0.0f))
            continue;
        Orvan_Photon& p = pxPhotons[uNext++];
        p.m_uFlags = Orvan_Photon::FLAG_ON;
        const bool bShadow = (l.m_uFlags & Orvan_Light::FLAG_SHADOW_VOLUME) != 0;
        // Intensity is on a 0 to 255 scale and then halved: at intensity 255 a colour of 0.8 gives
        // 0.4. Shadow volumes ignore it and carry their strength in all three channels.
        const f32 k = l.m_fIntensity / 255.0f * 0.5f;
        for (int c = 0; c < 3; ++c)
            p.m_afColour[c] = bShadow ? l.m_fShadowStrength : l.m_afColour[c] * k;
        p.m_xPosition = l.m_xPosition;
        p.m_fRange = l.m_fRange;
        if (l.m_uFlags & Orvan_Light::FLAG_BOX_LIMITED)
        {
            p.m_uFlags |= Orvan_Photon::FLAG_BOX_LIMITED;
            p.m_xBox = l.m_xBox;
        }
        if (bShadow)
            p.m_uFlags |= Orvan_Photon::FLAG_SHADOW_VOLUME;
        p.m_uFlags |= Orvan_Photon::FLAG_STATIC;
    }
    // The array is handed over here and not freed in this function.
    Orvan_Photon_System::SetStaticPhotons(pxPhotons, uCount);
}

// 255 × value rounded half away from zero, held to one byte so that a
// channel outside 0 to 1 does not spill into its neighbours. Held before it
// converts, so that infinities and NaN (as 0) convert too.
static u32 PackChannel(f32 fValue)
{
    const f32 v = 255.0f * fValue;
    // Written as a negated test so that NaN lands here too. Past it, 0.5 gives 127.5 and, with the
    // half added below, 128.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255u : static_cast<u32>(v + 0.5f);
}

int Orvan_Chunk_Lights::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_Lights::Process(Orvan_Chunk_Stream& rxStream) const
{
    typedef Orvan_Lighting_System LS;
    const u32 uCount = GetWord(4);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    // The head is tested first so that the subtraction cannot go below zero, and dividing avoids
    // overflow in count times record size. With 244 bytes left, (244 - 28) / 108 allows 2 lights.
    if (!xBody.Fits(1, BODY_HEAD_BYTES) || (xBody.Left() - BODY_HEAD_BYTES) / LIGHT_BYTES < uCount)
    {
        Orvan_CommandConsole::Printf("LITE: %u lights do not fit the chunk", uCount);
        return 0;
    }
    // Up to here nothing has changed, so a chunk refused above leaves the previous lights and
    // ambients in place.
    LS::AmbientR = GetWordAsFloat(5);
    LS::AmbientG = GetWordAsFloat(6);
    LS::AmbientB = GetWordAsFloat(7);
    xBody >> LS::s_fEntityAmbientR >> LS::s_fEntityAmbientG >> LS::s_fEntityAmbientB;
    // Red, green and blue of 1, 0.5 and 0 pack to 0xFF8000.
    LS::s_uEntityAmbientRGB = PackChannel(LS::s_fEntityAmbientR) << 16 | PackChannel(LS::s_fEntityAmbientG) << 8 |
                              PackChannel(LS::s_fEntityAmbientB);
    u32 uHemisphere = 0;
    xBody >> LS::s_fBottomAmbientR >> LS::s_fBottomAmbientG >> LS::s_fBottomAmbientB >> uHemisphere;
    LS::s_bUseHemisphereAmbient = uHemisphere != 0;
    // A second chunk replaces the first one's lights and their photons.
    Orvan_Photon_System::SetStaticPhotons(nullptr, 0);
    FreeStorage();
    LS::NumberOfActiveLights = 0;
    LS::s_uStorageSize = 0;
    // A count of 3000 allocates 2048 records; the loop below then fails on the 2049th and returns
    // with those 2048 lights held, the photon list still empty from above.
    const u32 uKept = uCount < static_cast<u32>(LS::MAX_LIGHTS) ? uCount : static_cast<u32>(LS::MAX_LIGHTS);
    if (uKept > 0)
    {
        LS::LightStorage = new (std::nothrow) Orvan_Light[uKept];
        if (!LS::LightStorage)
        {
            Orvan_CommandConsole::Printf("LITE: no memory for %u lights", uKept);
            // The new ambients stay set although the old lights are gone.
            return 0;
        }
        LS::s_uStorageSize = uKept;
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_Light* pxLight = LS::AllocateLight();
        if (!pxLight)
        {
            Orvan_CommandConsole::Printf("LITE: more than %d lights; the level has no static photons", LS::MAX_LIGHTS);
            return 0;
        }
        Orvan_Light& l = *pxLight;
        // The reads follow the record's field order: 21 words, the 84 bytes kept. The box comes as
        // minimum and maximum per axis.
        xBody >> l.m_xPosition.x >> l.m_xPosition.y >> l.m_xPosition.z;
        xBody >> l.m_afUnused0[0] >> l.m_afUnused0[1] >> l.m_afUnused0[2];
        xBody >> l.m_afColour[0] >> l.m_afColour[1] >> l.m_afColour[2] >> l.m_fIntensity >> l.m_fRange;
        xBody >> l.m_afUnused1[0] >> l.m_afUnused1[1] >> l.m_fShadowStrength;
        xBody >> l.m_xBox.fMinX >> l.m_xBox.fMaxX >> l.m_xBox.fMinY >> l.m_xBox.fMaxY >> l.m_xBox.fMinZ >> l.m_xBox.fMaxZ;
        xBody >> l.m_uFlags;
        // Passes over the last 24 bytes so that the next read starts on a record boundary.
        xBody.Skip(LIGHT_BYTES - LIGHT_KEPT_BYTES);
    }
    LS::MakeStaticPhotonsList();
    return 1;
}

int Orvan_Chunk_LightVisibilities::Process(int) const
{
    // Nothing is read from the file; 0 is also what the lights chunk returns when it is refused.
    return 0;
}
