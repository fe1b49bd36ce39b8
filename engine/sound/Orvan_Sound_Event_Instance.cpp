/*
 * Runs a sound event from its start to its last repeat. An instance takes controllers from a fixed
 * pool; a controller either owns one sound or, when its playable is an event, passes the play on
 * to sub-controllers. Controllers that sound register with the instance, which uses that list to
 * move them and change their volume. Update has to run regularly, as delays, sequence steps,
 * repeats and the wandering values advance there. Stop ends the sounds and gives the controllers
 * back to the pool.
 */
#include "engine/sound/Orvan_Sound_Event_Instance.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/sound/Orvan_Phonon_System.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "engine/sound/Orvan_Sound_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Sound_Event_ControllerPool g_xSoundEventControllerMempool;

namespace
{
typedef Orvan_Sound_System OSS;
typedef Orvan_Sound_Mixer_System OSMS;

float Fraction() { return Orvan_Random::s_xSharedGenerator.GetFloat01(); }

// Types 0 and 5 give each started child its own controller; the other types need one controller
// for the child they choose.
bool PlaysAllChildren(const Orvan_Sound_Event* pxEvent)
{
    const ORVAN_SOUND_PLAYBACK_TYPE eType = pxEvent->GetPlaybackType();
    return eType == ORVAN_SOUND_PLAYBACK_ALL || eType == ORVAN_SOUND_PLAYBACK_VARIABLE;
}

// One of the variable state's two wandering values: its timer runs down, a
// new target and glide are drawn when it runs out, and the value moves
// towards the target meanwhile. Returns whether the value was set afresh.
void Wander(float& rfCurrent, float& rfTarget, float& rfTimer, float& rfRate, bool& rbDirty, float fSampleFactor,
            float fParamsFactor, float fMin, float fMax, const f32* pfG, int iGlide)
{
    const float fDt = Orvan_Timers::s_fFrameTime;
    rfTimer -= fDt;
    if (rfTimer < 0.0f)
    {
        // A glide that the timer cut short ends at its target, and the next one starts from there.
        rfCurrent = rfTarget;
        float r = Fraction();
        rfTarget = fSampleFactor * (fParamsFactor * (fMin + (fMax - fMin) * r));
        r = Fraction();
        rfTimer = pfG[0] + (pfG[1] - pfG[0]) * r;
        r = Fraction();
        // The glide lasts a drawn share of the timer. With a timer of 2.0 and a share of 0.25 it
        // lasts 0.5, so going from 0.6 to 1.0 needs a rate of 0.8.
        const float fGlide = rfTimer * (pfG[iGlide] + (pfG[iGlide + 1] - pfG[iGlide]) * r);
        if (fGlide > 0.0f)
        {
            rfRate = (rfTarget - rfCurrent) / fGlide;
        }
        else
        {
            // Without a glide the value jumps. The flag has to be raised here because the caller
            // compared value and target before this change.
            rbDirty = true;
            rfCurrent = rfTarget;
        }
    }
    else if (rfCurrent != rfTarget)
    {
        rfCurrent += rfRate * fDt;
        // A step can pass the target: at rate 0.8 and a frame time of 0.05, 0.98 becomes 1.02 and
        // is set back to 1.0, where it rests until the timer runs out.
        if ((rfRate > 0.0f && rfCurrent > rfTarget) || (rfRate < 0.0f && rfCurrent < rfTarget))
            rfCurrent = rfTarget;
    }
}
} // namespace

// ---- the pool ----------------------------------------------------------------------

Orvan_Sound_Event_ControllerPool::Orvan_Sound_Event_ControllerPool() : m_uFree(CAPACITY)
{
    // Filled back to front, so the first Take gives element 0 of the controller array.
    for (u32 i = 0; i < CAPACITY; ++i)
        m_apxFree[i] = &m_axControllers[CAPACITY - 1 - i];
}

Orvan_Sound_Event_Controller* Orvan_Sound_Event_ControllerPool::Take()
{
    // Null when the pool is used up. A controller still holds what its last use left, so callers
    // run Initialise before Play.
    return m_uFree != 0 ? m_apxFree[--m_uFree] : nullptr;
}

void Orvan_Sound_Event_ControllerPool::Give(Orvan_Sound_Event_Controller* pxController)
{
    // The test guards the array's end but does not notice duplicates, so a controller must be
    // given back just once.
    if (pxController && m_uFree < CAPACITY)
        m_apxFree[m_uFree++] = pxController;
}

// ---- controllers -------------------------------------------------------------------

void Orvan_Sound_Event_Controller::Initialise()
{
    m_pxEvent = nullptr;
    m_pxInstance = nullptr;
    m_bLoop = false;
    m_bPositioned = false;
    m_bPlaying = false;
    m_fDelayLeft = 0.0f;
    m_fCurrentVolume = 0.0f;
    m_fCurrentPitch = 0.0f;
    m_uChildIndex = 0;
    m_xPlayParams.m_fVolume = 1.0f;
    m_xPlayParams.m_fPitch = 1.0f;
    m_xPlayParams.m_fDelay = 0.0f;
    m_xPlayParams.m_bHasPanAndFade = false;
    m_xPlayParams.m_pxMixerChannel = nullptr;
    // Cleared without a delete, since Release frees the state before the controller returns to the
    // pool.
    m_pxVariableState = nullptr;
    m_iSound = -1;
    for (Orvan_Sound_Event_Controller*& rpxSub : m_apxSubControllers)
        rpxSub = nullptr;
}

void Orvan_Sound_Event_Controller::Release(Orvan_Sound_Event_Controller*& rpxController)
{
    if (!rpxController)
        return;
    // Stopping comes first: it releases the sub-controllers, destroys the sound and takes the
    // controller off the instance's list, which must not point to a controller waiting in the
    // pool.
    rpxController->StopPlaying();
    delete rpxController->m_pxVariableState;
    rpxController->m_pxVariableState = nullptr;
    g_xSoundEventControllerMempool.Give(rpxController);
    rpxController = nullptr;
}

void Orvan_Sound_Event_Controller::ReleaseSubControllers()
{
    for (Orvan_Sound_Event_Controller*& rpxSub : m_apxSubControllers)
    {
        // Slots are filled from the front, so the first null one ends the list.
        if (!rpxSub)
            break;
        Release(rpxSub);
    }
}

void Orvan_Sound_Event_Controller::EndSound()
{
    if (m_iSound == -1)
        return;
    OSS::DestroySound(m_iSound);
    if (m_pxInstance)
        m_pxInstance->RemoveSounding(this);
}

void Orvan_Sound_Event_Controller::StartChildren(const Orvan_Sound_Event* pxChild,
                                                 Orvan_Sound_Event_Controller** ppxSlots, bool bHandDown)
{
    if (!PlaysAllChildren(pxChild))
    {
        Orvan_Sound_Event_Controller* pxSub = g_xSoundEventControllerMempool.Take();
        ppxSlots[0] = pxSub;
        if (!pxSub)
            return;
        pxSub->Initialise();
        // Has to follow Initialise, which resets the parameters. The copy holds what this
        // controller's event has drawn, delay included, and Play applies the child event on top.
        if (bHandDown)
            pxSub->m_xPlayParams = m_xPlayParams;
        pxSub->Play(pxChild->GetPlayableSound(), true, pxChild, m_pxInstance);
        return;
    }
    // At most four children start. If the pool runs out, the loop ends and those already started
    // play on.
    for (u32 i = 0; i < pxChild->m_uChildCount && i < Orvan_Sound_Event::MAX_SIMULTANEOUS_CHILDREN; ++i)
    {
        Orvan_Sound_Event_Controller* pxSub = g_xSoundEventControllerMempool.Take();
        ppxSlots[i] = pxSub;
        if (!pxSub)
            return;
        pxSub->Initialise();
        pxSub->m_uChildIndex = i;
        pxSub->Play(pxChild->GetPlayableSound(i), true, pxChild, m_pxInstance);
    }
}

void Orvan_Sound_Event_Controller::Play(const Orvan_Sound_Playable* pxPlayable, bool bApplyEvent,
                                        const Orvan_Sound_Event* pxEvent, Orvan_Sound_Event_Instance* pxInstance)
{
    // Nothing is marked as playing, so the next Update of a fresh controller reports it as
    // finished.
    if (!pxPlayable || !pxEvent)
        return;
    m_pxEvent = pxEvent;
    m_pxInstance = pxInstance;
    if (bApplyEvent)
    {
        // Saved before the event's own draws, because a repeat and the wandering of type 5 both
        // start from what was handed in.
        m_xSavedPlayParams = m_xPlayParams;
        pxEvent->FillInPlayParams(m_xPlayParams);
    }
    if (!pxPlayable->IsSample())
    {
        StartChildren(static_cast<const Orvan_Sound_Event*>(pxPlayable), m_apxSubControllers, true);
        // Set even if no sub-controller could be had; the next Update then finds nothing playing
        // and goes on to the repeat or the end.
        m_bPlaying = true;
        return;
    }
    const Orvan_Sound_Sample* pxSample = static_cast<const Orvan_Sound_Sample*>(pxPlayable);
    // The sample's factors go into a copy, as the next child of a sequence starts from
    // m_xPlayParams and would otherwise inherit them.
    Orvan_Sound_PlayParams xParams = m_xPlayParams;
    pxSample->FillInPlayParams(xParams);
    if (pxEvent->GetPlaybackType() == ORVAN_SOUND_PLAYBACK_VARIABLE)
    {
        if (!m_pxVariableState)
            m_pxVariableState = new VariableState();
        VariableState& rxState = *m_pxVariableState;
        rxState = VariableState();
        // Value and target start equal, so nothing moves until a timer runs out. The sample's
        // factors are kept apart because each new target is multiplied by them.
        rxState.fCurrentVolume = rxState.fTargetVolume = xParams.m_fVolume;
        rxState.fCurrentPitch = rxState.fTargetPitch = xParams.m_fPitch;
        rxState.fSampleVolume = pxSample->m_fVolume;
        rxState.fSamplePitch = pxSample->m_fPitch;
    }
    CreateSound(pxSample, pxSample->m_bLoop, xParams);
    m_bPlaying = m_iSound != -1;
    // With a full list the sound still plays, but SetPosition and SetVolumeScale do not reach it.
    if (m_bPlaying && pxInstance && pxInstance->m_uSoundingCount < Orvan_Sound_Event_Instance::MAX_CONTROLLERS)
        pxInstance->AddSounding(this);
}

void Orvan_Sound_Event_Controller::CreateSound(const Orvan_Sound_Sample* pxSample, bool bLoop,
                                               const Orvan_Sound_PlayParams& rxParams)
{
    m_iSound = OSS::CreateSound(pxSample->m_uSoundID);
    if (m_iSound == -1)
        return;
    // Scales, position and phonon are read from the instance, so they must be set before a
    // controller plays.
    const Orvan_Sound_Event_Instance& rxInstance = *m_pxInstance;
    m_bLoop = bLoop;
    m_fDelayLeft = rxParams.m_fDelay;
    // Kept without the mixer volume and the instance's scale, so that either can change later.
    // With 0.5 from the mixer, 0.8 here and a scale of 1.0 the sound gets 0.4.
    m_fCurrentVolume = rxParams.m_fVolume;
    OSS::SetSoundVolume(m_iSound,
                        OSMS::GetMixerVolume(rxParams.m_pxMixerChannel) * (rxParams.m_fVolume * rxInstance.m_fVolumeScale));
    m_fCurrentPitch = rxParams.m_fPitch;
    OSS::SetSoundPitch(m_iSound, rxParams.m_fPitch * rxInstance.m_fPitchScale);
    if (rxParams.m_bHasPanAndFade)
        OSS::SetSoundForcedPanAndFade(m_iSound, rxParams.m_fPan, rxParams.m_fFade);
    if (OSMS::IsIgnoreGameSpeedPitch(rxParams.m_pxMixerChannel))
        OSS::SetSoundPitchUsesTimeScale(m_iSound, false, 1.0f);

    const Orvan_Phonon* pxPhonon = rxInstance.m_pxPhonon;
    // Modes 3 and 4 set neither a position nor the spatial flag. The others are placed where a
    // position is known, and mode 2 then has the spatial flag switched off.
    switch (m_pxEvent->m_iSpatialMode)
    {
    case 4:
        if (!rxParams.m_bHasPanAndFade)
        {
            // Picks a random point on a circle around pan 0.5 and fade 0.5: angle 0 gives pan 0.5
            // and fade 1.0, a quarter turn gives pan 1.0 and fade 0.5.
            const float a = 6.2831855f * Fraction();
            OSS::SetSoundForcedPanAndFade(m_iSound, 0.5f * (1.0f + std::sin(a)), 0.5f * (1.0f + std::cos(a)));
        }
        break;
    case 3:
        break;
    default:
        if (pxPhonon)
        {
            // A phonon goes before the instance's own position. m_bPositioned is not set for it,
            // so SetPosition does not move such a sound.
            OSS::SetSoundPosition(m_iSound, pxPhonon->m_xPosition, OSS::s_b3dSoundEQDefault);
            if (pxPhonon->m_bUseCuboid)
                OSS::SetSoundCuboidParameters(m_iSound, pxPhonon->m_xCuboidMinExtents, pxPhonon->m_xCuboidMaxExtents);
            else
                OSS::SetSoundRadius(m_iSound, pxPhonon->m_fMinRadius, pxPhonon->m_fMaxRadius);
            OSS::SetSoundUseCuboidFalloff(m_iSound, pxPhonon->m_bUseCuboid);
            OSS::SetSoundUseOrient(m_iSound, pxPhonon->m_bUseOrientation);
            if (pxPhonon->m_bUseOrientation)
                OSS::SetSoundOrient(m_iSound, pxPhonon->m_xOrientation);
        }
        else if (rxInstance.m_bHasPosition)
        {
            m_bPositioned = true;
            OSS::SetSoundPosition(m_iSound, rxInstance.m_xPosition, m_pxEvent->m_bPrefersEQ);
            OSS::SetSoundRadius(m_iSound, m_pxEvent->m_fInnerRadius, m_pxEvent->m_fFarRadius);
        }
        OSS::SetSoundSpatial(m_iSound, m_pxEvent->m_iSpatialMode != 2);
        break;
    }
    const bool bUseVolume = pxPhonon && pxPhonon->m_bUseFalloffVolume;
    OSS::SetSoundUseBoundingBox(m_iSound, bUseVolume);
    if (bUseVolume)
    {
        OSS::SetSoundInvertBoundingBox(m_iSound, pxPhonon->m_bInvertFalloffVolume);
        OSS::SetSoundBoundingBox(m_iSound, pxPhonon->m_xFalloffVolume);
    }
    // A delayed sound exists from here on but is started by Update once its delay has run out.
    if (m_fDelayLeft == 0.0f)
        OSS::PlaySound(m_iSound, m_bLoop);
}

bool Orvan_Sound_Event_Controller::Update(bool bMixerChanged)
{
    for (Orvan_Sound_Event_Controller* pxSub : m_apxSubControllers)
    {
        if (!pxSub)
            break;
        // Sub-controllers go first, so that IsPlaying below sees their state of this frame.
        pxSub->Update(bMixerChanged);
    }
    if (!m_bPlaying)
        return false;
    // Waiting returns early, because a one-shot sound that has not started would look finished to
    // IsPlaying and be ended.
    if (m_fDelayLeft > 0.0f)
    {
        m_fDelayLeft -= Orvan_Timers::s_fFrameTime;
        if (!(m_fDelayLeft > 0.0f))
        {
            m_fDelayLeft = 0.0f;
            if (m_iSound != -1)
                OSS::PlaySound(m_iSound, m_bLoop);
        }
        return m_bPlaying;
    }
    if (IsPlaying())
    {
        UpdateWhilePlaying(bMixerChanged);
        return m_bPlaying;
    }
    // The old sub-controllers and sound have to go before a new Play fills the same places.
    ReleaseSubControllers();
    EndSound();
    m_bPlaying = false;
    const Orvan_Sound_Event* pxEvent = m_pxEvent;
    // With three children the index runs 0, 1, 2, and then the sequence repeats or ends. The event
    // is not applied again, so the values drawn at the start, the delay among them, hold for each
    // child.
    if (pxEvent->GetPlaybackType() == ORVAN_SOUND_PLAYBACK_SEQUENCE && m_uChildIndex + 1 < pxEvent->m_uChildCount)
    {
        ++m_uChildIndex;
        Play(pxEvent->GetPlayableSound(m_uChildIndex), false, pxEvent, m_pxInstance);
    }
    else if (pxEvent->m_bRepeat)
    {
        // Without this a repeat would multiply onto the last round: a fixed volume of 0.5 would
        // become 0.25 and then 0.125.
        m_xPlayParams = m_xSavedPlayParams;
        if (!PlaysAllChildren(pxEvent))
        {
            m_uChildIndex = 0;
            Play(pxEvent->GetPlayableSound(), true, pxEvent, m_pxInstance);
        }
        else
        {
            // This controller stands for one child, so it repeats that child without waiting for
            // the others.
            Play(pxEvent->GetPlayableSound(m_uChildIndex), true, pxEvent, m_pxInstance);
        }
    }
    return m_bPlaying;
}

bool Orvan_Sound_Event_Controller::IsPlaying() const
{
    if (m_apxSubControllers[0])
    {
        for (const Orvan_Sound_Event_Controller* pxSub : m_apxSubControllers)
        {
            if (!pxSub)
                break;
            if (pxSub->m_bPlaying)
                return true;
        }
        return false;
    }
    if (m_iSound == -1)
        return false;
    // A loop counts as playing until it is stopped.
    if (m_bLoop)
        return true;
    return OSS::SoundIsPlaying(m_iSound);
}

void Orvan_Sound_Event_Controller::UpdateWhilePlaying(bool bMixerChanged)
{
    if (m_iSound == -1)
        return;
    const float fMixer = OSMS::GetMixerVolume(m_xPlayParams.m_pxMixerChannel);
    if (m_pxEvent->GetPlaybackType() != ORVAN_SOUND_PLAYBACK_VARIABLE)
    {
        if (bMixerChanged)
            OSS::SetSoundVolume(m_iSound, fMixer * m_fCurrentVolume * m_pxInstance->m_fVolumeScale);
        return;
    }
    const f32* pfG = m_pxEvent->GetVariableParams();
    // The state is missing if the event was turned into type 5 after this play began; the sound is
    // then ended.
    if (!m_pxVariableState || !pfG)
    {
        ReleaseSubControllers();
        EndSound();
        m_bPlaying = false;
        return;
    }
    VariableState& rxState = *m_pxVariableState;
    // Compared before Wander, which may reach the target in this very frame and so hide the last
    // step.
    bool bVolumeDirty = bMixerChanged || rxState.fTargetVolume != rxState.fCurrentVolume;
    bool bPitchDirty = rxState.fTargetPitch != rxState.fCurrentPitch;
    // The saved parameters are passed because Wander applies the event's range itself. Parameters
    // 0 and 1 bound the timer, 2 and 3 the volume's glide share, 4 and 5 the pitch's.
    Wander(rxState.fCurrentVolume, rxState.fTargetVolume, rxState.fVolumeTimer, rxState.fVolumeRate, bVolumeDirty,
           rxState.fSampleVolume, m_xSavedPlayParams.m_fVolume, m_pxEvent->m_fVolumeMin, m_pxEvent->m_fVolumeMax, pfG,
           2);
    m_fCurrentVolume = rxState.fCurrentVolume;
    Wander(rxState.fCurrentPitch, rxState.fTargetPitch, rxState.fPitchTimer, rxState.fPitchRate, bPitchDirty,
           rxState.fSamplePitch, m_xSavedPlayParams.m_fPitch, m_pxEvent->m_fPitchMin, m_pxEvent->m_fPitchMax, pfG, 4);
    m_fCurrentPitch = rxState.fCurrentPitch;
    if (bVolumeDirty)
        OSS::SetSoundVolume(m_iSound, fMixer * m_fCurrentVolume * m_pxInstance->m_fVolumeScale);
    if (bPitchDirty)
        OSS::SetSoundPitch(m_iSound, m_fCurrentPitch * m_pxInstance->m_fPitchScale);
}

void Orvan_Sound_Event_Controller::StopPlaying()
{
    ReleaseSubControllers();
    EndSound();
    // With the flag off, Update returns before the sequence and repeat steps, so a stopped
    // controller does not start again.
    m_bPlaying = false;
}

// ---- instances -------------------------------------------------------------------

Orvan_Sound_Event_Instance::~Orvan_Sound_Event_Instance()
{
    ReleaseControllers();
    m_bPlaying = false;
    m_bHasPosition = false;
    m_pxPhonon = nullptr;
    m_uInstanceGroupKey = 0;
}

void Orvan_Sound_Event_Instance::ReleaseControllers()
{
    for (Orvan_Sound_Event_Controller*& rpxController : m_apxControllers)
    {
        if (!rpxController)
            break;
        Orvan_Sound_Event_Controller::Release(rpxController);
    }
    m_uSoundingCount = 0;
}

void Orvan_Sound_Event_Instance::Play(const Orvan_Sound_Event* pxEvent, const Orvan_Vector_3* pxPosition,
                                      float fVolumeScale)
{
    if (!pxEvent)
        return;
    // Events of one group share a count; without a group the name hash serves as the key. It is
    // kept so that Stop can take the same key off again, which each counted Play needs.
    m_uInstanceGroupKey = pxEvent->m_uInstanceGroup != 0 ? pxEvent->m_uInstanceGroup : pxEvent->m_uNameHash;
    if (m_uInstanceGroupKey != 0)
        Orvan_Sound_Event_System::AddToActiveInstanceCount(m_uInstanceGroupKey);
    m_bHasPosition = pxPosition != nullptr;
    if (pxPosition)
        m_xPosition = *pxPosition;
    m_fVolumeScale = fVolumeScale;
    m_bPlaying = true;
    m_pxEvent = pxEvent;
    if (!PlaysAllChildren(pxEvent))
    {
        Orvan_Sound_Event_Controller* pxController = g_xSoundEventControllerMempool.Take();
        // The slot is overwritten, so an instance that still holds controllers has to be stopped
        // before it plays again.
        m_apxControllers[0] = pxController;
        if (pxController)
        {
            pxController->Initialise();
            pxController->Play(pxEvent->GetPlayableSound(), true, pxEvent, this);
        }
        return;
    }
    for (u32 i = 0; i < pxEvent->m_uChildCount && i < MAX_CONTROLLERS; ++i)
    {
        Orvan_Sound_Event_Controller* pxController = g_xSoundEventControllerMempool.Take();
        m_apxControllers[i] = pxController;
        if (!pxController)
            return;
        pxController->Initialise();
        pxController->m_uChildIndex = i;
        pxController->Play(pxEvent->GetPlayableSound(i), true, pxEvent, this);
    }
}

void Orvan_Sound_Event_Instance::Play(const Orvan_Phonon* pxPhonon)
{
    if (!pxPhonon)
        return;
    // Set before Play, as CreateSound reads it at once. The pointer is read again for later sounds
    // of a repeat, so the phonon has to live until Stop.
    m_pxPhonon = pxPhonon;
    Play(pxPhonon->m_pxSoundEvent, &pxPhonon->m_xPosition, 1.0f);
}

void Orvan_Sound_Event_Instance::Stop()
{
    if (m_uInstanceGroupKey != 0)
        Orvan_Sound_Event_System::RemoveFromActiveInstanceCount(m_uInstanceGroupKey);
    m_bPlaying = false;
    m_bHasPosition = false;
    m_pxPhonon = nullptr;
    m_pxEvent = nullptr;
    m_uInstanceGroupKey = 0;
    m_fVolumeScale = 1.0f;
    // Play sets the volume scale but not the pitch scale, so without this a reused instance would
    // keep its old pitch.
    m_fPitchScale = 1.0f;
    ReleaseControllers();
}

void Orvan_Sound_Event_Instance::Update(bool bMixerChanged)
{
    bool bPlaying = false;
    for (Orvan_Sound_Event_Controller* pxController : m_apxControllers)
    {
        if (!pxController)
            break;
        // Update stands left of the || so that each controller advances even when an earlier one
        // has already reported that it plays.
        bPlaying = pxController->Update(bMixerChanged) || bPlaying;
    }
    m_bPlaying = bPlaying;
}

void Orvan_Sound_Event_Instance::SetPosition(const Orvan_Vector_3& xPosition)
{
    // Stored for sounds that start later, by a repeat or a sequence step. An instance played
    // without a position does not gain one here.
    m_xPosition = xPosition;
    for (u32 i = 0; i < m_uSoundingCount; ++i)
    {
        const Orvan_Sound_Event_Controller* pxController = m_apxSoundingControllers[i];
        if (pxController->m_iSound != -1 && pxController->m_bPositioned)
            OSS::SetSoundPosition(pxController->m_iSound, xPosition, pxController->m_pxEvent->m_bPrefersEQ);
    }
}

void Orvan_Sound_Event_Instance::SetVolumeScale(float fScale)
{
    m_fVolumeScale = fScale;
    for (u32 i = 0; i < m_uSoundingCount; ++i)
    {
        const Orvan_Sound_Event_Controller* pxController = m_apxSoundingControllers[i];
        if (pxController->m_iSound != -1)
            OSS::SetSoundVolume(pxController->m_iSound,
                                OSMS::GetMixerVolume(pxController->m_xPlayParams.m_pxMixerChannel) *
                                    pxController->m_fCurrentVolume * fScale);
    }
}

bool Orvan_Sound_Event_Instance::IsLooping() const
{
    for (const Orvan_Sound_Event_Controller* pxController : m_apxControllers)
    {
        if (!pxController)
            break;
        // This is the event's flag, not the sample's, and sub-controllers are not asked. The event
        // is null where Play had nothing to play.
        if (pxController->m_pxEvent && pxController->m_pxEvent->m_bLooping)
            return true;
    }
    return false;
}

void Orvan_Sound_Event_Instance::AddSounding(Orvan_Sound_Event_Controller* pxController)
{
    if (m_uSoundingCount < MAX_CONTROLLERS)
        m_apxSoundingControllers[m_uSoundingCount++] = pxController;
}

void Orvan_Sound_Event_Instance::RemoveSounding(const Orvan_Sound_Event_Controller* pxController)
{
    for (u32 i = 0; i < m_uSoundingCount;)
    {
        if (m_apxSoundingControllers[i] != pxController)
        {
            ++i;
            continue;
        }
        // The last entry moves into the gap, so the order is not kept: A, B, C without A becomes
        // C, B. The index stays, as the moved entry has not been compared yet.
        --m_uSoundingCount;
        m_apxSoundingControllers[i] = m_apxSoundingControllers[m_uSoundingCount];
        m_apxSoundingControllers[m_uSoundingCount] = nullptr;
    }
}
