#pragma once
// A Vela remote with its pod in one controller slot: buttons, stick,
// tilt and one-frame gesture keys from the change of acceleration.
#include "console/pad/Console_PAD.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/input/Orvan_Controller.h"

class Orvan_Vela_Controller : public Orvan_Controller
{
public:
    static constexpr u32 NUM_KEYS = 52;
    static constexpr u32 NUM_SAMPLES = 16;
    static constexpr u32 NUM_DETECTORS = 16;
    static constexpr u32 NUM_PATTERNS = 10;
    static constexpr u32 RING_SIZE = 4;

    // Status word bits.
    static constexpr u32 STATUS_POD = 0x02000000;
    static constexpr u32 STATUS_CONNECTED = 0x04000000;
    static constexpr u32 STATUS_OTHER_EXTENSION = 0x08000000;

    // Key ids.
    enum : u32
    {
        KEY_A = 0,
        KEY_B = 1,
        KEY_C = 2,
        KEY_Z = 3,
        KEY_UP = 4,
        KEY_DOWN = 5,
        KEY_LEFT = 6,
        KEY_RIGHT = 7,
        KEY_PLUS = 8,
        KEY_MINUS = 9,
        KEY_1 = 10,
        KEY_2 = 11,
        KEY_REMOTE_SPIKE = 12,
        KEY_POD_SPIKE = 18,
        KEY_HOME = 24,
        KEY_REMOTE_FLICK = 25,
        KEY_POD_FLICK = 26,
        KEY_REMOTE_SHAKE = 27,
        KEY_POD_SHAKE = 28,
        KEY_BOTH_SHAKE = 29,
        KEY_FIRST_PATTERN = 30,
        KEY_STICK_UP = 40,
        KEY_STICK_DOWN = 41,
        KEY_STICK_LEFT = 42,
        KEY_STICK_RIGHT = 43,
        KEY_REMOTE_TILT_Z_POS = 44,
        KEY_REMOTE_TILT_Z_NEG = 45,
        KEY_REMOTE_TILT_X_NEG = 46,
        KEY_REMOTE_TILT_X_POS = 47,
        KEY_POD_TILT_Z_POS = 48,
        KEY_POD_TILT_Z_NEG = 49,
        KEY_POD_TILT_X_NEG = 50,
        KEY_POD_TILT_X_POS = 51,
    };

    // Slot 0 to 3, 52 cleared keys, everything else zero.
    explicit Orvan_Vela_Controller(u32 uSlot);

    bool HasAnyKeyBeenPressed() const override;
    bool DebouncedHasAnyKeyBeenPressed() const override;
    void Platform_Update() override;

    u32 GetStatus() const { return m_uStatus; }
    // The newest sample read (the HOME button menu takes its pointer).
    const Console::PAD::Status& GetSample(u32 uIndex) const { return m_axSamples[uIndex < NUM_SAMPLES ? uIndex : 0]; }

private:
    struct PatternTracker
    {
        u32 uPosition;
        u32 uCount;
    };

    void UpdateTilt();
    void RunDetectors(const Orvan_Vector_3& rxRemoteDelta, const Orvan_Vector_3& rxPodDelta);
    void CountShake(u32& ruCount, f32& rfWindow, f32& rfState, f32 fDelta, f32 fThreshold);
    void UpdateShakeResults();
    void UpdatePatterns();

    Orvan_Vector_3 m_axRemoteAcc[RING_SIZE];
    Orvan_Vector_3 m_axPodAcc[RING_SIZE];
    f32 m_aafDetectorStates[NUM_DETECTORS][3];
    u32 m_uRingIndex;
    u32 m_uRemoteShakeCount;
    u32 m_uPodShakeCount;
    PatternTracker m_axPatterns[NUM_PATTERNS];
    f32 m_fRemoteShakeWindow;
    f32 m_fPodShakeWindow;
    f32 m_fBothShakeCooldown;
    f32 m_afPatternTimes[NUM_PATTERNS];
    u32 m_uStatus;
    Console::PAD::Status m_axSamples[NUM_SAMPLES];
    // The buttons held while the HOME button menu ran that are still held:
    // a press on the menu is the menu's, read by nothing under it.
    u32 m_uHeldOnMenu = 0;
    // This frame's pulse flags of the pattern detectors (six per detector).
    bool m_aabPulseFlags[NUM_PATTERNS][6];
};
