/*
 * Gives the light arriving at a point as three colour rows of four spherical-harmonic
 * coefficients. The static part blends the nearest of the samples loaded from a chunk, found
 * through a tree stored in the sample array; the dynamic part sums the photons that are switched
 * on and in range. Both queries clear the result first, so a caller who wants both needs two
 * results. The static query writes to work arrays shared through the handler, so two of them must
 * not run at once.
 */
#include "engine/effects/Orvan_GI_Solution.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"

#include <cmath>
#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_GI_Solution_Handler Orvan_GI_Solution::s_xHandler;
f32 Orvan_GI_Solution::s_xSHForCurrentRender[3][4] = {};

// The work arrays are made once and outlive Reset; Shutdown frees and nulls them so that they can
// be made again. If either is missing, a static query over loaded samples returns a cleared
// result.
void Orvan_GI_Solution::Initialise()
{
    s_xHandler.m_uCount = 0;
    s_xHandler.m_pxSamples = nullptr;
    if (!s_xHandler.m_ppxNearest)
        s_xHandler.m_ppxNearest = new (std::nothrow) const Orvan_GI_Solution_Handler::Sample*[Orvan_GI_Solution_Handler::NEAREST];
    if (!s_xHandler.m_pfDistances)
        s_xHandler.m_pfDistances = new (std::nothrow) f32[Orvan_GI_Solution_Handler::NEAREST];
}

void Orvan_GI_Solution::Reset() { s_xHandler.Reset(); }

void Orvan_GI_Solution::Shutdown()
{
    delete[] s_xHandler.m_pfDistances;
    delete[] s_xHandler.m_ppxNearest;
    s_xHandler.m_pfDistances = nullptr;
    s_xHandler.m_ppxNearest = nullptr;
    s_xHandler.Reset();
}

void Orvan_GI_Solution_Handler::Reset()
{
    delete[] m_pxSamples;
    m_pxSamples = nullptr;
    m_uCount = 0;
}

// The split axis is kept in the two lowest bits of the y coordinate: bits ending in 10 mean axis
// 2, z. The y value must therefore be carried bit for bit from the file; any arithmetic on it
// could change the tree.
static u32 SplitAxis(const Orvan_GI_Solution_Handler::Sample& s)
{
    u32 uBits;
    std::memcpy(&uBits, &s.afPosition[1], 4);
    return uBits & 3;
}

void Orvan_GI_Solution_Handler::GetStaticIrradiance(Orvan_SphericalHarmonics_Order2_RGB& rxResult,
                                                    const Orvan_Vector_3& xPosition)
{
    rxResult.Clear();
    if (!m_pxSamples || m_uCount == 0)
    {
        // Without samples each colour gets -1 in the coefficient that GetDynamicIrradiance fills
        // from the y direction.
        for (int c = 0; c < 3; ++c)
            rxResult.m_af[c][2] = -1.0f;
        return;
    }
    if (m_uCount < 2 || !m_ppxNearest || !m_pfDistances)
        return;
    const f32 afPosition[3] = {xPosition.x, xPosition.y, xPosition.z};
    u32 auStack[STACK_ENTRIES];
    u32 uTop = 0;
    // Entry 0 is no tree node but the stack's end mark: popping it stops the loop. The root is
    // entry 1, and the children of i are 2i and 2i + 1.
    auStack[uTop++] = 0;
    auStack[uTop++] = 1;
    u32 uHeld = 0, uLargest = 0;
    f32 fLargest = 0.0f;
    while (uTop > 0)
    {
        const u32 i = auStack[--uTop];
        if (i == 0)
            break;
        const Sample& s = m_pxSamples[i];
        const u32 uAxis = SplitAxis(s);
        // Axis 3 names no axis: such a node is searched as a leaf.
        if (static_cast<u64>(i) * 2 + 1 <= m_uCount - 1 && uAxis < 3)
        {
            // The sign tells on which side of the splitting plane the point lies. At node 3 a
            // positive value makes 7 the near child and 6 the far one.
            const f32 fDiff = afPosition[uAxis] - s.afPosition[uAxis];
            const u32 uNear = fDiff > 0.0f ? 2 * i + 1 : 2 * i;
            const u32 uFar = uNear == 2 * i ? 2 * i + 1 : 2 * i;
            // The far side is skipped once the set is full and the plane itself is no closer than
            // the farthest held sample. It is pushed first so that the near side is popped first,
            // which shrinks fLargest early. When the stack is full, branches are left out, so the
            // result may miss a near sample.
            if ((uHeld < NEAREST || fDiff * fDiff < fLargest) && uTop < STACK_ENTRIES)
                auStack[uTop++] = uFar;
            if (uTop < STACK_ENTRIES)
                auStack[uTop++] = uNear;
        }
        const f32 dx = s.afPosition[0] - afPosition[0], dy = s.afPosition[1] - afPosition[1],
                  dz = s.afPosition[2] - afPosition[2];
        // Distances stay squared, which spares the root and matches fDiff * fDiff above.
        const f32 fD2 = dx * dx + dy * dy + dz * dz;
        if (uHeld < NEAREST)
        {
            m_ppxNearest[uHeld] = &s;
            m_pfDistances[uHeld] = fD2;
            if (fD2 > fLargest)
                fLargest = fD2, uLargest = uHeld;
            ++uHeld;
        }
        else if (fD2 < fLargest)
        {
            m_ppxNearest[uLargest] = &s;
            m_pfDistances[uLargest] = fD2;
            // The farthest sample was just replaced, so the new farthest has to be searched for
            // among all held ones.
            uLargest = 0;
            for (u32 k = 1; k < NEAREST; ++k)
                if (m_pfDistances[k] > m_pfDistances[uLargest])
                    uLargest = k;
            fLargest = m_pfDistances[uLargest];
        }
    }
    if (uHeld == 0)
        return;
    f32 fWeightSum = 0.0f;
    for (u32 n = 0; n < uHeld; ++n)
    {
        // The 0.001 keeps the weight finite: a sample right at the point weighs 1000, one at
        // distance 1 about 0.999.
        const f32 w = 1.0f / (m_pfDistances[n] + 0.001f);
        fWeightSum += w;
        // Unpacks each byte with its own scale and offset; j 6 goes to row 1, coefficient 2.
        for (u32 j = 0; j < 12; ++j)
            rxResult.m_af[j / 4][j % 4] += w * (m_ppxNearest[n]->aucCoefficients[j] * m_afScales[j] + m_afOffsets[j]);
    }
    const f32 fScale = 1.0f / fWeightSum;
    for (auto& afRow : rxResult.m_af)
        for (f32& f : afRow)
            f *= fScale;
}

void Orvan_GI_Solution_Handler::GetDynamicIrradiance(Orvan_SphericalHarmonics_Order2_RGB& rxResult,
                                                     const Orvan_Vector_3& xPosition) const
{
    rxResult.Clear();
    Orvan_Photon_System::ForEachDynamicPhoton([&](const Orvan_Photon& p) {
        const f32 r = p.m_fRange;
        // Written as a negation so that a NaN range is skipped too. The return leaves only this
        // photon's call.
        if (!(r > 0.0f) || !(p.m_uFlags & Orvan_Photon::FLAG_ON))
            return;
        Orvan_Vector_3 v = p.m_xPosition - xPosition;
        const f32 L = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (L >= r)
            return;
        // A photon right at the point has no direction and adds to the first coefficient alone.
        if (L != 0.0f)
            v = Orvan_Vector_3(v.x / L, v.y / L, v.z / L);
        // Falls off in a straight line: range 10 at distance 4 gives 0.6.
        const f32 a = 1.0f - L / r;
        for (int c = 0; c < 3; ++c)
        {
            const f32 k = p.m_afColour[c];
            rxResult.m_af[c][0] += a * k;
            rxResult.m_af[c][1] += a * k * v.x;
            rxResult.m_af[c][2] += a * k * v.y;
            rxResult.m_af[c][3] += a * k * v.z;
        }
    });
    for (int c = 0; c < 3; ++c)
    {
        rxResult.m_af[c][0] *= 0.23529411852359772f;
        for (int k = 1; k < 4; ++k)
            rxResult.m_af[c][k] *= 0.4705882668495178f;
    }
}

int Orvan_Chunk_GI_Solution::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_GI_Solution::Process(Orvan_Chunk_Stream& rxStream) const
{
    const u32 uCount = GetWord(4);
    if (m_uVersion >= 4 || uCount == 0)
        return 0;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    // Version 3 has one extra word before the samples, which must be read past or every sample
    // would be shifted.
    if (m_uVersion == 3)
    {
        u32 uUnused = 0;
        xBody >> uUnused;
    }
    // Tested before the Reset, so a chunk that does not fit leaves the earlier samples in place.
    if (uCount > MAX_SAMPLES || !xBody.Fits(uCount, SAMPLE_BYTES))
    {
        Orvan_CommandConsole::Printf("GISN: %u light samples do not fit the chunk", uCount);
        return 0;
    }
    Orvan_GI_Solution_Handler& h = Orvan_GI_Solution::s_xHandler;
    h.Reset();
    h.m_uCount = uCount;
    for (u32 j = 0; j < 12; ++j)
    {
        h.m_afOffsets[j] = GetWordAsFloat(5 + j);
        h.m_afScales[j] = GetWordAsFloat(17 + j);
    }
    // If this fails the count stays set, but the static query tests the pointer as well.
    h.m_pxSamples = new (std::nothrow) Orvan_GI_Solution_Handler::Sample[uCount];
    if (!h.m_pxSamples)
        return 0;
    // The samples keep their file order, because a node's index decides which entries are its
    // children.
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_GI_Solution_Handler::Sample& s = h.m_pxSamples[i];
        xBody >> s.afPosition[0] >> s.afPosition[1] >> s.afPosition[2];
        for (u8& uc : s.aucCoefficients)
            xBody >> uc;
    }
    return 1;
}
