// The remotes' motors: each has one on/off motor, so a strength becomes a
// duty over frames.
#include "console/pad/Console_PAD.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/input/Orvan_Rumble_System.h"

// Builds the four standard rumbles and turns each user's current strength into on and off calls to
// a motor. Start-up makes each shape step by step and wraps it in an entry from the platform
// rumble list. Each play call then adds the current strengths to per-user accumulators, which
// decide the motors' state, while pausing, stopping and shutting down switch all the motors off.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

f32 g_fRumbleAccumulators[Orvan_Rumble_System::MAX_USERS] = {};
bool g_bWasPaused = false;

namespace
{
Orvan_Platform_Rumble* MakePlatformRumble(int iShape)
{
    // Without a shape or a list the standard rumble is left null, so the list has to exist before
    // Platform_Initialise runs.
    if (iShape == -1 || Orvan_Rumble_System::s_pxDynamicPlatformRumbleList == nullptr)
        return nullptr;
    const int iHandle = Orvan_Rumble_System::s_pxDynamicPlatformRumbleList->Allocate();
    Orvan_Platform_Rumble* pxRumble = Orvan_Rumble_System::s_pxDynamicPlatformRumbleList->GetPointer(iHandle);
    if (pxRumble != nullptr)
        pxRumble->pxShape = Orvan_Rumble::GetRumblePointer(iShape);
    return pxRumble;
}

void AllMotorsOff()
{
    for (int iChannel = 0; iChannel < int(Orvan_Rumble_System::MAX_USERS); ++iChannel)
        Console::PAD::ControlMotor(iChannel, false);
}
} // namespace

void Orvan_Rumble_System::Platform_Initialise()
{
    int iShape = Orvan_Rumble::CreateOrvanRumble(RUMBLE_CONSTANT, RUMBLE_ADJUST_NONE, 0.0f, 0.0f, 5.0f, 1);
    Orvan_Rumble::AddRumbleStep(iShape, RUMBLE_CONSTANT, RUMBLE_ADJUST_NONE, 1.0f, 0.0f, 3.0f, 1);
    Orvan_Rumble::AddRumbleStep(iShape, RUMBLE_CONSTANT, RUMBLE_ADJUST_NONE, 0.0f, 0.0f, 1.0f, 1);
    ORVAN_STANDARD_RUMBLE_HEARTBEAT = MakePlatformRumble(iShape);

    iShape = Orvan_Rumble::CreateOrvanRumble(RUMBLE_LINEAR, RUMBLE_ADJUST_BACKWARDS, 1.0f, 0.0f, 1.0f, 1);
    ORVAN_STANDARD_RUMBLE_HIT = MakePlatformRumble(iShape);

    iShape = Orvan_Rumble::CreateOrvanRumble(RUMBLE_CONSTANT, RUMBLE_ADJUST_NONE, 1.0f, 0.0f, 2.5f, 1);
    Orvan_Rumble::AddRumbleStep(iShape, RUMBLE_LINEAR, RUMBLE_ADJUST_BACKWARDS, 1.0f, 0.0f, 1.0f, 1);
    Orvan_Rumble::AddRumbleStep(iShape, RUMBLE_LINEAR, RUMBLE_ADJUST_BACKWARDS, 1.0f, 0.0f, 0.5f, 1);
    ORVAN_STANDARD_RUMBLE_EXPLOSION = MakePlatformRumble(iShape);

    iShape = Orvan_Rumble::CreateOrvanRumble(RUMBLE_CONSTANT, RUMBLE_ADJUST_NONE, 1.0f, 0.0f, 2.5f, 1);
    ORVAN_STANDARD_RUMBLE_SINGLESHOT = MakePlatformRumble(iShape);
}

void Orvan_Rumble_System::Platform_PlayCurrentRumbles()
{
    if (s_bPaused)
    {
        // The motors are switched off once, on the first paused call; the accumulators keep their
        // values, so the duty resumes from there.
        if (!g_bWasPaused)
            AllMotorsOff();
        g_bWasPaused = true;
        return;
    }
    g_bWasPaused = false;
    for (u32 uChannel = 0; uChannel < MAX_USERS; ++uChannel)
    {
        g_fRumbleAccumulators[uChannel] += s_fCurrentMotorMagnitudes[uChannel];
        // At a steady 0.5 from zero the sum goes 0.5, 1.0, 1.5: the test is strictly above one, so
        // the motor runs on one call in three. The sum then restarts from zero and the excess is
        // dropped.
        if (g_fRumbleAccumulators[uChannel] > 1.0f)
        {
            Console::PAD::ControlMotor(int(uChannel), true);
            g_fRumbleAccumulators[uChannel] = 0.0f;
        }
        else
        {
            Console::PAD::ControlMotor(int(uChannel), false);
        }
    }
}

void Orvan_Rumble_System::Platform_StopAllRumbles() { AllMotorsOff(); }

void Orvan_Rumble_System::Platform_Shutdown() { AllMotorsOff(); }
