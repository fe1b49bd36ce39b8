/*
 * Loads ADPCM sounds into mapped memory and plays them through a fixed table of voice slots. A
 * sound is loaded into a slot of its own, CreateSound ties a voice to it, PlaySound sets the
 * addresses and starts it, and DestroySound gives the voice back. The library can drop a voice at
 * any time through VoiceDropCallback, so the slot calls look the voice up afresh under the
 * interrupt lock and treat a null as no voice. Volumes are added as decibels, and sample addresses
 * count nibbles, two to a byte.
 */
#include "engine/platform/Orvan_AX.h"

#include "console/ax/Console_AX.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_Vela_MEM2.h"

#include <cmath>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_AX::ActiveSound Orvan_AX::s_axActiveSounds[MAX_VOICES];
Orvan_AX::LoadedSound Orvan_AX::s_axLoadedSounds[MAX_LOADED_SOUNDS];
bool Orvan_AX::s_bInitialised = false;
u8* Orvan_AX::s_pcZeroBuffer = nullptr;
// The nibble address where voices that do not loop come to rest. PlaySound hands it out and
// UnpauseSound compares against it.
u32 Orvan_AX::s_uZeroBuffer = 0;
// Decibels, added to each voice's own volume; 0 leaves that volume as it is.
i32 Orvan_AX::s_iSoundFXVolume = 0;

namespace
{
// Checks and library calls on a voice happen under the interrupt lock, so a
// voice cannot be dropped between the check and the call.
struct VoiceLock
{
    VoiceLock() { Console::OS::LockInterrupts(); }
    ~VoiceLock() { Console::OS::UnlockInterrupts(); }
    VoiceLock(const VoiceLock&) = delete;
    VoiceLock& operator=(const VoiceLock&) = delete;
};

// Null both for a slot number out of range and for a slot without a voice. The caller must hold a
// VoiceLock for as long as it uses the result, or the drop callback may come in between.
Console::AX::Voice* VoiceOf(int iVoice)
{
    if (iVoice < 0 || iVoice >= Orvan_AX::MAX_VOICES)
        return nullptr;
    return Orvan_AX::s_axActiveSounds[iVoice].pxVoice;
}

bool ValidIndex(int iLoadedIndex) { return iLoadedIndex >= 0 && iLoadedIndex < Orvan_AX::MAX_LOADED_SOUNDS; }

// 0 to 127 from a fraction; NaN and values outside 0..1 are held to them.
int Fraction127(float f)
{
    // Written as a negated comparison because NaN fails every comparison and so lands here, not in
    // the cast below.
    if (!(f > 0.0f))
        return 0;
    if (f > 1.0f)
        return 127;
    // The cast drops the fraction: 0.5 gives 63.5 and so 63.
    return static_cast<int>(127.0f * f);
}

// Puts the entries back to their defaults and releases nothing: voices and sample memory must
// already be gone.
void ClearTables()
{
    for (Orvan_AX::ActiveSound& rxSound : Orvan_AX::s_axActiveSounds)
        rxSound = Orvan_AX::ActiveSound();
    for (Orvan_AX::LoadedSound& rxSound : Orvan_AX::s_axLoadedSounds)
        rxSound = Orvan_AX::LoadedSound();
}
} // namespace

float Orvan_AX::Decibels(float fVolume)
{
    // The limit is 10^-4.8, where the formula itself reaches -96, so the curve has no step there.
    // Zero and NaN fail the comparison and never reach the logarithm. A volume of 0.5 gives about
    // -6.02; the fraction is kept.
    return fVolume > 1.58489e-05f ? 20.0f * std::log10(fVolume) : -96.0f;
}

bool Orvan_AX::ParseHeader(const u8* pucBytes, u32 uDataBytes, Header& rxHeader)
{
    Header xHeader;
    xHeader.uSampleRate = Orvan_BE_ReadU32(pucBytes + 8);
    xHeader.uStartAddress = Orvan_BE_ReadU32(pucBytes + 16);
    // Counted from the start of the data, in nibbles: 8 bytes hold nibbles 0 to 15, so an end of
    // 15 passes the check below and 16 fails.
    xHeader.uEndAddress = Orvan_BE_ReadU32(pucBytes + 20);
    // The coefficients are signed, so the cast matters: the bytes F8 00 read as 63488 and become
    // -2048.
    for (int i = 0; i < 16; ++i)
        xHeader.aiCoefficients[i] = static_cast<i16>(Orvan_BE_ReadU16(pucBytes + 28 + 2 * i));
    xHeader.uGain = Orvan_BE_ReadU16(pucBytes + 60);
    xHeader.uPredScale = Orvan_BE_ReadU16(pucBytes + 62);
    xHeader.iHistory1 = static_cast<i16>(Orvan_BE_ReadU16(pucBytes + 64));
    xHeader.iHistory2 = static_cast<i16>(Orvan_BE_ReadU16(pucBytes + 66));
    // Both addresses are nibbles of the data: a voice never reads past it.
    if (xHeader.uSampleRate == 0 || xHeader.uSampleRate > MAX_SAMPLE_RATE ||
        static_cast<u64>(xHeader.uEndAddress) >= 2ull * uDataBytes || xHeader.uStartAddress > xHeader.uEndAddress)
        return false;
    // Written only after the checks, so a refused header leaves the caller's copy as it was.
    rxHeader = xHeader;
    return true;
}

void Orvan_AX::Initialise()
{
    if (s_bInitialised)
        return;
    s_pcZeroBuffer = static_cast<u8*>(Orvan_Vela_MEM2::Allocate(ZERO_BUFFER_BYTES, false));
    if (s_pcZeroBuffer)
        std::memset(s_pcZeroBuffer, 0, ZERO_BUFFER_BYTES);
    Console::AX::Init();
    const u32 uPhysical = s_pcZeroBuffer ? Console::AX::MapSampleMemory(s_pcZeroBuffer, ZERO_BUFFER_BYTES) : 0;
    // Doubled to turn bytes into nibbles; the further 2 steps over the buffer's first byte. A
    // physical address of 0x1000 gives 0x2002.
    s_uZeroBuffer = uPhysical * 2 + 2;
    Console::AX::RegisterCallback(AXAudioFrameCallBack);
    {
        VoiceLock xLock;
        ClearTables();
    }
    s_iSoundFXVolume = 0;
    s_bInitialised = true;
    Console::AX::SetMode(2);
    Console::AX::SetSoundMode(3);
}

void Orvan_AX::Shutdown()
{
    if (!s_bInitialised)
        return;
    // Voices go before the sample memory they read. DestroySound accepts empty slots, so the loop
    // needs no test.
    for (int i = 0; i < MAX_VOICES; ++i)
        DestroySound(i);
    for (int i = 0; i < MAX_LOADED_SOUNDS; ++i)
    {
        LoadedSound& rxSound = s_axLoadedSounds[i];
        if (!rxSound.pucData)
            continue;
        Console::AX::UnmapSampleMemory(rxSound.uAddress);
        Orvan_Vela_MEM2::Free(rxSound.pucData);
        rxSound = LoadedSound();
    }
    // Quit forgets every mapping, the zero buffer's too.
    Console::AX::Quit();
    // Freed after Quit, so no voice or mapping still refers to the buffer.
    Orvan_Vela_MEM2::Free(s_pcZeroBuffer);
    s_pcZeroBuffer = nullptr;
    s_uZeroBuffer = 0;
    s_bInitialised = false;
}

bool Orvan_AX::LoadSoundFromResource(int iFile, int iBytes, int iLoadedIndex)
{
    if (!s_bInitialised)
        Initialise();
    // A filled slot is refused, not replaced: its data would be lost while still mapped.
    // UnloadSound must empty it first.
    if (!ValidIndex(iLoadedIndex) || s_axLoadedSounds[iLoadedIndex].pucData)
        return false;
    // At least the header and one frame of data.
    if (iBytes < static_cast<int>(HEADER_BYTES) + 8)
    {
        Orvan_CommandConsole::Printf("Sound: a resource of %d bytes is too short", iBytes);
        return false;
    }
    u8 aucHeader[HEADER_BYTES];
    // The header goes to the stack first, so a bad one is turned away before any sample memory is
    // taken.
    if (!Orvan_FileAccess::ReadData(iFile, aucHeader, HEADER_BYTES))
        return false;
    // Cannot wrap, as the length test above leaves at least 104 bytes: 104 - 96 = 8.
    const u32 uDataBytes = static_cast<u32>(iBytes) - HEADER_BYTES;
    Header xHeader;
    if (!ParseHeader(aucHeader, uDataBytes, xHeader))
    {
        Orvan_CommandConsole::Printf("Sound: a header does not suit its %u bytes of data", uDataBytes);
        return false;
    }
    u8* pucData = static_cast<u8*>(Orvan_Vela_MEM2::Allocate(uDataBytes, false));
    if (!pucData)
        return false;
    if (!Orvan_FileAccess::ReadData(iFile, pucData, static_cast<int>(uDataBytes)))
    {
        Orvan_Vela_MEM2::Free(pucData);
        return false;
    }
    // Zero means that the mapping failed, and the data is then given back here since no table
    // entry owns it yet.
    const u32 uAddress = Console::AX::MapSampleMemory(pucData, uDataBytes);
    if (uAddress == 0)
    {
        Orvan_Vela_MEM2::Free(pucData);
        return false;
    }
    // The entry is filled last, after every step that can fail. A non-null pucData therefore means
    // data that is read, checked and mapped, which is what the other methods test for.
    LoadedSound& rxSound = s_axLoadedSounds[iLoadedIndex];
    rxSound.xHeader = xHeader;
    rxSound.pucData = pucData;
    rxSound.uDataBytes = uDataBytes;
    rxSound.uAddress = uAddress;
    return true;
}

bool Orvan_AX::UnloadSound(int iLoadedIndex)
{
    if (!ValidIndex(iLoadedIndex) || !s_axLoadedSounds[iLoadedIndex].pucData)
        return false;
    LoadedSound& rxSound = s_axLoadedSounds[iLoadedIndex];
    // Voices still reading the data stop before it goes.
    Console::AX::UnmapSampleMemory(rxSound.uAddress);
    Orvan_Vela_MEM2::Free(rxSound.pucData);
    // Voice slots may still hold this index; the null pucData makes PlaySound refuse them until
    // the slot is loaded again.
    rxSound = LoadedSound();
    return true;
}

bool Orvan_AX::CreateSound(int iVoice, int iLoadedIndex)
{
    if (iVoice < 0 || iVoice >= MAX_VOICES || !ValidIndex(iLoadedIndex))
        return false;
    VoiceLock xLock;
    ActiveSound& rxActive = s_axActiveSounds[iVoice];
    // A slot that has a voice keeps it and its present sound, whatever iLoadedIndex asks for. To
    // change the sound, call DestroySound first.
    if (rxActive.pxVoice)
        return true;
    rxActive.iLoadedIndex = iLoadedIndex;
    // The slot number travels with the voice as its user value, from which VoiceDropCallback finds
    // the slot again.
    rxActive.pxVoice = Console::AX::AcquireVoice(1, VoiceDropCallback, static_cast<std::uintptr_t>(iVoice));
    if (!rxActive.pxVoice)
        return false;
    Console::AX::Voice* pxVoice = rxActive.pxVoice;
    // The channel starts muted; the first volume unmutes it.
    Console::AX::InitChannel(pxVoice, Console::AX::MIX_MODE_MUTE, 0, -960, -960, -960, 64, 127, 0);
    const Header& rxHeader = s_axLoadedSounds[iLoadedIndex].xHeader;
    Console::AX::AdpcmState xState = {};
    std::memcpy(xState.aiCoefficients, rxHeader.aiCoefficients, sizeof(xState.aiCoefficients));
    xState.uGain = rxHeader.uGain;
    xState.uPredScale = rxHeader.uPredScale;
    xState.iHistory1 = rxHeader.iHistory1;
    xState.iHistory2 = rxHeader.iHistory2;
    Console::AX::SetVoiceAdpcm(pxVoice, xState);
    // PlaySound loops back to the start address, so the decoder state for the loop is the same as
    // the one for the start.
    Console::AX::SetVoiceAdpcmLoop(pxVoice, {rxHeader.uPredScale, rxHeader.iHistory1, rxHeader.iHistory2});
    Console::AX::SetVoiceType(pxVoice, 0);
    Console::AX::SetVoiceSrcType(pxVoice, 4);
    // The ratio is relative to the 32000 Hz output: a 16000 Hz sound gives 0.5, one of 32000 Hz
    // gives 1.
    Console::AX::SetVoiceSrcRatio(pxVoice, static_cast<float>(rxHeader.uSampleRate) / 32000.0f);
    Console::AX::SetVoiceState(pxVoice, Console::AX::STATE_STOP);
    return true;
}

bool Orvan_AX::PlaySound(int iVoice, bool bLooping)
{
    VoiceLock xLock;
    Console::AX::Voice* pxVoice = VoiceOf(iVoice);
    if (!pxVoice)
        return false;
    ActiveSound& rxActive = s_axActiveSounds[iVoice];
    // Tested here again because the sound may have been unloaded since CreateSound.
    if (!ValidIndex(rxActive.iLoadedIndex) || !s_axLoadedSounds[rxActive.iLoadedIndex].pucData)
        return false;
    const LoadedSound& rxSound = s_axLoadedSounds[rxActive.iLoadedIndex];
    // The header's addresses are relative to the data, so the mapped byte address is doubled and
    // added: a mapping at 0x1000 with a start of 2 plays from 0x2002.
    const u32 uBase = rxSound.uAddress * 2;
    const u32 uStart = uBase + rxSound.xHeader.uStartAddress;
    Console::AX::VoiceAddress xAddress = {};
    xAddress.uLooping = bLooping ? 1 : 0;
    xAddress.uFormat = Console::AX::FORMAT_ADPCM;
    // A voice that does not loop ends in the zero buffer, which plays silence.
    xAddress.uLoop = bLooping ? uStart : s_uZeroBuffer;
    xAddress.uEnd = uBase + rxSound.xHeader.uEndAddress;
    xAddress.uCurrent = uStart;
    Console::AX::SetVoiceAddress(pxVoice, xAddress);
    // Run comes after the addresses, or the voice would start on whatever it held before.
    Console::AX::SetVoiceState(pxVoice, Console::AX::STATE_RUN);
    rxActive.bPaused = false;
    return true;
}

bool Orvan_AX::PauseSound(int iVoice)
{
    VoiceLock xLock;
    Console::AX::Voice* pxVoice = VoiceOf(iVoice);
    if (!pxVoice)
        return false;
    Console::AX::Mute(pxVoice);
    Console::AX::SetVoiceState(pxVoice, Console::AX::STATE_STOP);
    // The voice is now stopped, so this flag is what lets IsSoundPlaying still count a paused
    // sound as playing.
    s_axActiveSounds[iVoice].bPaused = true;
    return true;
}

bool Orvan_AX::UnpauseSound(int iVoice)
{
    VoiceLock xLock;
    Console::AX::Voice* pxVoice = VoiceOf(iVoice);
    if (!pxVoice)
        return false;
    // A voice at the zero buffer had finished before it was paused.
    if (Console::AX::GetVoiceCurrentAddress(pxVoice) != s_uZeroBuffer)
    {
        Console::AX::UnMute(pxVoice);
        Console::AX::SetVoiceState(pxVoice, Console::AX::STATE_RUN);
    }
    // Cleared for a finished voice too; left set, IsSoundPlaying would go on returning true for
    // it.
    s_axActiveSounds[iVoice].bPaused = false;
    return true;
}

bool Orvan_AX::DestroySound(int iVoice)
{
    VoiceLock xLock;
    Console::AX::Voice* pxVoice = VoiceOf(iVoice);
    // No voice counts as success, so a slot whose voice was dropped can be destroyed like any
    // other.
    if (!pxVoice)
        return true;
    Console::AX::ReleaseChannel(pxVoice);
    Console::AX::FreeVoice(pxVoice);
    s_axActiveSounds[iVoice].pxVoice = nullptr;
    s_axActiveSounds[iVoice].bPaused = false;
    return true;
}

bool Orvan_AX::IsSoundPlaying(int iVoice)
{
    VoiceLock xLock;
    Console::AX::Voice* pxVoice = VoiceOf(iVoice);
    if (!pxVoice)
        return false;
    if (s_axActiveSounds[iVoice].bPaused)
        return true;
    return Console::AX::GetVoiceState(pxVoice) == Console::AX::STATE_RUN;
}

bool Orvan_AX::SetVolume(int iVoice, float fVolume)
{
    VoiceLock xLock;
    Console::AX::Voice* pxVoice = VoiceOf(iVoice);
    if (!pxVoice)
        return false;
    // Adding decibels multiplies the gains, and the library takes tenths. With an effects volume
    // of -6 and fVolume 0.5 this is 10 * (-6 - 6.02), sent as -120.
    const float fTenths = 10.0f * (static_cast<float>(s_iSoundFXVolume) + Decibels(fVolume));
    Console::AX::SetInput(pxVoice, static_cast<int>(fTenths));
    Console::AX::UnMute(pxVoice);
    return true;
}

// Cut to whole decibels towards zero, so 0.5 is kept as -6. Voices already playing change at their
// next SetVolume.
void Orvan_AX::SetSoundFXVolume(float fVolume) { s_iSoundFXVolume = static_cast<i32>(Decibels(fVolume)); }

bool Orvan_AX::SetPitch(int iVoice, float fPitch)
{
    VoiceLock xLock;
    Console::AX::Voice* pxVoice = VoiceOf(iVoice);
    if (!pxVoice)
        return false;
    const int iIndex = s_axActiveSounds[iVoice].iLoadedIndex;
    const float fRate = ValidIndex(iIndex) ? static_cast<float>(s_axLoadedSounds[iIndex].xHeader.uSampleRate) : 0.0f;
    // fPitch scales the sound's own rate, so 1 restores the ratio CreateSound set, and 2 on a
    // 16000 Hz sound gives 1.
    Console::AX::SetVoiceSrcRatio(pxVoice, fPitch * fRate / 32000.0f);
    return true;
}

bool Orvan_AX::SetPan(int iVoice, float fPan)
{
    VoiceLock xLock;
    Console::AX::Voice* pxVoice = VoiceOf(iVoice);
    if (!pxVoice)
        return false;
    Console::AX::SetPan(pxVoice, Fraction127(fPan));
    return true;
}

bool Orvan_AX::SetFade(int iVoice, float fFade)
{
    VoiceLock xLock;
    Console::AX::Voice* pxVoice = VoiceOf(iVoice);
    if (!pxVoice)
        return false;
    Console::AX::SetSurroundPan(pxVoice, Fraction127(fFade));
    return true;
}

void Orvan_AX::AXAudioFrameCallBack() { Console::AX::UpdateSettings(); }

// Called when the library takes a voice back, so the pointer is just forgotten and not freed. From
// then on the slot's setters return false and CreateSound may acquire a new voice.
void Orvan_AX::VoiceDropCallback(Console::AX::Voice* pxVoice)
{
    const std::uintptr_t uVoice = Console::AX::GetVoiceUser(pxVoice);
    // The user value is unsigned, so this one comparison covers every value outside the table.
    if (uVoice < static_cast<std::uintptr_t>(MAX_VOICES))
        s_axActiveSounds[uVoice].pxVoice = nullptr;
}
