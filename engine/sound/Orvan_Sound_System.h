#pragma once
// The engine's sound service. Callers create a sound from a sound ID, get an
// integer handle (-1 for none) and play, place, adjust, pause and destroy it
// through that handle; up to 128 sounds exist at once and each one that is
// heard holds a voice of the console. The system also keeps the registry of
// loaded sounds (IDs, name hashes, properties), the listeners and the 3D
// model of volume, pan and fade, the two streaming sounds, and the life
// cycle of every other sound system.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Mutex.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/physics/Orvan_OrientedVolume.h"

class Orvan_Bounding_Box;
class Orvan_Handle_List;
class Orvan_Tracking_Handle_List;

typedef u32 Orvan_Sound_ID;

// A loaded sound's properties, by loaded index.
struct Orvan_Sound_Properties
{
    enum
    {
        PITCH,
        VOLUME,
        INNER_RADIUS,
        FAR_RADIUS,
    };
    // -1: the sound plays its own data; else the loaded index it plays.
    i32 m_iPlatformIndex = -1;
    // The name registered for the sound, 0 for none.
    u32 m_uNameHash = 0;
    // Pitch and volume factors, default inner and far radius.
    f32 m_afProperties[4] = {1.0f, 1.0f, 1.0f, 20.0f};
};

struct Orvan_Cuboid3dSoundData
{
    Orvan_Vector_3 m_xInner = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xFar = {0.0f, 0.0f, 0.0f};
};

// One active sound, by handle.
struct Orvan_ActiveSoundSample
{
    i32 m_iVoice = -1;
    Orvan_Sound_ID m_uSoundID = 0;
    i32 m_iLoadedIndex = -1;
    f32 m_fVolume = 1.0f;
    f32 m_fPitch = 1.0f;
    f32 m_fForcedPan = 0.5f;
    f32 m_fForcedFade = 1.0f;
    // Flags in bits 0-23, the count of silent frames in bits 24-31.
    u32 m_uFlags = 0;
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    f32 m_fInnerRadius = 0.0f;
    f32 m_fFarRadius = 0.0f;
    Orvan_Cuboid3dSoundData m_xCuboid;
    Orvan_OrientedVolume m_xBoundingVolume;
    // Stored with w negated.
    Orvan_Quat m_xOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
};

// The registry's trees: sound ID to loaded index, name hash to sound ID.
class Orvan_Sound_Handler
{
public:
    Orvan_Sound_Handler() = default;
    ~Orvan_Sound_Handler();
    Orvan_Sound_Handler(const Orvan_Sound_Handler&) = delete;
    Orvan_Sound_Handler& operator=(const Orvan_Sound_Handler&) = delete;

    // Unloads every sound of the ID tree and empties both trees.
    void Reset();

    Orvan_TemplateHashTree<int> m_xIDTree;
    Orvan_TemplateHashTree<Orvan_Sound_ID> m_xNameTree;
};

class Orvan_Sound_System
{
public:
    enum SoundGroup
    {
        SOUND_GROUP_EFFECTS = 0,
        SOUND_GROUP_MUSIC = 1,
        SOUND_GROUP_COUNT = 2,
    };
    typedef i32 ReverbType;

    static constexpr int MAX_ACTIVE_SOUNDS = 128;
    static constexpr int MAX_LOADED_SOUNDS = 1536;
    static constexpr int MAX_LISTENERS = 4;
    // The ID a loader passes to have one made.
    static constexpr Orvan_Sound_ID MAKE_DYNAMIC_ID = 0x7FFFFFFF;
    static constexpr u32 SILENT_FRAMES_BEFORE_RELEASE = 10;

    enum : u32
    {
        FLAG_FOLLOWS_PITCH_SCALE = 0x200,
        FLAG_PREFERS_EQ = 0x400,
        FLAG_USE_ORIENTATION = 0x800,
        FLAG_INVERT_BOUNDING_VOLUME = 0x1000,
        FLAG_USE_BOUNDING_VOLUME = 0x2000,
        FLAG_PAUSED = 0x4000,
        FLAG_FORCED_PAN_AND_FADE = 0x8000,
        FLAG_AUTO_RELEASE = 0x80000,
        FLAG_CUBOID_FALLOFF = 0x100000,
        FLAG_SPATIAL = 0x200000,
        FLAG_3D = 0x400000,
        FLAG_LOOPING = 0x800000,
        FLAGS_AFTER_CREATE = 0x200200,
        SILENT_COUNT_SHIFT = 24,
    };

    // ---- life cycle ----------------------------------------------------------
    static void Initialise();
    static void Shutdown();
    static void Reset();
    static void Update();

    // ---- active sounds -------------------------------------------------------
    static int CreateSound(Orvan_Sound_ID uID);
    // True when playing or, for a looping sound, waiting to become audible.
    static bool PlaySound(int iHandle, bool bLooping);
    static bool SoundIsPlaying(int iHandle);
    static void DestroySound(int& riHandle);
    // The sound plays on and is destroyed once it stops.
    static void FinishedWithSoundHandle(int& riHandle);
    // A fire-and-forget sound at an optional position with far and inner
    // radius (-1.0: the property default), volume and pitch.
    static void PlayOneShotSound(Orvan_Sound_ID uID, const Orvan_Vector_3* pxPosition, float fFarRadius,
                                 float fInnerRadius, float fVolume, float fPitch);
    static void SetSoundVolume(int iHandle, float fVolume);
    static void SetSoundPitch(int iHandle, float fPitch);
    static void SetSoundPitchUsesTimeScale(int iHandle, bool bFollows, float fPitch);
    // Destroys every auto-release sound.
    static void StopAll();
    static void PauseAll();
    static void UnpauseAll();
    // Counted: every pause needs its unpause. True also stops every stream.
    static void PauseAllSystems(bool bStopStreams);
    static void UnpauseAllSystems();
    static float GetSoundGroupVolume(SoundGroup eGroup);
    static bool IsMuted() { return s_bMuteSoundFX && s_bMuteMusic; }

    // ---- positional model ------------------------------------------------------
    static void SetUseAutomaticSoundCentre(bool bUse) { s_bUseAutomaticSoundCentre = bUse; }
    static bool GetUseAutomaticSoundCentre() { return s_bUseAutomaticSoundCentre; }
    // Listener 0 to 3; others are refused.
    static void SetSoundCentre(int iIndex, const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);
    static void SetSoundPosition(int iHandle, const Orvan_Vector_3& xPosition, bool bPrefersEQ);
    static void SetSoundRadius(int iHandle, float fInnerRadius, float fFarRadius);
    static void SetSoundCuboidParameters(int iHandle, const Orvan_Vector_3& xInner, const Orvan_Vector_3& xFar);
    static void SetSoundUseCuboidFalloff(int iHandle, bool bUse);
    static void SetSoundSpatial(int iHandle, bool bSpatial);
    static void SetSoundForcedPanAndFade(int iHandle, float fPan, float fFade);
    static void SetSoundBoundingBox(int iHandle, const Orvan_OrientedVolume& xVolume);
    static void SetSoundUseBoundingBox(int iHandle, bool bUse);
    static void SetSoundInvertBoundingBox(int iHandle, bool bInvert);
    static void SetSoundOrient(int iHandle, const Orvan_Quat& xOrientation);
    static void SetSoundUseOrient(int iHandle, bool bUse);
    static int Create3dSound(Orvan_Sound_ID uID, const Orvan_Vector_3* pxPosition, float fFarRadius,
                             float fInnerRadius);
    // True when the volume is not 0.0.
    static bool Calculate3dVolumePanAndFade(int iHandle, float* pfVolume, float* pfPan, float* pfFade);
    static float GetCuboidVolumeFalloff(const Orvan_Cuboid3dSoundData* pxCuboid, const Orvan_Vector_3* pxOffset);
    // Some listener nearer than the radius (strictly).
    static bool IsSphereInRange(const Orvan_Vector_3& xCentre, float fRadius);
    // Some listener inside the box, bounds included.
    static bool IsBBInRange(const Orvan_Bounding_Box& xBox);

    // ---- streaming sounds ------------------------------------------------------
    static int CreateStreamingSound(const char* pszName, SoundGroup eGroup);
    static void PlayStreamingSound(int iHandle, bool bLooping, bool bFlag);
    static void PauseStreamingSound(int iHandle);
    static void ResumeStreamingSound(int iHandle);
    static void StopStreamingSound(int iHandle);
    static void ReleaseStreamingSound(int iHandle);
    static bool StreamingSoundIsReady(int iHandle);
    static bool StreamingSoundIsFinished(int iHandle);
    static float GetStreamingSoundLength(int iHandle);
    static float GetStreamingSoundPosition(int iHandle);
    static void StreamingSoundSetVolume(int iHandle, float fVolume);
    static void EnsureAllStreamingSoundsAreStopped();
    // Streaming handles in use.
    static int GetNumStreamingSoundsInUse();

    // ---- registry --------------------------------------------------------------
    // 0 for a name that is not registered.
    static Orvan_Sound_ID GetSoundIDFromHash(unsigned int uHash);
    static Orvan_Sound_Properties* GetSoundPropertiesByID(Orvan_Sound_ID uID);
    // 1 when loaded. The file is positioned at the sound's data.
    static int LoadSoundFromResourceFile(int iFile, int iBytes, unsigned int uID, const char* pszName);
    // The loaded index, -1 on failure; the console layer keeps the data.
    static int SoundLoadedByPlatformCode(unsigned int uID, unsigned int uNameHash);
    static void LoadSoundIDMapping(Orvan_Sound_ID uNewID, Orvan_Sound_ID uTargetID, unsigned int uTargetNameHash);
    static void LoadCoreProjectSounds();
    static bool Project_ShouldLoadSound(Orvan_Sound_ID) { return true; }
    static void TraverseUnloadSound(unsigned int uID, int* piLoadedIndex);
    // The loaded index of an ID (with the chain), -1 when not registered.
    static int GetLoadedIndex(Orvan_Sound_ID uID);

    // ---- the console halves ------------------------------------------------------
    static int PlatformInitialise();
    static void PlatformShutdown();
    static void PlatformReset();
    static void PlatformSetResetPoint();
    static void PlatformUpdate();
    static bool PlatformLoadSoundFromResource(int iFile, int iBytes, int iLoadedIndex);
    static bool PlatformUnloadSound(int iLoadedIndex);
    static bool PlatformCreateSound(int iLoadedIndex, int iVoice, bool bPrefersEQ, bool bHardwarePan);
    static bool PlatformPlaySound(int iVoice, bool bLooping);
    static bool PlatformDestroySound(int iVoice);
    static bool PlatformSoundIsPlaying(int iVoice);
    static bool PlatformSetSoundVolumePanAndFade(int iVoice, float fVolume, float fPan, float fFade);
    static bool PlatformSetSoundPitch(int iVoice, float fPitch);
    static bool PlatformPauseSound(int iVoice);
    static bool PlatformUnpauseSound(int iVoice);
    static int Platform_GetMaxSoundsWithEQ();
    static float Platform_GetSoundGroupVolume(SoundGroup eGroup);
    static void Platform_SetSoundGroupVolume(SoundGroup eGroup, float fVolume);
    static void Platform_SetReverb(ReverbType eType);
    static int Platform_GetMaxStreamingSounds();
    static bool Platform_CreateStreamingSound(int iHandle, const char* pszName, SoundGroup eGroup);
    static void Platform_PlayStreamingSound(int iHandle, bool bLooping, bool bFlag);
    static void Platform_StopStreamingSound(int iHandle);
    static void Platform_PauseStreamingSound(int iHandle);
    static void Platform_ResumeStreamingSound(int iHandle);
    static void Platform_ReleaseStreamingSound(int iHandle);
    static void Platform_SetStreamingSoundVolume(int iHandle, float fVolume);
    static float Platform_GetStreamingSoundLength(int iHandle);
    static float Platform_GetStreamingSoundPosition(int iHandle);
    static bool Platform_StreamingSoundIsFinished(int iHandle);
    static bool Platform_StreamingSoundIsReady(int) { return true; }
    static void Platform_EnsureAllStreamingSoundsAreStopped() {}

    // The game's hooks: false makes the sound inaudible for the frame.
    static void Project_Update() {}
    static bool Project_Adjust3dVolumePanAndFade(int, float&, float&, float&) { return true; }
    static bool Project_Adjust2dVolume(int, float&) { return true; }

    // The record of a handle in use; null otherwise (tests and the event
    // system look at it).
    static const Orvan_ActiveSoundSample* GetActiveSound(int iHandle);
    // Voices in use, on either list.
    static int GetNumVoicesInUse();

    // ---- state -------------------------------------------------------------------
    static Orvan_ActiveSoundSample* s_pxActiveSounds;
    static Orvan_Tracking_Handle_List* s_pxActiveSoundHandleList;
    static Orvan_Tracking_Handle_List* s_pxPlayingSoundHandleListWithEQ;
    static Orvan_Tracking_Handle_List* s_pxPlayingSoundHandleListWithoutEQ;
    static Orvan_Tracking_Handle_List* s_pxStreamingSoundList;
    static Orvan_Sound_Properties* s_pxSoundProperties;
    static int s_iMaxPlayingSounds;
    static int s_iMaxPlayingSoundsWithEQ;
    static float s_fPitchScale;
    static bool s_b3dSoundEQDefault;
    static bool s_bMuteSoundFX;
    static bool s_bMuteMusic;
    static float s_fSoundGroupVolume[SOUND_GROUP_COUNT];
    static u32 s_uNumSystemPauses;
    static ReverbType s_eCurrentReverbType;

    static Orvan_Vector_3 s_axSoundCentre[MAX_LISTENERS];
    static Orvan_Matrix_3x3 s_axSoundOrientation[MAX_LISTENERS];
    static int s_iNumSplitScreens;
    static bool s_bUseAutomaticSoundCentre;

    static Orvan_Sound_Handler s_xPermanentHandler;
    static Orvan_Sound_Handler s_xResettableHandler;
    static Orvan_Sound_Handler* s_pxCurrentHandler;
    static u32 s_uNextDynamicSIDIndex;
    static Orvan_Handle_List* s_pxLoadedIndexList;

    // Held by the level loading thread while it fills the sound tables, and
    // by the main thread while it reads them, so neither meets the other
    // halfway.
    static Orvan_Mutex s_xDataLock;

private:
    static void UpdateSound(int iHandle);
    static bool PlaySoundInternal(int iHandle, float fVolume, float fPan, float fFade);
    static void DestroyStep(int iHandle);
    static void UpdateListeners();
    static void UpdatePitchScale();
    static bool RegisterID(Orvan_Sound_ID uID, int& riLoadedIndex);
    static Orvan_Sound_ID MakeDynamicID();
    static bool ConsoleCmd_Mute(bool bHelp);
};

// Holds the sound data lock for a scope.
class Orvan_SoundDataLock
{
public:
    Orvan_SoundDataLock() { Orvan_Sound_System::s_xDataLock.Lock(); }
    ~Orvan_SoundDataLock() { Orvan_Sound_System::s_xDataLock.Unlock(); }
    Orvan_SoundDataLock(const Orvan_SoundDataLock&) = delete;
    Orvan_SoundDataLock& operator=(const Orvan_SoundDataLock&) = delete;
};
