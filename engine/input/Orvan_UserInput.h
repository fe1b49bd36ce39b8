#pragma once
// The user-input key state: one byte per key id, this frame's and the
// previous frame's. On a PC the keyboard's console key writes key 96; the
// console's editing keys reach it as key ids of their own.
#include "engine/core/Orvan_Types.h"

// Key ids of the user input.
enum ORVAN_KEYID : u32
{
    ORVAN_KEYID_CONSOLE_TOGGLE = 96,
    // Editing keys of the console's input line.
    ORVAN_KEYID_CONSOLE_RETURN = 97,
    ORVAN_KEYID_CONSOLE_BACKSPACE = 98,
    ORVAN_KEYID_CONSOLE_DELETE = 99,
    ORVAN_KEYID_CONSOLE_LEFT = 100,
    ORVAN_KEYID_CONSOLE_RIGHT = 101,
    ORVAN_KEYID_CONSOLE_HOME = 102,
    ORVAN_KEYID_CONSOLE_END = 103,
    ORVAN_KEYID_CONSOLE_HISTORY_BACK = 104,
    ORVAN_KEYID_CONSOLE_HISTORY_FORWARD = 105,
    ORVAN_NUM_KEYIDS = 533
};

// Entries of the game's input axis values.
enum ORVAN_AXISID : u32
{
    ORVAN_AXISID_STICK_VERTICAL = 4, // the first controller's stick, up positive
    ORVAN_AXISID_SECOND_VERTICAL = 6, // nothing on this platform feeds it
    ORVAN_NUM_AXISIDS = 8
};

class Orvan_UserInput
{
public:
    static u8 CurrentInput[ORVAN_NUM_KEYIDS];
    static u8 PreviousInput[ORVAN_NUM_KEYIDS];
    // Written by the platform's input each frame, -1 to 1.
    static f32 AxisValue[ORVAN_NUM_AXISIDS];
};
