// The level's lights (LITE) and light samples (GISN) over arbitrary bytes:
// the input is a selector byte (even: LITE, odd: GISN), then the chunk from
// its version word on (its id and size are made to match). Whatever was
// read is then asked for the photons and the irradiance at places given by
// the input's last bytes. No read leaves the chunk, the sample search ends,
// and a refused chunk leaves nothing half made.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzChunk.h"

#include "engine/effects/Orvan_GI_Solution.h"
#include "engine/effects/Orvan_Lighting_System.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "tools/LightingChunkWriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// A place from three bytes: coarse steps over a few hundred units.
Orvan_Vector_3 Place(const uint8_t* p)
{
    return Orvan_Vector_3((static_cast<i8>(p[0])) * 2.0f, (static_cast<i8>(p[1])) * 2.0f, (static_cast<i8>(p[2])) * 2.0f);
}

std::vector<uint8_t> Seed(u8 uSelector, ChunkFileWriter& rxWriter)
{
    const std::vector<u8> x = rxWriter.Finish(false);
    std::vector<uint8_t> xSeed = {uSelector};
    xSeed.insert(xSeed.end(), x.begin() + 8, x.end());
    // The places asked about.
    for (u8 u : {0, 0, 0, 3, 250, 7, 128, 127, 1})
        xSeed.push_back(u);
    return xSeed;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bStarted = [] {
        Orvan_GI_Solution::Initialise();
        Orvan_Lighting_System::Initialise();
        return true;
    }();
    (void)s_bStarted;
    if (size < 1 || size > 0x40000)
        return 0;
    const uint8_t* p = data + 1;
    const size_t n = size - 1;
    if (data[0] & 1)
        DoskFuzz_ReadChunk<Orvan_Chunk_GI_Solution>(p, n, Orvan_Chunk_GI_Solution::HEADER_LENGTH);
    else
        DoskFuzz_ReadChunk<Orvan_Chunk_Lights>(p, n, Orvan_Chunk_Lights::HEADER_LENGTH);

    // The lights held fit their storage and make at most one photon each.
    if (Orvan_Lighting_System::NumberOfActiveLights < 0 ||
        Orvan_Lighting_System::NumberOfActiveLights > Orvan_Lighting_System::MAX_LIGHTS ||
        Orvan_Photon_System::s_uNumberOfStaticPhotons > static_cast<u32>(Orvan_Lighting_System::NumberOfActiveLights))
        std::abort();
    volatile f32 fSum = 0.0f;
    for (i32 i = 0; i < Orvan_Lighting_System::NumberOfActiveLights; ++i)
        fSum = fSum + Orvan_Lighting_System::LightStorage[i].m_fRange;

    for (size_t k = 0; k + 3 <= n && k < 9; k += 3)
    {
        const Orvan_Vector_3 xCentre = Place(p + n - 3 - k);
        const Orvan_Bounding_Box xBox{xCentre.x - 4.0f, xCentre.x + 4.0f, xCentre.y - 4.0f,
                                      xCentre.y + 4.0f, xCentre.z - 4.0f, xCentre.z + 4.0f};
        for (u32 uMax : {1u, Orvan_Photon_System::MAX_LOCAL_PHOTONS})
        {
            Orvan_Photon_System::MakePhotonListForBoundingBox(xBox, xCentre, true, true, uMax, true);
            if (Orvan_Photon_System::NumberOfLocalPhotons > uMax)
                std::abort();
            for (u32 i = 0; i < Orvan_Photon_System::NumberOfLocalPhotons; ++i)
                fSum = fSum + Orvan_Photon_System::LocalPhotons[i].pxPhoton->m_fRange;
        }
        Orvan_SphericalHarmonics_Order2_RGB xLight;
        Orvan_GI_Solution::s_xHandler.GetStaticIrradiance(xLight, xCentre);
        fSum = fSum + xLight.m_af[0][0];
        Orvan_GI_Solution::s_xHandler.GetDynamicIrradiance(xLight, xCentre);
        fSum = fSum + xLight.m_af[1][0];
    }
    Orvan_GI_Solution::Reset();
    Orvan_Lighting_System::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace LightingChunkWriter;
    std::vector<std::vector<uint8_t>> xSeeds;
    {
        Lights x;
        Orvan_Light a;
        a.m_xPosition = {0, 1, 0};
        a.m_afColour[0] = a.m_afColour[1] = a.m_afColour[2] = 255.0f;
        a.m_fIntensity = 200.0f;
        a.m_fRange = 10.0f;
        a.m_uFlags = Orvan_Light::FLAG_ENTITY_LIGHT;
        Orvan_Light b = a;
        b.m_xPosition = {6, 0, 3};
        b.m_uFlags |= Orvan_Light::FLAG_BOX_LIMITED | Orvan_Light::FLAG_SHADOW_VOLUME;
        b.m_fShadowStrength = 0.5f;
        b.m_xBox = {0, 8, -2, 2, 0, 6};
        Orvan_Light c = a;
        c.m_uFlags = 0;
        x.xLights = {a, b, c, a};
        x.uHemisphere = 1;
        ChunkFileWriter w;
        AddLights(w, x);
        xSeeds.push_back(Seed(0, w));
        x.iClaimedCount = 5000;
        ChunkFileWriter v;
        AddLights(v, x);
        xSeeds.push_back(Seed(0, v));
    }
    for (u32 uVersion : {0u, 3u})
    {
        Samples x;
        x.uVersion = uVersion;
        // Record 0 is never read; 1 is the root, 2 and 3 its children and so on.
        for (u32 i = 0; i < 9; ++i)
        {
            Sample s;
            s.afPosition[0] = static_cast<f32>(i) - 4.0f;
            s.afPosition[1] = static_cast<f32>(i % 3);
            s.afPosition[2] = static_cast<f32>(i % 4);
            s.uAxis = i % 4;
            for (u32 j = 0; j < 12; ++j)
                s.aucCoefficients[j] = static_cast<u8>(i * 12 + j);
            x.xSamples.push_back(s);
        }
        ChunkFileWriter w;
        AddSamples(w, x);
        xSeeds.push_back(Seed(1, w));
    }
    return xSeeds;
}
