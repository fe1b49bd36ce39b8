#pragma once
// The three kinds of particle template that the tools export as chunks:
// particle templates (what a particle looks like over its life), source
// templates (how an emitter emits and moves its particles) and effect
// templates (the sources of an effect, with its duration, light and sound).
// Each reader takes a chunk body of a known version and gives back a new
// template, or null for a body it refuses.
#include "engine/core/Orvan_Graph.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/particles/Orvan_PFX_Volume.h"

class Orvan_Chunk_Bounded_Stream;
struct Orvan_PFX_QueuedRenderCommand;

// A curve record into the curve: its format word, the legacy points it
// skips, then the samples. False (the curve unchanged) for a record that is
// cut short or has no samples.
template <typename T> bool Orvan_PFX_ReadCurve(Orvan_Chunk_Bounded_Stream& rxBody, Orvan_Graph<T>& rxCurve);

struct Orvan_PFX_TextureFrame
{
    f32 fX0, fY0, fX1, fY1;
    f32 fKeyTime;
};

class Orvan_PFX_Particle_Template
{
public:
    static constexpr int NEWEST_VERSION = 13;
    enum : u32
    {
        FLAG_PERSISTENT = 1u << 5,
        FLAG_KEEP_ASPECT = 1u << 6,
        FLAG_UPRIGHT_TO_EFFECT = 1u << 7,
        FLAG_UPRIGHT_TO_CAMERA = 1u << 8,
        FLAG_CROSSFADE = 1u << 10,
        FLAG_FAR_FADE = 1u << 11,
        FLAG_LIGHT_ONCE = 1u << 12,
        FLAG_SCALED = 1u << 13,
        FLAG_LIFETIME_VARIATION = 1u << 14,
        FLAG_NEAR_FADE = 1u << 15,
        FLAG_FIXED_ANGLE = 1u << 16,
        FLAG_RANDOM_SPIN = 1u << 21,
        FLAG_TUMBLE = 1u << 22,
        FLAG_RANDOM_FLIP = 1u << 23,
        FLAG_FRAMES_BY_RATE = 1u << 27,
        FLAG_FRAMES_REPEAT = 1u << 28,
        FLAG_NEW_ANGLE_EVERY_DRAW = 1u << 29,
        FLAG_STREAK = 1u << 30,
        FLAG_LIT = 1u << 31,
    };
    static constexpr u32 TRANSLUCENCY_OPAQUE = 0;
    static constexpr u32 TRANSLUCENCY_HEAT_HAZE = 11;
    static constexpr u32 FRAME_BYTES = 20;

    ~Orvan_PFX_Particle_Template() { delete[] m_pxFrames; }
    static Orvan_PFX_Particle_Template* Read(Orvan_Chunk_Bounded_Stream& rxBody, int iVersion);

    // The two frames to blend at a normalised age and the weight of the first.
    void GetTextureFramesForCrossfadeAtTime(float fTime, const Orvan_PFX_TextureFrame*& rpxFrameA,
                                            const Orvan_PFX_TextureFrame*& rpxFrameB, float& rfBlend) const;
    // The longest life of a particle: the lifetime, plus the variation when used.
    float GetLongestLife() const
    {
        return m_fLifetime + ((m_uFlags & FLAG_LIFETIME_VARIATION) ? m_fLifetimeVariation : 0.0f);
    }
    // The life of a particle with the random value, in seconds.
    float GetLife(float fRandom) const;
    bool IsTranslucent() const { return m_uTranslucencyMode != TRANSLUCENCY_OPAQUE; }

    Orvan_Graph<Orvan_RGBA> m_xColour;
    Orvan_Graph<float> m_xSize;
    Orvan_Graph<float> m_xRotation;
    Orvan_Graph<float> m_xSizeVariation;
    u32 m_uTranslucencyMode = 0;
    f32 m_fLifetime = 0.0f;
    f32 m_fLifetimeVariation = 0.0f;
    u32 m_uFrameCount = 0;
    f32 m_fStreakLength = 0.0f;
    f32 m_fFixedAngle = 0.0f;
    f32 m_fLightingBlend = 0.0f;
    u32 m_uFixedAngleCount = 0;
    f32 m_fNearFadeBegin = 0.0f;
    f32 m_fNearFadeZero = 0.0f;
    f32 m_fFarFadeBegin = 100.0f;
    f32 m_fFarFadeZero = 200.0f;
    f32 m_fFrameRate = 1.0f;
    i32 m_iTexture = -1;
    Orvan_PFX_TextureFrame* m_pxFrames = nullptr;
    u32 m_uFlags = 0;
    // Head of this template's list in the render queue.
    Orvan_PFX_QueuedRenderCommand* m_pxQueued = nullptr;
};

class Orvan_PFX_Source_Template
{
public:
    static constexpr int NEWEST_VERSION = 5;
    // A source holds at most this many particles.
    static constexpr u32 MAX_PARTICLES = 4096;
    enum : u32
    {
        FLAG_KILL_ON_STOP = 1u << 15,
        FLAG_VELOCITY_SCALE = 1u << 16,
        FLAG_CAMERA_RANGE = 1u << 18,
        FLAG_INHERIT_VELOCITY = 1u << 19,
        FLAG_GRAVITY_POINT = 1u << 20,
        FLAG_ACCELERATION = 1u << 21,
        FLAG_DRAG = 1u << 22,
        FLAG_SIZE_DRAG = 1u << 23,
        FLAG_TURBULENCE = 1u << 24,
        FLAG_BURST = 1u << 26,
        FLAG_MOVE_WITH_EFFECT = 1u << 27,
        FLAG_TIME_SCALED = 1u << 28,
        FLAG_MOVING_SOURCE = 1u << 29,
        FLAG_COLLISION_PLANE = 1u << 30,
    };

    static Orvan_PFX_Source_Template* Read(Orvan_Chunk_Bounded_Stream& rxBody, int iVersion);

    Orvan_Graph<float> m_xSpeed;
    Orvan_Graph<Orvan_Vector_3> m_xDirection;
    Orvan_Graph<float> m_xSpeedVariation;
    Orvan_Graph<Orvan_Vector_3> m_xDirectionSpread;
    Orvan_Graph<float> m_xEmissionRate;
    Orvan_Graph<float> m_xEmissionProbability;
    Orvan_Graph<float> m_xAcceleration;
    Orvan_Graph<float> m_xTurbulence;
    Orvan_Vector_3 m_xAccelerationVector{0.0f, 0.0f, 0.0f};
    u32 m_uParticleTemplate = 0;
    f32 m_fDuration = 0.0f;
    f32 m_fDrag = 0.0f;
    f32 m_fRestitution = 0.0f;
    f32 m_fBounce = 0.0f;
    f32 m_fFriction = 0.0f;
    f32 m_fTimeScale = 1.0f;
    f32 m_fInheritedVelocity = 0.0f;
    f32 m_fTurbulenceFrequency = 0.0f;
    f32 m_fCameraRangeNear = 0.0f;
    f32 m_fCameraRangeFar = 0.0f;
    f32 m_fCameraRangeDelay = 0.0f;
    u32 m_uParticleCount = 0;
    i32 m_iLinkedSource = -1;
    u32 m_uFlags = 0;
};

struct Orvan_PFX_Effect_SourceProperties
{
    u32 uSourceTemplate = 0;
    Orvan_Vector_3 xOffset{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 xOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Orvan_Vector_3 xStartVelocity{0.0f, 0.0f, 0.0f};
    f32 fStartTime = 0.0f;
    Orvan_PFX_Volume xVolume;
    u32 uGroup = 0;
};

struct Orvan_PFX_Effect_Sound
{
    u32 uNameCount = 0;
    u32* puNames = nullptr;
    f32 fPitchMin = 1.0f;
    f32 fPitchMax = 1.0f;
    f32 fMinRadius = 1.0f;
    f32 fMaxRadius = 20.0f;
    f32 fVolume = 1.0f;
    f32 fDelayMin = 0.0f;
    f32 fDelayMax = 0.0f;
};

class Orvan_PFX_Effect_Template
{
public:
    static constexpr int NEWEST_VERSION = 14;
    enum : u32
    {
        FLAG_OUTLINE_PER_TEMPLATE = 1u << 5,
        FLAG_OUTLINE_PER_PARTICLE = 1u << 6,
        FLAG_OUTLINE_EFFECT = 1u << 7,
        FLAG_SOUND_SETTINGS = 1u << 21,
        FLAG_RENDER_TYPE_1 = 1u << 22,
        FLAG_LIGHT_PER_PARTICLE = 1u << 23,
        FLAG_SOUND_REPEATS = 1u << 24,
        FLAG_PREFILL = 1u << 25,
        FLAG_SOUND = 1u << 26,
        FLAG_MOVE_WITH_EFFECT = 1u << 28,
        FLAG_DRAW_AT_ONCE = 1u << 29,
        FLAG_LOOPING = 1u << 30,
        FLAG_LIGHTS = 1u << 31,
    };
    // The record of one source: hash, offset, orientation, start velocity,
    // start time, then the volume (of at least 8 bytes) and the group.
    static constexpr u32 SOURCE_MIN_BYTES = 4 + 12 + 36 + 12 + 4 + 8 + 4;

    ~Orvan_PFX_Effect_Template();
    static Orvan_PFX_Effect_Template* Read(Orvan_Chunk_Bounded_Stream& rxBody, int iVersion);

    u32 m_uSourceCount = 0;
    Orvan_PFX_Effect_SourceProperties* m_pxSources = nullptr;
    Orvan_Graph<Orvan_RGBA> m_xLightColour;
    Orvan_Graph<float> m_xLightRange;
    i32 m_iLightSource = -1;
    f32 m_fDuration = 0.0f;
    Orvan_PFX_Effect_Sound* m_pxSound = nullptr;
    u32 m_uSoundEvent = 0;
    u32 m_uFlags = 0;
};
