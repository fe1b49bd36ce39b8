// The library's start and stop, the frame clock and the outputs: an SDL2
// audio device that pulls frames on its own thread, a WAV file or nothing
// fed by Pump as the console's clock moves, or the caller's buffers.
#include "console/ax/Console_AX_Internal.h"

#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#if defined(DOSK_HAVE_SDL2)
#include <SDL.h>
#include <dlfcn.h>
#endif

namespace Console::AX
{
namespace
{
constexpr int FRAME_VALUES = 2 * FRAME_SAMPLES;
// A clock that runs away (a stalled host) is not caught up by more than this.
constexpr std::uint64_t MAX_CATCH_UP_FRAMES = SAMPLE_RATE / FRAME_SAMPLES;

struct Lock
{
    Lock() { Console::OS::LockInterrupts(); }
    ~Lock() { Console::OS::UnlockInterrupts(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

Output s_eRequested = OUTPUT_AUTO;
std::string s_xRequestedPath;
Output s_eOutput = OUTPUT_NULL;
bool s_bInitialised = false;
FrameCallback s_pfnCallback = nullptr;
std::uint32_t s_uMode = 0;
std::uint32_t s_uSoundMode = 0;
std::uint64_t s_uFramesMixed = 0;
std::int64_t s_iStartTicks = 0;

// ---- WAV ------------------------------------------------------------------

// Written through a buffer of our own, so that what reached the file is known
// exactly when a write fails (a full disc, a file size limit). The file's
// state has a lock of its own besides the library's, so that a program
// stopped while another thread holds that one can still finish the file.
constexpr std::size_t WAV_HEADER_BYTES = 44;
constexpr std::size_t WAV_BUFFER_BYTES = 64 * 1024;
// How long FinishWavNow waits for a thread writing the file.
constexpr int WAV_FINISH_WAIT_MS = 250;
std::timed_mutex s_xWavLock;
int s_iWav = -1;
std::string s_xWavPath;
std::uint64_t s_uWavDataBytes = 0; // in the file after the header
std::vector<std::uint8_t> s_aucWavBuffer;
bool s_bWavFailed = false;
bool s_bWavGone = false;
// Set while a forced stop finishes the file: its failures are not reported
// (the report lock may be held), the caller says what became of the file.
bool s_bWavQuiet = false;

using WavLock = std::lock_guard<std::timed_mutex>;

void PutLE(std::uint8_t* p, std::uint32_t u, int iBytes)
{
    for (int i = 0; i < iBytes; ++i)
        p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

void WavFailed(const char* szWhat, int iError)
{
    const bool bReport = !s_bWavQuiet && !s_bWavFailed;
    s_bWavFailed = true;
    if (!bReport)
        return;
    if (s_iWav < 0)
        Console::OS::Report("Audio: cannot %s %s: %s; no sound is kept\n", szWhat, s_xWavPath.c_str(),
                            std::strerror(iError));
    else
        Console::OS::Report("Audio: cannot %s %s: %s; the WAV file keeps %.3f s of sound\n", szWhat,
                            s_xWavPath.c_str(), std::strerror(iError), double(s_uWavDataBytes) / (4.0 * SAMPLE_RATE));
}

// Writes all of [p, p + n) at the offset; the bytes written.
std::size_t WriteAt(const std::uint8_t* p, std::size_t n, std::uint64_t uOffset, int& riError)
{
    std::size_t uDone = 0;
    if (!Console::OS::WriteAllAt(s_iWav, p, n, static_cast<off_t>(uOffset), &uDone))
        riError = errno;
    return uDone;
}

bool WriteWavHeader()
{
    const std::uint32_t uData = static_cast<std::uint32_t>(std::min<std::uint64_t>(s_uWavDataBytes, 0xFFFFFFD3u));
    std::uint8_t aucHeader[WAV_HEADER_BYTES];
    std::memcpy(aucHeader, "RIFF", 4);
    PutLE(aucHeader + 4, 36 + uData, 4);
    std::memcpy(aucHeader + 8, "WAVEfmt ", 8);
    PutLE(aucHeader + 16, 16, 4);
    PutLE(aucHeader + 20, 1, 2); // PCM
    PutLE(aucHeader + 22, 2, 2);
    PutLE(aucHeader + 24, SAMPLE_RATE, 4);
    PutLE(aucHeader + 28, SAMPLE_RATE * 4, 4);
    PutLE(aucHeader + 32, 4, 2);
    PutLE(aucHeader + 34, 16, 2);
    std::memcpy(aucHeader + 36, "data", 4);
    PutLE(aucHeader + 40, uData, 4);
    int iError = 0;
    if (WriteAt(aucHeader, sizeof(aucHeader), 0, iError) != sizeof(aucHeader))
    {
        WavFailed("write", iError);
        return false;
    }
    return true;
}

// Moves the buffered samples to the file. After a short write only whole
// sample frames count, and the file is cut back to them.
void FlushWav()
{
    if (s_iWav < 0 || s_aucWavBuffer.empty() || s_bWavFailed)
    {
        s_aucWavBuffer.clear();
        return;
    }
    int iError = 0;
    const std::size_t uWritten =
        WriteAt(s_aucWavBuffer.data(), s_aucWavBuffer.size(), WAV_HEADER_BYTES + s_uWavDataBytes, iError);
    if (uWritten == s_aucWavBuffer.size())
    {
        s_uWavDataBytes += uWritten;
    }
    else
    {
        s_uWavDataBytes += uWritten - uWritten % 4;
        WavFailed("write", iError);
        if (ftruncate(s_iWav, static_cast<off_t>(WAV_HEADER_BYTES + s_uWavDataBytes)) != 0)
        {
            // The header still counts only the whole frames before the cut.
        }
    }
    s_aucWavBuffer.clear();
}

bool OpenWav(const std::string& xPath)
{
    WavLock xWavLock(s_xWavLock);
    s_xWavPath = xPath;
    s_uWavDataBytes = 0;
    s_aucWavBuffer.clear();
    s_bWavFailed = false;
    s_bWavGone = false;
    s_iWav = open(xPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (s_iWav < 0)
    {
        WavFailed("open", errno);
        return false;
    }
    if (!WriteWavHeader())
    {
        close(s_iWav);
        s_iWav = -1;
        return false;
    }
    s_aucWavBuffer.reserve(WAV_BUFFER_BYTES);
    return true;
}

void WriteWav(const std::int16_t* pFrame)
{
    WavLock xWavLock(s_xWavLock);
    if (s_bWavFailed)
        return;
    std::uint8_t aucBytes[2 * FRAME_VALUES];
    for (int i = 0; i < FRAME_VALUES; ++i)
        PutLE(aucBytes + 2 * i, static_cast<std::uint16_t>(pFrame[i]), 2);
    s_aucWavBuffer.insert(s_aucWavBuffer.end(), aucBytes, aucBytes + sizeof(aucBytes));
    if (s_aucWavBuffer.size() >= WAV_BUFFER_BYTES)
        FlushWav();
}

// Whether the file's name still leads to the file the run has written:
// one moved away, removed or replaced since has not kept the sound where it
// was asked for. A device or a pipe is what it is.
bool WavStillNamed()
{
    struct stat xWritten = {}, xNamed = {};
    return fstat(s_iWav, &xWritten) != 0 || !S_ISREG(xWritten.st_mode) ||
           (stat(s_xWavPath.c_str(), &xNamed) == 0 && xNamed.st_dev == xWritten.st_dev &&
            xNamed.st_ino == xWritten.st_ino);
}

// With the file's lock held.
void CloseWavLocked()
{
    if (s_iWav < 0)
        return;
    FlushWav();
    WriteWavHeader();
    if (!s_bWavFailed && !WavStillNamed())
    {
        s_bWavFailed = true;
        s_bWavGone = true;
        if (!s_bWavQuiet)
            Console::OS::Report("Audio: %s was moved away, removed or replaced during the run: the sound is not there\n",
                                s_xWavPath.c_str());
    }
    if (close(s_iWav) != 0)
        WavFailed("write", errno);
    s_iWav = -1;
    s_aucWavBuffer.clear();
    s_aucWavBuffer.shrink_to_fit();
}

void CloseWav()
{
    WavLock xWavLock(s_xWavLock);
    CloseWavLocked();
}

// ---- one frame --------------------------------------------------------------

// With the lock held: mix, convert, count, then the frame callback.
void MixFrame(std::int16_t* pOut)
{
    float afMix[FRAME_VALUES] = {};
    MixVoices(afMix);
    for (int i = 0; i < FRAME_VALUES; ++i)
    {
        const float f = afMix[i];
        pOut[i] = static_cast<std::int16_t>(f >= 32767.0f ? 32767 : (f <= -32768.0f ? -32768 : static_cast<int>(f)));
    }
    ++s_uFramesMixed;
    if (s_pfnCallback)
        s_pfnCallback();
}

// ---- SDL2 ---------------------------------------------------------------------

#if defined(DOSK_HAVE_SDL2)
SDL_AudioDeviceID s_uDevice = 0;
std::int16_t s_aiLeftOver[FRAME_VALUES];
int s_iLeftOverAt = FRAME_VALUES;

void DeviceCallback(void*, Uint8* pucStream, int iLength)
{
    std::int16_t* piOut = reinterpret_cast<std::int16_t*>(pucStream);
    int iValues = iLength / 2;
    Lock xLock;
    while (iValues > 0)
    {
        if (s_iLeftOverAt == FRAME_VALUES)
        {
            MixFrame(s_aiLeftOver);
            s_iLeftOverAt = 0;
        }
        const int n = std::min(iValues, FRAME_VALUES - s_iLeftOverAt);
        std::memcpy(piOut, s_aiLeftOver + s_iLeftOverAt, sizeof(std::int16_t) * n);
        s_iLeftOverAt += n;
        piOut += n;
        iValues -= n;
    }
}

// ALSA, which SDL loads to find a device, writes its own errors to the
// standard error stream (a machine without a sound card gets a screenful):
// the one line below says what matters. Its handler is set through the
// library SDL will use; without the library there is nothing to quiet.
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAudioLibraries()
{
    typedef int (*SetHandler)(void (*)(const char*, int, const char*, int, const char*, ...));
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    void* pLibrary = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (pLibrary == nullptr)
        return;
    // Kept loaded: the handler is called for as long as the library is used.
    if (SetHandler pfnSet = reinterpret_cast<SetHandler>(dlsym(pLibrary, "snd_lib_error_set_handler")))
        pfnSet(&QuietAlsaError);
}

bool OpenDevice()
{
    QuietAudioLibraries();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        Console::OS::Report("Audio: no audio device (%s); sound is mixed but not heard\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec xWant = {};
    xWant.freq = SAMPLE_RATE;
    xWant.format = AUDIO_S16SYS;
    xWant.channels = 2;
    xWant.samples = 512;
    xWant.callback = DeviceCallback;
    SDL_AudioSpec xHave = {};
    s_iLeftOverAt = FRAME_VALUES;
    // SDL converts to whatever the device takes.
    s_uDevice = SDL_OpenAudioDevice(nullptr, 0, &xWant, &xHave, 0);
    if (s_uDevice == 0)
    {
        Console::OS::Report("Audio: no audio device (%s); sound is mixed but not heard\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void StartDevice() { SDL_PauseAudioDevice(s_uDevice, 0); }

void CloseDevice()
{
    if (s_uDevice == 0)
        return;
    // Closing waits for the device's thread, which may wait for the lock.
    SDL_CloseAudioDevice(s_uDevice);
    s_uDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
#else
bool OpenDevice()
{
    Console::OS::Report("Audio: built without SDL2; sound is mixed but not heard\n");
    return false;
}
void StartDevice() {}
void CloseDevice() {}
#endif

Output Resolve(Output eRequested, const std::string& xPath)
{
    if (eRequested != OUTPUT_AUTO)
        return eRequested;
    const Console::OS::HostSettings& rxHost = Console::OS::GetHostSettings();
    if (rxHost.bHeadless)
        return rxHost.szAudioWav && *rxHost.szAudioWav ? OUTPUT_WAV : OUTPUT_NULL;
    return xPath.empty() ? OUTPUT_DEVICE : OUTPUT_WAV;
}
} // namespace

void SetOutput(Output eOutput, const char* szWavPath)
{
    Lock xLock;
    s_eRequested = eOutput;
    s_xRequestedPath = szWavPath ? szWavPath : "";
}

void Init()
{
    Output eOutput;
    std::string xPath;
    {
        Lock xLock;
        if (s_bInitialised)
            return;
        s_bInitialised = true;
        s_pfnCallback = nullptr;
        s_uFramesMixed = 0;
        {
            WavLock xWavLock(s_xWavLock);
            s_bWavFailed = false;
        }
        s_iStartTicks = Console::OS::GetTime();
        xPath = s_xRequestedPath;
        if (xPath.empty() && Console::OS::GetHostSettings().szAudioWav)
            xPath = Console::OS::GetHostSettings().szAudioWav;
        eOutput = Resolve(s_eRequested, xPath);
    }
    // The device is opened outside the lock: its thread takes the lock.
    if (eOutput == OUTPUT_DEVICE && !OpenDevice())
        eOutput = OUTPUT_NULL;
    Lock xLock;
    if (eOutput == OUTPUT_WAV && !OpenWav(xPath))
        eOutput = OUTPUT_NULL;
    s_eOutput = eOutput;
    if (eOutput == OUTPUT_DEVICE)
        StartDevice();
}

void Quit()
{
    Output eOutput;
    {
        Lock xLock;
        if (!s_bInitialised)
            return;
        eOutput = s_eOutput;
    }
    if (eOutput == OUTPUT_DEVICE)
        CloseDevice();
    Lock xLock;
    CloseWav();
    ForgetAll();
    s_pfnCallback = nullptr;
    s_bInitialised = false;
    s_eOutput = OUTPUT_NULL;
}

bool IsInitialised()
{
    Lock xLock;
    return s_bInitialised;
}

FrameCallback RegisterCallback(FrameCallback pfnCallback)
{
    Lock xLock;
    const FrameCallback pfnOld = s_pfnCallback;
    s_pfnCallback = pfnCallback;
    return pfnOld;
}

void SetMode(std::uint32_t uMode)
{
    Lock xLock;
    s_uMode = uMode;
}

void SetSoundMode(std::uint32_t uMode)
{
    Lock xLock;
    s_uSoundMode = uMode;
}

bool WavWriteFailed()
{
    WavLock xWavLock(s_xWavLock);
    return s_bWavFailed;
}

WavEnd FinishWavNow()
{
    WavEnd xEnd;
    std::unique_lock<std::timed_mutex> xWavLock(s_xWavLock, std::defer_lock);
    if (!xWavLock.try_lock_for(std::chrono::milliseconds(WAV_FINISH_WAIT_MS)))
    {
        xEnd.eState = WavEnd::BUSY;
        return xEnd;
    }
    if (s_iWav < 0)
        return xEnd;
    s_bWavQuiet = true;
    CloseWavLocked();
    s_bWavQuiet = false;
    // Nothing more reaches the file: the mixer's next frames find it closed.
    xEnd.eState = s_bWavGone ? WavEnd::GONE : s_bWavFailed ? WavEnd::FAILED : WavEnd::FINISHED;
    xEnd.dSeconds = double(s_uWavDataBytes) / (4.0 * SAMPLE_RATE);
    return xEnd;
}

Output GetOutput()
{
    Lock xLock;
    return s_eOutput;
}

void Pump()
{
    Lock xLock;
    if (!s_bInitialised || (s_eOutput != OUTPUT_NULL && s_eOutput != OUTPUT_WAV))
        return;
    const std::int64_t iTicks = Console::OS::GetTime() - s_iStartTicks;
    if (iTicks <= 0)
        return;
    const std::uint64_t uDue = static_cast<std::uint64_t>(iTicks) * SAMPLE_RATE /
                               static_cast<std::uint64_t>(Console::OS::TIMER_CLOCK) / FRAME_SAMPLES;
    // A clock of manual time is followed exactly; a real one that ran far
    // ahead (a stalled host) drops what it cannot catch up.
    if (!Console::OS::IsManualTime() && uDue > s_uFramesMixed + MAX_CATCH_UP_FRAMES)
        s_uFramesMixed = uDue - MAX_CATCH_UP_FRAMES;
    std::int16_t aiFrame[FRAME_VALUES];
    while (s_uFramesMixed < uDue)
    {
        MixFrame(aiFrame);
        if (s_iWav >= 0)
            WriteWav(aiFrame);
    }
}

int RenderFrames(int iFrames, std::int16_t* pOut)
{
    Lock xLock;
    if (!s_bInitialised || s_eOutput != OUTPUT_MANUAL)
        return 0;
    std::int16_t aiFrame[FRAME_VALUES];
    for (int i = 0; i < iFrames; ++i)
    {
        MixFrame(pOut ? pOut + static_cast<std::ptrdiff_t>(i) * FRAME_VALUES : aiFrame);
    }
    return iFrames > 0 ? iFrames : 0;
}

std::uint64_t GetFramesMixed()
{
    Lock xLock;
    return s_uFramesMixed;
}
} // namespace Console::AX
