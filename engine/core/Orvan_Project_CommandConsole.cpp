// The game's hooks into the command console.
#include "engine/core/Orvan_CommandConsole.h"

#include "engine/core/Orvan_CommandConsole_IO_Default.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/input/Orvan_UserInput.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// This game restricts nothing.
bool Orvan_CommandConsole::Project_CheckRestrictions(unsigned int uFlags, bool bIsCommand) { return true; }

Orvan_CommandConsole_IO* Orvan_CommandConsole::Project_CreateIO()
{
    return new (std::nothrow) Orvan_CommandConsole_IO_Default;
}

bool Orvan_CommandConsole::Project_OnConsoleUp() { return true; }

bool Orvan_CommandConsole::Project_OnConsoleDown() { return true; }

// The toggle key going down this frame. A press the keyboard marked with
// the console as the player saw it (CONSOLE_KEY_CLOSES while it was open,
// CONSOLE_KEY_OPENS while it was closed) acts only on that console: one
// pressed to close it finds it closed by a level's loading meanwhile and
// opens nothing.
bool Orvan_CommandConsole::Project_IsConsoleToggled()
{
    const u8 uPress = Orvan_UserInput::CurrentInput[ORVAN_KEYID_CONSOLE_TOGGLE];
    if (uPress == 0 || Orvan_UserInput::PreviousInput[ORVAN_KEYID_CONSOLE_TOGGLE] != 0)
        return false;
    return uPress != CONSOLE_KEY_CLOSES && uPress != CONSOLE_KEY_OPENS ? true
           : IsConsoleDown()                                         ? uPress == CONSOLE_KEY_CLOSES
                                                                     : uPress == CONSOLE_KEY_OPENS;
}
