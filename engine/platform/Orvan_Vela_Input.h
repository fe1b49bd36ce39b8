#pragma once
// The console half of the input front: the remote library's set-up, the
// four Vela controllers, the gesture tuning and dropping surplus remotes.
#include "engine/core/Orvan_Types.h"

class Orvan_Vela_Input
{
public:
    // Library set-up, the controllers of slots 0 to 3 and the tuning variables.
    static void Initialise();
    static unsigned int GetNumConnectedControllers();

    // The remote library's work memory, in the second bank.
    static void* WPAD_Alloc(unsigned long uSize);
    static int WPAD_Free(void* pBlock);

    // Gesture thresholds; the console variables write them.
    struct GestureTuning
    {
        f32 fRemoteIndividualSpikeThreshold = 1.0f;
        f32 fPodIndividualSpikeThreshold = 1.0f;
        u32 uMinimumRemoteShakes = 4;
        u32 uMinimumPodShakes = 4;
        u32 uMinimumBothShakes = 2;
        f32 fTimerBetweenToggle = 1.0f;
        f32 fRemoteFlickThresholds = 2.0f;
        f32 fRemoteShakeThresholds = 1.0f;
        f32 fPodFlickThresholds = 2.0f;
        f32 fPodShakeThresholds = 1.0f;
    };
    static GestureTuning s_xTuning;

    static bool s_bInitialised;
    // Remotes on channels from this number up are disconnected.
    static u32 s_uMaxAllowedControllers;
    // The host's keyboard, mouse and game controllers feed the remotes (not
    // when headless; an input script always comes first).
    static bool s_bUseHostDevices;
};
