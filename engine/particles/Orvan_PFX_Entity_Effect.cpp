/*
 * Builds a placed effect from its template and runs it until its particles and sounds are gone.
 * Create registers the object and Construct then makes its sources, starts it and measures its
 * box. Each Update widens or shrinks the box, advances the age, moves the lights, updates the
 * sources that are due and looks after the sound; it also restarts a looping effect or winds down
 * a stopping one. Age is a fraction of the template's duration, not seconds. Position and
 * orientation are held here and copied into the sources whenever the effect is placed, moved or
 * turned.
 */
#include "engine/particles/Orvan_PFX_Entity_Effect.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/particles/Orvan_PFX_Source.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "engine/sound/Orvan_Sound_Event_Storage.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_Sound_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Orvan_PFX_Effect_Template ET;

// Lights ride on every source, or on the template's light source alone.
bool CarriesLights(const ET& t, u32 i) { return t.m_iLightSource == -1 || static_cast<u32>(t.m_iLightSource) == i; }
typedef Orvan_PFX_Source_Template ST;

// Scales a 31-bit draw to a fraction: a draw of 2^30 gives 0.5, so Between(2, 6) returns 4. Equal
// bounds return that bound.
float Between(float a, float b)
{
    const float u = static_cast<float>(Orvan_Random::s_xSharedGenerator.GetRandom31()) * (1.0f / 2147483648.0f);
    return a + (b - a) * u;
}

Orvan_Bounding_Box PointBox(const Orvan_Vector_3& p) { return {p.x, p.x, p.y, p.y, p.z, p.z}; }

// Adds minimum to minimum and maximum to maximum: positions from 0 to 10 with offsets from -2 to 3
// give -2 to 13.
Orvan_Bounding_Box Widened(const Orvan_Bounding_Box& b, const Orvan_Bounding_Box& o)
{
    return {b.fMinX + o.fMinX, b.fMaxX + o.fMaxX, b.fMinY + o.fMinY, b.fMaxY + o.fMaxY, b.fMinZ + o.fMinZ,
            b.fMaxZ + o.fMaxZ};
}

bool IsPoint(const Orvan_Bounding_Box& b)
{
    return b.fMinX == b.fMaxX && b.fMinY == b.fMaxY && b.fMinZ == b.fMaxZ;
}
} // namespace

// Construct runs only after the registry has taken the effect, so a refused one is deleted before
// it has made any sources. An effect that Construct marks finished gives id 0 but is not deleted
// here, because it is registered and the registry owns it.
unsigned int Orvan_PFX_Entity_Effect::Create(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                             unsigned int uEffectHash, const Orvan_PFX_Volume* pxVolume,
                                             unsigned short usFlags)
{
    if (!Orvan_PFX_System::CanCreateEffect())
        return 0;
    Orvan_PFX_Entity_Effect* pxEffect =
        new (std::nothrow) Orvan_PFX_Entity_Effect(xPosition, xOrientation, uEffectHash, pxVolume, usFlags);
    if (DiscardIfUnfiled(pxEffect))
        return 0;
    pxEffect->Construct(pxVolume);
    return pxEffect->m_iState == STATE_FINISHED ? 0 : pxEffect->GetID();
}

unsigned int Orvan_PFX_Entity_Effect::Create(const Orvan_Vector_3& xPosition, const Orvan_Vector_3& xDirection,
                                             unsigned int uEffectHash, const Orvan_PFX_Volume* pxVolume,
                                             unsigned short usFlags)
{
    Orvan_Matrix_3x3 xOrientation;
    Orvan_Maths::OrientationFromDirection(xOrientation, xDirection);
    return Create(xPosition, xOrientation, uEffectHash, pxVolume, usFlags);
}

Orvan_PFX_Entity_Effect::Orvan_PFX_Entity_Effect(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                                 unsigned int uEffectHash, const Orvan_PFX_Volume*,
                                                 unsigned short usFlags)
    : Orvan_PFX_Effect(usFlags), m_xPosition(xPosition), m_xOrientation(xOrientation),
      m_xRecentPositions(PointBox(xPosition)), m_xPreviousPositions(PointBox(xPosition))
{
    m_pxTemplate = Orvan_PFX_System::GetEffectTempByHash(uEffectHash);
    m_uEntityFlags = ENTITY_FLAG_FIRST_START;
    if (usFlags & FLAG_KEEP_WHEN_STOPPED)
        m_uEntityFlags |= ENTITY_FLAG_KEEP;
    SetFlag(FLAG_ENTITY_EFFECT, true);
}

void Orvan_PFX_Entity_Effect::Construct(const Orvan_PFX_Volume* pxVolume)
{
    // Must come before the sources are placed, since PlaceSource reads this flag.
    if (pxVolume)
        m_uEntityFlags |= ENTITY_FLAG_VOLUME;
    if (!m_pxTemplate)
    {
        m_iState = STATE_FINISHED;
        return;
    }
    const ET& t = *m_pxTemplate;
    if (t.m_uSourceCount)
    {
        // The trailing brackets set the entries to null, so a source that cannot be made stays
        // null and the loops skip it. The count is set only once the array exists.
        m_ppxSources = new (std::nothrow) Orvan_PFX_Source*[t.m_uSourceCount]();
        if (!m_ppxSources)
        {
            m_iState = STATE_FINISHED;
            return;
        }
        m_uSourceCount = t.m_uSourceCount;
    }
    bool bUsable = false;
    for (u32 i = 0; i < m_uSourceCount; ++i)
    {
        const Orvan_PFX_Effect_SourceProperties& p = t.m_pxSources[i];
        m_ppxSources[i] = new (std::nothrow)
            Orvan_PFX_Source(this, m_xPosition, m_xOrientation, p.uSourceTemplate, pxVolume ? *pxVolume : p.xVolume);
        if (!m_ppxSources[i])
            continue;
        PlaceSource(i, true);
        if (const Orvan_PFX_Particle_Template* pxParticles = m_ppxSources[i]->GetParticleTemplate())
        {
            // The longest particle life becomes the box refresh period: after that time, no
            // particle born at an old position is left, and Update may shrink the box.
            const float fLife = pxParticles->GetLongestLife();
            m_fBoxRefreshPeriod = fLife > m_fBoxRefreshPeriod ? fLife : m_fBoxRefreshPeriod;
        }
        bUsable = bUsable || m_ppxSources[i]->IsUsable();
    }
    if (!bUsable)
        m_iState = STATE_FINISHED;
    else
    {
        if (m_usFlags & FLAG_CREATE_STOPPED)
            m_iState = STATE_STOPPED;
        else
            OnStart();
        // Starts inside out, so that the first source to expand it sets both ends.
        Orvan_Bounding_Box xBox(1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f);
        for (u32 i = 0; i < m_uSourceCount; ++i)
            if (m_ppxSources[i])
                m_ppxSources[i]->ExpandBoundingBox(xBox);
        const Orvan_Vector_3& p = m_xPosition;
        // Stored relative to the position, so a move only has to add them to the new place: a
        // minimum of 8 at position 10 is kept as -2.
        m_xBoxOffsets = {xBox.fMinX - p.x, xBox.fMaxX - p.x, xBox.fMinY - p.y,
                         xBox.fMaxY - p.y, xBox.fMinZ - p.z, xBox.fMaxZ - p.z};
        SetBoundingBox(xBox);
    }
    // GetRenderType tests this flag first, so the template's choice overrides the skybox, project
    // and water flags.
    if (t.m_uFlags & ET::FLAG_RENDER_TYPE_1)
        SetFlag(FLAG_RENDER_TYPE_1 | FLAG_DEPTH_COMPARE_1, true);
}

Orvan_PFX_Entity_Effect::~Orvan_PFX_Entity_Effect()
{
    for (u32 i = 0; i < m_uSourceCount; ++i)
        delete m_ppxSources[i];
    delete[] m_ppxSources;
    ReleaseSounds();
}

// With a volume given at creation, the source sits exactly at the effect; otherwise the template's
// offset and orientation are turned by the effect's own. A moving source's start velocity is
// turned the same way.
void Orvan_PFX_Entity_Effect::PlaceSource(u32 i, bool bSetVelocity)
{
    Orvan_PFX_Source* pxSource = m_ppxSources[i];
    if (!pxSource || !m_pxTemplate)
        return;
    const Orvan_PFX_Effect_SourceProperties& p = m_pxTemplate->m_pxSources[i];
    if (m_uEntityFlags & ENTITY_FLAG_VOLUME)
    {
        pxSource->m_xPosition = m_xPosition;
        pxSource->m_xOrientation = m_xOrientation;
    }
    else
    {
        pxSource->m_xPosition = m_xPosition + m_xOrientation * p.xOffset;
        pxSource->m_xOrientation = m_xOrientation * p.xOrientation;
    }
    const ST* pxTemplate = pxSource->GetSourceTemplate();
    if (bSetVelocity && pxTemplate && (pxTemplate->m_uFlags & ST::FLAG_MOVING_SOURCE))
        pxSource->m_xVelocity = m_xOrientation * p.xStartVelocity;
}

u32 Orvan_PFX_Entity_Effect::GetSourceCount() const { return m_uSourceCount; }

Orvan_PFX_Source* Orvan_PFX_Entity_Effect::GetSource(unsigned int uIndex) const
{
    return uIndex < m_uSourceCount ? m_ppxSources[uIndex] : nullptr;
}

bool Orvan_PFX_Entity_Effect::GetGravityPosition(Orvan_Vector_3* pxPosition) const
{
    if (!pxPosition)
        return false;
    *pxPosition = m_xPosition;
    return true;
}

bool Orvan_PFX_Entity_Effect::GetCollisionPlane(Orvan_Vector_3* pxPoint, Orvan_Vector_3* pxNormal) const
{
    if (!(m_uEntityFlags & ENTITY_FLAG_PLANE) || !pxPoint || !pxNormal)
        return false;
    *pxPoint = m_xPlanePoint;
    *pxNormal = m_xPlaneNormal;
    return true;
}

// The plane is in world space and does not follow later moves of the effect. Integrate uses the
// normal as it is, so it must have unit length.
void Orvan_PFX_Entity_Effect::SetCollisionPlane(const Orvan_Vector_3& xPoint, const Orvan_Vector_3& xNormal)
{
    m_xPlanePoint = xPoint;
    m_xPlaneNormal = xNormal;
    m_uEntityFlags |= ENTITY_FLAG_PLANE;
}

// Also the restart of a looping effect, called from Update. It rewinds the ages and puts moving
// sources back at their start, but leaves live particles alone.
void Orvan_PFX_Entity_Effect::Start()
{
    m_fAge = 0.0f;
    for (u32 i = 0; i < m_uSourceCount; ++i)
        if (m_ppxSources[i])
        {
            m_ppxSources[i]->m_fAge = 0.0f;
            PlaceSource(i, true);
        }
    OnStart();
}

void Orvan_PFX_Entity_Effect::OnStart()
{
    m_iState = STATE_RUNNING;
    if (!m_pxTemplate)
        return;
    const ET& t = *m_pxTemplate;
    if ((t.m_uFlags & ET::FLAG_LIGHTS) && !(m_usFlags & FLAG_NO_LIGHTS))
    {
        // The budget is one light for each particle that the light-carrying sources may hold; it
        // is used only in the light-per-particle mode.
        u32 uBudget = 0;
        for (u32 i = 0; i < m_uSourceCount; ++i)
            if (CarriesLights(t, i) && m_ppxSources[i] && m_ppxSources[i]->GetSourceTemplate())
                uBudget += m_ppxSources[i]->GetSourceTemplate()->m_uParticleCount;
        InitialisePhotons(uBudget);
        UpdatePhotons();
    }
    if ((t.m_uFlags & ET::FLAG_SOUND) && t.m_pxSound)
    {
        const Orvan_PFX_Effect_Sound& s = *t.m_pxSound;
        // A single sound is ended and given a fresh delay at each start. A repeating one plays on
        // through restarts and gets a delay only when none is held.
        if (!(t.m_uFlags & ET::FLAG_SOUND_REPEATS))
        {
            Orvan_Sound_System::DestroySound(m_iSound);
            m_fSoundDelay = Between(s.fDelayMin, s.fDelayMax);
        }
        else if (m_iSound == -1)
            m_fSoundDelay = Between(s.fDelayMin, s.fDelayMax);
    }
    if (t.m_uSoundEvent)
    {
        // A looping event carries on through a restart, while one that does not loop is stopped. A
        // new event plays only when the handle is -1.
        if (m_iSoundEvent != -1 && !Orvan_Sound_Event_System::IsLooping(m_iSoundEvent))
            Orvan_Sound_Event_System::Stop(m_iSoundEvent);
        if (m_iSoundEvent == -1)
            if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Storage::s_xHandler.FindEvent(t.m_uSoundEvent))
                Orvan_Sound_Event_System::PlayEvent(pxEvent, &m_iSoundEvent, &m_xPosition, 1.0f);
    }
    // The first start of a looping effect can fill it with particles at once, as if it had already
    // been running; later loops skip this.
    if ((t.m_uFlags & ET::FLAG_PREFILL) && (t.m_uFlags & ET::FLAG_LOOPING) && (m_uEntityFlags & ENTITY_FLAG_FIRST_START))
    {
        for (u32 i = 0; i < m_uSourceCount; ++i)
        {
            Orvan_PFX_Source* pxSource = m_ppxSources[i];
            if (!pxSource || !pxSource->IsUsable() || !pxSource->IsEnabled())
                return;
            const float L = pxSource->GetParticleTemplate()->GetLongestLife();
            const float D = pxSource->GetSourceTemplate()->m_fDuration;
            const float E = t.m_fDuration;
            // A source shorter than the effect emits in bursts. With a longest life of 5, an
            // effect of 2 and a source of 1, Generate gets offsets 0, 2 and 4, each with length 1.
            // Otherwise one unbroken span of the longest life is enough.
            if (D < E && E > 0.0f)
            {
                // A bounded number of spans: the source holds no more particles than its count.
                u32 uSpans = 0;
                for (float fOffset = 0.0f; fOffset < L && uSpans <= Orvan_PFX_Source_Template::MAX_PARTICLES;
                     fOffset += E, ++uSpans)
                    pxSource->Generate(fOffset, D);
            }
            else
                pxSource->Generate(0.0f, L);
        }
        m_uEntityFlags &= ~ENTITY_FLAG_FIRST_START;
    }
}

void Orvan_PFX_Entity_Effect::Update()
{
    if (!m_uSourceCount || !m_pxTemplate)
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    if (m_uEntityFlags & ENTITY_FLAG_MOVING)
    {
        m_fBoxRefreshTimer += dt;
        // With a period of 3 seconds and a single move from A to B, the first refresh makes the
        // previous box A to B and the recent one just B. The second leaves B in both, so the
        // effect counts as still and its box shrinks to fit B. Particles born at A have died by
        // then.
        if (m_fBoxRefreshTimer >= m_fBoxRefreshPeriod)
        {
            m_xPreviousPositions = m_xRecentPositions;
            m_xRecentPositions = PointBox(m_xPosition);
            m_fBoxRefreshTimer = 0.0f;
            if (IsPoint(m_xPreviousPositions) && m_xPreviousPositions.fMinX == m_xPosition.x &&
                m_xPreviousPositions.fMinY == m_xPosition.y && m_xPreviousPositions.fMinZ == m_xPosition.z)
                m_uEntityFlags &= ~ENTITY_FLAG_MOVING;
            SetBoundingBox(Widened(m_xPreviousPositions, m_xBoxOffsets));
        }
    }
    const u8 ucVisible = GetCameraFlags(false);
    const ET& t = *m_pxTemplate;
    // With a duration of 4 seconds, a frame of 0.1 adds 0.025. The test avoids dividing by a zero
    // duration.
    const float fStep = t.m_fDuration > 0.0f ? dt / t.m_fDuration : 0.0f;
    m_fAge += fStep;
    if (m_fAge > 1.0f)
    {
        if ((t.m_uFlags & ET::FLAG_LOOPING) && m_iState == STATE_RUNNING)
        {
            // Start sets the age to 0, so this frame's step has to be put back after it.
            Start();
            m_fAge = fStep;
        }
        else
            m_iState = STATE_STOPPING;
    }
    UpdatePhotons();
    // Start times are in seconds, so the age is turned back: age 0.5 of 4 seconds is 2, which runs
    // a source that starts at 1.5 but not one that starts at 2.
    for (u32 i = 0; i < m_uSourceCount; ++i)
        if (m_ppxSources[i] && t.m_pxSources[i].fStartTime < m_fAge * t.m_fDuration)
            m_ppxSources[i]->Update(ucVisible != 0);
    UpdateSound(dt);
    if (m_iState != STATE_STOPPING)
        return;
    // Sounds that would go on by themselves, repeating or looping, are cut off here; others are
    // allowed to finish, and each return puts the end off to a later frame. A sound still waiting
    // for its delay has no handle and does not hold the effect back.
    if ((t.m_uFlags & ET::FLAG_SOUND) && m_iSound != -1)
    {
        if (t.m_uFlags & ET::FLAG_SOUND_REPEATS)
            Orvan_Sound_System::DestroySound(m_iSound);
        else if (Orvan_Sound_System::SoundIsPlaying(m_iSound))
            return;
    }
    if (m_iSoundEvent != -1)
    {
        if (Orvan_Sound_Event_System::IsLooping(m_iSoundEvent))
            Orvan_Sound_Event_System::Stop(m_iSoundEvent);
        else if (Orvan_Sound_Event_System::IsPlaying(m_iSoundEvent))
            return;
    }
    for (u32 i = 0; i < m_uSourceCount; ++i)
        if (m_ppxSources[i] && m_ppxSources[i]->GetParticleCount())
            return;
    m_iState = (m_uEntityFlags & ENTITY_FLAG_KEEP) ? STATE_STOPPED : STATE_FINISHED;
    ReleaseSounds();
}

void Orvan_PFX_Entity_Effect::InitialisePhotons(u32 uBudget)
{
    if (!m_ppxLights)
    {
        // The array is kept through restarts, so the first start fixes its size. Without the
        // light-per-particle flag, one light serves the whole effect.
        const u32 uCapacity = (m_pxTemplate->m_uFlags & ET::FLAG_LIGHT_PER_PARTICLE) ? uBudget : 1;
        if (uCapacity == 0)
            return;
        m_ppxLights = new (std::nothrow) Orvan_Photon*[uCapacity]();
        if (!m_ppxLights)
            return;
        m_uLightCapacity = uCapacity;
        m_uLightCount = 0;
    }
    if (!(m_pxTemplate->m_uFlags & ET::FLAG_LIGHT_PER_PARTICLE) && !m_ppxLights[0])
    {
        m_ppxLights[0] = Orvan_Photon_System::CreatePhoton();
        m_uLightCount = 1;
    }
}

void Orvan_PFX_Entity_Effect::UpdatePhotons()
{
    if (!m_ppxLights || !m_pxTemplate)
        return;
    const ET& t = *m_pxTemplate;
    auto Light = [&t](Orvan_Photon& rxLight, const Orvan_Vector_3& xAt, float fAge) {
        const Orvan_RGBA xColour = t.m_xLightColour.SampleAt(fAge);
        rxLight.m_xPosition = xAt;
        rxLight.m_afColour[0] = xColour.r;
        rxLight.m_afColour[1] = xColour.g;
        rxLight.m_afColour[2] = xColour.b;
        rxLight.m_fRange = t.m_xLightRange.SampleAt(fAge);
    };
    if (!(t.m_uFlags & ET::FLAG_LIGHT_PER_PARTICLE))
    {
        if (m_ppxLights[0])
            Light(*m_ppxLights[0], m_xPosition, m_fAge);
        return;
    }
    // Lights fill the slots from the front in particle order, so a slot may serve a different
    // particle from one frame to the next. Slots past the last one used are given back, so fewer
    // particles hold fewer lights.
    u32 uUsed = 0;
    for (u32 i = 0; i < m_uSourceCount && uUsed < m_uLightCapacity; ++i)
    {
        const Orvan_PFX_Source* pxSource = m_ppxSources[i];
        if (!CarriesLights(t, i) || !pxSource)
            continue;
        const Orvan_PFX_Particle* pxParticles = pxSource->GetParticles();
        for (u32 k = 0; k < pxSource->GetParticleCount() && uUsed < m_uLightCapacity; ++k)
        {
            if (!m_ppxLights[uUsed])
                m_ppxLights[uUsed] = Orvan_Photon_System::CreatePhoton();
            // A particle whose light cannot be made goes without.
            if (!m_ppxLights[uUsed])
                continue;
            Light(*m_ppxLights[uUsed], pxParticles[k].xPosition, pxParticles[k].fAge);
            ++uUsed;
        }
    }
    for (u32 i = uUsed; i < m_uLightCapacity; ++i)
    {
        Orvan_Photon_System::DestroyPhoton(m_ppxLights[i]);
        m_ppxLights[i] = nullptr;
    }
    m_uLightCount = uUsed;
}

// Clearing the pointer makes the next InitialisePhotons allocate again, and the zero capacity
// keeps loops off the freed array.
void Orvan_PFX_Entity_Effect::ReleasePhotons()
{
    for (u32 i = 0; i < m_uLightCapacity; ++i)
        Orvan_Photon_System::DestroyPhoton(m_ppxLights[i]);
    delete[] m_ppxLights;
    m_ppxLights = nullptr;
    m_uLightCapacity = m_uLightCount = 0;
}

// Gives back the lights as well as the sound and the event. The normal end, a killing Stop and the
// destructor come through here; the reset handles let a kept effect start again.
void Orvan_PFX_Entity_Effect::ReleaseSounds()
{
    ReleasePhotons();
    Orvan_Sound_System::DestroySound(m_iSound);
    if (m_iSoundEvent != -1)
        Orvan_Sound_Event_System::Stop(m_iSoundEvent);
    m_iSound = -1;
    m_iSoundEvent = -1;
}

void Orvan_PFX_Entity_Effect::UpdateSound(float dt)
{
    const ET& t = *m_pxTemplate;
    // The sound is in one of three states: held (handle not -1), waiting (delay of 0 or more) or
    // idle (negative delay). Idle lasts until the next start, unless the sound repeats and the
    // effect is not stopping, when a new delay is drawn.
    if ((t.m_uFlags & ET::FLAG_SOUND) && t.m_pxSound)
    {
        if (m_iSound != -1)
        {
            if (Orvan_Sound_System::SoundIsPlaying(m_iSound))
            {
                Orvan_Sound_System::SetSoundPosition(m_iSound, m_xPosition, Orvan_Sound_System::s_b3dSoundEQDefault);
                ++Orvan_PFX_System::s_uNumPFXSounds;
            }
            else
                Orvan_Sound_System::DestroySound(m_iSound);
        }
        else if (m_fSoundDelay >= 0.0f)
        {
            m_fSoundDelay -= dt;
            if (m_fSoundDelay <= 0.0f)
                CreateSound();
        }
        else if ((t.m_uFlags & ET::FLAG_SOUND_REPEATS) && m_iState != STATE_STOPPING)
            m_fSoundDelay = Between(t.m_pxSound->fDelayMin, t.m_pxSound->fDelayMax);
    }
    if (m_iSoundEvent != -1)
    {
        if (Orvan_Sound_Event_System::IsPlaying(m_iSoundEvent))
            Orvan_Sound_Event_System::UpdatePosition(m_iSoundEvent, m_xPosition);
        else
            Orvan_Sound_Event_System::Stop(m_iSoundEvent);
    }
}

void Orvan_PFX_Entity_Effect::CreateSound()
{
    const ET& t = *m_pxTemplate;
    const Orvan_PFX_Effect_Sound& s = *t.m_pxSound;
    u32 uName = 0;
    if (s.uNameCount > 1)
        uName = (Orvan_Random::s_xSharedGenerator.Step() >> 1) % s.uNameCount;
    // An empty name list gives id 0, which makes no sound.
    const Orvan_Sound_ID uID = s.uNameCount ? Orvan_Sound_System::GetSoundIDFromHash(s.puNames[uName]) : 0;
    if (uID != 0)
    {
        m_iSound = Orvan_Sound_System::Create3dSound(uID, &m_xPosition, -1.0f, -1.0f);
        if (m_iSound != -1)
        {
            Orvan_Sound_System::SetSoundPitch(m_iSound, Between(s.fPitchMin, s.fPitchMax));
            if (t.m_uFlags & ET::FLAG_SOUND_SETTINGS)
            {
                Orvan_Sound_System::SetSoundVolume(m_iSound, s.fVolume);
                Orvan_Sound_System::SetSoundRadius(m_iSound, s.fMinRadius, s.fMaxRadius);
            }
            // The flag is true only for a repeating sound whose longest delay is 0. One with gaps
            // is made afresh by UpdateSound after each delay.
            Orvan_Sound_System::PlaySound(m_iSound, (t.m_uFlags & ET::FLAG_SOUND_REPEATS) && s.fDelayMax == 0.0f);
        }
    }
    // Marks the wait as over even when no sound was made, so a single sound is not tried again
    // before the next start.
    m_fSoundDelay = -1.0f;
}

void Orvan_PFX_Entity_Effect::Render()
{
    const bool bAtOnce = m_pxTemplate && (m_pxTemplate->m_uFlags & ET::FLAG_DRAW_AT_ONCE);
    // Runs from the last source to the first. The test comes before the decrement, so the unsigned
    // index stops cleanly at 0.
    for (u32 i = m_uSourceCount; i-- > 0;)
        if (m_ppxSources[i])
            m_ppxSources[i]->Render(bAtOnce);
}

// A kill releases sounds and lights now and ends the effect in this call. Otherwise the effect
// goes on as stopping, and Update ends it once its sources are empty and its sounds are done.
void Orvan_PFX_Entity_Effect::Stop(bool bKill)
{
    if (bKill)
    {
        m_iState = (m_uEntityFlags & ENTITY_FLAG_KEEP) ? STATE_STOPPED : STATE_FINISHED;
        ReleaseSounds();
    }
    else
        m_iState = STATE_STOPPING;
    for (u32 i = 0; i < m_uSourceCount; ++i)
        if (m_ppxSources[i])
            m_ppxSources[i]->Stop(bKill);
}

void Orvan_PFX_Entity_Effect::SetPosition(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                          bool bTeleport)
{
    SetPosAndOri(xPosition, &xOrientation, bTeleport);
}

// A null orientation keeps the present one. The stored position and orientation change only at the
// end, because the steps before need the old position to work out the move.
void Orvan_PFX_Entity_Effect::SetPosAndOri(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3* pxOrientation,
                                           bool bTeleport)
{
    if (!m_pxTemplate)
        return;
    const ET& t = *m_pxTemplate;
    const bool bLocal = (m_usFlags & FLAG_LOCAL_SPACE) != 0;
    const bool bCarried = bLocal || (t.m_uFlags & ET::FLAG_MOVE_WITH_EFFECT);
    const Orvan_Vector_3 xOld = m_xPosition;
    if (!(xPosition == xOld))
    {
        if (bLocal)
            SetBoundingBox(Widened(PointBox(xPosition), m_xBoxOffsets));
        else
        {
            // The first move starts the history at the old position, where live particles still
            // are. Going from 0 to 10 with offsets of -2 to 2 gives a box from -2 to 12.
            // Local-space particles travel along, so their box simply shifts.
            if (!(m_uEntityFlags & ENTITY_FLAG_MOVING))
            {
                m_uEntityFlags |= ENTITY_FLAG_MOVING;
                m_xRecentPositions = m_xPreviousPositions = PointBox(xOld);
                m_fBoxRefreshTimer = 0.0f;
            }
            m_xRecentPositions.Set(xPosition);
            Orvan_Bounding_Box xBoth = m_xRecentPositions;
            xBoth.Set(m_xPreviousPositions.GetMin());
            xBoth.Set(m_xPreviousPositions.GetMax());
            SetBoundingBox(Widened(xBoth, m_xBoxOffsets));
        }
    }
    const Orvan_Vector_3 xMove = xPosition - xOld;
    for (u32 i = 0; i < m_uSourceCount; ++i)
    {
        Orvan_PFX_Source* pxSource = m_ppxSources[i];
        if (!pxSource)
            continue;
        const Orvan_PFX_Effect_SourceProperties& p = t.m_pxSources[i];
        if (m_uEntityFlags & ENTITY_FLAG_VOLUME)
        {
            pxSource->m_xPosition = xPosition;
            if (pxOrientation)
                pxSource->m_xOrientation = *pxOrientation;
        }
        else if (pxOrientation)
        {
            pxSource->m_xPosition = xPosition + *pxOrientation * p.xOffset;
            pxSource->m_xOrientation = *pxOrientation * p.xOrientation;
        }
        else
            pxSource->m_xPosition = xPosition + m_xOrientation * p.xOffset;
        const ST* pxTemplate = pxSource->GetSourceTemplate();
        if (pxOrientation && pxTemplate && (pxTemplate->m_uFlags & ST::FLAG_MOVING_SOURCE) &&
            !(pxTemplate->m_uFlags & ST::FLAG_MOVE_WITH_EFFECT))
            pxSource->m_xVelocity = *pxOrientation * p.xStartVelocity;
        // Particles follow the move when the effect is in local space or when the effect's or the
        // source's template asks for it.
        if (bCarried || (pxTemplate && (pxTemplate->m_uFlags & ST::FLAG_MOVE_WITH_EFFECT)))
            pxSource->MoveParticles(xMove);
    }
    // A teleport clears the displacement, so the jump does not count as motion; carried effects
    // otherwise leave it as it was.
    if (bTeleport)
        m_xDisplacement = {0.0f, 0.0f, 0.0f};
    else if (!bCarried)
        m_xDisplacement = xMove;
    m_xPosition = xPosition;
    if (pxOrientation)
        m_xOrientation = *pxOrientation;
}

// Turns the sources of one group about the effect's position. Only group 0 also changes the stored
// orientation, from which Start and SetPosAndOri place the sources, so another group's turn must
// be given again after either. Source velocities are left alone.
void Orvan_PFX_Entity_Effect::SetOrientation(const Orvan_Matrix_3x3& xOrientation, int iGroup)
{
    if (!m_pxTemplate)
        return;
    for (u32 i = 0; i < m_uSourceCount; ++i)
    {
        Orvan_PFX_Source* pxSource = m_ppxSources[i];
        const Orvan_PFX_Effect_SourceProperties& p = m_pxTemplate->m_pxSources[i];
        if (!pxSource || static_cast<int>(p.uGroup) != iGroup)
            continue;
        if (m_uEntityFlags & ENTITY_FLAG_VOLUME)
            pxSource->m_xOrientation = xOrientation;
        else
        {
            pxSource->m_xPosition = m_xPosition + xOrientation * p.xOffset;
            pxSource->m_xOrientation = xOrientation * p.xOrientation;
        }
    }
    if (iGroup == 0)
        m_xOrientation = xOrientation;
}

void Orvan_PFX_Entity_Effect::SetAge(float fAge)
{
    m_fAge = fAge;
    if (!m_pxTemplate)
        return;
    for (u32 i = 0; i < m_uSourceCount; ++i)
    {
        Orvan_PFX_Source* pxSource = m_ppxSources[i];
        if (!pxSource)
            continue;
        const ST* pxTemplate = pxSource->GetSourceTemplate();
        // Turns the effect's fraction into the source's own: age 0.25 of a 6 second effect is 1.5
        // seconds, or 0.5 of a 3 second source. The result may pass 1 for a short source. One
        // without a duration or template gets 1.
        pxSource->m_fAge = pxTemplate && pxTemplate->m_fDuration > 0.0f
                               ? fAge * m_pxTemplate->m_fDuration / pxTemplate->m_fDuration
                               : 1.0f;
    }
}
