/*
 * Runs the system's HOME button menu over the game, and the icon shown instead when the menu is
 * forbidden. The game is expected to call ProcessController and Render in turn: a HOME press
 * pauses the game and sets OPENING, Render moves that to RUNNING, the library's close answer sets
 * CLOSING, and Render then goes back to IDLE and unpauses. Both calls share m_uState, which holds
 * the state and a separate forbidden bit. Initialise loads the menu's files into the second memory
 * bank and InitialiseSound adds the sound data; Shutdown frees both.
 */
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"

#include "console/os/Console_OS.h"
#include "console/pad/Console_PAD.h"
#include "console/sc/Console_SC.h"
#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/input/Orvan_Input.h"
#include "engine/input/Orvan_Rumble_System.h"
#include "engine/platform/Orvan_Vela_Controller.h"
#include "engine/platform/Orvan_Vela_MEM2.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/render/Orvan_Render.h"
#include "engine/sound/Orvan_Sound_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Two things in one word: the state under STATE_MASK and the STATE_FORBIDDEN bit. Code that
// changes one has to keep the other or know what it is.
u32 Orvan_Vela_HomeButtonMenu::m_uState = 0;
bool Orvan_Vela_HomeButtonMenu::s_bEnabled = true;
bool Orvan_Vela_HomeButtonMenu::s_bInitialised = false;
u32 Orvan_Vela_HomeButtonMenu::m_uBanIconMode = 0;
// Start of the current icon mode in OS ticks, set again at each change of mode, so each mode is
// timed from its own beginning.
i64 Orvan_Vela_HomeButtonMenu::m_xBanIconTime = 0;
Console::HBM::DataInfo Orvan_Vela_HomeButtonMenu::m_xHbmDataInfo = {};
Console::HBM::ControllerData Orvan_Vela_HomeButtonMenu::m_xHbmControllerData = {};
// Zero means not chosen yet; MenuWidth fills it in on first use.
f32 Orvan_Vela_HomeButtonMenu::fHomeMenuWidth = 0.0f;
f32 Orvan_Vela_HomeButtonMenu::fHomeMenuHeight = 446.0f;
f32 Orvan_Vela_HomeButtonMenu::fHomeMenuOffsetX = 0.0f;
f32 Orvan_Vela_HomeButtonMenu::fHomeMenuOffsetY = 0.0f;
unsigned char Orvan_Vela_HomeButtonMenu::s_ucLastIconAlpha = 0;
u32 Orvan_Vela_HomeButtonMenu::s_uIconDraws = 0;
u32 Orvan_Vela_HomeButtonMenu::s_uMenuDraws = 0;

namespace
{
constexpr u32 KEY_HOME = Orvan_Vela_Controller::KEY_HOME;
constexpr u32 ICON_FADE_MS = 250;
constexpr u32 ICON_SHOW_MS = 1000;
// Kind written to the entry of a channel without a usable controller. ProcessController also reads
// it back, to switch a pointer off once and not on every frame.
constexpr unsigned char DEVICE_NONE_KIND = 253;

// Indexed directly by the system language number, so the order must follow those numbers.
const char* const s_aszLayouts[] = {
    "HomeButton/homeBtn.arc",     "HomeButton/homeBtn_ENG.arc", "HomeButton/homeBtn_GER.arc",
    "HomeButton/homeBtn_FRA.arc", "HomeButton/homeBtn_SPA.arc", "HomeButton/homeBtn_ITA.arc",
    "HomeButton/homeBtn_NED.arc",
};

Console::HBM::Buffer s_xIconFile = {};
Console::TPL::Image s_xIcon = {};
Console::HBM::Buffer s_xSoundFile = {};
void* s_pSoundMemory = nullptr;
bool s_bWidescreenKnown = false;

// A whole file in the second bank; an empty buffer when it is missing or
// cannot be read (nothing is kept of a failed read).
Console::HBM::Buffer LoadFile(const char* szName)
{
    Console::HBM::Buffer xBuffer = {};
    // The demo disc has none of the menu's files.
    const int iFile = Orvan_FileAccess::Open(szName, true);
    if (iFile < 0)
        return xBuffer;
    const u32 uSize = Orvan_FileAccess::Platform_GetFileSize(iFile);
    // ReadData takes the size as an int, so a larger file would turn negative in the cast. Such a
    // file, like an empty one, gives an empty buffer.
    if (uSize != 0 && uSize <= 0x7FFFFFFFu)
    {
        void* pData = Orvan_Vela_MEM2::Allocate(uSize, true);
        if (pData != nullptr && Orvan_FileAccess::ReadData(iFile, pData, int(uSize), false))
            xBuffer = {pData, uSize};
        else if (pData != nullptr)
            Orvan_Vela_MEM2::Free(pData);
    }
    Orvan_FileAccess::Close(iFile, nullptr);
    return xBuffer;
}

void FreeBuffer(Console::HBM::Buffer& rxBuffer)
{
    if (rxBuffer.pData != nullptr)
        Orvan_Vela_MEM2::Free(rxBuffer.pData);
    // Cleared after the free, so a second call on the same buffer does nothing.
    rxBuffer = {};
}

void Pause()
{
    Orvan_Sound_System::PauseAllSystems(false);
    Orvan_Rumble_System::s_bPaused = true;
    Orvan_Timers::s_bSystemPause = true;
}

// The rumble and timer pauses are plain flags, not counts: this clears them whoever set them.
// Callers therefore run it only when the menu itself had paused the game.
void Unpause()
{
    Orvan_Sound_System::UnpauseAllSystems();
    Orvan_Rumble_System::s_bPaused = false;
    Orvan_Timers::s_bSystemPause = false;
}

void StartIcon()
{
    Orvan_Vela_HomeButtonMenu::m_uBanIconMode = Orvan_Vela_HomeButtonMenu::ICON_FADING_IN;
    Orvan_Vela_HomeButtonMenu::m_xBanIconTime = Console::OS::GetTime();
}

bool Widescreen() { return Console::SC::GetAspectRatio() == Console::SC::ASPECT_RATIO_16_9; }

// The menu's width and height scale in the units RenderMenu projects it in.
f32 MenuWidth()
{
    // The aspect ratio is looked up once and the width kept; a later change of the system setting
    // has no effect here unless fHomeMenuWidth is set back to zero.
    if (Orvan_Vela_HomeButtonMenu::fHomeMenuWidth == 0.0f || !s_bWidescreenKnown)
    {
        Orvan_Vela_HomeButtonMenu::fHomeMenuWidth = Widescreen() ? 832.0f : 608.0f;
        s_bWidescreenKnown = true;
    }
    return Orvan_Vela_HomeButtonMenu::fHomeMenuWidth;
}

// Height scale against the real screen height: 480 lines give 528 / 480 = 1.1. A height of zero
// counts as 480, which avoids a division by zero.
f32 MenuScale() { return 528.0f / f32(Orvan_GX::GetScreenHeight() != 0 ? Orvan_GX::GetScreenHeight() : 480); }

// Leaving the game: the host ends the run in its usual orderly way.
void LeaveGame(const char* szWhere)
{
    Console::OS::Report("HOME button menu: %s\n", szWhere);
    Console::OS::RequestStop();
}
} // namespace

// Overwrites the struct without freeing what it held, so earlier buffers must have been released
// first, as Shutdown does.
void Orvan_Vela_HomeButtonMenu::InitHomeButtonInfo(Console::HBM::DataInfo* pxInfo)
{
    int iLanguage = Console::SC::GetLanguage();
    // A language past the end of the layout table falls back to English, for the layout as well as
    // for the number handed to the library.
    if (iLanguage > Console::SC::LANGUAGE_DUTCH)
        iLanguage = Console::SC::LANGUAGE_ENGLISH;
    *pxInfo = Console::HBM::DataInfo();
    pxInfo->xLayout = LoadFile(s_aszLayouts[iLanguage]);
    pxInfo->xSpeaker = LoadFile("HomeButton/SpeakerSe.arc");
    pxInfo->xMessages = LoadFile("HomeButton/home.csv");
    pxInfo->xConfig = LoadFile("HomeButton/config.txt");
    pxInfo->pWorkMemory = Orvan_Vela_MEM2::Allocate(WORK_MEMORY_SIZE, true);
    // The size follows the allocation, so the library is never told of work memory it did not get.
    pxInfo->uWorkMemorySize = pxInfo->pWorkMemory != nullptr ? WORK_MEMORY_SIZE : 0;
    pxInfo->fFrameDelta = 2.0f;
    pxInfo->pfnSoundCallback = SoundCallback;
    pxInfo->iLanguage = iLanguage;
    // The same stretch as between the two menu widths: 832 / 608 = 1.3684211.
    pxInfo->fAdjustX = Widescreen() ? 1.3684211f : 1.0f;
    pxInfo->fAdjustY = 1.0f;
}

void Orvan_Vela_HomeButtonMenu::Initialise()
{
    m_xHbmControllerData = Console::HBM::ControllerData();
    InitHomeButtonInfo(&m_xHbmDataInfo);
    Console::HBM::Create(&m_xHbmDataInfo);
    Console::HBM::SetAdjustFlag(true);
    s_xIconFile = LoadFile("HomeButton/homeBtnIcon.tpl");
    // The icon is the file's first image; a file that is not one is dropped.
    Console::TPL::Palette xPalette;
    s_xIcon = Console::TPL::Image();
    // A missing file leaves pData null and passes without a report here; only a file that was
    // loaded but yields no image is reported and freed.
    if (s_xIconFile.pData != nullptr && (!Console::TPL::Bind(xPalette, s_xIconFile.pData, s_xIconFile.uSize) ||
                                         !Console::TPL::Get(xPalette, 0, s_xIcon)))
    {
        Orvan_FileProblem::Report("HomeButton/homeBtnIcon.tpl", "HOME button menu: HomeButton/homeBtnIcon.tpl holds no image");
        FreeBuffer(s_xIconFile);
        s_xIcon = Console::TPL::Image();
    }
    typedef Orvan_CommandConsole CC;
    CC::AddCmd(u"Vela.AllowHomeButtonMenu", ConsoleCmd_Allow, CC::REMOVE_AT_SHUTDOWN, 0);
    CC::AddCmd(u"Vela.EnableHomeButtonMenu", ConsoleCmd_Enable, CC::REMOVE_AT_SHUTDOWN, 0);
    m_uState = STATE_IDLE;
    m_uBanIconMode = ICON_NONE;
    // The counts are of the menu made here.
    s_ucLastIconAlpha = 0;
    s_uIconDraws = 0;
    s_uMenuDraws = 0;
    s_bInitialised = true;
}

void Orvan_Vela_HomeButtonMenu::InitialiseSound()
{
    // Sound starts again after a shutdown of its own; the menu's sound stays.
    if (s_pSoundMemory != nullptr)
        return;
    s_xSoundFile = LoadFile("homeButton/HomeButtonSe.brsar");
    s_pSoundMemory = Orvan_Vela_MEM2::Allocate(SOUND_MEMORY_SIZE, true);
    Console::HBM::CreateMemorySound(s_xSoundFile.pData, s_pSoundMemory, SOUND_MEMORY_SIZE);
}

void Orvan_Vela_HomeButtonMenu::Shutdown()
{
    FreeBuffer(s_xIconFile);
    s_xIcon = Console::TPL::Image();
    if (s_pSoundMemory != nullptr)
        Orvan_Vela_MEM2::Free(s_pSoundMemory);
    s_pSoundMemory = nullptr;
    FreeBuffer(s_xSoundFile);
    // The library was given m_xHbmDataInfo at Create, so it is deleted before the layout, message
    // and work buffers in there are freed.
    Console::HBM::Delete();
    FreeBuffer(m_xHbmDataInfo.xLayout);
    FreeBuffer(m_xHbmDataInfo.xSpeaker);
    FreeBuffer(m_xHbmDataInfo.xMessages);
    FreeBuffer(m_xHbmDataInfo.xConfig);
    if (m_xHbmDataInfo.pWorkMemory != nullptr)
        Orvan_Vela_MEM2::Free(m_xHbmDataInfo.pWorkMemory);
    m_xHbmDataInfo = Console::HBM::DataInfo();
    s_bInitialised = false;
}

// True while opening and closing too, not just while the menu is on screen.
bool Orvan_Vela_HomeButtonMenu::IsActive() { return (m_uState & STATE_MASK) != STATE_IDLE; }

bool Orvan_Vela_HomeButtonMenu::IsAllowed() { return (m_uState & STATE_FORBIDDEN) == 0; }

void Orvan_Vela_HomeButtonMenu::Allow(bool bAllow)
{
    // Allowing again removes the icon at once, without its fade out.
    if (bAllow)
    {
        m_uState &= ~STATE_FORBIDDEN;
        m_uBanIconMode = ICON_NONE;
        return;
    }
    // Forbidding an open menu drops its state bits and unpauses here, because Render returns early
    // when forbidden and would never reach its own Unpause. A second call finds no active menu and
    // does not unpause again.
    if (IsActive())
    {
        m_uState &= STATE_FORBIDDEN;
        Unpause();
        StartIcon();
    }
    m_uState |= STATE_FORBIDDEN;
}

void Orvan_Vela_HomeButtonMenu::SetEnabled(bool bEnabled)
{
    if (!bEnabled)
    {
        m_uState = STATE_IDLE;
        m_uBanIconMode = ICON_NONE;
    }
    s_bEnabled = bEnabled;
}

void Orvan_Vela_HomeButtonMenu::ProcessController()
{
    if (!s_bEnabled)
        return;
    const u32 uState = m_uState & STATE_MASK;
    if (uState == STATE_RUNNING)
    {
        for (int iChannel = 0; iChannel < Console::PAD::CHANNEL_COUNT; ++iChannel)
        {
            Console::HBM::ControllerEntry& rxEntry = m_xHbmControllerData.axEntries[iChannel];
            // The cast gives null for an empty slot as well as for another kind of controller;
            // both are treated as no controller.
            const Orvan_Vela_Controller* pxController =
                dynamic_cast<const Orvan_Vela_Controller*>(Orvan_Input::GetController(unsigned(iChannel)));
            if (Console::PAD::Probe(iChannel, nullptr) == Console::PAD::PROBE_NONE || pxController == nullptr)
            {
                if (rxEntry.uKind != DEVICE_NONE_KIND)
                    Console::PAD::DisablePointer(iChannel);
                rxEntry = {nullptr, -2.0f, -2.0f, DEVICE_NONE_KIND};
                continue;
            }
            // The pointer is switched on when a controller appears, and again if something else
            // has turned it off meanwhile.
            if (rxEntry.uKind != 0 || !Console::PAD::IsPointerEnabled(iChannel))
                Console::PAD::EnablePointer(iChannel);
            // The pointer (-1 to 1 across the screen, y down) where the
            // menu is drawn.
            const Console::PAD::Status& rxSample = pxController->GetSample(0);
            // Must match the projection in RenderMenu, or the cursor drifts from the buttons. With
            // width 608, height 480 and no offsets, a pointer at (0.5, 0.5) lands at x = 152 and y
            // = 1.1 * -111.5 = -122.65; the minus turns y down into y up. The entry points into
            // the controller's own sample, so it is filled afresh before each Calc.
            rxEntry = {&rxSample, fHomeMenuOffsetX + rxSample.xPointer.x * MenuWidth() / 2.0f,
                       MenuScale() * (fHomeMenuOffsetY - rxSample.xPointer.y * 223.0f), 0};
        }
        switch (Console::HBM::Calc(&m_xHbmControllerData))
        {
        case Console::HBM::RESULT_CLOSE:
            // The game stays paused until Render has seen CLOSING.
            m_uState = (m_uState & STATE_FORBIDDEN) | STATE_CLOSING;
            break;
        case Console::HBM::RESULT_SYSTEM_MENU:
            // The state stays RUNNING and the game paused while the requested stop takes effect.
            LeaveGame("back to the system menu");
            break;
        case Console::HBM::RESULT_RESTART:
            LeaveGame("restart");
            break;
        default:
            break;
        }
        return;
    }
    // While opening or closing, a HOME press is ignored, so the game is not paused a second time
    // before Render moves the state on.
    if (uState != STATE_IDLE)
        return;
    bool bHome = false;
    for (unsigned int uSlot = 0; uSlot < Orvan_Input::MAX_CONTROLLERS && !bHome; ++uSlot)
        bHome = Orvan_Input::IsKeyPressed(uSlot, KEY_HOME);
    if (!bHome)
        return;
    if (IsAllowed())
    {
        Pause();
        Console::HBM::Init();
        m_uState = STATE_OPENING;
    }
    else if (m_uBanIconMode == ICON_NONE)
    {
        // Reached only when no icon is up, so repeated presses do not restart the fade.
        StartIcon();
    }
}

// Truncates 255.9 times the elapsed share: 125 ms of a 250 ms fade gives 127, and a full share
// gives 255, never 256, which would not fit. The fade out tests the time first, since ICON_FADE_MS
// - uMilliseconds is unsigned and would wrap.
unsigned char Orvan_Vela_HomeButtonMenu::BanIconAlpha(u32 uMode, u32 uMilliseconds)
{
    switch (uMode)
    {
    case ICON_FADING_IN:
        return uMilliseconds >= ICON_FADE_MS ? 255 : (unsigned char)(255.9f * f32(uMilliseconds) / f32(ICON_FADE_MS));
    case ICON_SHOWN:
        return 255;
    case ICON_FADING_OUT:
        return uMilliseconds >= ICON_FADE_MS
                   ? 0
                   : (unsigned char)(255.9f * f32(ICON_FADE_MS - uMilliseconds) / f32(ICON_FADE_MS));
    default:
        return 0;
    }
}

// Keeps the icon, always 28 units high each way, square on the display whatever the frame's shape.
// A 640 by 480 frame gives 28 * 0.75 * 4/3 = 28, and 21 in widescreen, where the display stretches
// it back.
int Orvan_Vela_HomeButtonMenu::BanIconHalfWidth(u32 uScreenWidth, u32 uScreenHeight, bool bWidescreen)
{
    if (uScreenHeight == 0)
        return 0;
    return int(28.0f * 0.75f * (f32(uScreenWidth) / f32(uScreenHeight)) * (bWidescreen ? 0.75f : 1.0f));
}

void Orvan_Vela_HomeButtonMenu::Render()
{
    if (!s_bEnabled)
        return;
    if (m_uBanIconMode != ICON_NONE)
    {
        const i64 iElapsed = Console::OS::GetTime() - m_xBanIconTime;
        // The divisor is the ticks in one millisecond, with the clock running at a quarter of the
        // bus clock. A time that went backwards counts as zero.
        const u32 uMs = iElapsed > 0 ? u32(iElapsed / (Console::OS::BUS_CLOCK / 4000)) : 0;
        // Taken before the mode changes, so the frame that ends a mode still draws that mode's
        // final value; the last frame of the fade out draws alpha 0. At most one change happens
        // per call, so a late frame lengthens the sequence and skips no mode.
        const unsigned char ucAlpha = BanIconAlpha(m_uBanIconMode, uMs);
        if (m_uBanIconMode == ICON_FADING_IN && uMs >= ICON_FADE_MS)
        {
            m_xBanIconTime = Console::OS::GetTime();
            m_uBanIconMode = ICON_SHOWN;
        }
        else if (m_uBanIconMode == ICON_SHOWN && uMs >= ICON_SHOW_MS)
        {
            m_xBanIconTime = Console::OS::GetTime();
            m_uBanIconMode = ICON_FADING_OUT;
        }
        else if (m_uBanIconMode == ICON_FADING_OUT && uMs >= ICON_FADE_MS)
        {
            m_uBanIconMode = ICON_NONE;
        }
        DrawBanIcon(ucAlpha);
    }
    if (!IsAllowed())
        return;
    switch (m_uState & STATE_MASK)
    {
    case STATE_OPENING:
        // Plain assignment is enough, because the check above has shown the forbidden bit to be
        // clear. The menu itself is first drawn by a later call.
        m_uState = STATE_RUNNING;
        break;
    case STATE_CLOSING:
        m_uState = STATE_IDLE;
        Unpause();
        break;
    case STATE_RUNNING:
        RenderMenu();
        break;
    default:
        break;
    }
}

void Orvan_Vela_HomeButtonMenu::ClearScreen() { Orvan_GX::Platform_ClearScreen(); }

void Orvan_Vela_HomeButtonMenu::RenderMenu()
{
    ClearScreen();
    const f32 fScale = MenuScale();
    const f32 fWidth = MenuWidth();
    // With width 608, height 480 and no offsets this spans -304 to 304 across and 245.3 to -245.3
    // down.
    Orvan_GX::Platform_SetOrthographic(fHomeMenuOffsetX - fWidth / 2.0f, fHomeMenuOffsetX + fWidth / 2.0f,
                                      fScale * (fHomeMenuOffsetY + 223.0f), fScale * (fHomeMenuOffsetY - 223.0f), 0.0f,
                                      500.0f);
    Console::HBM::UpdateSound();
    Console::HBM::Draw();
    // The library has done its own drawing, so the vertex formats and render states are set up
    // again before the engine draws.
    Orvan_GX::InitVertexFormats();
    Orvan_Render::CurrentStates.Prime();
    ++s_uMenuDraws;
}

void Orvan_Vela_HomeButtonMenu::DrawBanIcon(unsigned char ucAlpha)
{
    const u32 uWidth = Orvan_GX::GetScreenWidth();
    const u32 uHeight = Orvan_GX::GetScreenHeight();
    const f32 fX = f32(BanIconHalfWidth(uWidth, uHeight, Widescreen()));
    // Corners and texture coordinates pair up by index, and y runs upwards, so v = 0 belongs to y
    // = 28. The projection has one unit per pixel with its origin in the middle, which centres the
    // icon.
    const f32 afCorners[8] = {fX, -28.0f, fX, 28.0f, -fX, 28.0f, -fX, -28.0f};
    const f32 afUVs[8] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_GX::Platform_SetOrthographic(-f32(uWidth) / 2.0f, f32(uWidth) / 2.0f, f32(uHeight) / 2.0f,
                                      -f32(uHeight) / 2.0f, 0.0f, 500.0f);
    Orvan_GX::Platform_DrawTexturedQuad(s_xIcon, afCorners, afUVs, ucAlpha);
    Orvan_GX::InitVertexFormats();
    s_ucLastIconAlpha = ucAlpha;
    ++s_uIconDraws;
}

namespace
{
// A command with one bool: with a value it acts, otherwise it says what it does.
bool BoolCommand(bool bValue, bool bNoArgument, bool bHelp, void (*pfnAction)(bool), const char* szHelp)
{
    // A request for help wins over a given value: the text is printed and nothing is changed.
    if (!bNoArgument && !bHelp)
        pfnAction(bValue);
    else
        Orvan_CommandConsole::Printf("%s", szHelp);
    return true;
}
} // namespace

// Goes through Allow, so a false value while the menu is up closes it, resumes the game and shows
// the icon.
bool Orvan_Vela_HomeButtonMenu::ConsoleCmd_Allow(bool bValue, bool bNoArgument, bool bHelp)
{
    return BoolCommand(bValue, bNoArgument, bHelp, Allow, "Sets whether the home button menu is allowed");
}

bool Orvan_Vela_HomeButtonMenu::ConsoleCmd_Enable(bool bValue, bool bNoArgument, bool bHelp)
{
    return BoolCommand(bValue, bNoArgument, bHelp, SetEnabled, "Sets whether the home button menu is enabled");
}

// Ignores both arguments and gives the library 0 for every sound event.
int Orvan_Vela_HomeButtonMenu::SoundCallback(int, int) { return 0; }
