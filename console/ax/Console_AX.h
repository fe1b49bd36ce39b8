#pragma once
// Host stand-in for the console's audio libraries: voices that play DSP ADPCM
// or PCM sample memory at a rate ratio, one mixer channel per voice (input
// level, pan, surround pan, mute), the audio frame callback, and the output.
// Frames of 96 stereo samples at 32 kHz are mixed and handed to an SDL2
// device, a WAV file, nothing, or the caller (tests step frames themselves).
//
// Every call takes the interrupt lock of console/os, under which the frames
// are mixed and the callbacks run, so a voice never changes halfway through
// a frame. Voice writes (state, addresses, decoder state, rate) are heard
// from the next frame; channel writes from the frame after the next
// UpdateSettings, which the frame callback calls.
#include <cstddef>
#include <cstdint>

namespace Console::AX
{
constexpr int SAMPLE_RATE = 32000;
constexpr int FRAME_SAMPLES = 96;
constexpr int MAX_VOICES = 64;
// The highest rate ratio a voice plays at; higher ratios are held to it.
constexpr float MAX_RATIO = 16.0f;

// ---- sample memory ------------------------------------------------------------

// Makes host bytes readable by voices. The result is the byte address the
// console's DSP knows them by (nibble addresses are twice it), 0 when the
// address space is full. The bytes must stay until they are unmapped.
std::uint32_t MapSampleMemory(const void* pData, std::size_t uBytes);
// Voices still reading the memory stop first. Unknown addresses are ignored.
void UnmapSampleMemory(std::uint32_t uAddress);

// ---- voices -------------------------------------------------------------------

struct Voice;
// Told, under the interrupt lock, that a voice was taken away; the voice is
// free once the callback returns.
typedef void (*DropCallback)(Voice* pxVoice);

enum : std::uint16_t
{
    STATE_STOP = 0,
    STATE_RUN = 1,
};
enum : std::uint16_t
{
    FORMAT_ADPCM = 0,
    FORMAT_PCM16 = 10,
    FORMAT_PCM8 = 25,
};

struct AdpcmState
{
    std::int16_t aiCoefficients[16];
    std::uint16_t uGain;
    std::uint16_t uPredScale;
    std::int16_t iHistory1;
    std::int16_t iHistory2;
};
struct AdpcmLoopState
{
    std::uint16_t uPredScale;
    std::int16_t iHistory1;
    std::int16_t iHistory2;
};
// Addresses count nibbles for ADPCM, samples for PCM: the address of a byte
// times two, times one half or one.
struct VoiceAddress
{
    std::uint16_t uLooping;
    std::uint16_t uFormat;
    std::uint32_t uLoop;
    std::uint32_t uEnd;
    std::uint32_t uCurrent;
};

// A free voice, else the voice of lowest priority below uPriority (dropped
// first), else null.
Voice* AcquireVoice(std::uint32_t uPriority, DropCallback pfnDrop, std::uintptr_t uUser);
void FreeVoice(Voice* pxVoice);
std::uintptr_t GetVoiceUser(const Voice* pxVoice);
int GetVoiceIndex(const Voice* pxVoice);

void SetVoiceAdpcm(Voice* pxVoice, const AdpcmState& rxState);
void SetVoiceAdpcmLoop(Voice* pxVoice, const AdpcmLoopState& rxLoop);
void SetVoiceType(Voice* pxVoice, std::uint16_t uType);
void SetVoiceSrcType(Voice* pxVoice, std::uint32_t uType);
// Samples of the source per output sample; NaN and negatives count as 0
// (the voice holds its place and is silent).
void SetVoiceSrcRatio(Voice* pxVoice, float fRatio);
void SetVoiceAddress(Voice* pxVoice, const VoiceAddress& rxAddress);
void SetVoiceState(Voice* pxVoice, std::uint16_t uState);
std::uint16_t GetVoiceState(const Voice* pxVoice);
// Where the voice reads next; the loop address once a voice that does not
// loop has played past its end.
std::uint32_t GetVoiceCurrentAddress(const Voice* pxVoice);

// ---- the mixer channel of each voice ----------------------------------------

// Levels are tenths of a decibel (-960 and below: silent); pans run 0 to 127,
// pan 0 left, surround pan 127 in front. Mode bit 8 mutes.
constexpr std::uint32_t MIX_MODE_MUTE = 8;
void InitChannel(Voice* pxVoice, std::uint32_t uMode, int iInput, int iAux1, int iAux2, int iAux3, int iPan,
                 int iSurroundPan, int iFader);
void SetInput(Voice* pxVoice, int iTenthsOfDecibel);
void SetPan(Voice* pxVoice, int iPan);
void SetSurroundPan(Voice* pxVoice, int iSurroundPan);
void Mute(Voice* pxVoice);
void UnMute(Voice* pxVoice);
void ReleaseChannel(Voice* pxVoice);
// What the callers last wrote to a voice's channel (heard or not yet); false
// for a voice without a channel.
struct ChannelState
{
    std::uint32_t uMode;
    int iInput;
    int iPan;
    int iSurroundPan;
};
bool GetChannel(const Voice* pxVoice, ChannelState& rxState);
float GetVoiceSrcRatio(const Voice* pxVoice);
// Channel writes since the last call become audible from the next frame.
void UpdateSettings();

// ---- the library ---------------------------------------------------------------

enum Output
{
    // Headless runs write the WAV file the host settings name, else nothing;
    // windowed runs play through the SDL2 device, else nothing.
    OUTPUT_AUTO,
    OUTPUT_DEVICE,
    OUTPUT_WAV,
    OUTPUT_NULL,
    // Nothing mixes until the caller asks for frames (RenderFrames).
    OUTPUT_MANUAL,
};
// Chooses the output of the next Init; the path is copied.
void SetOutput(Output eOutput, const char* szWavPath = nullptr);

typedef void (*FrameCallback)();
// Starts the library: no voices in use, the clock at 0. A second call does
// nothing until Quit.
void Init();
// Stops the output (a WAV file is completed), frees every voice, forgets the
// callback and the sample memory.
void Quit();
bool IsInitialised();
// Returns the previous callback. It runs once per frame after the mix.
FrameCallback RegisterCallback(FrameCallback pfnCallback);
// Stereo (2) or surround (3) and the like: kept, the output is stereo.
void SetMode(std::uint32_t uMode);
void SetSoundMode(std::uint32_t uMode);
// Which output Init chose (never OUTPUT_AUTO).
Output GetOutput();
// The WAV file could not be opened or written since the last Init: the
// failure was reported once, writing stopped, and the file's header counts
// the samples that reached it.
bool WavWriteFailed();
// Completes the WAV file from any thread, for a program ended before its
// shutdown: what was mixed goes to the file and its header counts it,
// nothing more is written to it, and nothing is reported. It takes only the
// file's own lock (waiting a moment at most for a thread writing it), never
// the library's, which a stuck thread may hold.
struct WavEnd
{
    enum State
    {
        NONE,     // no WAV file open (none asked for, or completed already)
        FINISHED, // complete, holding dSeconds of sound
        FAILED,   // a write failed: the header counts the dSeconds that reached it
        GONE,     // its name no longer leads to it (moved away, removed, replaced)
        BUSY,     // another thread held the file: left as it was
    };
    State eState = NONE;
    double dSeconds = 0.0;
};
WavEnd FinishWavNow();

// Null, WAV and manual outputs follow the console's tick counter: Pump mixes
// the frames its time has passed since Init (with manual time, exactly the
// same frames every run). A device pulls its own frames; Pump then does nothing.
void Pump();
// Mixes n frames at once into pOut (n x 96 x 2 samples, left first), or
// drops them for a null pOut. Manual output only; returns the frames mixed.
int RenderFrames(int iFrames, std::int16_t* pOut);
std::uint64_t GetFramesMixed();

// Sound from outside the voices (the movie kit's): called once per frame,
// with the library's lock held, to add FRAME_SAMPLES stereo pairs (in the
// scale of 16-bit samples) into pfMix. False when eight are added already.
typedef void (*SourceMix)(float* pfMix, void* pUser);
bool AddSource(SourceMix pfnMix, void* pUser);
// Once it returns, the source is not called again.
void RemoveSource(SourceMix pfnMix, void* pUser);

// Test hook: takes voice i away as a voice of higher priority would.
void DropVoice(int iIndex);

// ---- the decoder alone -------------------------------------------------------

// Decodes ADPCM from nibble uStart to uEnd inclusive (nibble 0 is the first
// frame header of pData) into at most iMax samples; returns the count. Reads
// only the uBytes given.
int DecodeAdpcm(const std::uint8_t* pData, std::size_t uBytes, const AdpcmState& rxState, std::uint32_t uStart,
                std::uint32_t uEnd, std::int16_t* pOut, int iMax);
} // namespace Console::AX
