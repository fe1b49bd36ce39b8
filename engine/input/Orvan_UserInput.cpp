/*
 * Storage for the key bytes and axis values, all zero until something writes them.
 */
#include "engine/input/Orvan_UserInput.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u8 Orvan_UserInput::CurrentInput[ORVAN_NUM_KEYIDS] = {};
u8 Orvan_UserInput::PreviousInput[ORVAN_NUM_KEYIDS] = {};
f32 Orvan_UserInput::AxisValue[ORVAN_NUM_AXISIDS] = {};
