/*
 * Turns one controller's buttons, stick and acceleration into key values, including keys for
 * tilts, spikes, flicks, shakes and repeated movement patterns. Platform_Update clears the keys,
 * reads a sample, fills the button and stick keys and stores the acceleration in a small ring. The
 * tilts come from the ring's average, the gestures from the change between its two latest entries.
 * RunDetectors leaves shake counts and pulse flags that UpdateShakeResults and UpdatePatterns then
 * turn into keys, so the three must run in that order. A gesture key lasts for one update, as the
 * next one clears it.
 */
#include "engine/platform/Orvan_Vela_Controller.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "engine/platform/Orvan_Vela_Input.h"
#include "engine/platform/Orvan_GX.h"

#include <cmath>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Detector rows.
enum : u32
{
    DET_REMOTE_SPIKE,
    DET_POD_SPIKE,
    DET_REMOTE_FLICK,
    DET_POD_FLICK,
    DET_REMOTE_SHAKE,
    DET_POD_SHAKE,
    // Pattern p uses row 6 + p, so a new fixed detector belongs above this entry and
    // m_aafDetectorStates must have room for it.
    DET_FIRST_PATTERN,
};

// Seconds put on the clock by each counted spike; CountShake drops the count when they run out.
constexpr f32 SHAKE_WINDOW = 0.5f;
// Seconds allowed between two accepted pulses of a pattern.
constexpr f32 PATTERN_WINDOW = 0.5f;
constexpr f32 TILT_DEAD_ZONE = 0.1f;

// Flag indices: 0 x+, 1 x-, 2 y+, 3 y-, 4 z+, 5 z-.
constexpr u32 s_aeInOutIDs[] = {4, 5};
constexpr u32 s_aeUpDownIDs[] = {2, 3};
constexpr u32 s_aeLeftRightIDs[] = {0, 1};
// One turn as x+, y+, x-, y-. The anticlockwise table passes the same x directions with y+ and y-
// exchanged.
constexpr u32 s_aeClockwiseCircleIDs[] = {0, 2, 1, 3};
constexpr u32 s_aeAntiClockwiseCircleIDs[] = {0, 3, 1, 2};

// A gesture as a cycle of directions. uPulses may exceed uLength because the tracker wraps round:
// a circle has 4 entries and needs 5 pulses, a full turn and the first direction again.
struct PatternSpec
{
    const u32* puTable;
    u32 uLength;
    f32 fThreshold; // of the pulse detector
    u32 uPulses;    // accepted pulses that make the gesture
    bool bPod;
};

// In the trackers' order: remote, pod, for in-out, up-down, side; then
// the circles (remote clockwise, remote anticlockwise, pod ...).
constexpr PatternSpec s_axPatterns[Orvan_Vela_Controller::NUM_PATTERNS] = {
    {s_aeInOutIDs, 2, 0.2f, 3, false},          {s_aeInOutIDs, 2, 0.2f, 3, true},
    {s_aeUpDownIDs, 2, 0.4f, 4, false},         {s_aeUpDownIDs, 2, 0.4f, 4, true},
    {s_aeLeftRightIDs, 2, 0.4f, 3, false},      {s_aeLeftRightIDs, 2, 0.4f, 3, true},
    {s_aeClockwiseCircleIDs, 4, 0.2f, 5, false}, {s_aeAntiClockwiseCircleIDs, 4, 0.2f, 5, false},
    {s_aeClockwiseCircleIDs, 4, 0.2f, 5, true},  {s_aeAntiClockwiseCircleIDs, 4, 0.2f, 5, true},
};

struct ButtonKey
{
    u32 uKey;
    u32 uMask;
};

constexpr ButtonKey s_axRemoteButtons[] = {
    {Orvan_Vela_Controller::KEY_A, Console::PAD::BUTTON_A},         {Orvan_Vela_Controller::KEY_B, Console::PAD::BUTTON_B},
    {Orvan_Vela_Controller::KEY_UP, Console::PAD::BUTTON_UP},       {Orvan_Vela_Controller::KEY_DOWN, Console::PAD::BUTTON_DOWN},
    {Orvan_Vela_Controller::KEY_LEFT, Console::PAD::BUTTON_LEFT},   {Orvan_Vela_Controller::KEY_RIGHT, Console::PAD::BUTTON_RIGHT},
    {Orvan_Vela_Controller::KEY_PLUS, Console::PAD::BUTTON_PLUS},   {Orvan_Vela_Controller::KEY_MINUS, Console::PAD::BUTTON_MINUS},
    {Orvan_Vela_Controller::KEY_1, Console::PAD::BUTTON_1},         {Orvan_Vela_Controller::KEY_2, Console::PAD::BUTTON_2},
    {Orvan_Vela_Controller::KEY_HOME, Console::PAD::BUTTON_HOME},
};

// Reports once a jump beyond the threshold is followed by a change the
// other way; the result carries the jump's direction.
f32 Spike(f32& rfState, f32 fDelta, f32 fThreshold)
{
    // The state is 0 when idle, or 1 or -1 once a jump has armed it. The return change needs no
    // minimum size: with a threshold of 0.4, changes of 0.6, 0.1 and -0.05 give 0, 0 and then 1.
    if (rfState != 0.0f)
    {
        if (rfState * fDelta < 0.0f)
        {
            const f32 fResult = rfState > 0.0f ? 1.0f : -1.0f;
            rfState = 0.0f;
            return fResult;
        }
        return 0.0f;
    }
    // Arming reports nothing yet, so a spike takes at least two calls.
    if (std::fabs(fDelta) > fThreshold)
        rfState = fDelta > 0.0f ? 1.0f : -1.0f;
    return 0.0f;
}

f32 DeadZone(f32 fValue)
{
    // Rescales what is left, so that the result rises from 0 at the zone's edge instead of
    // jumping: 0.08 gives 0, 0.55 gives 0.45 / 0.9 = 0.5, and 1 gives 1.
    const f32 fMagnitude = std::fabs(fValue) - TILT_DEAD_ZONE;
    const f32 fScaled = (fMagnitude > 0.0f ? fMagnitude : 0.0f) / (1.0f - TILT_DEAD_ZONE);
    return fValue < 0.0f ? -fScaled : fScaled;
}

f32 Clamp1(f32 fValue) { return fValue < -1.0f ? -1.0f : (fValue > 1.0f ? 1.0f : fValue); }

// A signed value into its two keys: non-negative to the first, else the
// magnitude to the second.
void SplitAxis(f32* pfKeys, u32 uPositiveKey, u32 uNegativeKey, f32 fValue)
{
    // Both keys are written either way, so the two are never above zero together.
    if (fValue >= 0.0f)
    {
        pfKeys[uPositiveKey] = fValue;
        pfKeys[uNegativeKey] = 0.0f;
    }
    else
    {
        pfKeys[uNegativeKey] = -fValue;
        pfKeys[uPositiveKey] = 0.0f;
    }
}

Orvan_Vector_3 RingAverage(const Orvan_Vector_3* pxRing)
{
    Orvan_Vector_3 xSum(0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < Orvan_Vela_Controller::RING_SIZE; ++i)
        xSum += pxRing[i];
    // The factor is one over a ring of four entries and has to change with RING_SIZE.
    return xSum * 0.25f;
}

f32 Component(const Orvan_Vector_3& rxVector, u32 uAxis)
{
    return uAxis == 0 ? rxVector.x : (uAxis == 1 ? rxVector.y : rxVector.z);
}
} // namespace

Orvan_Vela_Controller::Orvan_Vela_Controller(u32 uSlot)
    : Orvan_Controller(uSlot, NUM_KEYS, AllocateKeyValues(NUM_KEYS), AllocateKeyValues(NUM_KEYS)), m_uRingIndex(0),
      m_uRemoteShakeCount(0), m_uPodShakeCount(0), m_fRemoteShakeWindow(0.0f), m_fPodShakeWindow(0.0f),
      m_fBothShakeCooldown(0.0f), m_uStatus(0)
{
    // With a ring of zeros the first update sees the whole acceleration as its change.
    for (u32 i = 0; i < RING_SIZE; ++i)
    {
        m_axRemoteAcc[i] = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
        m_axPodAcc[i] = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    }
    // Zero is the idle state throughout: no detector armed, no pattern begun, no pulse seen.
    std::memset(m_aafDetectorStates, 0, sizeof(m_aafDetectorStates));
    std::memset(m_axPatterns, 0, sizeof(m_axPatterns));
    std::memset(m_afPatternTimes, 0, sizeof(m_afPatternTimes));
    std::memset(m_aabPulseFlags, 0, sizeof(m_aabPulseFlags));
    for (Console::PAD::Status& rxSample : m_axSamples)
        rxSample = Console::PAD::Status();
}

bool Orvan_Vela_Controller::HasAnyKeyBeenPressed() const
{
    // Relies on the button keys lying between KEY_A and KEY_2 in the enumeration; a key placed
    // outside that range is not looked at.
    for (u32 i = KEY_A; i <= KEY_2 && i < m_uKeyCount; ++i)
        if (m_pfCurrent[i] > 0.0f)
            return true;
    return false;
}

bool Orvan_Vela_Controller::DebouncedHasAnyKeyBeenPressed() const
{
    // Counts a key that is down now and was up before, so a held button answers true just once.
    for (u32 i = KEY_A; i <= KEY_2 && i < m_uKeyCount; ++i)
        if (m_pfCurrent[i] > 0.0f && !(m_pfPrevious[i] > 0.0f))
            return true;
    return false;
}

void Orvan_Vela_Controller::Platform_Update()
{
    // The code below writes by fixed key numbers, so a smaller key array is left untouched.
    if (m_uKeyCount < NUM_KEYS)
        return;
    // Done ahead of the early returns, so that a missing controller or an open menu reads as
    // nothing pressed.
    for (u32 i = 0; i < NUM_KEYS; ++i)
        m_pfCurrent[i] = 0.0f;

    const int iChannel = int(m_uSlot);
    unsigned char ucType = Console::PAD::DEVICE_NONE;
    if (Console::PAD::Probe(iChannel, &ucType) == Console::PAD::PROBE_NONE)
    {
        m_uStatus &= ~STATUS_CONNECTED;
        return;
    }
    m_uStatus |= STATUS_CONNECTED;

    const bool bHomeMenu = Orvan_Vela_HomeButtonMenu::IsActive();
    // The pointer is on only while the HOME button menu runs.
    if (Console::PAD::IsPointerEnabled(iChannel) && !bHomeMenu)
        Console::PAD::DisablePointer(iChannel);

    // Read even while the menu runs or nothing can be drawn, because the mask of held buttons
    // below has to follow the real ones.
    const int iRead = Console::PAD::Read(iChannel, m_axSamples, int(NUM_SAMPLES));
    // A button pressed on the HOME button menu is the menu's: once the menu
    // has closed the game reads it only after it is let go, so that the
    // press that closed it neither opens it again (HOME) nor acts below (B).
    if (iRead > 0)
        m_uHeldOnMenu = m_axSamples[0].uHold & (bHomeMenu ? ~0u : m_uHeldOnMenu);
    // Leaving here keeps the ring, the shake counts and the patterns as they were.
    if (!Orvan_GX::ReadyToDraw() || bHomeMenu || iRead <= 0)
        return;

    const Console::PAD::Status& rxSample = m_axSamples[0];
    // If the menu closed with one button held and a second is pressed afterwards, the mask still
    // has the first, and the second alone comes through.
    const u32 uHold = rxSample.uHold & ~m_uHeldOnMenu;
    const unsigned char ucDevice = rxSample.ucDeviceType;
    const bool bKnownDevice = ucDevice == Console::PAD::DEVICE_REMOTE || ucDevice == Console::PAD::DEVICE_POD ||
                              ucDevice == Console::PAD::DEVICE_CLASSIC || ucDevice == Console::PAD::DEVICE_IDENTIFYING ||
                              ucDevice == Console::PAD::DEVICE_NONE;
    // Replaces one status bit and keeps the others, as does the pod bit below.
    m_uStatus = bKnownDevice ? (m_uStatus & ~STATUS_OTHER_EXTENSION) : (m_uStatus | STATUS_OTHER_EXTENSION);
    const bool bPod = ucDevice == Console::PAD::DEVICE_POD;
    m_uStatus = bPod ? (m_uStatus | STATUS_POD) : (m_uStatus & ~STATUS_POD);

    for (const ButtonKey& rxButton : s_axRemoteButtons)
        m_pfCurrent[rxButton.uKey] = (uHold & rxButton.uMask) ? 1.0f : 0.0f;
    // Without a pod its button and stick keys keep the zero from the clearing above.
    if (bPod)
    {
        m_pfCurrent[KEY_C] = (uHold & Console::PAD::BUTTON_C) ? 1.0f : 0.0f;
        m_pfCurrent[KEY_Z] = (uHold & Console::PAD::BUTTON_Z) ? 1.0f : 0.0f;
        SplitAxis(m_pfCurrent, KEY_STICK_RIGHT, KEY_STICK_LEFT, rxSample.xStick.x);
        SplitAxis(m_pfCurrent, KEY_STICK_UP, KEY_STICK_DOWN, rxSample.xStick.y);
        m_axPodAcc[m_uRingIndex] =
            Orvan_Vector_3(rxSample.xPodAcc.x, rxSample.xPodAcc.y, rxSample.xPodAcc.z);
    }
    m_axRemoteAcc[m_uRingIndex] = Orvan_Vector_3(rxSample.xAcc.x, rxSample.xAcc.y, rxSample.xAcc.z);

    // The new sample is already in the ring, so the average includes it. m_uRingIndex moves on
    // last, because the steps before it still use it for the newest entry.
    UpdateTilt();
    // RING_SIZE is added first so that index 0 steps back to the last entry without the unsigned
    // value going below zero.
    const u32 uPrevious = (m_uRingIndex + RING_SIZE - 1) % RING_SIZE;
    RunDetectors(m_axRemoteAcc[m_uRingIndex] - m_axRemoteAcc[uPrevious],
                 m_axPodAcc[m_uRingIndex] - m_axPodAcc[uPrevious]);
    UpdateShakeResults();
    UpdatePatterns();
    m_uRingIndex = (m_uRingIndex + 1) % RING_SIZE;
}

void Orvan_Vela_Controller::UpdateTilt()
{
    const Orvan_Vector_3 xRemote = RingAverage(m_axRemoteAcc);
    const Orvan_Vector_3 xPod = RingAverage(m_axPodAcc);
    // Doubling gives a full key at a reading of 0.55. The sign is turned, so the negative key
    // comes first: x = 0.325 becomes -0.5 and sets KEY_REMOTE_TILT_X_POS to 0.5.
    SplitAxis(m_pfCurrent, KEY_REMOTE_TILT_X_NEG, KEY_REMOTE_TILT_X_POS, Clamp1(2.0f * -DeadZone(xRemote.x)));
    SplitAxis(m_pfCurrent, KEY_REMOTE_TILT_Z_POS, KEY_REMOTE_TILT_Z_NEG, Clamp1(2.0f * DeadZone(xRemote.z)));
    SplitAxis(m_pfCurrent, KEY_POD_TILT_X_NEG, KEY_POD_TILT_X_POS, Clamp1(2.0f * -DeadZone(xPod.x)));
    SplitAxis(m_pfCurrent, KEY_POD_TILT_Z_POS, KEY_POD_TILT_Z_NEG, Clamp1(2.0f * DeadZone(xPod.z)));
}

// Called once per axis in an update, with a detector state for each axis but one count and one
// window for all three. Spikes on different axes therefore add to the same shake.
void Orvan_Vela_Controller::CountShake(u32& ruCount, f32& rfWindow, f32& rfState, f32 fDelta, f32 fThreshold)
{
    if (ruCount != 0 && rfWindow > 0.0f)
    {
        if (Spike(rfState, fDelta, fThreshold) != 0.0f)
        {
            rfWindow = SHAKE_WINDOW;
            ++ruCount;
        }
        else
        {
            // Each call without a spike takes off a frame time, so an update with three quiet axes
            // takes off three.
            rfWindow -= Orvan_Timers::s_fFrameTime;
            // Brought to exactly zero because the branch below tests for equality.
            if (rfWindow < 0.0f)
                rfWindow = 0.0f;
        }
    }
    else if (rfWindow == 0.0f && ruCount != 0)
    {
        // The window ran out in an earlier call. This call just drops the count and does not look
        // at its change; a new shake can start with the next one.
        ruCount = 0;
    }
    else if (Spike(rfState, fDelta, fThreshold) != 0.0f)
    {
        // The first spike opens the window. It also comes here after UpdateShakeResults has zeroed
        // the count while some window was left.
        rfWindow = SHAKE_WINDOW;
        ++ruCount;
    }
}

void Orvan_Vela_Controller::RunDetectors(const Orvan_Vector_3& rxRemoteDelta, const Orvan_Vector_3& rxPodDelta)
{
    // The flags hold the pulses of this update alone; an old one left standing would advance a
    // pattern again.
    std::memset(m_aabPulseFlags, 0, sizeof(m_aabPulseFlags));
    const Orvan_Vela_Input::GestureTuning& rxTuning = Orvan_Vela_Input::s_xTuning;
    for (u32 a = 0; a < 3; ++a)
    {
        const f32 fRemote = Component(rxRemoteDelta, a);
        const f32 fPod = Component(rxPodDelta, a);
        // Each detector has its own state per axis, since different thresholds arm at different
        // moments.
        f32 fResult = Spike(m_aafDetectorStates[DET_REMOTE_SPIKE][a], fRemote, rxTuning.fRemoteIndividualSpikeThreshold);
        // Two keys per axis, positive first: a negative y spike lands on KEY_REMOTE_SPIKE + 2 + 1.
        if (fResult != 0.0f)
            m_pfCurrent[KEY_REMOTE_SPIKE + 2 * a + (fResult > 0.0f ? 0 : 1)] = 1.0f;
        fResult = Spike(m_aafDetectorStates[DET_POD_SPIKE][a], fPod, rxTuning.fPodIndividualSpikeThreshold);
        if (fResult != 0.0f)
            m_pfCurrent[KEY_POD_SPIKE + 2 * a + (fResult > 0.0f ? 0 : 1)] = 1.0f;
        // One flick key serves all three axes and both directions.
        if (Spike(m_aafDetectorStates[DET_REMOTE_FLICK][a], fRemote, rxTuning.fRemoteFlickThresholds) != 0.0f)
            m_pfCurrent[KEY_REMOTE_FLICK] = 1.0f;
        if (Spike(m_aafDetectorStates[DET_POD_FLICK][a], fPod, rxTuning.fPodFlickThresholds) != 0.0f)
            m_pfCurrent[KEY_POD_FLICK] = 1.0f;
        CountShake(m_uRemoteShakeCount, m_fRemoteShakeWindow, m_aafDetectorStates[DET_REMOTE_SHAKE][a], fRemote,
                   rxTuning.fRemoteShakeThresholds);
        CountShake(m_uPodShakeCount, m_fPodShakeWindow, m_aafDetectorStates[DET_POD_SHAKE][a], fPod,
                   rxTuning.fPodShakeThresholds);
        for (u32 p = 0; p < NUM_PATTERNS; ++p)
        {
            const PatternSpec& rxSpec = s_axPatterns[p];
            fResult = Spike(m_aafDetectorStates[DET_FIRST_PATTERN + p][a], rxSpec.bPod ? fPod : fRemote,
                            rxSpec.fThreshold);
            // The flag numbers match the pattern tables: axis 2, which is z, sets flag 4 for a
            // positive pulse and 5 for a negative one.
            if (fResult > 0.0f)
                m_aabPulseFlags[p][2 * a] = true;
            else if (fResult < 0.0f)
                m_aabPulseFlags[p][2 * a + 1] = true;
        }
    }
}

void Orvan_Vela_Controller::UpdateShakeResults()
{
    const Orvan_Vela_Input::GestureTuning& rxTuning = Orvan_Vela_Input::s_xTuning;
    // The joint shake is judged before the single ones. When it fires it clears both counts and
    // starts the cooldown, so the same movement is not also reported for one hand. The update that
    // ends the cooldown can already report a single shake, while the joint test waits for the next
    // update.
    if (m_fBothShakeCooldown > 0.0f)
    {
        m_fBothShakeCooldown -= Orvan_Timers::s_fFrameTime;
        if (m_fBothShakeCooldown < 0.0f)
            m_fBothShakeCooldown = 0.0f;
    }
    else if (m_uRemoteShakeCount >= rxTuning.uMinimumBothShakes && m_uPodShakeCount >= rxTuning.uMinimumBothShakes &&
             m_fBothShakeCooldown == 0.0f)
    {
        m_pfCurrent[KEY_BOTH_SHAKE] = 1.0f;
        m_uRemoteShakeCount = 0;
        m_uPodShakeCount = 0;
        m_fBothShakeCooldown = rxTuning.fTimerBetweenToggle;
    }
    // Counting goes on during the cooldown, so a shake that is still alive when it ends is
    // reported then.
    if (m_uRemoteShakeCount >= rxTuning.uMinimumRemoteShakes && m_fBothShakeCooldown == 0.0f)
    {
        m_pfCurrent[KEY_REMOTE_SHAKE] = 1.0f;
        m_uRemoteShakeCount = 0;
    }
    if (m_uPodShakeCount >= rxTuning.uMinimumPodShakes && m_fBothShakeCooldown == 0.0f)
    {
        m_pfCurrent[KEY_POD_SHAKE] = 1.0f;
        m_uPodShakeCount = 0;
    }
}

void Orvan_Vela_Controller::UpdatePatterns()
{
    const f32 fNow = Orvan_Timers::s_fLocalUnscaledTime;
    for (u32 p = 0; p < NUM_PATTERNS; ++p)
    {
        const PatternSpec& rxSpec = s_axPatterns[p];
        PatternTracker& rxTracker = m_axPatterns[p];
        const bool* pbFlags = m_aabPulseFlags[p];
        if (rxTracker.uCount != 0)
        {
            // Wraps at the end of the table: in a circle, position 3 is followed by 0.
            const u32 uNext = (rxTracker.uPosition + 1) % rxSpec.uLength;
            // Just the next direction counts. A pulse in another direction neither advances the
            // pattern nor breaks it; only time does.
            if (pbFlags[rxSpec.puTable[uNext]])
            {
                rxTracker.uPosition = uNext;
                // The limit restarts with each accepted pulse, so it bounds the gap between pulses
                // and not the whole gesture.
                m_afPatternTimes[p] = fNow;
                ++rxTracker.uCount;
            }
            else if (fNow > m_afPatternTimes[p] + PATTERN_WINDOW)
            {
                rxTracker.uCount = 0;
            }
        }
        else
        {
            // A pattern may begin at any of its directions. If several are flagged in one update,
            // the last in the table is the start.
            for (u32 i = 0; i < rxSpec.uLength; ++i)
            {
                if (pbFlags[rxSpec.puTable[i]])
                {
                    rxTracker.uPosition = i;
                    rxTracker.uCount = 1;
                    m_afPatternTimes[p] = fNow;
                }
            }
        }
        // In-out needs 3 pulses, so z+, z-, z+ completes it, as does z-, z+, z-.
        if (rxTracker.uCount >= rxSpec.uPulses)
        {
            // The pattern keys must stand in the order of s_axPatterns. The count restarts from
            // nothing, so the finishing pulse does not begin the next gesture.
            m_pfCurrent[KEY_FIRST_PATTERN + p] = 1.0f;
            rxTracker.uCount = 0;
        }
    }
}
