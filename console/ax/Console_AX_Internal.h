#pragma once
// Shared by the parts of console/ax: the voice and channel records, the mix
// of one frame and the outputs.
#include "console/ax/Console_AX.h"

namespace Console::AX
{
// Bytes of mapped sample memory from a byte address; null when [uAddress,
// uAddress + uBytes) is not inside one mapping. The cache speeds up the
// common case of reading the same mapping again.
struct MappingCache
{
    std::uint32_t uAddress = 0;
    std::uint32_t uBytes = 0;
    const std::uint8_t* pData = nullptr;
};
const std::uint8_t* SampleBytes(std::uint32_t uAddress, std::uint32_t uBytes, MappingCache& rxCache);

struct ChannelSettings
{
    std::uint32_t uMode = MIX_MODE_MUTE;
    int iInput = -960;
    int iPan = 64;
    int iSurroundPan = 127;
    int iFader = 0;
};

struct Voice
{
    int iIndex = 0;
    bool bInUse = false;
    std::uint32_t uPriority = 0;
    DropCallback pfnDrop = nullptr;
    std::uintptr_t uUser = 0;

    // What the callers set.
    std::uint16_t uState = STATE_STOP;
    std::uint16_t uType = 0;
    std::uint32_t uSrcType = 0;
    std::uint32_t uRatio = 0x10000; // 16.16
    VoiceAddress xAddress = {};
    AdpcmState xAdpcm = {};
    AdpcmLoopState xLoop = {};

    // The interpolator: the two source samples around the play position and
    // whether each is a sample of the sound (false past its end).
    bool bPrimed = false;
    std::int32_t aiSample[2] = {0, 0};
    bool abReal[2] = {false, false};
    std::uint32_t uFraction = 0;
    bool bSourceEnded = false;
    MappingCache xCache;

    // The mixer channel: what callers wrote since the last UpdateSettings,
    // what is heard, and the gains reached at the end of the last frame.
    bool bChannelInUse = false;
    bool bChannelDirty = false;
    ChannelSettings xPending;
    ChannelSettings xActive;
    float fGainLeft = 0.0f;
    float fGainRight = 0.0f;
};

// One decoding step of a voice: the next source sample, or false when the
// voice has stopped (its end without a loop, or memory it cannot read).
bool NextSample(Voice& rxVoice, std::int32_t& riSample);

// The frame mix, with the lock held: adds every running voice into the
// stereo pairs of pfMix (FRAME_SAMPLES pairs).
void MixVoices(float* pfMix);
// Left and right gains of a channel's settings.
void ChannelGains(const ChannelSettings& rxSettings, float& rfLeft, float& rfRight);

// Frees every voice and forgets every mapping (Quit).
void ForgetAll();
} // namespace Console::AX
