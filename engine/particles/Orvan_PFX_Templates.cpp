/*
 * Builds particle, source and effect templates from a bounded chunk stream. Each Read takes the
 * fields in stream order, with the version number deciding which of them are present, and uses
 * Orvan_PFX_ReadCurve for the curves at the front. Counts from the stream are checked against the
 * body before they size an array. A half-built template sits in a unique_ptr, so an early return
 * frees it, and on success the caller takes ownership. Particle templates also work out lifetimes
 * and the pair of texture frames to blend.
 */
#include "engine/particles/Orvan_PFX_Templates.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <memory>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Curve formats: below the first the word is itself the legacy point count;
// the first two carry a count of their own (the second 12 bytes more); from
// the third one ignored word stands in their place.
constexpr u32 CURVE_POINTS = 10000;
constexpr u32 CURVE_POINTS_AND_EXTRA = 10001;
constexpr u32 CURVE_IGNORED_WORD = 10002;
constexpr u32 CURVE_EXTRA_BYTES = 12;
constexpr u32 NAME_SIZE = 256;

// POINT_BYTES is the stored size of a curve point, which is skipped, and BYTES that of a sample,
// which is read. A point takes 4 bytes more: 8 against 4 for a float. With no general definition,
// a curve of another type does not compile.
template <typename T> struct CurveValue;
template <> struct CurveValue<float>
{
    static constexpr u32 POINT_BYTES = 8;
    static constexpr u32 BYTES = 4;
};
template <> struct CurveValue<Orvan_Vector_3>
{
    static constexpr u32 POINT_BYTES = 16;
    static constexpr u32 BYTES = 12;
};
template <> struct CurveValue<Orvan_RGBA>
{
    static constexpr u32 POINT_BYTES = 20;
    static constexpr u32 BYTES = 16;
};

// Skips uCount records of uBytes, all of them there.
bool SkipRecords(Orvan_Chunk_Bounded_Stream& rxBody, u32 uCount, u32 uBytes)
{
    if (!rxBody.Fits(uCount, uBytes))
        return false;
    rxBody.Skip(uCount * uBytes);
    return !rxBody.HasFailed();
}
} // namespace

// Only the samples are kept. For a float curve a first word of 3 skips 3 points, 24 bytes; 10001
// followed by 3 skips 24 plus 12 bytes; 10002 drops one word. All forms then meet at the sample
// count.
template <typename T> bool Orvan_PFX_ReadCurve(Orvan_Chunk_Bounded_Stream& rxBody, Orvan_Graph<T>& rxCurve)
{
    u32 uFormat = 0;
    rxBody >> uFormat;
    if (uFormat >= CURVE_IGNORED_WORD)
    {
        u32 uIgnored = 0;
        rxBody >> uIgnored;
    }
    else
    {
        u32 uPoints = uFormat;
        if (uFormat >= CURVE_POINTS)
            rxBody >> uPoints;
        if (rxBody.HasFailed() || !SkipRecords(rxBody, uPoints, CurveValue<T>::POINT_BYTES))
            return false;
        if (uFormat == CURVE_POINTS_AND_EXTRA)
            rxBody.Skip(CURVE_EXTRA_BYTES);
    }
    u32 uSamples = 0;
    rxBody >> uSamples;
    // A curve without samples has no value to give.
    if (rxBody.HasFailed() || uSamples == 0 || !rxBody.Fits(uSamples, CurveValue<T>::BYTES))
        return false;
    std::unique_ptr<T[]> pxSamples(new (std::nothrow) T[uSamples]);
    if (!pxSamples)
        return false;
    for (u32 i = 0; i < uSamples; ++i)
        rxBody >> pxSamples[i];
    if (rxBody.HasFailed())
        return false;
    // The old curve goes only now, so a stream that fails above leaves it as it was. The release
    // then hands the array over to the curve.
    rxCurve.Clear();
    return rxCurve.TakeSamples(pxSamples.release(), uSamples);
}

// The function's body is in this file, so other files can link only against the types named here.
// Another value type needs its own CurveValue and a line like these.
template bool Orvan_PFX_ReadCurve<float>(Orvan_Chunk_Bounded_Stream&, Orvan_Graph<float>&);
template bool Orvan_PFX_ReadCurve<Orvan_Vector_3>(Orvan_Chunk_Bounded_Stream&, Orvan_Graph<Orvan_Vector_3>&);
template bool Orvan_PFX_ReadCurve<Orvan_RGBA>(Orvan_Chunk_Bounded_Stream&, Orvan_Graph<Orvan_RGBA>&);

// --- Particle templates ------------------------------------------------------------

Orvan_PFX_Particle_Template* Orvan_PFX_Particle_Template::Read(Orvan_Chunk_Bounded_Stream& rxBody, int iVersion)
{
    std::unique_ptr<Orvan_PFX_Particle_Template> p(new (std::nothrow) Orvan_PFX_Particle_Template);
    if (!p || iVersion < 0 || iVersion > NEWEST_VERSION)
        return nullptr;
    // The tests run from left to right, so this is also the order of the curves in the stream.
    if (!Orvan_PFX_ReadCurve(rxBody, p->m_xColour) || !Orvan_PFX_ReadCurve(rxBody, p->m_xSize) ||
        !Orvan_PFX_ReadCurve(rxBody, p->m_xRotation) || !Orvan_PFX_ReadCurve(rxBody, p->m_xSizeVariation))
        return nullptr;
    u32 uFrames = 0;
    rxBody >> uFrames;
    // Frame selection needs at least one frame.
    if (rxBody.HasFailed() || uFrames == 0 || !rxBody.Fits(uFrames, FRAME_BYTES))
        return nullptr;
    p->m_pxFrames = new (std::nothrow) Orvan_PFX_TextureFrame[uFrames];
    if (!p->m_pxFrames)
        return nullptr;
    p->m_uFrameCount = uFrames;
    for (u32 i = 0; i < uFrames; ++i)
    {
        Orvan_PFX_TextureFrame& f = p->m_pxFrames[i];
        rxBody >> f.fX0 >> f.fY0 >> f.fX1 >> f.fY1 >> f.fKeyTime;
    }
    rxBody >> p->m_uTranslucencyMode >> p->m_fLifetime >> p->m_fLifetimeVariation >> p->m_fStreakLength >>
        p->m_fFixedAngle >> p->m_uFixedAngleCount >> p->m_fLightingBlend >> p->m_fNearFadeBegin >>
        p->m_fNearFadeZero >> p->m_uFlags;
    if (iVersion >= 10)
        rxBody >> p->m_fFarFadeBegin >> p->m_fFarFadeZero;
    // Before version 11 there is no frame rate, so the flags that need one are cleared and frames
    // are chosen by key time.
    if (iVersion >= 11)
        rxBody >> p->m_fFrameRate;
    else
        p->m_uFlags &= ~(FLAG_FRAMES_BY_RATE | FLAG_FRAMES_REPEAT);
    char acTexture[NAME_SIZE];
    const char* pszTexture = Orvan_PFX_System::GetParticleTextureName();
    if (iVersion >= 12)
    {
        rxBody.ReadString(acTexture, NAME_SIZE);
        pszTexture = acTexture;
    }
    if (iVersion >= 13)
    {
        u32 uDropped = 0;
        rxBody >> uDropped;
    }
    if (rxBody.HasFailed())
        return nullptr;
    p->m_iTexture = Orvan_Texture_Management::GetIndexFromHashID(Orvan_GetHashID_IgnoreExtension(pszTexture));
    return p.release();
}

// The variation is scaled by what follows the first decimal place of fRandom: 0.37 gives 3.7 and
// then 0.7, so a lifetime of 2 with a variation of 1 becomes 2.7. Without the flag the variation
// is ignored.
float Orvan_PFX_Particle_Template::GetLife(float fRandom) const
{
    if (!(m_uFlags & FLAG_LIFETIME_VARIATION))
        return m_fLifetime;
    const float fTen = 10.0f * fRandom;
    return m_fLifetime + m_fLifetimeVariation * (fTen - static_cast<float>(static_cast<int>(fTen)));
}

// Picks two frames and the share of A to show: between two frames rfBlend is 1 at A and falls
// towards 0 at B. fTime is a fraction of the life. There must be at least one frame, which Read
// ensures, because n - 1 is used as an index and n as a divisor.
void Orvan_PFX_Particle_Template::GetTextureFramesForCrossfadeAtTime(float fTime,
                                                                    const Orvan_PFX_TextureFrame*& rpxFrameA,
                                                                    const Orvan_PFX_TextureFrame*& rpxFrameB,
                                                                    float& rfBlend) const
{
    const u32 n = m_uFrameCount;
    const Orvan_PFX_TextureFrame* f = m_pxFrames;
    if (m_uFlags & FLAG_FRAMES_BY_RATE)
    {
        // With rate 10, lifetime 2 and fTime 0.33 the position is 6.6: frame 6 with blend 0.4. Of
        // 4 frames, repeating gives 2 and 3, while without repeating both stay at the last, 3. The
        // lifetime is the base one, without GetLife's variation.
        const float p = m_fFrameRate * (m_fLifetime * fTime);
        // Out-of-range and NaN positions hold the first frame.
        const float fWhole = p > 0.0f && p < 2147483520.0f ? static_cast<float>(static_cast<i32>(p)) : 0.0f;
        const u32 i = static_cast<u32>(fWhole);
        rfBlend = 1.0f - (p - fWhole);
        if (m_uFlags & FLAG_FRAMES_REPEAT)
        {
            rpxFrameA = &f[i % n];
            rpxFrameB = &f[(i + 1) % n];
        }
        else
        {
            rpxFrameA = &f[i < n ? i : n - 1];
            rpxFrameB = &f[i + 1 < n ? i + 1 : n - 1];
        }
        return;
    }
    if (fTime >= f[n - 1].fKeyTime)
    {
        rpxFrameA = rpxFrameB = &f[n - 1];
        rfBlend = 0.0f;
        return;
    }
    // Goes back from the end to the last key before fTime. With keys 0, 0.5 and 1, a time of 0.6
    // gives frames 1 and 2 and a blend of (1 - 0.6) / 0.5 = 0.8. This relies on key times that
    // rise from frame to frame.
    for (u32 k = n - 1; k >= 1; --k)
    {
        const u32 j = k - 1;
        if (f[j].fKeyTime < fTime)
        {
            rpxFrameA = &f[j];
            rpxFrameB = &f[k];
            const float fSpan = f[k].fKeyTime - f[j].fKeyTime;
            rfBlend = fSpan != 0.0f ? (f[k].fKeyTime - fTime) / fSpan : 0.0f;
            return;
        }
    }
    rpxFrameA = rpxFrameB = &f[0];
    rfBlend = 1.0f;
}

// --- Source templates -----------------------------------------------------------------

Orvan_PFX_Source_Template* Orvan_PFX_Source_Template::Read(Orvan_Chunk_Bounded_Stream& rxBody, int iVersion)
{
    std::unique_ptr<Orvan_PFX_Source_Template> p(new (std::nothrow) Orvan_PFX_Source_Template);
    if (!p || iVersion < 0 || iVersion > NEWEST_VERSION)
        return nullptr;
    if (!Orvan_PFX_ReadCurve(rxBody, p->m_xSpeed) || !Orvan_PFX_ReadCurve(rxBody, p->m_xDirection) ||
        !Orvan_PFX_ReadCurve(rxBody, p->m_xSpeedVariation) || !Orvan_PFX_ReadCurve(rxBody, p->m_xDirectionSpread) ||
        !Orvan_PFX_ReadCurve(rxBody, p->m_xEmissionRate) || !Orvan_PFX_ReadCurve(rxBody, p->m_xEmissionProbability) ||
        !Orvan_PFX_ReadCurve(rxBody, p->m_xAcceleration) || !Orvan_PFX_ReadCurve(rxBody, p->m_xTurbulence))
        return nullptr;
    // The particle template's value is stored as read and not looked up, so that template need not
    // be loaded yet.
    rxBody >> p->m_xAccelerationVector >> p->m_uParticleTemplate;
    rxBody >> p->m_fDuration >> p->m_fDrag >> p->m_fRestitution >> p->m_fBounce >> p->m_fFriction >>
        p->m_fTimeScale >> p->m_fInheritedVelocity >> p->m_fTurbulenceFrequency >> p->m_fCameraRangeNear >>
        p->m_fCameraRangeFar >> p->m_fCameraRangeDelay;
    rxBody >> p->m_uParticleCount;
    // Older streams lack this word, and reading it anyway would shift the flags that follow.
    if (iVersion >= 5)
        rxBody >> p->m_iLinkedSource;
    rxBody >> p->m_uFlags;
    // The count sizes every source's particle array.
    if (rxBody.HasFailed() || p->m_uParticleCount > MAX_PARTICLES)
        return nullptr;
    return p.release();
}

// --- Effect templates ------------------------------------------------------------------

Orvan_PFX_Effect_Template::~Orvan_PFX_Effect_Template()
{
    delete[] m_pxSources;
    if (m_pxSound)
        delete[] m_pxSound->puNames;
    delete m_pxSound;
}

Orvan_PFX_Effect_Template* Orvan_PFX_Effect_Template::Read(Orvan_Chunk_Bounded_Stream& rxBody, int iVersion)
{
    std::unique_ptr<Orvan_PFX_Effect_Template> p(new (std::nothrow) Orvan_PFX_Effect_Template);
    if (!p || iVersion < 0 || iVersion > NEWEST_VERSION)
        return nullptr;
    if (!Orvan_PFX_ReadCurve(rxBody, p->m_xLightColour) || !Orvan_PFX_ReadCurve(rxBody, p->m_xLightRange))
        return nullptr;
    if (iVersion >= 13)
        rxBody >> p->m_iLightSource;
    u32 uSources = 0;
    rxBody >> uSources;
    // Limits the allocation below to what the body can hold, using the least size of a source
    // record. Zero sources are accepted.
    if (rxBody.HasFailed() || !rxBody.Fits(uSources, SOURCE_MIN_BYTES))
        return nullptr;
    if (uSources)
    {
        p->m_pxSources = new (std::nothrow) Orvan_PFX_Effect_SourceProperties[uSources];
        if (!p->m_pxSources)
            return nullptr;
        p->m_uSourceCount = uSources;
    }
    for (u32 i = 0; i < uSources && !rxBody.HasFailed(); ++i)
    {
        Orvan_PFX_Effect_SourceProperties& s = p->m_pxSources[i];
        rxBody >> s.uSourceTemplate >> s.xOffset >> s.xOrientation >> s.xStartVelocity >> s.fStartTime;
        Orvan_RecordCodec xVolume = Orvan_RecordCodec::StreamReader(rxBody);
        s.xVolume.Describe(xVolume);
        if (!xVolume.Ok())
            return nullptr;
        rxBody >> s.uGroup;
    }
    // Only a source of the effect can carry the lights alone.
    if (p->m_iLightSource >= static_cast<i32>(uSources))
        p->m_iLightSource = -1;
    rxBody >> p->m_fDuration;
    // Versions 3 to 9 hold 16 bytes here that are not used; versions below 3 hold nothing.
    if (iVersion >= 3 && iVersion <= 9)
        rxBody.Skip(16);
    else if (iVersion >= 10)
    {
        u32 uNames = 0;
        rxBody >> uNames;
        // The sound values are stored even without names and must be passed over: 2 floats, 8
        // bytes, in version 10, 3 more for 20 in version 11, and another 2 for 28 from version 12.
        // These sizes must match the reads in the other branch.
        if (uNames == 0)
            rxBody.Skip(iVersion == 10 ? 8 : iVersion == 11 ? 20 : 28);
        else
        {
            // Each name is at least one word.
            if (rxBody.HasFailed() || !rxBody.Fits(uNames, 4))
                return nullptr;
            p->m_pxSound = new (std::nothrow) Orvan_PFX_Effect_Sound;
            if (!p->m_pxSound)
                return nullptr;
            Orvan_PFX_Effect_Sound& s = *p->m_pxSound;
            rxBody >> s.fPitchMin >> s.fPitchMax;
            if (iVersion >= 11)
                rxBody >> s.fMinRadius >> s.fMaxRadius >> s.fVolume;
            if (iVersion >= 12)
                rxBody >> s.fDelayMin >> s.fDelayMax;
            // No return lies between making the sound record and this line, so the destructor
            // finds puNames either set or null.
            s.puNames = new (std::nothrow) u32[uNames];
            if (!s.puNames)
                return nullptr;
            s.uNameCount = uNames;
            for (u32 i = 0; i < uNames && !rxBody.HasFailed(); ++i)
            {
                char acName[NAME_SIZE];
                rxBody.ReadString(acName, NAME_SIZE);
                s.puNames[i] = Orvan_GetHashID(acName);
            }
        }
    }
    rxBody >> p->m_uFlags;
    // Keeps the rule that FLAG_SOUND means m_pxSound is not null, also for versions before 10,
    // which never make one.
    if (!p->m_pxSound)
        p->m_uFlags &= ~FLAG_SOUND;
    if (iVersion < 9)
        p->m_uFlags &= ~FLAG_RENDER_TYPE_1;
    if (iVersion < 8)
        p->m_uFlags &= ~FLAG_LIGHT_PER_PARTICLE;
    // From version 7 a list of 8-byte records stands here; it is passed over to reach the sound
    // event.
    if (iVersion >= 7)
    {
        u32 uSkipped = 0;
        rxBody >> uSkipped;
        if (rxBody.HasFailed() || !SkipRecords(rxBody, uSkipped, 8))
            return nullptr;
    }
    if (iVersion >= 14)
        rxBody >> p->m_uSoundEvent;
    // Catches the reads since the last check and a loop that stopped early, so no partly read
    // template is returned.
    if (rxBody.HasFailed())
        return nullptr;
    return p.release();
}
