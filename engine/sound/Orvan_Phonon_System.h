#pragma once
// Placed sound emitters (phonons): a sound event at a place in the level,
// with the fall-off shape the positional model gives it, an optional trigger
// volume and an active flag. Loaded from the level's SDPH chunks into a tree
// by GUID; every frame an active phonon that a listener can hear plays its
// event whenever its trigger holds, and one that is inactive or out of range
// gives its instance up. Sound-controller entities drive them.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/physics/Orvan_OrientedVolume.h"

class Orvan_Chunk_Stream;
class Orvan_Sound_Event;

class Orvan_Phonon
{
public:
    void Activate() { m_bActive = true; }
    void Deactivate() { m_bActive = false; }
    void Trigger()
    {
        m_bActive = true;
        m_bTriggerPending = true;
    }
    // Moves the phonon and the instance that plays it.
    void SetPosition(const Orvan_Vector_3& xPosition);
    void CalculateLargestRadius();

    u32 m_uGUID = 0;
    const Orvan_Sound_Event* m_pxSoundEvent = nullptr;
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    f32 m_fMinRadius = 0.0f;
    f32 m_fMaxRadius = 0.0f;
    Orvan_Vector_3 m_xCuboidMinExtents = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xCuboidMaxExtents = {0.0f, 0.0f, 0.0f};
    f32 m_fLargestRadius = 0.0f;
    Orvan_OrientedVolume m_xFalloffVolume;
    Orvan_Quat m_xOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    bool m_bUseCuboid = false;
    bool m_bInitiallyActive = false;
    bool m_bUseFalloffVolume = false;
    bool m_bInvertFalloffVolume = false;
    bool m_bUseOrientation = false;
    bool m_bTriggerByVolume = false;
    bool m_bTriggerSphere = false;
    bool m_bTriggerBox = false;
    f32 m_fTriggerRadius = 0.0f;
    Orvan_Bounding_Box m_xTriggerBox = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int m_iInstance = -1;
    bool m_bTriggerPending = true;
    bool m_bParametersChanged = false;
    bool m_bActive = false;
};

class Orvan_Phonon_Handler
{
public:
    static constexpr u32 NEW_GUID = 999;

    Orvan_Phonon_Handler() = default;
    // Silences every phonon, then frees them.
    ~Orvan_Phonon_Handler();
    Orvan_Phonon_Handler(const Orvan_Phonon_Handler&) = delete;
    Orvan_Phonon_Handler& operator=(const Orvan_Phonon_Handler&) = delete;

    // Null while the tree is walked or when the GUID is taken.
    Orvan_Phonon* AllocatePhonon(unsigned int uGUID);
    // The phonon of a GUID, or null.
    Orvan_Phonon* FindPhonon(unsigned int uGUID);
    static void UpdatePhonon(unsigned int uGUID, Orvan_Phonon* pxPhonon);
    static void SilencePhonon(unsigned int uGUID, Orvan_Phonon* pxPhonon);

    Orvan_TemplateHashTree<Orvan_Phonon> m_xTree;
};

class Orvan_Phonon_System
{
public:
    static constexpr u32 FIRST_GUID = 100000;

    static void Initialise() {}
    static void Silence();
    static void Reset();
    static void Shutdown();
    // The frame's walk: every phonon updated, the playing ones counted.
    static void UpdateAll();

    static Orvan_Phonon_Handler s_xHandler;
    static u32 s_uNextGuid;
    static bool s_bDisablePhonons;
    static u32 s_uNumPlayingPhonons;
};

// Chunk "SDPH": phonon records, versions 0 and 1.
class Orvan_Chunk_SoundEvent_Phonon : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "PHON": accepted and ignored; phonons come from SDPH.
class Orvan_Chunk_Phonons : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int) const { return 0; }
};
