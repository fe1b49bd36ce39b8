// Voices, their mixer channels, the sample memory they read and the mix of
// one frame. Everything runs under the interrupt lock.
#include "console/ax/Console_AX_Internal.h"

#include "console/os/Console_OS.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Console::AX
{
namespace
{
// Keeps a fixed pool of voices and a sorted list of mapped sample memory, and adds the running
// voices and added sources into one stereo frame. A caller maps bytes, acquires a voice, sets its
// address, decoder state and channel, then sets it running; MixVoices pulls its samples through
// Advance and NextSample, which finds bytes with SampleBytes. Channel setters write pending
// settings, UpdateSettings makes them active, and MixVoice glides the gains there. SampleBytes,
// MixVoices and ForgetAll take no lock, so their caller must hold it.
struct Mapping
{
    std::uint32_t uAddress;
    std::uint32_t uBytes;
    const std::uint8_t* pData;
};

// Mappings start above zero, so that 0 means none, and lie apart by a gap,
// so that a voice running off one never reads the next.
constexpr std::uint32_t FIRST_ADDRESS = 0x10000;
constexpr std::uint32_t ALIGNMENT = 32;
constexpr std::uint32_t GAP = 32;
// Nibble addresses are twice byte addresses and must fit 32 bits.
constexpr std::uint64_t ADDRESS_LIMIT = 0x80000000ull;

// Kept sorted and free of overlap by MapSampleMemory; the binary search in SampleBytes depends on
// both.
std::vector<Mapping> s_axMappings; // by address
Voice s_axVoices[MAX_VOICES];

struct Lock
{
    Lock() { Console::OS::LockInterrupts(); }
    ~Lock() { Console::OS::UnlockInterrupts(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// Lets the setters ignore null and freed voices. Slots are reused, so a pointer kept past
// FreeVoice or a drop refers to whoever acquires the slot next.
bool Valid(const Voice* pxVoice)
{
    return pxVoice && pxVoice >= s_axVoices && pxVoice < s_axVoices + MAX_VOICES && pxVoice->bInUse;
}

// Clears the in-use mark and the mapping cache too, but carries the index over, since that is
// assigned only once, at start-up.
void ResetVoice(Voice& rxVoice)
{
    const int iIndex = rxVoice.iIndex;
    rxVoice = Voice();
    rxVoice.iIndex = iIndex;
}

// Must stay below s_axVoices: objects of one source file are constructed in order of definition,
// so the indices go into voices that already exist.
struct VoicesIndexed
{
    VoicesIndexed()
    {
        for (int i = 0; i < MAX_VOICES; ++i)
            s_axVoices[i].iIndex = i;
    }
} s_xVoicesIndexed;

std::uint32_t RatioToFixed(float fRatio)
{
    // Written as a negated test so that NaN, which fails the comparison, also gives 0.
    if (!(fRatio > 0.0f))
        return 0;
    if (fRatio > MAX_RATIO)
        fRatio = MAX_RATIO;
    return static_cast<std::uint32_t>(fRatio * 65536.0f + 0.5f);
}

// Decibels of tenths to a factor; -96 dB and below are silence.
float Level(int iTenths)
{
    if (iTenths <= -960)
        return 0.0f;
    if (iTenths > 60)
        iTenths = 60;
    // An amplitude factor is 10 to the power of decibels over 20, so tenths are divided by 200:
    // -60 gives about 0.501, the cap of 60 about 1.995.
    return std::pow(10.0f, static_cast<float>(iTenths) / 200.0f);
}
} // namespace

// ---- sample memory -----------------------------------------------------------

std::uint32_t MapSampleMemory(const void* pData, std::size_t uBytes)
{
    if (!pData || uBytes == 0 || uBytes > ADDRESS_LIMIT / 4)
        return 0;
    Lock xLock;
    // The first gap that fits, in address order.
    std::uint64_t uAt = FIRST_ADDRESS;
    std::size_t i = 0;
    for (; i < s_axMappings.size(); ++i)
    {
        if (uAt + uBytes + GAP <= s_axMappings[i].uAddress)
            break;
        // 100 bytes at 0x10000 end, with the gap, at 0x10084, which rounds up to 0x100A0 as the
        // next candidate.
        const std::uint64_t uAfter = std::uint64_t(s_axMappings[i].uAddress) + s_axMappings[i].uBytes + GAP;
        uAt = (uAfter + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    }
    if (uAt + uBytes >= ADDRESS_LIMIT)
        return 0;
    s_axMappings.insert(s_axMappings.begin() + static_cast<std::ptrdiff_t>(i),
                        Mapping{static_cast<std::uint32_t>(uAt), static_cast<std::uint32_t>(uBytes),
                                static_cast<const std::uint8_t*>(pData)});
    return static_cast<std::uint32_t>(uAt);
}

void UnmapSampleMemory(std::uint32_t uAddress)
{
    Lock xLock;
    auto it = std::find_if(s_axMappings.begin(), s_axMappings.end(),
                           [uAddress](const Mapping& m) { return m.uAddress == uAddress; });
    if (it == s_axMappings.end())
        return;
    const Mapping xGone = *it;
    s_axMappings.erase(it);
    for (Voice& rxVoice : s_axVoices)
    {
        // Done for stopped voices too: SampleBytes uses a matching cache without looking at the
        // list, and the caller may release the bytes once this returns.
        if (rxVoice.xCache.pData == xGone.pData)
            rxVoice.xCache = MappingCache();
        if (!rxVoice.bInUse || rxVoice.uState != STATE_RUN)
            continue;
        // A running voice that reads the memory stops now.
        const std::uint64_t uByte = rxVoice.xAddress.uFormat == FORMAT_ADPCM ? rxVoice.xAddress.uCurrent / 2
                                    : rxVoice.xAddress.uFormat == FORMAT_PCM16
                                        ? std::uint64_t(rxVoice.xAddress.uCurrent) * 2
                                        : rxVoice.xAddress.uCurrent;
        // uByte is a byte address in each format: ADPCM position 0x20010 and PCM16 position 0x8004
        // both mean 0x10008. A voice that only loops into the range later is stopped by its failed
        // read.
        if (uByte >= xGone.uAddress && uByte < std::uint64_t(xGone.uAddress) + xGone.uBytes)
            rxVoice.uState = STATE_STOP;
    }
}

const std::uint8_t* SampleBytes(std::uint32_t uAddress, std::uint32_t uBytes, MappingCache& rxCache)
{
    if (rxCache.pData && uAddress >= rxCache.uAddress && std::uint64_t(uAddress) + uBytes <=
                                                             std::uint64_t(rxCache.uAddress) + rxCache.uBytes)
        return rxCache.pData + (uAddress - rxCache.uAddress);
    // Finds the first mapping that starts above the address. The one before it is the only one
    // that can hold the address; if there is none, the address lies below all mappings.
    auto it = std::upper_bound(s_axMappings.begin(), s_axMappings.end(), uAddress,
                               [](std::uint32_t u, const Mapping& m) { return u < m.uAddress; });
    if (it == s_axMappings.begin())
        return nullptr;
    --it;
    if (std::uint64_t(uAddress) + uBytes > std::uint64_t(it->uAddress) + it->uBytes)
        return nullptr;
    rxCache = MappingCache{it->uAddress, it->uBytes, it->pData};
    return it->pData + (uAddress - it->uAddress);
}

// ---- voices -----------------------------------------------------------------

Voice* AcquireVoice(std::uint32_t uPriority, DropCallback pfnDrop, std::uintptr_t uUser)
{
    Lock xLock;
    Voice* pxTaken = nullptr;
    for (Voice& rxVoice : s_axVoices)
    {
        if (!rxVoice.bInUse)
        {
            pxTaken = &rxVoice;
            break;
        }
    }
    if (!pxTaken)
    {
        Voice* pxLowest = nullptr;
        for (Voice& rxVoice : s_axVoices)
        {
            // Strictly lower in both tests: a voice of equal priority is not taken, and among
            // equally low ones the lowest index goes.
            if (rxVoice.uPriority < uPriority && (!pxLowest || rxVoice.uPriority < pxLowest->uPriority))
                pxLowest = &rxVoice;
        }
        if (!pxLowest)
            return nullptr;
        // Called while the voice is still in use, so the callback can read its user value; the
        // reset afterwards wipes whatever the callback wrote to the voice.
        if (pxLowest->pfnDrop)
            pxLowest->pfnDrop(pxLowest);
        pxTaken = pxLowest;
    }
    ResetVoice(*pxTaken);
    pxTaken->bInUse = true;
    pxTaken->uPriority = uPriority;
    pxTaken->pfnDrop = pfnDrop;
    pxTaken->uUser = uUser;
    return pxTaken;
}

void FreeVoice(Voice* pxVoice)
{
    Lock xLock;
    if (Valid(pxVoice))
        ResetVoice(*pxVoice);
}

std::uintptr_t GetVoiceUser(const Voice* pxVoice)
{
    Lock xLock;
    return Valid(pxVoice) ? pxVoice->uUser : 0;
}

int GetVoiceIndex(const Voice* pxVoice) { return pxVoice ? pxVoice->iIndex : -1; }

void SetVoiceAdpcm(Voice* pxVoice, const AdpcmState& rxState)
{
    Lock xLock;
    if (Valid(pxVoice))
        pxVoice->xAdpcm = rxState;
}

void SetVoiceAdpcmLoop(Voice* pxVoice, const AdpcmLoopState& rxLoop)
{
    Lock xLock;
    if (Valid(pxVoice))
        pxVoice->xLoop = rxLoop;
}

void SetVoiceType(Voice* pxVoice, std::uint16_t uType)
{
    Lock xLock;
    if (Valid(pxVoice))
        pxVoice->uType = uType;
}

void SetVoiceSrcType(Voice* pxVoice, std::uint32_t uType)
{
    Lock xLock;
    if (Valid(pxVoice))
        pxVoice->uSrcType = uType;
}

void SetVoiceSrcRatio(Voice* pxVoice, float fRatio)
{
    Lock xLock;
    if (Valid(pxVoice))
        pxVoice->uRatio = RatioToFixed(fRatio);
}

void SetVoiceAddress(Voice* pxVoice, const VoiceAddress& rxAddress)
{
    Lock xLock;
    if (!Valid(pxVoice))
        return;
    // Clearing bPrimed makes MixVoice fetch two fresh samples, and clearing bSourceEnded lets a
    // finished voice play again. The ADPCM history is not touched, so SetVoiceAdpcm must set it to
    // match the new place.
    pxVoice->xAddress = rxAddress;
    pxVoice->bPrimed = false;
    pxVoice->bSourceEnded = false;
    pxVoice->uFraction = 0;
}

void SetVoiceState(Voice* pxVoice, std::uint16_t uState)
{
    Lock xLock;
    if (Valid(pxVoice))
        pxVoice->uState = uState == STATE_RUN ? STATE_RUN : STATE_STOP;
}

std::uint16_t GetVoiceState(const Voice* pxVoice)
{
    Lock xLock;
    return Valid(pxVoice) ? pxVoice->uState : static_cast<std::uint16_t>(STATE_STOP);
}

std::uint32_t GetVoiceCurrentAddress(const Voice* pxVoice)
{
    Lock xLock;
    // Ahead of what is heard, because the interpolator has already read the sample after the play
    // position.
    return Valid(pxVoice) ? pxVoice->xAddress.uCurrent : 0;
}

void DropVoice(int iIndex)
{
    Lock xLock;
    if (iIndex < 0 || iIndex >= MAX_VOICES || !s_axVoices[iIndex].bInUse)
        return;
    Voice& rxVoice = s_axVoices[iIndex];
    if (rxVoice.pfnDrop)
        rxVoice.pfnDrop(&rxVoice);
    ResetVoice(rxVoice);
}

// ---- channels -------------------------------------------------------------------

void InitChannel(Voice* pxVoice, std::uint32_t uMode, int iInput, int, int, int, int iPan, int iSurroundPan,
                 int iFader)
{
    Lock xLock;
    if (!Valid(pxVoice))
        return;
    ChannelSettings xSettings;
    xSettings.uMode = uMode;
    xSettings.iInput = iInput;
    xSettings.iPan = std::clamp(iPan, 0, 127);
    xSettings.iSurroundPan = std::clamp(iSurroundPan, 0, 127);
    xSettings.iFader = iFader;
    // A new channel takes its settings at once and starts from them.
    pxVoice->bChannelInUse = true;
    pxVoice->bChannelDirty = false;
    pxVoice->xPending = xSettings;
    pxVoice->xActive = xSettings;
    // The gains jump to their target here, so a new channel does not glide over its first frame as
    // a later change would.
    ChannelGains(xSettings, pxVoice->fGainLeft, pxVoice->fGainRight);
}

namespace
{
// Common path of the channel setters: it changes the pending settings only, so several writes
// before UpdateSettings take effect together. Without a channel the write is dropped.
template <class F> void Write(Voice* pxVoice, F&& fnChange)
{
    Lock xLock;
    if (!Valid(pxVoice) || !pxVoice->bChannelInUse)
        return;
    fnChange(pxVoice->xPending);
    pxVoice->bChannelDirty = true;
}
} // namespace

void SetInput(Voice* pxVoice, int iTenths)
{
    Write(pxVoice, [iTenths](ChannelSettings& s) { s.iInput = iTenths; });
}

void SetPan(Voice* pxVoice, int iPan)
{
    Write(pxVoice, [iPan](ChannelSettings& s) { s.iPan = std::clamp(iPan, 0, 127); });
}

void SetSurroundPan(Voice* pxVoice, int iSurroundPan)
{
    Write(pxVoice, [iSurroundPan](ChannelSettings& s) { s.iSurroundPan = std::clamp(iSurroundPan, 0, 127); });
}

void Mute(Voice* pxVoice)
{
    Write(pxVoice, [](ChannelSettings& s) { s.uMode |= MIX_MODE_MUTE; });
}

void UnMute(Voice* pxVoice)
{
    Write(pxVoice, [](ChannelSettings& s) { s.uMode &= ~MIX_MODE_MUTE; });
}

void ReleaseChannel(Voice* pxVoice)
{
    Lock xLock;
    if (!Valid(pxVoice))
        return;
    // The gains are left alone: MixVoice aims for 0 without a channel, so a running voice fades
    // out over a frame and still moves through its samples.
    pxVoice->bChannelInUse = false;
    pxVoice->bChannelDirty = false;
    pxVoice->xPending = ChannelSettings();
    pxVoice->xActive = ChannelSettings();
}

bool GetChannel(const Voice* pxVoice, ChannelState& rxState)
{
    Lock xLock;
    if (!Valid(pxVoice) || !pxVoice->bChannelInUse)
        return false;
    rxState = {pxVoice->xPending.uMode, pxVoice->xPending.iInput, pxVoice->xPending.iPan,
               pxVoice->xPending.iSurroundPan};
    return true;
}

float GetVoiceSrcRatio(const Voice* pxVoice)
{
    Lock xLock;
    return Valid(pxVoice) ? static_cast<float>(pxVoice->uRatio) / 65536.0f : 0.0f;
}

void UpdateSettings()
{
    Lock xLock;
    for (Voice& rxVoice : s_axVoices)
    {
        if (!rxVoice.bInUse || !rxVoice.bChannelDirty)
            continue;
        rxVoice.xActive = rxVoice.xPending;
        rxVoice.bChannelDirty = false;
    }
}

// The pan law keeps the power: left cos, right sin of a quarter turn across
// the pan range. Surround pan folds into stereo: a sound behind the listener
// is 3 dB down.
void ChannelGains(const ChannelSettings& rxSettings, float& rfLeft, float& rfRight)
{
    if (rxSettings.uMode & MIX_MODE_MUTE)
    {
        rfLeft = rfRight = 0.0f;
        return;
    }
    const float fLevel = Level(rxSettings.iInput + rxSettings.iFader);
    const float fAngle = static_cast<float>(rxSettings.iPan) / 127.0f * 1.5707964f;
    // Surround pan 127 gives 1, and 0 gives about 0.707. Pan 64 puts about 0.703 of the level left
    // and 0.711 right.
    const float fFold = std::sqrt(0.5f + 0.5f * static_cast<float>(rxSettings.iSurroundPan) / 127.0f);
    rfLeft = fLevel * fFold * std::cos(fAngle);
    rfRight = fLevel * fFold * std::sin(fAngle);
}

// ---- the mix ----------------------------------------------------------------------

namespace
{
// Moves the interpolator one source sample on; false when no sample of the
// sound is left to hear.
bool Advance(Voice& rxVoice)
{
    // The later sample moves down before the next is read. Past the end [1] becomes 0, so the last
    // real sample fades into silence and false comes back one step later.
    rxVoice.aiSample[0] = rxVoice.aiSample[1];
    rxVoice.abReal[0] = rxVoice.abReal[1];
    std::int32_t iNext = 0;
    rxVoice.abReal[1] = NextSample(rxVoice, iNext);
    rxVoice.aiSample[1] = rxVoice.abReal[1] ? iNext : 0;
    return rxVoice.abReal[0];
}

void MixVoice(Voice& rxVoice, float* pfMix)
{
    if (!rxVoice.bPrimed)
    {
        rxVoice.bPrimed = true;
        rxVoice.abReal[1] = false;
        rxVoice.aiSample[1] = 0;
        // The first call only fills [1], so its result is ignored; the second moves that sample to
        // [0] and tells whether there was one. A sound of a single sample passes and is heard.
        Advance(rxVoice);
        if (!Advance(rxVoice))
        {
            rxVoice.uState = STATE_STOP;
            return;
        }
    }
    float fTargetLeft = 0.0f;
    float fTargetRight = 0.0f;
    if (rxVoice.bChannelInUse)
        ChannelGains(rxVoice.xActive, fTargetLeft, fTargetRight);
    // A gain change is spread over the frame to avoid a click: from 0 to 0.96, each of the 96
    // samples adds 0.01.
    const float fStepLeft = (fTargetLeft - rxVoice.fGainLeft) / FRAME_SAMPLES;
    const float fStepRight = (fTargetRight - rxVoice.fGainRight) / FRAME_SAMPLES;
    float fLeft = rxVoice.fGainLeft;
    float fRight = rxVoice.fGainRight;
    const std::uint32_t uRatio = rxVoice.uRatio;
    for (int i = 0; i < FRAME_SAMPLES; ++i)
    {
        fLeft += fStepLeft;
        fRight += fStepRight;
        if (uRatio == 0)
            continue;
        const std::int32_t iDelta = rxVoice.aiSample[1] - rxVoice.aiSample[0];
        const float fSample = static_cast<float>(rxVoice.aiSample[0]) +
                              static_cast<float>(iDelta) * static_cast<float>(rxVoice.uFraction) * (1.0f / 65536.0f);
        pfMix[2 * i] += fSample * fLeft;
        pfMix[2 * i + 1] += fSample * fRight;
        rxVoice.uFraction += uRatio;
        bool bLeft = true;
        // At ratio 0x18000 the fraction first reaches 0x18000, which takes one step and keeps
        // 0x8000; next it reaches 0x20000, which takes two steps and keeps 0. That is three source
        // samples for two output samples.
        while (rxVoice.uFraction >= 0x10000u && bLeft)
        {
            rxVoice.uFraction -= 0x10000u;
            bLeft = Advance(rxVoice);
        }
        if (!bLeft)
        {
            rxVoice.uState = STATE_STOP;
            break;
        }
    }
    // Set exactly, which drops rounding error and also covers a frame cut short by the end of the
    // sound.
    rxVoice.fGainLeft = fTargetLeft;
    rxVoice.fGainRight = fTargetRight;
}
} // namespace

namespace
{
struct Source
{
    SourceMix pfnMix = nullptr;
    void* pUser = nullptr;
};
Source s_axSources[8];
} // namespace

bool AddSource(SourceMix pfnMix, void* pUser)
{
    Lock xLock;
    for (Source& rxSource : s_axSources)
        if (!rxSource.pfnMix)
        {
            rxSource = {pfnMix, pUser};
            return true;
        }
    return false;
}

void RemoveSource(SourceMix pfnMix, void* pUser)
{
    Lock xLock;
    for (Source& rxSource : s_axSources)
        if (rxSource.pfnMix == pfnMix && rxSource.pUser == pUser)
            rxSource = {};
}

// Adds to pfMix without clearing it or limiting the sums to 16 bits; both are left to the caller.
void MixVoices(float* pfMix)
{
    for (Voice& rxVoice : s_axVoices)
    {
        if (rxVoice.bInUse && rxVoice.uState == STATE_RUN)
            MixVoice(rxVoice, pfMix);
    }
    for (const Source& rxSource : s_axSources)
        if (rxSource.pfnMix)
            rxSource.pfnMix(pfMix, rxSource.pUser);
}

void ForgetAll()
{
    // No drop callbacks run. The reset also clears the caches, which would otherwise still point
    // into the mappings forgotten below.
    for (Voice& rxVoice : s_axVoices)
        ResetVoice(rxVoice);
    s_axMappings.clear();
}
} // namespace Console::AX
