#pragma once
// The HOME button menu: opened by a HOME press while allowed, it pauses
// sound, rumble and the game timers, feeds the menu the remotes' pointers
// and carries out its verdict. While forbidden a HOME press shows an icon
// that fades in, stays and fades out.
#include "console/hbm/Console_HBM.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Vela_HomeButtonMenu
{
public:
    enum : u32
    {
        STATE_IDLE = 0,
        STATE_OPENING = 1,
        STATE_CLOSING = 2,
        STATE_RUNNING = 3,
        STATE_MASK = 0x7FFF,
        STATE_FORBIDDEN = 0x8000,
    };
    enum : u32
    {
        ICON_NONE = 0,
        ICON_FADING_IN = 1,
        ICON_SHOWN = 2,
        ICON_FADING_OUT = 3,
    };
    static constexpr u32 SOUND_MEMORY_SIZE = 0x1D000;
    static constexpr u32 WORK_MEMORY_SIZE = 0x80000;

    static void Initialise();
    static void InitialiseSound();
    static void Shutdown();
    static bool IsActive();
    static bool IsAllowed();
    static void Allow(bool bAllow);
    static void SetEnabled(bool bEnabled);
    // Once a frame as drawing begins.
    static void ProcessController();
    // Once a frame before the frame is shown.
    static void Render();
    static void RenderMenu();
    static void ClearScreen();
    static void DrawBanIcon(unsigned char ucAlpha);
    static void InitHomeButtonInfo(Console::HBM::DataInfo* pxInfo);
    static bool ConsoleCmd_Allow(bool bValue, bool bNoArgument, bool bHelp);
    static bool ConsoleCmd_Enable(bool bValue, bool bNoArgument, bool bHelp);
    static int SoundCallback(int iEvent, int iArgument);

    // The icon's alpha uMilliseconds into a phase of the given mode.
    static unsigned char BanIconAlpha(u32 uMode, u32 uMilliseconds);
    // Half the icon's width in screen units.
    static int BanIconHalfWidth(u32 uScreenWidth, u32 uScreenHeight, bool bWidescreen);

    static u32 m_uState;
    static bool s_bEnabled;
    static bool s_bInitialised;
    static u32 m_uBanIconMode;
    static i64 m_xBanIconTime;
    static Console::HBM::DataInfo m_xHbmDataInfo;
    static Console::HBM::ControllerData m_xHbmControllerData;
    static f32 fHomeMenuWidth;
    static f32 fHomeMenuHeight;
    static f32 fHomeMenuOffsetX;
    static f32 fHomeMenuOffsetY;
    // What the last DrawBanIcon drew, and the draws so far.
    static unsigned char s_ucLastIconAlpha;
    static u32 s_uIconDraws;
    static u32 s_uMenuDraws;
};
