/*
 * Computes gradient noise by hashing lattice corners to random unit vectors and blending their dot
 * products with the offsets from those corners. Initialise has to run before GetNoise, as it fills
 * the permutation and gradient tables that both overloads read. The one-dimensional form uses just
 * the gradients' x parts, while the three-dimensional one blends two layers along z.
 */
#include "engine/effects/Orvan_PerlinNoise_System.h"

#include "engine/core/Orvan_Random.h"

#include <cmath>

i32 Orvan_PerlinNoise_System::s_aiPermutation[TABLE_ENTRIES];
Orvan_Vector_3 Orvan_PerlinNoise_System::s_axGradients[TABLE_ENTRIES];
bool Orvan_PerlinNoise_System::s_bNoiseInitialised = false;

namespace
{
// A multiple of the 16-cell period, so it leaves the pattern in place while making coordinates
// above -4096 positive, where truncation rounds down: -0.25 becomes 4095.75, cell 15 with offset
// 0.75.
constexpr float OFFSET = 4096.0f;
constexpr i32 MASK = static_cast<i32>(Orvan_PerlinNoise_System::TABLE_SIZE) - 1;

// A coordinate's lattice cell and its offsets from the cell's two corners.
struct Cell
{
    i32 b0, b1;
    float r0, r1;
};

// False for coordinates whose cell cannot be found (not finite, or too far
// for the lattice's integer arithmetic).
bool CellOf(float c, Cell& rxCell)
{
    const float t = c + OFFSET;
    // The limit is the largest float below 2^31, which keeps the integer conversion defined; NaN
    // fails the test too.
    if (!(std::fabs(t) < 2147483520.0f))
        return false;
    const i32 iWhole = static_cast<i32>(t);
    rxCell.b0 = iWhole & MASK;
    // Not masked, so it can be 16; the repeated table entries cover that.
    rxCell.b1 = rxCell.b0 + 1;
    rxCell.r0 = t - static_cast<float>(iWhole);
    rxCell.r1 = rxCell.r0 - 1.0f;
    return true;
}

// Its slope is zero at 0 and 1, so neighbouring cells join without a crease.
float Fade(float r) { return r * r * (3.0f - 2.0f * r); }
float FadeSlope(float r) { return 6.0f * r * (1.0f - r); }
float Lerp(float a, float u, float v) { return u + a * (v - u); }

float Corner(const Orvan_Vector_3& q, float a, float b, float c) { return q.x * a + q.y * b + q.z * c; }
} // namespace

void Orvan_PerlinNoise_System::Initialise()
{
    if (s_bNoiseInitialised)
        return;
    s_bNoiseInitialised = true;
    Orvan_RandomGenerator& rxRandom = Orvan_Random::s_xSharedGenerator;
    auto Draw = [] {
        return -1.0f + 2.0f * static_cast<float>(Orvan_Random::s_xSharedGenerator.GetRandom31()) / 2147483648.0f;
    };
    for (u32 i = 0; i < TABLE_SIZE; ++i)
    {
        s_aiPermutation[i] = static_cast<i32>(i);
        Orvan_Vector_3 g;
        float fLengthSquared;
        // Points outside the unit ball are redrawn so that directions do not favour the cube's
        // corners, and very short ones so that the division below stays well conditioned.
        do
        {
            // One value per component, in order.
            const float x = Draw();
            const float y = Draw();
            const float z = Draw();
            g = Orvan_Vector_3(x, y, z);
            fLengthSquared = g.LengthSquared();
        } while (fLengthSquared > 1.0f || fLengthSquared < 0.01f);
        const float fLength = std::sqrt(fLengthSquared);
        s_axGradients[i] = Orvan_Vector_3(g.x / fLength, g.y / fLength, g.z / fLength);
    }
    // Swapping entries keeps each of 0 to 15 present exactly once.
    for (u32 i = TABLE_SIZE - 1; i > 0; --i)
    {
        const u32 j = rxRandom.GetRandom31() % TABLE_SIZE;
        const i32 iSwap = s_aiPermutation[i];
        s_aiPermutation[i] = s_aiPermutation[j];
        s_aiPermutation[j] = iSwap;
    }
    // Repeats the tables so that lookups need no second mask: a permutation value of 15 plus a
    // corner index of 16 reaches 31. The last two passes copy entries written by the first two.
    for (u32 i = 0; i < TABLE_SIZE + 2; ++i)
    {
        s_aiPermutation[TABLE_SIZE + i] = s_aiPermutation[i];
        s_axGradients[TABLE_SIZE + i] = s_axGradients[i];
    }
}

float Orvan_PerlinNoise_System::GetNoise(float fX, float* pfDerivative)
{
    if (pfDerivative)
        *pfDerivative = 0.0f;
    Cell x;
    if (!CellOf(fX, x))
        return 0.0f;
    const float g0 = s_axGradients[s_aiPermutation[x.b0]].x;
    const float g1 = s_axGradients[s_aiPermutation[x.b1]].x;
    const float u = x.r0 * g0;
    const float v = x.r1 * g1;
    const float r = x.r0;
    // The product rule applied to the blend, with the fade's own slope included: it gives g0 at r
    // = 0 and g1 at r = 1.
    if (pfDerivative)
        *pfDerivative = g0 * (1.0f - 9.0f * r * r + 8.0f * r * r * r) - g1 * (6.0f * r - 15.0f * r * r + 8.0f * r * r * r);
    return Lerp(Fade(r), u, v);
}

float Orvan_PerlinNoise_System::GetNoise(const Orvan_Vector_3& rxPoint, Orvan_Vector_2* pxDerivative)
{
    if (pxDerivative)
        *pxDerivative = Orvan_Vector_2(0.0f, 0.0f);
    Cell x, y, z;
    if (!CellOf(rxPoint.x, x) || !CellOf(rxPoint.y, y) || !CellOf(rxPoint.z, z))
        return 0.0f;
    const i32* P = s_aiPermutation;
    const Orvan_Vector_3* G = s_axGradients;
    // Chained lookups hash x, then y, into a base index per column; LayerAt adds the z corner to
    // pick the gradient.
    const i32 i = P[x.b0];
    const i32 j = P[x.b1];
    const i32 b00 = P[i + y.b0];
    const i32 b10 = P[j + y.b0];
    const i32 b01 = P[i + y.b1];
    const i32 b11 = P[j + y.b1];
    const float sx = Fade(x.r0);
    const float sy = Fade(y.r0);
    const float sz = Fade(z.r0);

    // One layer of the cell at z offset rz: its value and x and y slopes.
    struct Layer
    {
        float fValue, fDx, fDy;
    };
    auto LayerAt = [&](i32 bz, float rz) {
        const Orvan_Vector_3& q00 = G[b00 + bz];
        const Orvan_Vector_3& q10 = G[b10 + bz];
        const Orvan_Vector_3& q01 = G[b01 + bz];
        const Orvan_Vector_3& q11 = G[b11 + bz];
        const float u0 = Corner(q00, x.r0, y.r0, rz);
        const float v0 = Corner(q10, x.r1, y.r0, rz);
        const float u1 = Corner(q01, x.r0, y.r1, rz);
        const float v1 = Corner(q11, x.r1, y.r1, rz);
        const float a = Lerp(sx, u0, v0);
        const float b = Lerp(sx, u1, v1);
        Layer xLayer{Lerp(sy, a, b), 0.0f, 0.0f};
        if (pxDerivative)
        {
            const float fSlopeX = FadeSlope(x.r0);
            const float ax = Lerp(sx, q00.x, q10.x) + fSlopeX * (v0 - u0);
            const float bx = Lerp(sx, q01.x, q11.x) + fSlopeX * (v1 - u1);
            const float ay = Lerp(sx, q00.y, q10.y);
            const float by = Lerp(sx, q01.y, q11.y);
            xLayer.fDx = Lerp(sy, ax, bx);
            // The x fade does not vary with y, so only the y fade contributes a slope term here.
            xLayer.fDy = Lerp(sy, ay, by) + FadeSlope(y.r0) * (b - a);
        }
        return xLayer;
    };
    const Layer c = LayerAt(z.b0, z.r0);
    const Layer d = LayerAt(z.b1, z.r1);
    // The z fade is constant in x and y, so the layers' slopes blend just as their values do.
    if (pxDerivative)
        *pxDerivative = Orvan_Vector_2(Lerp(sz, c.fDx, d.fDx), Lerp(sz, c.fDy, d.fDy));
    return Lerp(sz, c.fValue, d.fValue);
}
