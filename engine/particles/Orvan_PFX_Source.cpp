/*
 * Emits, ages and draws the particles of one source within an effect. Update moves the source's
 * age from 0 to 1 over its duration, removes particles that have outlived their life, then emits
 * new ones through CreateParticle. Each new particle is given the time since its birth, so that
 * emission does not clump at frame boundaries. Generate uses the same path to fill a source as if
 * it had already been running. Render hands the live particles to the effect, the shared queue or
 * the heat haze list, and ExpandBoundingBox estimates the space they can reach.
 */
#include "engine/particles/Orvan_PFX_Source.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_GI_Solution.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/physics/Orvan_Dynamics_System.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "engine/render/Orvan_Camera.h"

#include <cmath>
#include <initializer_list>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Orvan_PFX_Source_Template S;
typedef Orvan_PFX_Particle_Template P;
constexpr float PI = 3.14159265358979f;

// Scales a 31-bit random number to 0..1. The largest values round up to 2^31 as floats, so exactly
// 1 can come out.
float Unit() { return static_cast<float>(Orvan_Random::s_xSharedGenerator.GetRandom31()) * (1.0f / 2147483648.0f); }

struct Quat
{
    Orvan_Vector_3 v;
    float w;
};

// The rotation of the half angles of x, y and z taken together.
Quat FromAngles(float x, float y, float z)
{
    // The z turn applies first, then x, then y. CreateParticle needs its roll last, so it passes 0
    // for z here and multiplies a separate z rotation on afterwards. An x of pi alone gives v =
    // (1, 0, 0) and w = 0, a half turn.
    const float sx = std::sin(0.5f * x), cx = std::cos(0.5f * x);
    const float sy = std::sin(0.5f * y), cy = std::cos(0.5f * y);
    const float sz = std::sin(0.5f * z), cz = std::cos(0.5f * z);
    return {{cz * sx * cy + sz * cx * sy, cz * cx * sy - sz * sx * cy, sz * cx * cy - cz * sx * sy},
            cz * cx * cy + sz * sx * sy};
}

float LargestSample(const Orvan_Graph<float>& g)
{
    // Starting from 0 means an empty or wholly negative graph gives 0, so a box built from the
    // result is not turned inside out.
    float f = 0.0f;
    for (u32 i = 0; i < g.GetSampleCount(); ++i)
        f = g.GetSamples()[i] > f ? g.GetSamples()[i] : f;
    return f;
}

float LargestXY(const Orvan_Graph<Orvan_Vector_3>& g)
{
    float f = 0.0f;
    for (u32 i = 0; i < g.GetSampleCount(); ++i)
    {
        const Orvan_Vector_3& v = g.GetSamples()[i];
        f = v.x > f ? v.x : f;
        f = v.y > f ? v.y : f;
    }
    return f;
}

// The box with its minima moved by one vector and its maxima by another.
Orvan_Bounding_Box Offset(const Orvan_Bounding_Box& b, const Orvan_Vector_3& xMin, const Orvan_Vector_3& xMax)
{
    // With two different vectors this adds one box to another: x from 4 to 6 offset by -1 and 1
    // becomes 3 to 7. With the same vector twice it simply moves the box.
    return {b.fMinX + xMin.x, b.fMaxX + xMax.x, b.fMinY + xMin.y, b.fMaxY + xMax.y, b.fMinZ + xMin.z, b.fMaxZ + xMax.z};
}
} // namespace

// --- Lighting -------------------------------------------------------------------------------

void Orvan_PFX_Lighting::UpdateLighting(const Orvan_PFX_Particle_Template* pxTemplate, const Orvan_Vector_3& xPosition)
{
    if (!pxTemplate)
        return;
    const float fBlend = pxTemplate->m_fLightingBlend;
    const bool bValid = (m_xSolution.m_uFlags & Orvan_Lighting_Solution::FLAG_STATIC_VALID) != 0;
    // A template lit once keeps the position of its first valid solution; others follow the
    // position given on each call.
    if (!((pxTemplate->m_uFlags & P::FLAG_LIGHT_ONCE) && bValid))
        m_xSolution.SetPosition(xPosition);
    // The blend is compared as well because the stored colour has it mixed in: a changed blend
    // needs a new colour even when the solution still holds.
    if ((m_xSolution.m_uFlags & Orvan_Lighting_Solution::FLAG_STATIC_VALID) && fBlend == m_fLastBlend)
        return;
    m_xSolution.RecalculateLighting(true, false);
    float afChannel[3];
    for (int c = 0; c < 3; ++c)
    {
        // A channel's brightness is the sum of the absolute values of its four coefficients, read
        // from shared static storage, so this must directly follow the recalculation. The blend
        // then mixes it with white: a sum of 2 at a blend of 0.25 gives 0.75 + 0.5 = 1.25. At 0 or
        // less the channel is plain 1, and at 1 or more it is the bare sum.
        afChannel[c] = 0.0f;
        for (int k = 0; k < 4; ++k)
            afChannel[c] += std::fabs(Orvan_GI_Solution::s_xSHForCurrentRender[c][k]);
        if (fBlend < 1.0f)
            afChannel[c] = fBlend <= 0.0f ? 1.0f : (1.0f - fBlend) + afChannel[c] * fBlend;
    }
    m_xColour = {afChannel[0], afChannel[1], afChannel[2], 1.0f};
    m_fLastBlend = fBlend;
}

// --- The source --------------------------------------------------------------------------

Orvan_PFX_Source::Orvan_PFX_Source(Orvan_PFX_Effect* pxEffect, const Orvan_Vector_3& xPosition,
                                   const Orvan_Matrix_3x3& xOrientation, unsigned int uSourceTemplate,
                                   const Orvan_PFX_Volume& xVolume)
    : m_xPosition(xPosition), m_xOrientation(xOrientation), m_xVolume(xVolume), m_pxEffect(pxEffect)
{
    m_pxSourceTemplate = Orvan_PFX_System::GetSourceTempByHash(uSourceTemplate);
    if (!m_pxSourceTemplate)
        return;
    // The timer starts full, so a source with a camera range begins enabled and the camera must be
    // away for the whole delay before it switches off.
    m_fCameraRangeTimer = m_pxSourceTemplate->m_fCameraRangeDelay;
    m_pxParticleTemplate = Orvan_PFX_System::GetParticleTempByHash(m_pxSourceTemplate->m_uParticleTemplate);
    // If this allocation fails the source still works: Update skips the lighting and Render falls
    // back to white.
    if (m_pxParticleTemplate && (m_pxParticleTemplate->m_uFlags & P::FLAG_LIT))
        m_pxLighting = new (std::nothrow) Orvan_PFX_Lighting;
    m_uFlags |= FLAG_ENABLED;
}

// The source owns its lighting and its particle array; the effect and the templates are only
// referred to.
Orvan_PFX_Source::~Orvan_PFX_Source()
{
    delete m_pxLighting;
    delete[] m_pxParticles;
}

// Reads the source template without a test, so callers check IsUsable first.
float Orvan_PFX_Source::GetStep() const
{
    const float dt = Orvan_Timers::s_fGameTime;
    return (m_pxSourceTemplate->m_uFlags & S::FLAG_TIME_SCALED) ? dt * m_pxSourceTemplate->m_fTimeScale : dt;
}

// The order matters: existing particles are aged before new ones are made, so a newborn is not
// aged twice in one step. A duration of 0 leaves at once, which also keeps the division below
// valid.
void Orvan_PFX_Source::Update(bool bVisible)
{
    if (!IsUsable() || m_pxSourceTemplate->m_fDuration == 0.0f)
        return;
    const S& s = *m_pxSourceTemplate;
    const P& p = *m_pxParticleTemplate;
    const float fStep = GetStep();
    // Taken before the age advances, since the burst below depends on the update having begun at
    // age 0.
    const bool bFirstStep = m_fAge == 0.0f;
    const bool bHadParticles = m_uParticleCount != 0;
    m_fAge += fStep / s.m_fDuration;
    if (s.m_uFlags & S::FLAG_MOVING_SOURCE)
    {
        Orvan_Dynamics_System::MoveParticle(m_xPosition, m_xVelocity, s.m_fBounce);
        m_xVelocity.y += fStep * Orvan_Dynamics_System::s_fGravity;
    }
    if (s.m_uFlags & S::FLAG_CAMERA_RANGE)
    {
        // One active camera within the near and far distances is enough; the search ends at the
        // first.
        bool bInRange = false;
        for (int i = 0; i < Orvan_Camera::GetNumberOfCameras() && !bInRange; ++i)
        {
            Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(i));
            if (!Orvan_Camera::IsCameraActive())
                continue;
            const float fDistance = (Orvan_Camera::GetPosition() - m_xPosition).Length();
            bInRange = fDistance > s.m_fCameraRangeNear && fDistance < s.m_fCameraRangeFar;
        }
        // The timer gains time in range and loses it out of range, in unscaled game time. With a
        // delay of 2 seconds, a source whose timer is full switches off after 2 seconds out of
        // range, and one whose timer is empty switches on after just over 2 seconds in range.
        m_fCameraRangeTimer += bInRange ? Orvan_Timers::s_fGameTime : -Orvan_Timers::s_fGameTime;
        if ((m_uFlags & FLAG_ENABLED) && m_fCameraRangeTimer <= 0.0f)
            m_uFlags &= ~FLAG_ENABLED;
        else if (!(m_uFlags & FLAG_ENABLED) && m_fCameraRangeTimer > s.m_fCameraRangeDelay)
            m_uFlags |= FLAG_ENABLED;
        // The clamp has to follow the tests above: switching on needs a timer greater than the
        // delay, which a timer clamped beforehand could not reach.
        const float fDelay = s.m_fCameraRangeDelay > 0.0f ? s.m_fCameraRangeDelay : 0.0f;
        m_fCameraRangeTimer = m_fCameraRangeTimer < 0.0f ? 0.0f : m_fCameraRangeTimer > fDelay ? fDelay : m_fCameraRangeTimer;
    }
    // Ageing, removal by moving the last particle into the hole.
    const bool bPersistent = (p.m_uFlags & P::FLAG_PERSISTENT) != 0;
    const bool bVariation = (p.m_uFlags & P::FLAG_LIFETIME_VARIATION) != 0;
    for (u32 i = 0; i < m_uParticleCount;)
    {
        Orvan_PFX_Particle& x = m_pxParticles[i];
        // A particle's age is a fraction of its own life, which its stored random number selects.
        // A life of 0 or less adds 2, which takes the particle past 1 immediately.
        const float fLife = p.GetLife(x.fRandom);
        x.fAge += fLife > 0.0f ? fStep / fLife : 2.0f;
        if (!(x.fAge > 1.0f))
        {
            ++i;
            continue;
        }
        // A persistent particle starts its life over instead of being removed. Without lifetime
        // variation this ends once the effect is stopping, which lets the source run empty.
        if (bPersistent && (bVariation || m_pxEffect->m_iState != Orvan_PFX_Effect::STATE_STOPPING))
        {
            x.fAge = 0.0f;
            ++i;
            continue;
        }
        // The index stays where it is, because the particle moved into this slot has not been aged
        // yet.
        x = m_pxParticles[--m_uParticleCount];
    }
    // Counts the survivors, which sit at the front of the array. Only these go to UpdateParticles
    // below, since CreateParticle has already carried the new ones forward by their own time.
    const u32 uAged = m_uParticleCount;
    if (m_fAge < 1.0f && bVisible && (m_uFlags & FLAG_ENABLED))
    {
        if (s.m_uFlags & S::FLAG_BURST)
        {
            // A burst fills the room left in the source, and each particle is treated as born at
            // the start of the step.
            if (bFirstStep)
                for (u32 n = uAged; n < s.m_uParticleCount; ++n)
                    CreateParticle(fStep);
        }
        else
        {
            const float fRate = s.m_xEmissionRate.SampleAt(m_fAge) * m_pxEffect->m_fEmissionFactor;
            if (fRate > 0.0f)
            {
                // Fractions of a particle carry over to the next update. At 50 a second and a step
                // of 0.05 the accumulator gains 2.5: the first particle gets 1.5 / 50 = 0.03
                // seconds since its birth, the second 0.01, and 0.5 stays owed.
                m_fEmissionAccumulator += fRate * fStep;
                // What the source could never hold is not owed.
                const float fMost = static_cast<float>(s.m_uParticleCount) + 1.0f;
                if (m_fEmissionAccumulator > fMost)
                    m_fEmissionAccumulator = fMost;
                while (m_fEmissionAccumulator >= 1.0f)
                {
                    m_fEmissionAccumulator -= 1.0f;
                    CreateParticle(m_fEmissionAccumulator / fRate);
                }
            }
        }
    }
    if ((p.m_uFlags & P::FLAG_LIT) && m_uParticleCount && bVisible && m_pxLighting)
        m_pxLighting->UpdateLighting(m_pxParticleTemplate, m_xPosition);
    if (bVisible && m_uParticleCount)
        m_pxEffect->UpdateParticles(m_pxParticles, uAged, m_pxSourceTemplate, m_pxParticleTemplate);
    // The array is freed only when an update both began and ended without particles, so a source
    // that has just run empty keeps it for one more update. CreateParticle allocates it again on
    // demand.
    if (!bHadParticles && !m_uParticleCount)
    {
        delete[] m_pxParticles;
        m_pxParticles = nullptr;
    }
}

// Makes one particle that was born t seconds ago and brings it up to the present. It may make
// none: the effect is not running, the probability draw fails, the source is full, a linked source
// is empty or memory runs out. Callers have already paid for the attempt and do not retry it.
void Orvan_PFX_Source::CreateParticle(float t)
{
    if (!IsUsable() || m_pxEffect->m_iState != Orvan_PFX_Effect::STATE_RUNNING)
        return;
    const S& s = *m_pxSourceTemplate;
    const P& p = *m_pxParticleTemplate;
    if (Unit() > s.m_xEmissionProbability.SampleAt(m_fAge))
        return;
    if (m_uParticleCount >= s.m_uParticleCount)
        return;
    const float fStep = GetStep();
    // The effect's displacement over this step as a velocity; a step of 0 gives no velocity rather
    // than a division by zero.
    const Orvan_Vector_3 xEffectVelocity =
        fStep > 0.0f ? m_pxEffect->m_xDisplacement * (1.0f / fStep) : Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    const Orvan_PFX_Particle* pxParent = nullptr;
    if (s.m_iLinkedSource != -1)
    {
        // Particles are born from a random particle of the linked source. If the effect has no
        // source at that index, this source's own position is used instead.
        if (const Orvan_PFX_Source* pxLinked = m_pxEffect->GetSource(static_cast<unsigned int>(s.m_iLinkedSource)))
        {
            if (!pxLinked->m_uParticleCount)
                return;
            pxParent = &pxLinked->m_pxParticles[Orvan_Random::s_xSharedGenerator.GetRandom31() % pxLinked->m_uParticleCount];
        }
    }
    // The curves are read at the source's age when the particle was born, not now. With a duration
    // of 2, an age of 0.5 and t of 0.1 that is 0.45.
    float fBirth = m_fAge - (s.m_fDuration != 0.0f ? t / s.m_fDuration : 0.0f);
    fBirth = fBirth > 0.0f ? (fBirth < 1.0f ? fBirth : 1.0f) : 0.0f;
    if (!m_pxParticles)
    {
        m_pxParticles = new (std::nothrow) Orvan_PFX_Particle[s.m_uParticleCount];
        if (!m_pxParticles)
            return;
    }
    // A parent in this very array may move when the array is not touched; copy it first.
    const Orvan_PFX_Particle xParent = pxParent ? *pxParent : Orvan_PFX_Particle{};
    Orvan_PFX_Particle& x = m_pxParticles[m_uParticleCount++];
    // The starting point is traced back to where the parent or source was t seconds ago, which
    // spreads births along a moving path. An effect that moved 3 units in a step of 0.03 puts a
    // particle with t of 0.01 one unit back.
    x.xPosition = pxParent ? xParent.xPosition - xParent.xVelocity * t : m_xPosition;
    if (s.m_uFlags & S::FLAG_MOVING_SOURCE)
        x.xPosition -= m_xVelocity * t;
    if (!(s.m_uFlags & S::FLAG_MOVE_WITH_EFFECT))
        x.xPosition -= xEffectVelocity * t;
    const Orvan_Vector_3 xInVolume = m_xVolume.GeneratePointInVolume(&Orvan_Random::s_xSharedGenerator);
    x.xPosition += (m_xVolume.m_uFlags & Orvan_PFX_Volume::FLAG_ORIENTED) ? m_xOrientation * xInVolume : xInVolume;
    const float fSpeed = s.m_xSpeed.SampleAt(fBirth);
    const Orvan_Vector_3 D = s.m_xDirection.SampleAt(fBirth);
    const float V = s.m_xSpeedVariation.SampleAt(fBirth);
    const Orvan_Vector_3 R = s.m_xDirectionSpread.SampleAt(fBirth);
    // Velocity starts along local z and is turned below. Variation only slows it: a speed of 10
    // with a variation of 0.2 gives 8 to 10.
    Orvan_Vector_3 L(0.0f, 0.0f, fSpeed * (1.0f - V * Unit()));
    if (s.m_uFlags & S::FLAG_VELOCITY_SCALE)
        L *= m_pxEffect->m_fVelocityScale;
    const float u2 = Unit();
    const float u3 = Unit();
    // Direction and spread are fractions of pi, with the spread applied to both sides. A direction
    // of 0.25 and a spread of 0.1 give angles from 0.15 pi to 0.35 pi, or 27 to 63 degrees.
    const float fAngleY = PI * D.y + R.y * (-PI + 2.0f * PI * u2);
    const float fAngleX = PI * D.x + R.x * (-PI + 2.0f * PI * u3);
    const Quat q1 = FromAngles(fAngleX, fAngleY, 0.0f);
    const float fAngleZ = PI * D.z + R.z * (-PI + 2.0f * PI * Unit());
    const Quat q2 = FromAngles(0.0f, 0.0f, fAngleZ);
    // q = q2 q1: tilted about x, then y, then rolled about z.
    const Quat q = {q1.v * q2.w + q2.v * q1.w + q2.v.Cross(q1.v), q1.w * q2.w - q1.v.Dot(q2.v)};
    const Orvan_Vector_3 xTurned =
        L * (q.w * q.w - q.v.Dot(q.v)) + q.v * (2.0f * q.v.Dot(L)) + q.v.Cross(L) * (2.0f * q.w);
    x.xVelocity = m_xOrientation * xTurned;
    if (s.m_uFlags & S::FLAG_INHERIT_VELOCITY)
        x.xVelocity += xEffectVelocity * s.m_fInheritedVelocity;
    // Kept with the particle because Update uses it to find the same life again at every step.
    x.fRandom = Unit();
    const float fLife = p.GetLife(x.fRandom);
    const float fAge = fLife > 0.0f ? t / fLife : 1.0f;
    x.fAge = fAge < 1.0f ? fAge : 1.0f;
    x.xPosition += x.xVelocity * t;
    if (s.m_uFlags & S::FLAG_ACCELERATION)
        x.xPosition += s.m_xAccelerationVector * (0.5f * t * t);
}

// Fills the source with the particles it would hold after running for fSpan, the oldest first,
// each aged by a further fStart. Emission further back than the longest life is left out, as those
// particles would be gone. At 10 a second, with a longest life of 2 and a span of 5, the
// accumulator starts at 20 and the first particle is 1.9 seconds old plus fStart.
void Orvan_PFX_Source::Generate(float fStart, float fSpan)
{
    if (!IsUsable())
        return;
    const float fRate = m_pxSourceTemplate->m_xEmissionRate.SampleAt(m_fAge) * m_pxEffect->m_fEmissionFactor;
    if (!(fRate > 0.0f))
        return;
    const float fInterval = 1.0f / fRate;
    const float fLongest = m_pxParticleTemplate->GetLongestLife();
    const float L = fLongest < fSpan ? fLongest : fSpan;
    m_fEmissionAccumulator = fRate * L;
    // No more attempts than the source can hold particles.
    for (u32 n = 0; m_fEmissionAccumulator >= 1.0f && n <= m_pxSourceTemplate->m_uParticleCount; ++n)
    {
        m_fEmissionAccumulator -= 1.0f;
        CreateParticle(m_fEmissionAccumulator * fInterval + fStart);
    }
}

// Without a kill, from the caller or the template, the living particles stay and Update lets them
// run out.
void Orvan_PFX_Source::Stop(bool bKill)
{
    if (bKill || (m_pxSourceTemplate && (m_pxSourceTemplate->m_uFlags & S::FLAG_KILL_ON_STOP)))
        RemoveAll();
}

void Orvan_PFX_Source::MoveParticles(const Orvan_Vector_3& xOffset)
{
    for (u32 i = 0; i < m_uParticleCount; ++i)
        m_pxParticles[i].xPosition += xOffset;
}

void Orvan_PFX_Source::Render(bool bDirect)
{
    if (!IsUsable() || !m_uParticleCount)
        return;
    const bool bHeatHaze = m_pxParticleTemplate->m_uTranslucencyMode == P::TRANSLUCENCY_HEAT_HAZE;
    // A heat haze source that the system accepts is not drawn here. One it turns down is drawn at
    // once rather than queued.
    if (bHeatHaze && Orvan_PFX_System::AddHeatHazeSource(this))
        return;
    const Orvan_RGBA xColour = m_pxLighting ? m_pxLighting->m_xColour : Orvan_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
    if (bDirect || bHeatHaze)
        m_pxEffect->RenderParticles(m_pxParticles, m_uParticleCount, m_pxParticleTemplate, xColour, nullptr);
    else
        Orvan_PFX_System::QueueParticles(m_pxParticleTemplate, m_pxParticles, m_uParticleCount, xColour, m_pxEffect);
}

// Works from the templates' largest values, not from the living particles, so it gives a result
// before anything is emitted.
void Orvan_PFX_Source::ExpandBoundingBox(Orvan_Bounding_Box& rxBox) const
{
    if (!IsUsable())
        return;
    const S& s = *m_pxSourceTemplate;
    const f32* d = m_xVolume.m_afData;
    Orvan_Bounding_Box B(0, 0, 0, 0, 0, 0);
    switch (m_xVolume.m_iKind)
    {
    case Orvan_PFX_Volume::KIND_BOX:
        B = Orvan_Bounding_Box(d[0], d[1], d[2], d[3], d[4], d[5]);
        break;
    case Orvan_PFX_Volume::KIND_SPHERE:
        B = Orvan_Bounding_Box(-d[0], d[0], -d[0], d[0], -d[0], d[0]);
        break;
    case Orvan_PFX_Volume::KIND_ELLIPSOID:
        B = Orvan_Bounding_Box(-d[0], d[0], -d[1], d[1], -d[2], d[2]);
        break;
    default:
        break;
    }
    // A sphere is left out because turning it does not change its box.
    if ((m_xVolume.m_iKind == Orvan_PFX_Volume::KIND_BOX || m_xVolume.m_iKind == Orvan_PFX_Volume::KIND_ELLIPSOID) &&
        (m_xVolume.m_uFlags & Orvan_PFX_Volume::FLAG_ORIENTED))
    {
        const Orvan_Bounding_Box xLocal = B;
        B.FromOBB(xLocal, m_xOrientation, false);
    }
    B = Offset(B, m_xPosition, m_xPosition);
    const float L = m_pxParticleTemplate->GetLongestLife();
    // The furthest a particle can travel at the largest speed on the curve over the longest life.
    const float fReach = LargestSample(s.m_xSpeed) * L;
    const float fAngleRaw = LargestXY(s.m_xDirection) + LargestXY(s.m_xDirectionSpread);
    const float a = fAngleRaw < 1.0f ? fAngleRaw : 1.0f;
    const float fSide = fReach * std::sin(PI * a);
    const Orvan_Bounding_Box xCone(-fSide, fSide, -fSide, fSide, a > 0.5f ? fReach * std::cos(PI * a) : 0.0f, fReach);
    Orvan_Bounding_Box xTurnedCone;
    xTurnedCone.FromOBB(xCone, m_xOrientation, false);
    B = Offset(B, xTurnedCone.GetMin(), xTurnedCone.GetMax());
    float gMin = 0.0f, gMax = 0.0f;
    for (u32 i = 0; i < s.m_xAcceleration.GetSampleCount(); ++i)
    {
        const float g = s.m_xAcceleration.GetSamples()[i];
        gMin = g < gMin ? g : gMin;
        gMax = g > gMax ? g : gMax;
    }
    if (s.m_uFlags & S::FLAG_ACCELERATION)
    {
        // Both extremes are applied because the curve may change sign and push particles either
        // way. The offset is half the acceleration times the life squared: along +y, 3 over a life
        // of 2 adds 6 to the upper y side only.
        for (const float g : {gMin, gMax})
        {
            if (g == 0.0f)
                continue;
            const Orvan_Vector_3 o = s.m_xAccelerationVector * (g * 0.5f * L * L);
            const float af[3] = {o.x, o.y, o.z};
            float* apfMin[3] = {&B.fMinX, &B.fMinY, &B.fMinZ};
            float* apfMax[3] = {&B.fMaxX, &B.fMaxY, &B.fMaxZ};
            for (int k = 0; k < 3; ++k)
            {
                if (af[k] > 0.0f)
                    *apfMax[k] += af[k];
                else
                    *apfMin[k] += af[k];
            }
        }
    }
    else if (s.m_uFlags & S::FLAG_GRAVITY_POINT)
        B.Grow(0.5f * L * L * (gMax > -gMin ? gMax : -gMin));
    if (s.m_uFlags & S::FLAG_MOVING_SOURCE)
    {
        B.Grow(s.m_fDuration * m_xVelocity.Length());
        B.fMaxY += 0.5f * Orvan_Dynamics_System::s_fGravity * s.m_fDuration * s.m_fDuration;
    }
    // Everything so far bounds particle centres; this makes room for the particles' own size.
    B.Grow(LargestSample(m_pxParticleTemplate->m_xSize));
    rxBox.Set(B.GetMin());
    rxBox.Set(B.GetMax());
}
