#pragma once
// One play of a sound event (an instance) and the controllers that play its
// children: a controller plays a sample through one sound of the sound
// system, or a nested event through up to four sub-controllers. Controllers
// apply the event's random ranges, place the sounds, wait out start delays,
// play sequences and repeats, and let variable events' volume and pitch
// wander. They come from one pool of 128 shared by every instance.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/sound/Orvan_Sound_Event.h"

class Orvan_Phonon;
class Orvan_Sound_Event_Instance;

class Orvan_Sound_Event_Controller
{
public:
    static constexpr u32 MAX_SUB_CONTROLLERS = 4;

    // The state of a variable event's wandering volume and pitch.
    struct VariableState
    {
        f32 fCurrentVolume = 0.0f;
        f32 fCurrentPitch = 0.0f;
        f32 fTargetVolume = 0.0f;
        f32 fTargetPitch = 0.0f;
        f32 fVolumeTimer = 0.0f;
        f32 fPitchTimer = 0.0f;
        f32 fVolumeRate = 0.0f;
        f32 fPitchRate = 0.0f;
        f32 fSampleVolume = 0.0f;
        f32 fSamplePitch = 0.0f;
    };

    void Initialise();
    // Plays a playable as a child of the event; with bApplyEvent the event's
    // ranges are applied to the parameters first.
    void Play(const Orvan_Sound_Playable* pxPlayable, bool bApplyEvent, const Orvan_Sound_Event* pxEvent,
              Orvan_Sound_Event_Instance* pxInstance);
    void CreateSound(const Orvan_Sound_Sample* pxSample, bool bLoop, const Orvan_Sound_PlayParams& rxParams);
    bool Update(bool bMixerChanged);
    void UpdateWhilePlaying(bool bMixerChanged);
    bool IsPlaying() const;
    void StopPlaying();
    // StopPlaying, the variable state freed, back to the pool.
    static void Release(Orvan_Sound_Event_Controller*& rpxController);

    const Orvan_Sound_Event* m_pxEvent = nullptr;
    Orvan_Sound_Event_Instance* m_pxInstance = nullptr;
    bool m_bLoop = false;
    bool m_bPositioned = false;
    bool m_bPlaying = false;
    f32 m_fDelayLeft = 0.0f;
    f32 m_fCurrentVolume = 0.0f;
    f32 m_fCurrentPitch = 0.0f;
    u32 m_uChildIndex = 0;
    Orvan_Sound_PlayParams m_xPlayParams;
    Orvan_Sound_PlayParams m_xSavedPlayParams;
    VariableState* m_pxVariableState = nullptr;
    int m_iSound = -1;
    Orvan_Sound_Event_Controller* m_apxSubControllers[MAX_SUB_CONTROLLERS] = {};

private:
    void ReleaseSubControllers();
    void EndSound();
    void StartChildren(const Orvan_Sound_Event* pxChild, Orvan_Sound_Event_Controller** ppxSlots, bool bHandDown);
};

// The shared pool of controllers; an empty pool gives null.
class Orvan_Sound_Event_ControllerPool
{
public:
    static constexpr u32 CAPACITY = 128;
    Orvan_Sound_Event_ControllerPool();
    Orvan_Sound_Event_Controller* Take();
    void Give(Orvan_Sound_Event_Controller* pxController);
    u32 GetFreeCount() const { return m_uFree; }

private:
    Orvan_Sound_Event_Controller m_axControllers[CAPACITY];
    Orvan_Sound_Event_Controller* m_apxFree[CAPACITY];
    u32 m_uFree;
};
extern Orvan_Sound_Event_ControllerPool g_xSoundEventControllerMempool;

class Orvan_Sound_Event_Instance
{
public:
    static constexpr u32 MAX_CONTROLLERS = 4;

    Orvan_Sound_Event_Instance() = default;
    // As Stop without touching the counts.
    ~Orvan_Sound_Event_Instance();
    Orvan_Sound_Event_Instance(const Orvan_Sound_Event_Instance&) = delete;
    Orvan_Sound_Event_Instance& operator=(const Orvan_Sound_Event_Instance&) = delete;

    void Play(const Orvan_Sound_Event* pxEvent, const Orvan_Vector_3* pxPosition, float fVolumeScale);
    void Play(const Orvan_Phonon* pxPhonon);
    void Stop();
    void Update(bool bMixerChanged);
    void SetPosition(const Orvan_Vector_3& xPosition);
    void SetVolumeScale(float fScale);
    bool IsLooping() const;
    void AddSounding(Orvan_Sound_Event_Controller* pxController);
    void RemoveSounding(const Orvan_Sound_Event_Controller* pxController);

    bool m_bFreeWhenFinished = false;
    bool m_bPlaying = false;
    bool m_bHasPosition = false;
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    f32 m_fVolumeScale = 1.0f;
    f32 m_fPitchScale = 1.0f;
    u32 m_uInstanceGroupKey = 0;
    // The event played, null while idle.
    const Orvan_Sound_Event* m_pxEvent = nullptr;
    const Orvan_Phonon* m_pxPhonon = nullptr;
    Orvan_Sound_Event_Controller* m_apxControllers[MAX_CONTROLLERS] = {};
    Orvan_Sound_Event_Controller* m_apxSoundingControllers[MAX_CONTROLLERS] = {};
    u32 m_uSoundingCount = 0;

private:
    void ReleaseControllers();
};
