#pragma once
// The console's sound tables: the load state of every loaded index, the
// sounds streamed from disc files, and the kind of every voice, which plays
// a sound held in memory (Orvan_AX) or one streamed from a file (its own
// stream player).
#include "engine/core/Orvan_Types.h"

class Orvan_Chunk_Header;
class Orvan_Vela_Reel;

class Orvan_Vela_Sound
{
public:
    enum : u32
    {
        LOAD_STATE_NONE = 0,
        LOAD_STATE_PERMANENT = 1,
        LOAD_STATE_LEVEL = 2,
        LOAD_STATE_STREAMED = 3,
    };
    static constexpr int MAX_VOICES = 48;
    static constexpr int MAX_LOADED_SOUNDS = 1536;
    static constexpr u32 MAX_FILENAMES = 4;
    static constexpr u32 PATH_SIZE = 128;

    struct FileData
    {
        u32 uOffset = 0;
        u32 uSize = 0;
        i32 iFilename = -1;
    };
    struct Filename_Entry
    {
        i32 iEntry = -1;
        char acPath[PATH_SIZE] = {};
    };

    // Returns the number of voices.
    static int Initialise();
    static void Shutdown();
    static void Update();
    static void Reset();
    static void SetResetPoint();
    static bool LoadSoundFromResource(int iFile, int iBytes, int iLoadedIndex);
    static bool UnloadSound(int iLoadedIndex);
    static bool CreateSound(int iLoadedIndex, int iVoice);
    static bool PlaySound(int iVoice, bool bLooping);
    static bool DestroySound(int iVoice);
    static bool IsSoundPlaying(int iVoice);
    static bool SetSoundVolumePanAndFade(int iVoice, float fVolume, float fPan, float fFade);
    static bool SetSoundPitch(int iVoice, float fPitch);
    static bool PauseSound(int iVoice);
    static bool UnpauseSound(int iVoice);
    // Takes the next filename entry for a file of streamed sounds; false
    // when all are in use.
    static bool InitStreamedSounds(const char* pszFilename);
    // The loaded index, below 0 when the sound was not registered.
    static int AddStreamingSoundData(unsigned int uID, int iOffset, int iSize, unsigned int uNameHash);

    static u32 s_axSoundLoadStatus[MAX_LOADED_SOUNDS];
    static FileData s_axSoundFileData[MAX_LOADED_SOUNDS];
    static Filename_Entry s_axSoundFilenames[MAX_FILENAMES];
    static u32 s_uNumFilenames;
    static u32 s_uPermanentFilenames;
    static bool s_abActiveSoundTypes[MAX_VOICES];
    static Orvan_Vela_Reel* s_axActiveReels;
};

// The table of a resource file's streamed sounds: a reserved word, a count,
// then (name hash, offset, size) per sound.
class Orvan_Chunk_ResourceFile_Vela_StreamedSounds
{
public:
    static constexpr u32 RECORD_BYTES = 12;
    static int Process(const Orvan_Chunk_Header& rxHeader, int iFile);
};
