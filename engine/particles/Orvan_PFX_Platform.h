#pragma once
// The console half of the particle system: what it was handed since
// start-up, and the quad it makes of one particle.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Matrix_3x3;
class Orvan_RGBA;
class Orvan_PFX_Particle_Template;
struct Orvan_PFX_Particle;

struct Orvan_PFX_Statistics
{
    u32 uRenderPasses = 0;
    u32 uBatches = 0;
    u32 uParticles = 0;
    // Quads sent to the graphics library (a particle once per camera).
    u32 uQuads = 0;

    static Orvan_PFX_Statistics s_xFrame;
};

// One particle's quad: corners c0 (-right, -up), c1 (+right, -up),
// c2 (+right, +up), c3 (-right, +up), their texture coordinates and the
// vertex colour as 0xRRGGBBAA.
struct Orvan_PFX_Quad
{
    Orvan_Vector_3 axCorner[4];
    f32 afU[4];
    f32 afV[4];
    u32 uColour;
};

// What a batch's particles share: the template, the colour argument and the
// effect's flags, scale and orientation (null for none).
struct Orvan_PFX_QuadSource
{
    const Orvan_PFX_Particle_Template* pxTemplate;
    const Orvan_RGBA* pxColour;
    u16 usEffectFlags;
    f32 fEffectScale;
    const Orvan_Matrix_3x3* pxOrientation;
};

// The quad of a particle seen from the current camera. False when it is not
// drawn (faded to an alpha of 0 or less).
bool Orvan_PFX_MakeQuad(const Orvan_PFX_QuadSource& rxSource, const Orvan_PFX_Particle& rxParticle,
                        Orvan_PFX_Quad& rxQuad);
