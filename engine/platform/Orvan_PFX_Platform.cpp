// The console half of the particle system: the pipeline set up for
// particles, and every particle of a batch sent as a camera-facing (or
// oriented, tumbling or streaked) quad for each camera that sees its effect.
// Heat haze is not offered.
#include "engine/particles/Orvan_PFX_Platform.h"

#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/particles/Orvan_PFX_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"

#include <cmath>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_PFX_Statistics Orvan_PFX_Statistics::s_xFrame;

namespace GX = Console::GX;

namespace
{
constexpr u32 PARTICLE_VERTEX_FORMAT = 3;
constexpr int PARTICLE_TRIANGLE_KIND = 9;
constexpr u8 ALPHA_TEST_REFERENCE = 10;
constexpr float TWO_PI = 6.28318531f;
constexpr float DEGREES_TO_RADIANS = 0.0174532924f;
constexpr u16 EFFECT_DEPTH_ALWAYS = 0x0800;
constexpr u16 EFFECT_SKYBOX = 0x0400;
constexpr u32 FLAG_PLANE_12 = 0x00080000u;
constexpr u32 FLAG_PLANE_02 = 0x00040000u;
constexpr u32 FLAG_PLANE_01 = 0x00020000u;

typedef Orvan_PFX_Particle_Template PT;

// Matrices are stored row by row, so column k is elements k, 3 + k and 6 + k. For the camera's
// orientation, column 0 serves as right and column 1 as up.
Orvan_Vector_3 Column(const Orvan_Matrix_3x3& m, int k) { return Orvan_Vector_3(m[k], m[3 + k], m[6 + k]); }

// 0 to 1 to 0 to 255, halves away from zero.
u32 ToByte(float f)
{
    const float c = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    return static_cast<u32>(std::lround(c * 255.0f));
}

// The frame a particle of age a shows.
const Orvan_PFX_TextureFrame* FrameAt(const PT& t, float a)
{
    // Null makes Orvan_PFX_MakeQuad use the whole texture. The test also keeps the count at 1 or
    // more below, where count - 1 and the modulo need it.
    if (!t.m_pxFrames || t.m_uFrameCount == 0)
        return nullptr;
    if (t.m_uFlags & PT::FLAG_CROSSFADE)
    {
        const Orvan_PFX_TextureFrame* pxA = nullptr;
        const Orvan_PFX_TextureFrame* pxB = nullptr;
        float fBlend = 0.0f;
        t.GetTextureFramesForCrossfadeAtTime(a, pxA, pxB, fBlend);
        // A quad carries one set of texture coordinates, so it shows the first of the two frames
        // and the blend factor goes unused.
        return pxA ? pxA : &t.m_pxFrames[0];
    }
    if (t.m_uFlags & PT::FLAG_FRAMES_BY_RATE)
    {
        // Age is a fraction of the particle's life, so this counts the frames passed since birth:
        // 10 per second over a life of 2 at age 0.5 gives 10. With 4 frames, repeating shows frame
        // 10 % 4 = 2, and otherwise the last, 3, is held.
        const float fFrame = t.m_fFrameRate * t.m_fLifetime * a;
        // A frame beyond any count (or a rate that is not a number) holds the last.
        const u32 k = fFrame >= 0.0f && fFrame < 4294967040.0f ? static_cast<u32>(fFrame) : 0xFFFFFFFFu;
        if (t.m_uFlags & PT::FLAG_FRAMES_REPEAT)
            return &t.m_pxFrames[k % t.m_uFrameCount];
        return &t.m_pxFrames[k < t.m_uFrameCount - 1 ? k : t.m_uFrameCount - 1];
    }
    // Searches back from the last frame for the latest key time already reached, which relies on
    // key times in rising order. Keys 0, 0.3 and 0.7 at age 0.5 give frame 1. Frame 0 is the
    // fallback, so its own key time is not looked at.
    for (u32 i = t.m_uFrameCount; i-- > 1;)
        if (t.m_pxFrames[i].fKeyTime <= a)
            return &t.m_pxFrames[i];
    return &t.m_pxFrames[0];
}

// The tag colour of particle i of a batch whose particles each take their
// own tag id: the batch's id + 2i in the tag id byte.
u32 TagOfParticle(u32 uColour, unsigned int i)
{
    // Steps of 2 keep the lowest bit of the batch's id in each particle's id. The sum wraps within
    // its byte, so id 250 gives particle 3 the id 0, and particles 128 apart share one.
    const u32 uID = ((uColour >> 16) + 2u * i) & 0xFFu;
    return (uColour & ~0x00FF0000u) | uID << 16;
}

// Tag mode: the vertex's tag plus the line id's bits in blue (konstant 1),
// cut out by the texture's alpha, or by the alpha texture when there is one.
void SetupTagStages(bool bAlphaTexture, u8 ucKonstBlue)
{
    GX::SetNumChans(1);
    GX::SetNumTexGens(1);
    GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
    GX::SetNumIndStages(0);
    GX::SetNumTevStages(2);
    // Only blue is set, because stage 0 passes this constant on as its colour and stage 1 adds it
    // to the vertex colour. Red and green of the tag come through unchanged.
    GX::SetTevKColor(1, GX::Color{0, 0, ucKonstBlue, 0});
    GX::SetTevSwapMode(0, 0, 0);
    GX::SetTevOrder(0, 0, 0, GX::CH_COLOR_NULL);
    GX::SetTevDirect(0);
    GX::SetTevKColorSel(0, GX::KCSEL_K1);
    GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_KONST);
    GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_TEXA);
    GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevDirect(1);
    // With the third input zero, a stage outputs its first input plus its fourth: vertex colour
    // plus the constant. The sum clamps at full, so it merges the two blues bit for bit only while
    // they have no bits in common.
    GX::SetTevColorIn(1, GX::CC_RASC, GX::CC_ZERO, GX::CC_ZERO, GX::CC_CPREV);
    GX::SetTevColorOp(1, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    if (bAlphaTexture)
    {
        // Stage 1 samples map 1 through texture swap table 1, and the alpha it finds replaces the
        // one stage 0 took from map 0.
        GX::SetTevSwapMode(1, 0, 1);
        GX::SetTevOrder(1, 0, 1, GX::CH_COLOR0A0);
        GX::SetTevAlphaIn(1, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_TEXA);
        GX::SetTevAlphaOp(1, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    }
    else
    {
        GX::SetTevSwapMode(1, 0, 0);
        GX::SetTevOrder(1, GX::kTexCoordNull, GX::kTexMapNull, GX::CH_COLOR0A0);
        // Alpha 1.0: (0 + one half) x 2.
        GX::SetTevAlphaIn(1, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO);
        GX::SetTevAlphaOp(1, GX::TEV_ADD, GX::TB_ADDHALF, GX::CS_SCALE_2, true, GX::TEVPREV);
    }
}

// Uses the last mantissa bit of a particle's random value as a coin toss, so no further random
// number has to be stored. The bytes are copied because reading a float through an integer pointer
// is undefined.
bool LowestBitSet(float f)
{
    u32 uBits;
    std::memcpy(&uBits, &f, sizeof(uBits));
    return (uBits & 1u) != 0;
}
} // namespace

// Builds one particle's quad for the camera that is current at the call, so the camera must be
// selected first. It works out colour and fades, then size, angle, the two half-side vectors, the
// corners and last the texture coordinates. False means the particle is invisible and rxQuad was
// not written. The source's template must not be null, its colour is read only for lit templates,
// and a null orientation falls back to facing the camera.
bool Orvan_PFX_MakeQuad(const Orvan_PFX_QuadSource& rxSource, const Orvan_PFX_Particle& rxParticle,
                        Orvan_PFX_Quad& rxQuad)
{
    const PT& t = *rxSource.pxTemplate;
    const u32 uFlags = t.m_uFlags;
    const float a = rxParticle.fAge;
    const float s = rxParticle.fRandom;
    const Orvan_Vector_3& xCamera = Orvan_Camera::GetPosition();
    const Orvan_Matrix_3x3& xView = Orvan_Camera::GetOrientation();

    Orvan_Vector_3 P = rxParticle.xPosition;
    // Skybox positions are relative to the camera. The shift comes before the distance and the
    // streak's tail are worked out, so both use the final position.
    if (rxSource.usEffectFlags & EFFECT_SKYBOX)
        P = P + xCamera;

    Orvan_RGBA C = t.m_xColour.SampleAt(a);
    if (uFlags & PT::FLAG_LIT)
    {
        C.r *= rxSource.pxColour->r;
        C.g *= rxSource.pxColour->g;
        C.b *= rxSource.pxColour->b;
    }
    const float d = (P - xCamera).Length();
    // Alpha falls in a straight line from full at Begin to nothing at Zero: with Zero 2 and Begin
    // 4, distance 3 halves it. Nearer than Zero the factor turns negative, which the test after
    // the fades drops.
    if ((uFlags & PT::FLAG_NEAR_FADE) && d < t.m_fNearFadeBegin)
        C.a *= (d - t.m_fNearFadeZero) / (t.m_fNearFadeBegin - t.m_fNearFadeZero);
    // The same line run outwards: Begin 50 and Zero 100 at distance 75 give -25 / -50, one half.
    if ((uFlags & PT::FLAG_FAR_FADE) && d > t.m_fFarFadeBegin)
        C.a *= (d - t.m_fFarFadeZero) / (t.m_fFarFadeBegin - t.m_fFarFadeZero);
    // Written as a negated test so that an alpha that is not a number is dropped too, as can come
    // from a fade whose two distances are equal.
    if (!(C.a > 0.0f))
        return false;

    float S = t.m_xSize.SampleAt(a);
    if (uFlags & PT::FLAG_SCALED)
        S *= rxSource.fEffectScale;
    // The random value takes away part of the variation: size 2 with variation 0.4 and random 0.5
    // becomes 2 x (1 - 0.2) = 1.6. The result is half a side, since corners lie this far on either
    // side of the centre.
    S *= 1.0f - s * t.m_xSizeVariation.SampleAt(a);

    // Age times life is the time lived so far, which caps the trail so that a young particle's
    // streak does not reach back beyond its birth. Streak length 0.5, life 2 and age 0.1 give a
    // trail of 0.2.
    const float fTrail = std::fmin(t.m_fStreakLength, a * t.GetLife(s));
    const Orvan_Vector_3 Q = P - rxParticle.xVelocity * fTrail;

    float R = 0.0f;
    if (uFlags & PT::FLAG_FIXED_ANGLE)
    {
        R = t.m_fFixedAngle * DEGREES_TO_RADIANS;
        const u32 n = t.m_uFixedAngleCount;
        // The random value picks one of n evenly spaced turns: with n = 4 and 0.6, floor(2.4) = 2
        // adds half a turn. A count of 0 or 1 adds nothing, which also avoids dividing by zero.
        if (n > 1)
            R += TWO_PI * std::floor(s * static_cast<float>(n)) / static_cast<float>(n);
    }
    else if ((uFlags & PT::FLAG_TUMBLE) || !(uFlags & PT::FLAG_STREAK))
    {
        // A fresh angle is drawn per call, so two cameras showing the same particle see it at
        // different angles. Streaks that do not tumble skip this whole branch, as their quad is
        // laid along the motion.
        if (uFlags & PT::FLAG_NEW_ANGLE_EVERY_DRAW)
        {
            // Paused, the angle holds still and no value is drawn.
            if (Orvan_Timers::s_bSystemPause || Orvan_Timers::s_fGameTimeScale == 0.0f)
                R = 0.0f;
            else
                R = TWO_PI * Orvan_Random::s_xSharedGenerator.GetFloat01();
        }
        else
            R = TWO_PI * (s + t.m_xRotation.SampleAt(a));
        if ((uFlags & PT::FLAG_RANDOM_SPIN) && LowestBitSet(s))
            R = -R;
    }

    const Orvan_Matrix_3x3* pxEffect = rxSource.pxOrientation;
    Orvan_Vector_3 xRight, xUp;
    if (uFlags & PT::FLAG_TUMBLE)
    {
        // Turns the world's axes by R about both x and y with no turn about z, so right comes out
        // as (cos R, 0, -sin R) and the quad does not follow the camera. Without a streak, the
        // quad is turned by R once more in its own plane further down.
        const float sx = std::sin(R), cx = std::cos(R);
        const float sy = sx, cy = cx;
        const float sz = 0.0f, cz = 1.0f;
        xRight = Orvan_Vector_3(cy * cz + sx * sy * sz, cx * sz, sx * cy * sz - sy * cz) * S;
        xUp = Orvan_Vector_3(sx * sy * cz - cy * sz, cx * cz, sy * sz + sx * cy * cz) * S;
    }
    else if ((uFlags & FLAG_PLANE_12) && pxEffect)
    {
        // The plane flags lay the quad along two of the effect's own axes, whatever the camera
        // does. The first flag that matches wins, and without an orientation the chain ends at the
        // camera-facing case.
        xRight = Column(*pxEffect, 1) * S;
        xUp = Column(*pxEffect, 2) * S;
    }
    else if ((uFlags & FLAG_PLANE_02) && pxEffect)
    {
        xRight = Column(*pxEffect, 0) * S;
        xUp = Column(*pxEffect, 2) * S;
    }
    else if ((uFlags & FLAG_PLANE_01) && pxEffect)
    {
        xRight = Column(*pxEffect, 0) * S;
        xUp = Column(*pxEffect, 1) * S;
    }
    else if ((uFlags & PT::FLAG_UPRIGHT_TO_EFFECT) && pxEffect)
    {
        // Mixes the camera's right with the effect's third axis, so the quad stands along the
        // effect while turning with the view. The two need not be at right angles.
        xRight = Column(xView, 0) * S;
        xUp = Column(*pxEffect, 2) * S;
    }
    else if ((uFlags & PT::FLAG_UPRIGHT_TO_CAMERA) && pxEffect)
    {
        xRight = Column(*pxEffect, 1) * S;
        xUp = Column(xView, 1) * S;
    }
    else
    {
        xRight = Column(xView, 0) * S;
        xUp = Column(xView, 1) * S;
    }

    static const Orvan_PFX_TextureFrame s_xWhole{0.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    const Orvan_PFX_TextureFrame* pxFrame = FrameAt(t, a);
    const Orvan_PFX_TextureFrame& A = pxFrame ? *pxFrame : s_xWhole;
    // Widens the quad by the frame's width over its height in texture coordinates: 0.5 by 0.25
    // doubles the right vector. A frame of no height is left out, as it would divide by zero.
    if ((uFlags & PT::FLAG_KEEP_ASPECT) && A.fY1 != A.fY0)
        xRight = xRight * ((A.fX1 - A.fX0) / (A.fY1 - A.fY0));

    // Corner signs along right and up.
    static const float s_afAlongRight[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    static const float s_afAlongUp[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    if (uFlags & PT::FLAG_STREAK)
    {
        // D becomes a margin along the motion, cut to length 0.1 when longer, that pushes the head
        // forward and the tail back. A trail of 2 thus spans 2.2 between H and B. The threshold
        // also keeps a particle at rest from dividing by zero; its H and B both equal P.
        Orvan_Vector_3 D = P - Q;
        const float fLengthSquared = D.LengthSquared();
        if (fLengthSquared > 0.01f)
            D = D * (0.1f / std::sqrt(fLengthSquared));
        const Orvan_Vector_3 H = P + D;
        const Orvan_Vector_3 B = Q - D;
        const float fAlongRight = D.Dot(xRight);
        const float fAlongUp = D.Dot(xUp);
        // The quad axis closer to the motion carries the stretch. Corners on its forward side hang
        // on the head and the others on the tail: for motion along +right, corners 1 and 2 take H,
        // 0 and 3 take B.
        const bool bByRight = std::fabs(fAlongRight) > std::fabs(fAlongUp);
        const float fForward = bByRight ? fAlongRight : fAlongUp;
        for (int i = 0; i < 4; ++i)
        {
            const float fSide = bByRight ? s_afAlongRight[i] : s_afAlongUp[i];
            const Orvan_Vector_3& rxBase = (fSide > 0.0f) == (fForward > 0.0f) ? H : B;
            rxQuad.axCorner[i] = rxBase + xRight * s_afAlongRight[i] + xUp * s_afAlongUp[i];
        }
    }
    else
    {
        if (R != 0.0f)
        {
            const float c = std::cos(R), n = std::sin(R);
            // Both turned vectors are computed before either is stored, since each needs the old
            // pair. A quarter turn makes right the old up, and up the old right negated.
            const Orvan_Vector_3 xTurnedRight = xRight * c + xUp * n;
            const Orvan_Vector_3 xTurnedUp = xUp * c - xRight * n;
            xRight = xTurnedRight;
            xUp = xTurnedUp;
        }
        for (int i = 0; i < 4; ++i)
            rxQuad.axCorner[i] = P + xRight * s_afAlongRight[i] + xUp * s_afAlongUp[i];
    }

    // Random values from 0 up to 1 give four equal cases: as is, V flipped, both flipped, U
    // flipped. For example, 0.6 gives 2, which flips both.
    const int k = (uFlags & PT::FLAG_RANDOM_FLIP) ? static_cast<int>(4.0f * s) : 0;
    const bool bSwapU = k == 2 || k == 3;
    const bool bSwapV = k == 1 || k == 2;
    const float u0 = bSwapU ? A.fX1 : A.fX0, u1 = bSwapU ? A.fX0 : A.fX1;
    const float v0 = bSwapV ? A.fY1 : A.fY0, v1 = bSwapV ? A.fY0 : A.fY1;
    rxQuad.afU[0] = rxQuad.afU[3] = u0;
    rxQuad.afU[1] = rxQuad.afU[2] = u1;
    rxQuad.afV[0] = rxQuad.afV[1] = v0;
    rxQuad.afV[2] = rxQuad.afV[3] = v1;
    rxQuad.uColour = (ToByte(C.r) << 24) | (ToByte(C.g) << 16) | (ToByte(C.b) << 8) | ToByte(C.a);
    return true;
}

void Orvan_PFX_System::Platform_Initialise() { Orvan_PFX_Statistics::s_xFrame = {}; }

void Orvan_PFX_System::Platform_Reset() {}

void Orvan_PFX_System::Platform_Shutdown() {}

void Orvan_PFX_System::Platform_BeginRender()
{
    // Counted before the readiness test, so the statistics include passes in which nothing can be
    // drawn.
    ++Orvan_PFX_Statistics::s_xFrame.uRenderPasses;
    if (!Orvan_GX::ReadyToDraw())
        return;
    GX::SetChanCtrl(GX::CH_COLOR0A0, false, GX::SRC_REG, GX::SRC_VTX, 0, GX::DF_NONE, GX::AF_NONE);
    GX::ClearVtxDesc();
    // Position, colour, texture coordinate is the order in which Platform_RenderParticles sends
    // each vertex. The descriptor is set only here, so this must run before any batch.
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_DIRECT);
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestZBufferEnabled(true);
    rxStates.RequestZBufferWriteEnabled(false);
    rxStates.RequestCullMode(ORVAN_CULLMODE_NONE);
    rxStates.RequestAlphaTest(true, ALPHA_TEST_REFERENCE);
}

void Orvan_PFX_System::Platform_EndRender() {}

bool Orvan_PFX_System::Platform_SupportsHeatHaze() { return false; }

void Orvan_PFX_Effect::Platform_RenderParticles(const Orvan_PFX_Particle* pxParticles, unsigned int uCount,
                                                const Orvan_PFX_Particle_Template* pxTemplate,
                                                const Orvan_RGBA& xColour) const
{
    if (!pxParticles || !pxTemplate || uCount == 0)
        return;
    Orvan_PFX_Statistics& rxStatistics = Orvan_PFX_Statistics::s_xFrame;
    ++rxStatistics.uBatches;
    rxStatistics.uParticles += uCount;
    if (!Orvan_GX::ReadyToDraw())
        return;

    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    // The stage setups below depend on how many textures this bind loaded, so it has to come
    // first.
    rxStates.RequestTextureIndex(0, pxTemplate->m_iTexture);
    TagBatch xTag{};
    // A projecting effect may still have its batch turned down, and is then drawn like any other.
    const bool bTagged = (m_usFlags & FLAG_PROJECT) && Project_BeginTagBatch(pxTemplate, xTag);
    if (bTagged)
    {
        SetupTagStages(Orvan_GX::s_cTexturesLoaded == 2, xTag.ucKonstBlue);
        // Tags are written unblended and with depth, so that an id reaches the frame buffer
        // unmixed and the alpha test cuts out the shape.
        rxStates.RequestAlphaTest(true, ALPHA_TEST_REFERENCE);
        rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
        rxStates.RequestZBufferWriteEnabled(true);
    }
    else
    {
        Orvan_GX::SetupTextureTimesVertexColourStages(Orvan_GX::s_cTexturesLoaded == 2 ? 2 : 1);
        // Opaque batches write depth and use the alpha test for their edges; blended ones do
        // neither. Both are set for each batch, since the one before may have left them otherwise.
        const bool bOpaque = pxTemplate->m_uTranslucencyMode == 0;
        rxStates.RequestTranslucencyMode(static_cast<ORVAN_TRANSLUCENCY_MODE>(pxTemplate->m_uTranslucencyMode));
        rxStates.RequestZBufferWriteEnabled(bOpaque);
        rxStates.RequestAlphaTest(bOpaque, ALPHA_TEST_REFERENCE);
    }
    rxStates.RequestZBufferCompareMode((m_usFlags & EFFECT_DEPTH_ALWAYS) ? ORVAN_ZBUFFERCMP_ALWAYS
                                                                         : ORVAN_ZBUFFERCMP_LESSEQUAL);

    const Orvan_PFX_QuadSource xSource{pxTemplate, &xColour, m_usFlags, m_fScale, GetOrientation()};
    const int iCameras = Orvan_Camera::GetNumberOfCameras();
    for (int iCamera = 0; iCamera < iCameras && iCamera < MAX_CAMERAS; ++iCamera)
    {
        if (!Orvan_Camera::IsCameraActive(static_cast<unsigned int>(iCamera)) ||
            !(m_ucVisibleCameras & (1u << iCamera)))
            continue;
        // Orvan_PFX_MakeQuad reads the current camera's position and orientation, so the camera is
        // switched before any quad is made. The last one drawn stays current after the loop.
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(iCamera));
        Orvan_Render::Platform_ApplyCameraSettings();
        Orvan_GX::Set3DProjection(true, true);
        for (unsigned int i = 0; i < uCount; ++i)
        {
            Orvan_PFX_Quad xQuad;
            if (!Orvan_PFX_MakeQuad(xSource, pxParticles[i], xQuad))
                continue;
            // The tag replaces the colour only after the quad is made, so fully faded particles
            // are still skipped. It goes by the index in the batch, so skipped particles do not
            // shift the tags of those after them.
            if (bTagged)
                xQuad.uColour = xTag.bPerParticle ? TagOfParticle(xTag.uColour, i) : xTag.uColour;
            GX::Begin(GX::PRIM_QUADS, PARTICLE_VERTEX_FORMAT, 4);
            for (int c = 0; c < 4; ++c)
            {
                GX::Position3f32(xQuad.axCorner[c].x, xQuad.axCorner[c].y, xQuad.axCorner[c].z);
                GX::Color1u32(xQuad.uColour);
                GX::TexCoord2f32(xQuad.afU[c], xQuad.afV[c]);
            }
            GX::End();
            ++rxStatistics.uQuads;
        }
        // These totals count the whole batch for each camera, skipped particles included, while
        // uQuads counts quads sent. Fifty particles seen by two cameras add 200 triangles.
        Orvan_Render::s_uNumParticlesRendered += uCount;
        Orvan_Render::s_iNumTriPassesRendered += static_cast<int>(2 * uCount);
        Orvan_Render::s_aiNumberOfTrianglesRendered[PARTICLE_TRIANGLE_KIND] += static_cast<int>(2 * uCount);
    }
    GX::Flush();
}
