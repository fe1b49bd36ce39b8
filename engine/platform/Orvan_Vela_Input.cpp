/*
 * Sets up the remote library, owns the four controller objects and runs the per-frame input work
 * behind Orvan_Input's Platform_ functions. Initialise prepares the library, picks where input
 * comes from, fills the controller slots and exposes the gesture tuning to the console.
 * Platform_Update then runs each frame: it drops surplus remotes, publishes controller 0's stick
 * and ends the library's frame. Platform_Shutdown deletes the controllers before it shuts the
 * library down.
 */
#include "engine/platform/Orvan_Vela_Input.h"

#include "console/os/Console_OS.h"
#include "console/pad/Console_PAD.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/input/Orvan_Input.h"
#include "engine/input/Orvan_UserInput.h"
#include "engine/platform/Orvan_Vela_Controller.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "engine/platform/Orvan_Vela_MEM2.h"

#include <new>
#include <unistd.h>

// Stands above the other statics because dynamic initialisers in one source file run from top to
// bottom.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Vela_Input::GestureTuning Orvan_Vela_Input::s_xTuning;
bool Orvan_Vela_Input::s_bInitialised = false;
u32 Orvan_Vela_Input::s_uMaxAllowedControllers = 4;
bool Orvan_Vela_Input::s_bUseHostDevices = false;

namespace
{
// Remotes beyond the allowed number stay connected this long after start-up.
constexpr u32 DISCONNECT_GRACE_MS = 5000;
constexpr unsigned char AUTO_SLEEP_MINUTES = 15;
} // namespace

void* Orvan_Vela_Input::WPAD_Alloc(unsigned long uSize) { return Orvan_Vela_MEM2::Allocate(uSize, true); }

// Orvan_Vela_MEM2::Free gives no result, so the library is always told 1.
int Orvan_Vela_Input::WPAD_Free(void* pBlock)
{
    Orvan_Vela_MEM2::Free(pBlock);
    return 1;
}

void Orvan_Vela_Input::Initialise()
{
    // The allocator goes in before Init, so that the library has it from its first request on.
    Console::PAD::RegisterAllocator(WPAD_Alloc, WPAD_Free);
    Console::PAD::SetAutoSleepTime(AUTO_SLEEP_MINUTES);
    Console::PAD::Init();
    Console::PAD::Reset();
    Console::PAD::SetParam(0, Console::PAD::PARAM_POINTER, 0.15f, 0.75f);
    Console::PAD::SetParam(0, Console::PAD::PARAM_HORIZON, 0.0f, 1.0f);
    Console::PAD::SetParam(0, Console::PAD::PARAM_DISTANCE, 0.0f, 1.0f);
    Console::PAD::SetParam(0, Console::PAD::PARAM_ACCELERATION, 0.1f, 1.0f);
    Console::PAD::SetParam(0, Console::PAD::PARAM_BUTTON_REPEAT, 0.75f, 0.25f);
    // The command line has read and checked the script already.
    const std::vector<char>& racScript = Orvan_Platform_CommandLine::s_acInputScript;
    if (!racScript.empty())
        Console::PAD::SetScript(racScript.data(), racScript.size(), Orvan_Platform_CommandLine::s_szInputScript.c_str());
    // The library gets its own duplicate of standard input, so closing that descriptor leaves the
    // program's open.
    if (Orvan_Platform_CommandLine::s_bSteered)
        Console::PAD::SetSteering(dup(STDIN_FILENO));
    // OpenHostDevices runs only when the flag is set, and its failure is just reported: start-up
    // goes on.
    if (s_bUseHostDevices && !Console::PAD::OpenHostDevices())
        Console::OS::Report("No host input devices: the remotes read nothing\n");
    s_bInitialised = true;

    for (u32 uSlot = 0; uSlot < Orvan_Input::MAX_CONTROLLERS; ++uSlot)
    {
        // Without memory the slot stays unregistered, and the connected count then stops at it.
        // Platform_Shutdown deletes what the slots hold.
        Orvan_Vela_Controller* pxController = new (std::nothrow) Orvan_Vela_Controller(uSlot);
        if (pxController != nullptr)
            Orvan_Input::RegisterController(uSlot, pxController);
    }

    typedef Orvan_CommandConsole CC;
    // The console keeps the addresses of s_xTuning's fields, which works because the struct is
    // static. The defaults lie within the ranges given here, for example 4 remote shakes within 3
    // to 15.
    CC::AddVar(u"VelaControls.GestureTuning.RemoteFlickThreshold", &s_xTuning.fRemoteIndividualSpikeThreshold, 1.0f,
               5.0f, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"VelaControls.GestureTuning.PodFlickThreshold", &s_xTuning.fPodIndividualSpikeThreshold, 1.0f,
               5.0f, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"VelaControls.GestureTuning.MinRemoteShakes", &s_xTuning.uMinimumRemoteShakes, 3u, 15u,
               CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"VelaControls.GestureTuning.MinPodShakes", &s_xTuning.uMinimumPodShakes, 3u, 15u,
               CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"VelaControls.GestureTuning.MinBothShakes", &s_xTuning.uMinimumBothShakes, 2u, 15u,
               CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"VelaControls.GestureTuning.TimerBetweenToggle", &s_xTuning.fTimerBetweenToggle, 1.0f, 2.0f,
               CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"VelaControls.GestureTuning.Flicks", &s_xTuning.fRemoteFlickThresholds, 0.5f, 10.0f,
               CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddVar(u"VelaControls.GestureTuning.Shakes", &s_xTuning.fRemoteShakeThresholds, 0.5f, 10.0f,
               CC::REMOVE_AT_SHUTDOWN, 0);
}

unsigned int Orvan_Vela_Input::GetNumConnectedControllers() { return Orvan_Input::Platform_GetNumConnectedControllers(); }

void Orvan_Input::Platform_Initialise() { Orvan_Vela_Input::Initialise(); }

void Orvan_Input::Platform_Shutdown()
{
    for (u32 uSlot = 0; uSlot < MAX_CONTROLLERS; ++uSlot)
        delete m_apxControllers[uSlot]; // the destructor empties the slot
    Orvan_Vela_Input::s_bInitialised = false;
    Console::PAD::Shutdown();
}

void Orvan_Input::Platform_Update()
{
    // Nothing is disconnected while the HOME menu is up, nor up to and including 5000 ms after
    // start-up.
    if (!Orvan_Vela_HomeButtonMenu::IsActive() && Orvan_Timers::s_uMilliSecondsSinceStart > DISCONNECT_GRACE_MS)
    {
        // With a limit of 2, channels 2 and 3 are dropped each frame; with the default of 4 the
        // loop does nothing.
        for (u32 uChannel = Orvan_Vela_Input::s_uMaxAllowedControllers; uChannel < MAX_CONTROLLERS; ++uChannel)
            Console::PAD::Disconnect(int(uChannel));
    }
    Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL] =
        Orvan_Input::GetAxisValue(0, Orvan_Vela_Controller::KEY_STICK_UP, Orvan_Vela_Controller::KEY_STICK_DOWN);
    // The pad's next use gathers the next frame's input.
    Console::PAD::EndFrame();
}

// Counts from slot 0 up to the first slot that is empty or not connected. Remotes in slots 0 and 2
// alone therefore give 1, not 2.
unsigned int Orvan_Input::Platform_GetNumConnectedControllers()
{
    unsigned int uCount = 0;
    while (uCount < MAX_CONTROLLERS)
    {
        const Orvan_Vela_Controller* pxController = dynamic_cast<const Orvan_Vela_Controller*>(m_apxControllers[uCount]);
        if (pxController == nullptr || (pxController->GetStatus() & Orvan_Vela_Controller::STATUS_CONNECTED) == 0)
            break;
        ++uCount;
    }
    return uCount;
}
