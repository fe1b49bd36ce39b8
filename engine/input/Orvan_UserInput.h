#pragma once
// The user-input key state: one byte per key id, this frame's and the
// previous frame's. Nothing writes them yet.
#include "engine/core/Orvan_Types.h"

// Key ids of the user input.
enum ORVAN_KEYID : u32
{
    ORVAN_KEYID_CONSOLE_TOGGLE = 96,
    ORVAN_NUM_KEYIDS = 533
};

class Orvan_UserInput
{
public:
    static u8 CurrentInput[ORVAN_NUM_KEYIDS];
    static u8 PreviousInput[ORVAN_NUM_KEYIDS];
};
