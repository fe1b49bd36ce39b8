#pragma once
// The voice layer over the console's audio library: DSP ADPCM sounds held in
// the second memory bank, 48 voices, and the conversion of volume, pan, fade
// and pitch into the library's channel and voice settings.
#include "engine/core/Orvan_Types.h"

namespace Console::AX
{
struct Voice;
}

class Orvan_AX
{
public:
    static constexpr int MAX_VOICES = 48;
    static constexpr int MAX_LOADED_SOUNDS = 1536;
    static constexpr u32 HEADER_BYTES = 96;
    static constexpr u32 OUTPUT_RATE = 32000;
    static constexpr u32 ZERO_BUFFER_BYTES = 256;
    // Rates a sound may declare; above it a voice could not keep up.
    static constexpr u32 MAX_SAMPLE_RATE = 8 * OUTPUT_RATE;

    // The fields of the 96-byte header that the layer uses.
    struct Header
    {
        u32 uSampleRate = 0;
        u32 uStartAddress = 0;
        u32 uEndAddress = 0;
        i16 aiCoefficients[16] = {};
        u16 uGain = 0;
        u16 uPredScale = 0;
        i16 iHistory1 = 0;
        i16 iHistory2 = 0;
    };
    struct ActiveSound
    {
        // Null for none; the drop callback nulls it.
        Console::AX::Voice* pxVoice = nullptr;
        i32 iLoadedIndex = -1;
        bool bPaused = false;
    };
    struct LoadedSound
    {
        Header xHeader;
        u8* pucData = nullptr;
        u32 uDataBytes = 0;
        // The data's byte address for the voices.
        u32 uAddress = 0;
    };

    static void Initialise();
    static void Shutdown();
    static void Reset() {}
    static void Update() {}

    // Reads the header and uBytes - 96 bytes of sample data from the file.
    static bool LoadSoundFromResource(int iFile, int iBytes, int iLoadedIndex);
    static bool UnloadSound(int iLoadedIndex);
    static bool CreateSound(int iVoice, int iLoadedIndex);
    static bool PlaySound(int iVoice, bool bLooping);
    static bool PauseSound(int iVoice);
    static bool UnpauseSound(int iVoice);
    static bool DestroySound(int iVoice);
    static bool IsSoundPlaying(int iVoice);
    static bool SetVolume(int iVoice, float fVolume);
    static void SetSoundFXVolume(float fVolume);
    static bool SetPitch(int iVoice, float fPitch);
    static bool SetPan(int iVoice, float fPan);
    static bool SetFade(int iVoice, float fFade);

    // Whole decibels of a volume: 20 log10 v, -96 at or below 10^-4.8.
    static float Decibels(float fVolume);
    // The header from its 96 big-endian bytes; false when it does not suit
    // uDataBytes of sample data (an end past the data, a start past the end,
    // a rate of 0 or above MAX_SAMPLE_RATE).
    static bool ParseHeader(const u8* pucBytes, u32 uDataBytes, Header& rxHeader);

    static void AXAudioFrameCallBack();
    static void VoiceDropCallback(Console::AX::Voice* pxVoice);

    static ActiveSound s_axActiveSounds[MAX_VOICES];
    static LoadedSound s_axLoadedSounds[MAX_LOADED_SOUNDS];
    static bool s_bInitialised;
    static u8* s_pcZeroBuffer;
    static u32 s_uZeroBuffer;
    static i32 s_iSoundFXVolume;
};
