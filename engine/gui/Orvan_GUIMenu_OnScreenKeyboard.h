#pragma once
// Text entry on this console: a GUI page whose key buttons type by running
// "Menu.OSK.*" console commands, registered while an entry runs.
#include "engine/core/Orvan_Types.h"

class Orvan_GUIMenu_OnScreenKeyboard
{
public:
    static constexpr u32 PAGE_ID = 0x685963FA;
    static constexpr u32 TEXT_ELEMENT_ID = 0x01BE3EE8;
    static constexpr const char* FILE_NAME = "GUIMenu\\OSK.guiBE";
    enum : u32
    {
        EXIT_RUNNING = 0,
        EXIT_CANCELLED = 1,
        EXIT_FINISHED = 2,
    };

    // The caller's buffer holds uSize characters and a terminator; it gets
    // the text when the entry ends. Without the keyboard's page (its file
    // could not be read) the entry ends at once, cancelled, the buffer kept.
    static void Initialise(Orvan_WChar* pszBuffer, u32 uSize);
    static void Update();
    static void UpdateEnableEnd();
    static void Shutdown();
    static u32 GetExitType() { return s_eExitType; }
    static bool IsRunning() { return s_bOSKSetup; }
    static const Orvan_WChar* GetText() { return s_pwszInternalTextBuffer; }

    static bool ConsoleCmd_OSKButtonClick(const Orvan_WChar* pszText, bool bNoParameter, bool bHelp);
    static bool ConsoleCmd_OSKDeleteChar(bool bHelp);
    static bool ConsoleCmd_OSKToggleCase(bool bHelp);

    static bool s_bUpperCaseOSK;
    static bool s_bEnableEnd;
    // "Menu.OSK.EndRefused": the end was asked for with no text, which ends
    // nothing; true until a character is typed.
    static bool s_bEndRefused;

private:
    static bool AcceptEvent();
    static void ShowText();

    static bool s_bOSKSetup;
    static u32 s_eExitType;
    static u32 s_uLastFocusedMenu;
    static Orvan_WChar* s_pwszInternalTextBuffer;
    static u32 s_uNumInternalTextBufferChars;
    static Orvan_WChar* s_pwszOutputTextBuffer;
    static u32 s_uCursorPos;
    static u32 s_uTextInputFrameNumber;
};
