#pragma once
// Sound. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

typedef u32 Orvan_Sound_ID;
class Orvan_Vector_3;

// A loaded sound's properties; words 2 to 5 are the four settable ones.
struct Orvan_Sound_Properties
{
    u32 m_auWords[2];
    f32 m_afProperties[4];
};

class Orvan_Sound_System
{
public:
    // Sounds are not loaded yet: data is refused, nothing is found, mappings are dropped.
    static int LoadSoundFromResourceFile(int iFile, int iBytes, unsigned int uID, const char* pszName);
    static void LoadSoundIDMapping(Orvan_Sound_ID uFrom, Orvan_Sound_ID uTo, unsigned int uParameter);
    static Orvan_Sound_Properties* GetSoundPropertiesByID(Orvan_Sound_ID uID);
    // The sound id of a sound name hash; 0 for an unknown one.
    static Orvan_Sound_ID GetSoundIDFromHash(unsigned int uHash);
    // A fire-and-forget sound at an optional position with its two radii,
    // volume and pitch.
    static void PlayOneShotSound(Orvan_Sound_ID uID, const Orvan_Vector_3* pxPosition, float fRadiusA,
                                 float fRadiusB, float fVolume, float fPitch);
    static void Update() {}
    static void SetUseAutomaticSoundCentre(bool bUse) { s_bUseAutomaticSoundCentre = bUse; }
    static bool GetUseAutomaticSoundCentre() { return s_bUseAutomaticSoundCentre; }
    static bool s_bUseAutomaticSoundCentre;
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // Counted: every pause needs its unpause.
    static void PauseAllSystems(bool bIncludeMusic);
    static void UnpauseAllSystems();
    static int s_iPauseCount;
};

// Chunk "SDMA": sound event mapping. Until its reader is built the chunk is skipped.
class Orvan_Chunk_SoundEvent_Mapping : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "SDPH": sound event phonons. Until its reader is built the chunk is skipped.
class Orvan_Chunk_SoundEvent_Phonon : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "SDSM": sound event samples. Until its reader is built the chunk is skipped.
class Orvan_Chunk_SoundEvent_Sample : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "PHON": phonons. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Phonons : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "SBSN": streamed background sound. Until its reader is built the chunk is skipped.
class Orvan_Chunk_StreamingBackgroundSound : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "SDGS": sound event settings. Until its reader is built the chunk is skipped.
class Orvan_Chunk_SoundEvent_GlobalSettings : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "MMUS": interactive music. Until its reader is built the chunk is skipped.
class Orvan_Chunk_MetaMusic : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "SDEV": sound events. Until its reader is built the chunk is skipped.
class Orvan_Chunk_SoundEvent_Event : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "SDMX": the sound mixer. Until its reader is built the chunk is skipped.
class Orvan_Chunk_SoundEvent_Mixer : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// The streamed-sound table of a resource. Not read yet: refused.
class Orvan_Chunk_ResourceFile_Wii_StreamedSounds
{
public:
    static int Process(const Orvan_Chunk_Header& rxHeader, int iFile);
};
