// Active sounds and the life cycle of the sound systems.
#include "engine/sound/Orvan_Sound_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "engine/sound/Orvan_ModuleReverb_System.h"
#include "engine/sound/Orvan_Music_System.h"
#include "engine/sound/Orvan_Phonon_System.h"
#include "engine/sound/Orvan_Sound_Event_Storage.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"

#include <optional>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Null until Initialise has made the array and again after Shutdown; Update, Reset and CreateSound
// test it to see whether the system runs.
Orvan_ActiveSoundSample* Orvan_Sound_System::s_pxActiveSounds = nullptr;
Orvan_Tracking_Handle_List* Orvan_Sound_System::s_pxActiveSoundHandleList = nullptr;
Orvan_Tracking_Handle_List* Orvan_Sound_System::s_pxPlayingSoundHandleListWithEQ = nullptr;
Orvan_Tracking_Handle_List* Orvan_Sound_System::s_pxPlayingSoundHandleListWithoutEQ = nullptr;
int Orvan_Sound_System::s_iMaxPlayingSounds = 0;
int Orvan_Sound_System::s_iMaxPlayingSoundsWithEQ = 0;
// The game speed as last applied to the voices. It is multiplied in when a pitch is sent to the
// platform and never stored in a sound's own m_fPitch.
float Orvan_Sound_System::s_fPitchScale = 1.0f;
bool Orvan_Sound_System::s_b3dSoundEQDefault = true;
bool Orvan_Sound_System::s_bMuteSoundFX = false;
bool Orvan_Sound_System::s_bMuteMusic = false;
float Orvan_Sound_System::s_fSoundGroupVolume[SOUND_GROUP_COUNT] = {1.0f, 1.0f};
// How many PauseAllSystems calls are still open.
u32 Orvan_Sound_System::s_uNumSystemPauses = 0;
Orvan_Sound_System::ReverbType Orvan_Sound_System::s_eCurrentReverbType = 0;
Orvan_Mutex Orvan_Sound_System::s_xDataLock;

namespace
{
using OSS = Orvan_Sound_System;

// The group volumes to bring back when a mute ends; 0.0 while there is none to restore.
float g_fSoundFXVolBackup = 0.0f;
float g_fMusicVolBackup = 0.0f;

// The volume the console layer is handed.
float PlatformVolume(float fVolume)
{
    // Scales by 0.75 and caps at 1.0: 1.0 becomes 0.75, 1.2 becomes 0.9, and 2.0 would be 1.5 and
    // is cut to 1.0.
    const float f = fVolume * 0.75f;
    return f < 1.0f ? f : 1.0f;
}

bool ValidHandle(int iHandle)
{
    // The array is tested first, so a handle used before Initialise or after Shutdown is refused
    // without touching the handle list.
    return OSS::s_pxActiveSounds && iHandle >= 0 && iHandle < OSS::MAX_ACTIVE_SOUNDS &&
           OSS::s_pxActiveSoundHandleList->IsInUse(iHandle);
}

Orvan_ActiveSoundSample* Sound(int iHandle) { return ValidHandle(iHandle) ? &OSS::s_pxActiveSounds[iHandle] : nullptr; }

// A copy, taken under the data lock: a level loading meanwhile may set the
// properties of a sound that plays.
std::optional<Orvan_Sound_Properties> PropertiesOf(const Orvan_ActiveSoundSample& rxSound)
{
    // Update already holds the data lock when PlaySoundInternal gets here, so the lock must allow
    // the same thread to take it again.
    Orvan_SoundDataLock xLock;
    if (!OSS::s_pxSoundProperties || rxSound.m_iLoadedIndex < 0 || rxSound.m_iLoadedIndex >= OSS::MAX_LOADED_SOUNDS)
        return std::nullopt;
    return OSS::s_pxSoundProperties[rxSound.m_iLoadedIndex];
}

// The count of silent frames shares m_uFlags with the flags and sits in its top bits.
u32 SilentFrames(const Orvan_ActiveSoundSample& rxSound) { return rxSound.m_uFlags >> OSS::SILENT_COUNT_SHIFT; }

void SetSilentFrames(Orvan_ActiveSoundSample& rxSound, u32 uCount)
{
    // Keeps the lower 24 bits, where the flags are, and replaces the top 8. The count wraps: 255 +
    // 1 is stored as 0.
    rxSound.m_uFlags = (rxSound.m_uFlags & 0x00FFFFFFu) | ((uCount & 0xFFu) << OSS::SILENT_COUNT_SHIFT);
}

void SetFlag(Orvan_ActiveSoundSample& rxSound, u32 uFlag, bool bOn)
{
    if (bOn)
        rxSound.m_uFlags |= uFlag;
    else
        rxSound.m_uFlags &= ~uFlag;
}

// Visits the handles in use from the last to the first; the visitor may
// destroy the one it is given.
template <class F> void ForEachActive(F&& fnVisit)
{
    if (!OSS::s_pxActiveSoundHandleList)
        return;
    Orvan_Tracking_Handle_List& rxList = *OSS::s_pxActiveSoundHandleList;
    for (u32 i = rxList.GetCount(); i-- > 0;)
    {
        // A visitor may release more than the handle it was given, so the position is checked
        // against the present count before it is read.
        if (i >= rxList.GetCount())
            continue;
        fnVisit(rxList.GetHandle(i));
    }
}

// Voice numbers are one range over two lists: those below s_iMaxPlayingSoundsWithEQ are handles of
// the EQ list, the rest are handles of the plain list moved up by that amount. With 8 EQ voices,
// voice 11 is handle 3 of the plain list.
void ReleaseVoiceNumber(int iVoice)
{
    if (iVoice < 0)
        return;
    if (iVoice < OSS::s_iMaxPlayingSoundsWithEQ)
        OSS::s_pxPlayingSoundHandleListWithEQ->ReleaseHandle(iVoice);
    else
        OSS::s_pxPlayingSoundHandleListWithoutEQ->ReleaseHandle(iVoice - OSS::s_iMaxPlayingSoundsWithEQ);
}

int TakeVoiceNumber(bool bPrefersEQ)
{
    Orvan_Tracking_Handle_List* pxEQ = OSS::s_pxPlayingSoundHandleListWithEQ;
    Orvan_Tracking_Handle_List* pxPlain = OSS::s_pxPlayingSoundHandleListWithoutEQ;
    auto fnFromEQ = [pxEQ]() { return pxEQ->TakeHandle(); };
    auto fnFromPlain = [pxPlain]() {
        const int iHandle = pxPlain->TakeHandle();
        return iHandle < 0 ? -1 : iHandle + OSS::s_iMaxPlayingSoundsWithEQ;
    };
    int iVoice = bPrefersEQ ? fnFromEQ() : fnFromPlain();
    // The preference is not binding: when the preferred list has nothing left, the other one is
    // tried, and -1 comes back only when both are used up.
    if (iVoice < 0)
        iVoice = bPrefersEQ ? fnFromPlain() : fnFromEQ();
    return iVoice;
}

void PauseEverySound()
{
    ForEachActive([](int iHandle) {
        Orvan_ActiveSoundSample& rxSound = OSS::s_pxActiveSounds[iHandle];
        // Sounds already paused are passed over, so the platform is not told twice. A sound
        // without a voice gets the flag alone.
        if (rxSound.m_uFlags & OSS::FLAG_PAUSED)
            return;
        rxSound.m_uFlags |= OSS::FLAG_PAUSED;
        if (rxSound.m_iVoice != -1)
            OSS::PlatformPauseSound(rxSound.m_iVoice);
    });
}

void UnpauseEverySound()
{
    ForEachActive([](int iHandle) {
        Orvan_ActiveSoundSample& rxSound = OSS::s_pxActiveSounds[iHandle];
        if (!(rxSound.m_uFlags & OSS::FLAG_PAUSED))
            return;
        rxSound.m_uFlags &= ~OSS::FLAG_PAUSED;
        if (rxSound.m_iVoice != -1)
            OSS::PlatformUnpauseSound(rxSound.m_iVoice);
    });
}

// Mute switch of a group: its volume goes to 0.0 while set and comes back
// when cleared.
void ApplyMute(OSS::SoundGroup eGroup, bool bMuted, float& rfBackup)
{
    const float fVolume = OSS::s_fSoundGroupVolume[eGroup];
    // A volume of 0.0 stands for the muted state, so repeated calls do not overwrite the backup.
    // Muting at 0.8 stores 0.8 and sets 0.0; clearing the mute sets 0.8 again and empties the
    // backup. A group that was at 0.0 beforehand stores nothing and stays at 0.0.
    if (bMuted && fVolume != 0.0f)
    {
        rfBackup = fVolume;
        OSS::Platform_SetSoundGroupVolume(eGroup, 0.0f);
    }
    else if (!bMuted && fVolume == 0.0f)
    {
        OSS::Platform_SetSoundGroupVolume(eGroup, rfBackup);
        rfBackup = 0.0f;
    }
}
} // namespace

// ---- life cycle ------------------------------------------------------------------

void Orvan_Sound_System::Initialise()
{
    if (s_pxActiveSounds)
        return;
    Orvan_SoundDataLock xLock;
    // Core sounds go to the permanent handler. The resettable handler's trees are chained to the
    // permanent ones, and it becomes the current one further down, after the core data is loaded.
    s_pxCurrentHandler = &s_xPermanentHandler;
    s_xResettableHandler.m_xIDTree.SetFurtherTree(&s_xPermanentHandler.m_xIDTree);
    s_xResettableHandler.m_xNameTree.SetFurtherTree(&s_xPermanentHandler.m_xNameTree);

    s_pxStreamingSoundList = new Orvan_Tracking_Handle_List(Platform_GetMaxStreamingSounds());

    // The total number of voices; the part with EQ is taken out of it. With 32 voices, 8 of them
    // with EQ, the plain list gets 24.
    s_iMaxPlayingSounds = PlatformInitialise();
    s_iMaxPlayingSoundsWithEQ = Platform_GetMaxSoundsWithEQ();

    s_pxActiveSounds = new Orvan_ActiveSoundSample[MAX_ACTIVE_SOUNDS];
    s_pxActiveSoundHandleList = new Orvan_Tracking_Handle_List(MAX_ACTIVE_SOUNDS);
    s_pxPlayingSoundHandleListWithEQ = new Orvan_Tracking_Handle_List(s_iMaxPlayingSoundsWithEQ);
    s_pxPlayingSoundHandleListWithoutEQ =
        new Orvan_Tracking_Handle_List(s_iMaxPlayingSounds - s_iMaxPlayingSoundsWithEQ);
    s_pxSoundProperties = new Orvan_Sound_Properties[MAX_LOADED_SOUNDS];
    s_pxLoadedIndexList = new Orvan_Handle_List(MAX_LOADED_SOUNDS);

    // The event system starts the mixer, and the mixer chunk is refused while there is no mixer,
    // so this has to come before the core sounds are loaded.
    Orvan_Sound_Event_System::Initialise();
    Orvan_Dialogue_System::Initialise();
    Orvan_Phonon_System::Initialise();
    Orvan_Music_System::Initialise();
    Orvan_MetaMusic_System::Initialise();
    Orvan_StreamingBackgroundSound_System::Initialise();

    LoadCoreProjectSounds();

    // From here on, loaded sounds belong to the level and go away in Reset. The reset points are
    // set after the core load so that a reset keeps what the core data brought.
    s_pxCurrentHandler = &s_xResettableHandler;
    PlatformSetResetPoint();
    Orvan_Sound_Event_Storage::s_xHandler.SetResetPoint();
    Orvan_Sound_Event_System::SetResetPoint();
    Orvan_Dialogue_System::s_xStorageHandler.SetResetPoint();

    for (int i = 0; i < SOUND_GROUP_COUNT; ++i)
        s_fSoundGroupVolume[i] = Platform_GetSoundGroupVolume(static_cast<SoundGroup>(i));

    Orvan_CommandConsole::AddCmd(u"Mute", ConsoleCmd_Mute, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
}

void Orvan_Sound_System::Reset()
{
    if (!s_pxActiveSounds)
        return;
    Orvan_SoundDataLock xLock;
    // The systems that hold sounds let go of them first. StopAll and the loop further down then
    // destroy what is left, before the handler drops the loaded sounds that active ones refer to
    // by index.
    Orvan_Phonon_System::Reset();
    Orvan_Sound_Event_System::Reset();
    Orvan_Dialogue_System::Reset();
    StopAll();
    Orvan_StreamingBackgroundSound_System::Reset();
    Orvan_MetaMusic_System::Reset();
    ForEachActive([](int iHandle) { DestroyStep(iHandle); });
    // The permanent handler is left alone, so the core sounds survive a level reset.
    if (s_pxCurrentHandler == &s_xResettableHandler)
        s_xResettableHandler.Reset();
    PlatformReset();
}

void Orvan_Sound_System::Shutdown()
{
    if (!s_pxActiveSounds)
        return;
    {
        Orvan_SoundDataLock xLock;
        // Phonons are silenced before the event system goes, and shut down only after it.
        Orvan_Phonon_System::Silence();
        Orvan_Sound_Event_System::Shutdown();
        Orvan_Dialogue_System::Shutdown();
        StopAll();
        Orvan_Phonon_System::Shutdown();
        Orvan_MetaMusic_System::Shutdown();
        Orvan_Music_System::Shutdown();
        Orvan_StreamingBackgroundSound_System::Shutdown();
        // No active sound may outlive the handlers, whose loaded sounds it refers to, nor the
        // voice lists, to which DestroyStep gives its voice number back.
        ForEachActive([](int iHandle) { DestroyStep(iHandle); });
        // Each handler is made the current one while it is reset, the level's sounds before the
        // permanent ones they are chained to.
        s_pxCurrentHandler = &s_xResettableHandler;
        s_xResettableHandler.Reset();
        s_pxCurrentHandler = &s_xPermanentHandler;
        s_xPermanentHandler.Reset();
        s_pxCurrentHandler = nullptr;
        // The streams have to be stopped before their handles are released and the list is
        // deleted.
        EnsureAllStreamingSoundsAreStopped();
        for (int i = s_pxStreamingSoundList ? static_cast<int>(s_pxStreamingSoundList->GetCount()) : 0; i-- > 0;)
            Platform_ReleaseStreamingSound(s_pxStreamingSoundList->GetHandle(static_cast<u32>(i)));
        delete s_pxStreamingSoundList;
        s_pxStreamingSoundList = nullptr;
        delete[] s_pxActiveSounds;
        s_pxActiveSounds = nullptr;
        delete s_pxActiveSoundHandleList;
        s_pxActiveSoundHandleList = nullptr;
        delete s_pxPlayingSoundHandleListWithEQ;
        s_pxPlayingSoundHandleListWithEQ = nullptr;
        delete s_pxPlayingSoundHandleListWithoutEQ;
        s_pxPlayingSoundHandleListWithoutEQ = nullptr;
        delete[] s_pxSoundProperties;
        s_pxSoundProperties = nullptr;
        delete s_pxLoadedIndexList;
        s_pxLoadedIndexList = nullptr;
        PlatformShutdown();
    }
    // Back to the starting values, so that a later Initialise does not begin with an open pause or
    // an old pitch scale.
    s_uNumSystemPauses = 0;
    s_fPitchScale = 1.0f;
    s_eCurrentReverbType = 0;
    s_iNumSplitScreens = 0;
    Orvan_CommandConsole::RemoveCmd(u"Mute");
}

void Orvan_Sound_System::Update()
{
    if (!s_pxActiveSounds)
        return;
    Orvan_SoundDataLock xLock;
    Project_Update();
    // Applied each frame from the two switches, so the console command only has to change the
    // switches.
    ApplyMute(SOUND_GROUP_MUSIC, s_bMuteMusic, g_fMusicVolBackup);
    ApplyMute(SOUND_GROUP_EFFECTS, s_bMuteSoundFX, g_fSoundFXVolBackup);
    UpdateListeners();

    // One reverb serves all listeners: the last one with a type other than 0 decides. Types 2, 0
    // and 3 for three listeners give 3; if all are 0 or have no settings, the reverb goes to 0.
    ReverbType eReverb = 0;
    for (int i = 0; i < s_iNumSplitScreens; ++i)
    {
        const ReverbType* peType = Orvan_ModuleReverb_System::GetReverbSettings(&s_axSoundCentre[i]);
        if (peType && *peType != 0)
            eReverb = *peType;
    }
    // The platform is told only about changes.
    if (eReverb != s_eCurrentReverbType)
    {
        s_eCurrentReverbType = eReverb;
        Platform_SetReverb(eReverb);
    }

    // The systems that own sounds run before the sounds themselves, so the positions and volumes
    // they set in this frame are already used by UpdateSound.
    Orvan_Sound_Event_System::Update();
    Orvan_Dialogue_System::Update();
    Orvan_Phonon_System::UpdateAll();
    Orvan_MetaMusic_System::Update();
    Orvan_Music_System::Update();
    Orvan_StreamingBackgroundSound_System::Update();
    ForEachActive([](int iHandle) { UpdateSound(iHandle); });
    UpdatePitchScale();
    PlatformUpdate();
}

// ---- active sounds -----------------------------------------------------------------

int Orvan_Sound_System::CreateSound(Orvan_Sound_ID uID)
{
    if (!s_pxActiveSounds)
        return -1;
    Orvan_SoundDataLock xLock;
    // Gives -1 when the sound is not loaded; the same value is returned when all handles are
    // taken, so callers have a single failure to test for.
    const int iLoadedIndex = GetLoadedIndex(uID);
    if (iLoadedIndex < 0)
        return -1;
    const int iHandle = s_pxActiveSoundHandleList->TakeHandle();
    if (iHandle < 0)
        return -1;
    Orvan_ActiveSoundSample& rxSound = s_pxActiveSounds[iHandle];
    // The slot may have served another sound, so it is cleared before its fields are filled in.
    rxSound = Orvan_ActiveSoundSample();
    rxSound.m_uSoundID = uID;
    rxSound.m_iLoadedIndex = iLoadedIndex;
    const Orvan_Sound_Properties& rxProperties = s_pxSoundProperties[iLoadedIndex];
    // These are the sound's own values, equal to what SetSoundVolume and SetSoundPitch store for a
    // factor of 1.0.
    rxSound.m_fVolume = rxProperties.m_afProperties[Orvan_Sound_Properties::VOLUME];
    rxSound.m_fPitch = rxProperties.m_afProperties[Orvan_Sound_Properties::PITCH];
    rxSound.m_uFlags = FLAGS_AFTER_CREATE;
    return iHandle;
}

bool Orvan_Sound_System::PlaySound(int iHandle, bool bLooping)
{
    Orvan_ActiveSoundSample* pxSound = Sound(iHandle);
    if (!pxSound)
        return false;
    // Already has a voice: it counts as played, and the looping flag is left as it was.
    if (pxSound->m_iVoice != -1)
        return true;
    SetFlag(*pxSound, FLAG_LOOPING, bLooping);
    float fVolume = 1.0f;
    float fPan = 0.5f;
    float fFade = 1.0f;
    bool bAudible;
    if (pxSound->m_uFlags & FLAG_3D)
    {
        bAudible = Calculate3dVolumePanAndFade(iHandle, &fVolume, &fPan, &fFade);
        // The project's adjustment stands on the left of && so that it runs even when the distance
        // calculation has found the sound inaudible; either of the two can make it inaudible.
        bAudible = Project_Adjust3dVolumePanAndFade(iHandle, fVolume, fPan, fFade) && bAudible;
    }
    else
    {
        fVolume = pxSound->m_fVolume;
        bAudible = Project_Adjust2dVolume(iHandle, fVolume);
    }
    // An inaudible loop counts as started, because UpdateSound gives it a voice once it can be
    // heard. A sound that does not loop gets no second chance there, so the answer is false.
    if (!bAudible)
        return bLooping;
    return PlaySoundInternal(iHandle, fVolume, fPan, fFade);
}

bool Orvan_Sound_System::PlaySoundInternal(int iHandle, float fVolume, float fPan, float fFade)
{
    Orvan_ActiveSoundSample& rxSound = s_pxActiveSounds[iHandle];
    if (rxSound.m_iVoice != -1)
        return false;
    const bool bPrefersEQ = (rxSound.m_uFlags & FLAG_PREFERS_EQ) != 0;
    const int iVoice = TakeVoiceNumber(bPrefersEQ);
    if (iVoice < 0)
        return false;
    rxSound.m_iVoice = iVoice;
    const std::optional<Orvan_Sound_Properties> pxProperties = PropertiesOf(rxSound);
    // A platform index of -1, or missing properties, means that the platform knows the sound by
    // its loaded index.
    const int iConsoleSound =
        pxProperties && pxProperties->m_iPlatformIndex != -1 ? pxProperties->m_iPlatformIndex : rxSound.m_iLoadedIndex;
    if (!PlatformCreateSound(iConsoleSound, iVoice, bPrefersEQ, false))
    {
        // Both the number and the field are undone, so a loop can try again in a later frame.
        ReleaseVoiceNumber(iVoice);
        rxSound.m_iVoice = -1;
        return false;
    }
    if (!PlatformSetSoundVolumePanAndFade(iVoice, PlatformVolume(fVolume), fPan, fFade))
        return false;
    const bool bFollows = (rxSound.m_uFlags & FLAG_FOLLOWS_PITCH_SCALE) != 0;
    // The scale goes to the platform only: with a pitch of 1.2 and a game speed of 0.5 the voice
    // gets 0.6, while m_fPitch stays 1.2.
    PlatformSetSoundPitch(iVoice, bFollows ? rxSound.m_fPitch * s_fPitchScale : rxSound.m_fPitch);
    return PlatformPlaySound(iVoice, (rxSound.m_uFlags & FLAG_LOOPING) != 0);
}

void Orvan_Sound_System::UpdateSound(int iHandle)
{
    Orvan_ActiveSoundSample& rxSound = s_pxActiveSounds[iHandle];
    // Nobody holds such a sound any more, so it goes as soon as it has no voice or its voice has
    // stopped. This includes a loop that lost its voice by being inaudible.
    if ((rxSound.m_uFlags & FLAG_AUTO_RELEASE) &&
        (rxSound.m_iVoice == -1 || !PlatformSoundIsPlaying(rxSound.m_iVoice)))
    {
        DestroyStep(iHandle);
        return;
    }
    const bool bLooping = (rxSound.m_uFlags & FLAG_LOOPING) != 0;
    // A sound that neither loops nor has a voice has not been played or is over, so there is
    // nothing to bring up to date. Past this test, a sound that does not loop surely has a voice.
    if (bLooping || rxSound.m_iVoice != -1)
    {
        float fVolume = 1.0f;
        float fPan = 0.5f;
        float fFade = 1.0f;
        bool bAudible;
        if (rxSound.m_uFlags & FLAG_3D)
        {
            bAudible = Calculate3dVolumePanAndFade(iHandle, &fVolume, &fPan, &fFade);
            bAudible = Project_Adjust3dVolumePanAndFade(iHandle, fVolume, fPan, fFade) && bAudible;
        }
        else
        {
            fVolume = rxSound.m_fVolume;
            if (rxSound.m_uFlags & FLAG_USE_BOUNDING_VOLUME)
            {
                const bool bInvert = (rxSound.m_uFlags & FLAG_INVERT_BOUNDING_VOLUME) != 0;
                bool bHeard = false;
                // One listener is enough. Comparing with bInvert turns the test round: for an
                // inverted volume a listener outside gives false != true, so the sound is heard.
                // With no listeners it is not heard.
                for (int i = 0; i < s_iNumSplitScreens && !bHeard; ++i)
                    bHeard = rxSound.m_xBoundingVolume.Contains(s_axSoundCentre[i]) != bInvert;
                if (!bHeard)
                    fVolume = 0.0f;
            }
            bAudible = Project_Adjust2dVolume(iHandle, fVolume);
        }
        // Comes after the calculation, so that forced values win over the ones worked out from the
        // position.
        if (rxSound.m_uFlags & FLAG_FORCED_PAN_AND_FADE)
        {
            fPan = rxSound.m_fForcedPan;
            fFade = rxSound.m_fForcedFade;
        }
        if (!bLooping)
        {
            // Audible but no longer playing means that the sound has run out. These frames are
            // counted as silent ones, and so its voice is freed below even though the handle is
            // still held.
            if (bAudible && !PlatformSoundIsPlaying(rxSound.m_iVoice))
            {
                SetSilentFrames(rxSound, SilentFrames(rxSound) + 1);
            }
            else
            {
                PlatformSetSoundVolumePanAndFade(rxSound.m_iVoice, PlatformVolume(fVolume), fPan, fFade);
                SetSilentFrames(rxSound, 0);
            }
        }
        else if (bAudible)
        {
            SetSilentFrames(rxSound, 0);
            // The voice was taken away while the loop was inaudible, or it never had one; it
            // starts now with a new voice.
            if (rxSound.m_iVoice == -1)
                PlaySoundInternal(iHandle, fVolume, fPan, fFade);
            else
                PlatformSetSoundVolumePanAndFade(rxSound.m_iVoice, PlatformVolume(fVolume), fPan, fFade);
        }
        else
        {
            // Counting instead of stopping at once keeps the voice of a loop that drops out of
            // hearing for a moment.
            SetSilentFrames(rxSound, SilentFrames(rxSound) + 1);
        }
    }
    // The count has to exceed the limit: with a limit of 5, the voice goes in the sixth silent
    // frame in a row. The sound itself keeps its handle and settings, and a loop can come back.
    if (rxSound.m_iVoice != -1 && SilentFrames(rxSound) > SILENT_FRAMES_BEFORE_RELEASE)
    {
        PlatformDestroySound(rxSound.m_iVoice);
        ReleaseVoiceNumber(rxSound.m_iVoice);
        rxSound.m_iVoice = -1;
    }
}

// Frees the voice, the slot and the handle together. The handle is not checked here, so callers
// pass one that is in use.
void Orvan_Sound_System::DestroyStep(int iHandle)
{
    Orvan_ActiveSoundSample& rxSound = s_pxActiveSounds[iHandle];
    if (rxSound.m_iVoice != -1)
    {
        // The platform lets go of the voice before its number is handed back, as the number may be
        // given to another sound right away.
        PlatformDestroySound(rxSound.m_iVoice);
        ReleaseVoiceNumber(rxSound.m_iVoice);
    }
    // Clears the slot while the handle is still taken; afterwards it may belong to a new sound.
    rxSound = Orvan_ActiveSoundSample();
    rxSound.m_uFlags = FLAGS_AFTER_CREATE;
    s_pxActiveSoundHandleList->ReleaseHandle(iHandle);
}

bool Orvan_Sound_System::SoundIsPlaying(int iHandle)
{
    const Orvan_ActiveSoundSample* pxSound = Sound(iHandle);
    return pxSound && pxSound->m_iVoice != -1 && PlatformSoundIsPlaying(pxSound->m_iVoice);
}

void Orvan_Sound_System::DestroySound(int& riHandle)
{
    // A handle that is not in use is ignored, and the caller's variable becomes -1 either way, so
    // a second call does nothing.
    if (Sound(riHandle))
        DestroyStep(riHandle);
    riHandle = -1;
}

void Orvan_Sound_System::FinishedWithSoundHandle(int& riHandle)
{
    // The sound plays on, and UpdateSound destroys it when its voice stops. If it has no voice,
    // that happens at the next update.
    if (Orvan_ActiveSoundSample* pxSound = Sound(riHandle))
        pxSound->m_uFlags |= FLAG_AUTO_RELEASE;
    riHandle = -1;
}

void Orvan_Sound_System::PlayOneShotSound(Orvan_Sound_ID uID, const Orvan_Vector_3* pxPosition, float fFarRadius,
                                          float fInnerRadius, float fVolume, float fPitch)
{
    // The handle stays in here, so the sound must free itself; without the flag set at the end it
    // would keep its handle until a reset.
    const int iHandle = CreateSound(uID);
    if (iHandle == -1)
        return;
    // Without a position the radii are not used either.
    if (pxPosition)
    {
        SetSoundPosition(iHandle, *pxPosition, s_b3dSoundEQDefault);
        SetSoundRadius(iHandle, fInnerRadius, fFarRadius);
    }
    SetSoundVolume(iHandle, fVolume);
    SetSoundPitch(iHandle, fPitch);
    PlaySound(iHandle, false);
    // Set whether or not the sound could be played: one that got no voice is destroyed by the next
    // update.
    s_pxActiveSounds[iHandle].m_uFlags |= FLAG_AUTO_RELEASE;
}

void Orvan_Sound_System::SetSoundVolume(int iHandle, float fVolume)
{
    Orvan_ActiveSoundSample* pxSound = Sound(iHandle);
    if (!pxSound)
        return;
    const std::optional<Orvan_Sound_Properties> pxProperties = PropertiesOf(*pxSound);
    // The factor applies to the volume in the sound's properties, not to the present one, so calls
    // do not add up. With a property of 0.8, a call with 0.5 stores 0.4 and a following one with
    // 1.0 stores 0.8.
    pxSound->m_fVolume = pxProperties ? fVolume * pxProperties->m_afProperties[Orvan_Sound_Properties::VOLUME] : fVolume;
    // A 3D sound waits for UpdateSound, since its volume, pan and fade also depend on the
    // position. Others are sent at once with the middle pan of 0.5 and a fade of 1.0.
    if (pxSound->m_iVoice != -1 && !(pxSound->m_uFlags & FLAG_3D) && PlatformSoundIsPlaying(pxSound->m_iVoice))
        PlatformSetSoundVolumePanAndFade(pxSound->m_iVoice, PlatformVolume(pxSound->m_fVolume), 0.5f, 1.0f);
}

void Orvan_Sound_System::SetSoundPitch(int iHandle, float fPitch)
{
    Orvan_ActiveSoundSample* pxSound = Sound(iHandle);
    if (!pxSound)
        return;
    const std::optional<Orvan_Sound_Properties> pxProperties = PropertiesOf(*pxSound);
    // Relative to the sound's properties, in the same way as the volume, and without the game
    // speed.
    pxSound->m_fPitch = pxProperties ? fPitch * pxProperties->m_afProperties[Orvan_Sound_Properties::PITCH] : fPitch;
    if (pxSound->m_iVoice != -1 && PlatformSoundIsPlaying(pxSound->m_iVoice))
    {
        const bool bFollows = (pxSound->m_uFlags & FLAG_FOLLOWS_PITCH_SCALE) != 0;
        PlatformSetSoundPitch(pxSound->m_iVoice, bFollows ? pxSound->m_fPitch * s_fPitchScale : pxSound->m_fPitch);
    }
}

void Orvan_Sound_System::SetSoundPitchUsesTimeScale(int iHandle, bool bFollows, float fPitch)
{
    Orvan_ActiveSoundSample* pxSound = Sound(iHandle);
    if (!pxSound)
        return;
    // The flag has to change first, because SetSoundPitch reads it to decide whether to multiply
    // the scale in. fPitch is used only when following is switched off.
    SetFlag(*pxSound, FLAG_FOLLOWS_PITCH_SCALE, bFollows);
    if (!bFollows)
        SetSoundPitch(iHandle, fPitch);
}

void Orvan_Sound_System::UpdatePitchScale()
{
    // A system pause counts as speed 0.0, whatever the time scale says.
    const float fScale = Orvan_Timers::s_bSystemPause ? 0.0f : Orvan_Timers::s_fGameTimeScale;
    // Voices started since the last change already got the current scale in PlaySoundInternal, so
    // an unchanged scale needs no work.
    if (fScale == s_fPitchScale)
        return;
    s_fPitchScale = fScale;
    ForEachActive([fScale](int iHandle) {
        const Orvan_ActiveSoundSample& rxSound = s_pxActiveSounds[iHandle];
        if (rxSound.m_iVoice != -1 && !(rxSound.m_uFlags & FLAG_PAUSED) &&
            (rxSound.m_uFlags & FLAG_FOLLOWS_PITCH_SCALE))
            PlatformSetSoundPitch(rxSound.m_iVoice, fScale * rxSound.m_fPitch);
    });
}

// Destroys only the sounds that nobody holds; those with an owner go on until the owner lets go of
// them.
void Orvan_Sound_System::StopAll()
{
    ForEachActive([](int iHandle) {
        if (s_pxActiveSounds[iHandle].m_uFlags & FLAG_AUTO_RELEASE)
            DestroyStep(iHandle);
    });
}

// Not counted, unlike PauseAllSystems: a single UnpauseAll ends any number of these calls. Both
// ways use the same flag on the sounds.
void Orvan_Sound_System::PauseAll() { PauseEverySound(); }

void Orvan_Sound_System::UnpauseAll() { UnpauseEverySound(); }

void Orvan_Sound_System::PauseAllSystems(bool bStopStreams)
{
    // Only the first of nested calls pauses anything. The count goes up even when the sound system
    // is not running, so the matching unpause still balances.
    if (s_uNumSystemPauses++ != 0 || !s_pxActiveSounds)
        return;
    PauseEverySound();
    Orvan_Phonon_System::s_bDisablePhonons = true;
    Orvan_StreamingBackgroundSound_System::Pause();
    Orvan_Dialogue_System::s_bPaused = true;
    Orvan_Sound_Event_System::s_bPaused = true;
    // Stopping the streams also makes the music give up its sound; otherwise it is just paused.
    if (bStopStreams)
    {
        Orvan_MetaMusic_System::PauseAndReleaseSound(true);
        EnsureAllStreamingSoundsAreStopped();
    }
    else
    {
        Orvan_MetaMusic_System::Pause(true);
    }
}

void Orvan_Sound_System::UnpauseAllSystems()
{
    // Each call has to match an earlier PauseAllSystems. The systems resume when the count is back
    // at 0: after two pauses, the first unpause changes nothing and the second one resumes.
    if (--s_uNumSystemPauses != 0 || !s_pxActiveSounds)
        return;
    UnpauseEverySound();
    Orvan_Phonon_System::s_bDisablePhonons = false;
    Orvan_StreamingBackgroundSound_System::Unpause();
    Orvan_MetaMusic_System::Unpause();
    Orvan_Dialogue_System::s_bPaused = false;
    Orvan_Sound_Event_System::s_bPaused = false;
}

float Orvan_Sound_System::GetSoundGroupVolume(SoundGroup eGroup)
{
    // A group outside the range reads as silent instead of indexing past the array.
    return eGroup >= 0 && eGroup < SOUND_GROUP_COUNT ? s_fSoundGroupVolume[eGroup] : 0.0f;
}

bool Orvan_Sound_System::ConsoleCmd_Mute(bool bHelp)
{
    if (bHelp)
    {
        Orvan_CommandConsole::Printf("Mute: mutes / unmutes all sound and music, independently of game options settings");
        return true;
    }
    // Unmutes only when both groups are muted. With just the music muted, the command mutes the
    // effects too, and the next call clears both. The change is heard at the next Update, through
    // ApplyMute.
    const bool bMute = !(s_bMuteSoundFX && s_bMuteMusic);
    s_bMuteSoundFX = bMute;
    s_bMuteMusic = bMute;
    Orvan_CommandConsole::Printf("Mute %s", bMute ? "on" : "off");
    return true;
}

// Null for a handle not in use. The pointer leads into the shared array, so after the sound is
// destroyed the same slot may describe another one.
const Orvan_ActiveSoundSample* Orvan_Sound_System::GetActiveSound(int iHandle) { return Sound(iHandle); }

int Orvan_Sound_System::GetNumVoicesInUse()
{
    if (!s_pxPlayingSoundHandleListWithEQ || !s_pxPlayingSoundHandleListWithoutEQ)
        return 0;
    // Counts voices, not active sounds: an inaudible loop can hold a handle without being counted
    // here.
    return static_cast<int>(s_pxPlayingSoundHandleListWithEQ->GetCount() +
                            s_pxPlayingSoundHandleListWithoutEQ->GetCount());
}
