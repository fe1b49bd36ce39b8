/*
 * Keeps a block of per-channel input state and serves its readers one snapshot per frame. Probe,
 * Read, Disconnect and EndFrame call Gather, which does its work on the first call of a frame: it
 * takes the states from the script or the host and saves the previous held buttons, from which
 * Read works out presses and releases. EndFrame lets the next Gather run. Until Init has made the
 * block, the channel functions return their empty results. Typed keys pass through a separate
 * queue with its own lock and do not need the block.
 */
#include "console/pad/Console_PAD.h"
#include "console/os/Console_OS.h"

#include "console/pad/Console_PAD_Internal.h"

#include <deque>
#include <mutex>

#include <cmath>
#include <cstring>
#include <new>

namespace Console::PAD
{
namespace
{
struct Channel
{
    ChannelState xState;     // this frame's state from the source
    // Zero when the channel was empty in the previous frame, so buttons already held as a remote
    // appears count as newly pressed.
    std::uint32_t uPrevHold; // held word of the previous frame
    std::uint32_t uLastReadFrame;
    // Needed because the frame count starts at 0, the same as a fresh uLastReadFrame: without it
    // the first read in frame 0 would find nothing new.
    bool bEverRead;
    bool bPointerOn;
    bool bMotorOn;
    std::uint32_t uMotorFrames;
    float aafParams[PARAM_COUNT][2];
};

struct WorkArea
{
    Channel axChannels[CHANNEL_COUNT];
};

AllocFunc s_pfnAlloc = nullptr;
FreeFunc s_pfnFree = nullptr;
WorkArea* s_pxWork = nullptr;
bool s_bAllocatedByHook = false;
unsigned char s_ucSleepMinutes = 0;
std::uint32_t s_uFrame = 0;
bool s_bGathered = false;

// The pod's gate keeps the stick inside the unit circle; a square source
// (keys, a pad with a square gate) is scaled back along its direction.
Vec2 WithinTheGate(Vec2 xStick)
{
    const float fLengthSq = xStick.x * xStick.x + xStick.y * xStick.y;
    // A stick of (1, 1) has squared length 2 and is scaled by about 0.707 to (0.707, 0.707); (0.5,
    // 0.5) has 0.5 and passes unchanged.
    if (!(fLengthSq <= 1.0f))
    {
        const float fScale = fLengthSq > 0.0f ? 1.0f / std::sqrt(fLengthSq) : 0.0f;
        return {xStick.x * fScale, xStick.y * fScale};
    }
    return xStick;
}

bool ValidChannel(int iChannel) { return s_pxWork != nullptr && iChannel >= 0 && iChannel < CHANNEL_COUNT; }

// Brings every channel to this frame's state once per frame.
void Gather()
{
    if (s_bGathered || s_pxWork == nullptr)
        return;
    s_bGathered = true;
    ChannelState axStates[CHANNEL_COUNT];
    // The source works on a copy, because the work area must still hold the old held words when
    // the last loop saves them.
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        axStates[i] = s_pxWork->axChannels[i].xState;
    if (Script_HasScript())
    {
        Script_Gather(axStates);
        if (Host_IsOpen())
            Host_PumpWindow();
    }
    else if (Host_IsOpen())
        Host_Gather(axStates);
    else
        for (ChannelState& rxState : axStates)
            rxState.bConnected = false;
    for (int i = 0; i < CHANNEL_COUNT; ++i)
    {
        Channel& rxChannel = s_pxWork->axChannels[i];
        // Must come before xState is replaced, or the previous and current words would be equal
        // and no press or release would show.
        rxChannel.uPrevHold = rxChannel.xState.bConnected ? rxChannel.xState.uHold : 0;
        rxChannel.xState = axStates[i];
    }
}
} // namespace

void RegisterAllocator(AllocFunc pfnAlloc, FreeFunc pfnFree)
{
    s_pfnAlloc = pfnAlloc;
    s_pfnFree = pfnFree;
}

void SetAutoSleepTime(unsigned char ucMinutes) { s_ucSleepMinutes = ucMinutes; }

// A second call changes nothing. If the allocation fails, s_pxWork stays null, which the caller
// can learn from IsInitialised.
void Init()
{
    if (s_pxWork != nullptr)
        return;
    void* pBlock = nullptr;
    s_bAllocatedByHook = s_pfnAlloc != nullptr && s_pfnFree != nullptr;
    if (s_bAllocatedByHook)
        pBlock = s_pfnAlloc(sizeof(WorkArea));
    else
        pBlock = ::operator new(sizeof(WorkArea), std::nothrow);
    if (pBlock == nullptr)
        return;
    s_pxWork = new (pBlock) WorkArea();
    Reset();
}

// Clears the pointer and motor switches, the parameters and the motor frame counts as well as the
// input, and restarts the script along with the frame count.
void Reset()
{
    if (s_pxWork == nullptr)
        return;
    for (Channel& rxChannel : s_pxWork->axChannels)
        rxChannel = Channel();
    for (Channel& rxChannel : s_pxWork->axChannels)
        rxChannel.xState = DefaultChannelState();
    s_uFrame = 0;
    s_bGathered = false;
    Script_Restart();
}

void Shutdown()
{
    // These come before the null check, so devices and a script are let go even if Init never ran
    // or failed.
    CloseHostDevices();
    ClearScript();
    if (s_pxWork == nullptr)
        return;
    s_pxWork->~WorkArea();
    if (s_bAllocatedByHook)
        s_pfnFree(s_pxWork);
    else
        ::operator delete(s_pxWork);
    s_pxWork = nullptr;
    s_uFrame = 0;
    s_bGathered = false;
}

bool IsInitialised() { return s_pxWork != nullptr; }

void SetParam(int iChannel, Param eParam, float fFirst, float fSecond)
{
    if (!ValidChannel(iChannel) || eParam < 0 || eParam >= PARAM_COUNT)
        return;
    s_pxWork->axChannels[iChannel].aafParams[eParam][0] = fFirst;
    s_pxWork->axChannels[iChannel].aafParams[eParam][1] = fSecond;
}

bool GetParam(int iChannel, Param eParam, float& rfFirst, float& rfSecond)
{
    if (!ValidChannel(iChannel) || eParam < 0 || eParam >= PARAM_COUNT)
        return false;
    rfFirst = s_pxWork->axChannels[iChannel].aafParams[eParam][0];
    rfSecond = s_pxWork->axChannels[iChannel].aafParams[eParam][1];
    return true;
}

int Probe(int iChannel, unsigned char* pucDeviceType)
{
    if (!ValidChannel(iChannel))
        return PROBE_NONE;
    Gather();
    const ChannelState& rxState = s_pxWork->axChannels[iChannel].xState;
    if (!rxState.bConnected)
        return PROBE_NONE;
    if (pucDeviceType != nullptr)
        *pucDeviceType = rxState.ucDeviceType;
    return PROBE_OK;
}

bool IsPointerEnabled(int iChannel) { return ValidChannel(iChannel) && s_pxWork->axChannels[iChannel].bPointerOn; }

void EnablePointer(int iChannel)
{
    if (ValidChannel(iChannel))
        s_pxWork->axChannels[iChannel].bPointerOn = true;
}

void DisablePointer(int iChannel)
{
    if (ValidChannel(iChannel))
        s_pxWork->axChannels[iChannel].bPointerOn = false;
}

// Fills one entry at most, whatever iMaxSamples is. Presses and releases are relative to the frame
// before, not to the last read, so those of a frame nobody read are not reported later.
int Read(int iChannel, Status* pxSamples, int iMaxSamples)
{
    if (!ValidChannel(iChannel) || pxSamples == nullptr || iMaxSamples <= 0)
        return 0;
    Gather();
    Channel& rxChannel = s_pxWork->axChannels[iChannel];
    if (!rxChannel.xState.bConnected || (rxChannel.bEverRead && rxChannel.uLastReadFrame == s_uFrame))
        return 0;
    rxChannel.bEverRead = true;
    rxChannel.uLastReadFrame = s_uFrame;
    const ChannelState& rxState = rxChannel.xState;
    Status& rxOut = pxSamples[0];
    rxOut = Status();
    rxOut.uHold = rxState.uHold;
    // With A held before (0x0800) and A and B now (0x0C00), the trigger is 0x0400 and the release
    // 0.
    rxOut.uTrigger = rxState.uHold & ~rxChannel.uPrevHold;
    rxOut.uRelease = rxChannel.uPrevHold & ~rxState.uHold;
    rxOut.xAcc = rxState.xAcc;
    rxOut.ucDeviceType = rxState.ucDeviceType;
    rxOut.bPointerValid = rxChannel.bPointerOn && rxState.bPointerValid;
    rxOut.xPointer = rxOut.bPointerValid ? rxState.xPointer : Vec2{0.0f, 0.0f};
    if (rxState.ucDeviceType == DEVICE_POD)
    {
        rxOut.xStick = WithinTheGate(rxState.xStick);
        rxOut.xPodAcc = rxState.xPodAcc;
    }
    return 1;
}

void Disconnect(int iChannel)
{
    if (!ValidChannel(iChannel))
        return;
    // Gathering first marks the frame as done; otherwise a later Gather in the same frame could
    // overwrite the cleared flag.
    Gather();
    Channel& rxChannel = s_pxWork->axChannels[iChannel];
    rxChannel.xState.bConnected = false;
    rxChannel.bMotorOn = false;
    if (Script_HasScript())
        Script_Disconnect(iChannel);
    else if (Host_IsOpen())
        Host_Disconnect(iChannel);
}

void ControlMotor(int iChannel, bool bOn)
{
    if (!ValidChannel(iChannel))
        return;
    s_pxWork->axChannels[iChannel].bMotorOn = bOn;
    // Under a script the switch is still kept and counted by EndFrame, but the host is not told.
    if (Host_IsOpen() && !Script_HasScript())
        Host_SetMotor(iChannel, bOn);
}

bool IsMotorOn(int iChannel) { return ValidChannel(iChannel) && s_pxWork->axChannels[iChannel].bMotorOn; }

std::uint32_t GetMotorOnFrames(int iChannel) { return ValidChannel(iChannel) ? s_pxWork->axChannels[iChannel].uMotorFrames : 0; }

void EndFrame()
{
    if (s_pxWork == nullptr)
        return;
    // Runs even if nobody read this frame, so the source and uPrevHold move on one frame at a
    // time.
    Gather();
    for (Channel& rxChannel : s_pxWork->axChannels)
        if (rxChannel.bMotorOn)
            ++rxChannel.uMotorFrames;
    ++s_uFrame;
    s_bGathered = false;
    Script_EndFrame();
}

std::uint32_t GetFrame() { return s_uFrame; }

ChannelState DefaultChannelState()
{
    ChannelState xState = {};
    xState.ucDeviceType = DEVICE_REMOTE;
    return xState;
}
} // namespace Console::PAD

namespace Console::PAD
{
namespace
{
std::mutex s_xTypedMutex;
std::deque<Typed> s_axTyped;
// Entries lost to a full queue since the last take.
std::uint64_t s_uTypedLost = 0;
} // namespace

void PushTyped(const Typed& rxTyped)
{
    std::lock_guard<std::mutex> xLock(s_xTypedMutex);
    // A full queue turns away the new entry; those waiting keep their place and order.
    if (s_axTyped.size() >= kTypedQueueSize)
    {
        ++s_uTypedLost;
        return;
    }
    s_axTyped.push_back(rxTyped);
}

// A null pxOut or no room takes nothing, yet the loss count is still reported and cleared.
std::uint32_t TakeTyped(Typed* pxOut, std::uint32_t uRoom)
{
    std::uint64_t uLost = 0;
    std::uint32_t n = 0;
    {
        std::lock_guard<std::mutex> xLock(s_xTypedMutex);
        while (n < uRoom && !s_axTyped.empty() && pxOut != nullptr)
        {
            pxOut[n++] = s_axTyped.front();
            s_axTyped.pop_front();
        }
        uLost = s_uTypedLost;
        s_uTypedLost = 0;
        if (s_axTyped.empty())
            s_axTyped.shrink_to_fit();
    }
    // Reported after the lock is released, so that a thread pushing keys does not wait on the
    // output.
    if (uLost != 0)
        Console::OS::Report("Keyboard: %llu keys typed were lost: at most %u wait to be read\n",
                            static_cast<unsigned long long>(uLost), static_cast<unsigned>(kTypedQueueSize));
    return n;
}
} // namespace Console::PAD
