#pragma once
// Small value types shared by every GUI object.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/render/Orvan_Camera.h" // Orvan_Bounding_Rectangle

// A GUI message: five words, in this order on the wire as well.
struct Orvan_Message_GUIMenu_Notify
{
    u32 uType;       // low 16 bits the type, high 16 bits a sub-type
    u32 uSenderType; // GUI object type of the sender, 0 for the system
    u32 uTargetID;   // 0 every page, 0xFFFFFFFF the game
    u32 uSenderID;   // 0 the system, 0xFFFFFFFF the game
    u32 uValue;
};

enum Orvan_GUIMenu_MessageType : u32
{
    GUIMSG_DATA_CHANGE = 1,
    GUIMSG_DATA_REQUEST = 2,
    GUIMSG_CLICKED = 3,
    GUIMSG_ROLL_IN = 4,
    GUIMSG_ROLL_OUT = 5,
    GUIMSG_ENABLE = 6,
    GUIMSG_INIT = 7,
    GUIMSG_DEINIT = 8,
};

constexpr u32 GUIMENU_TARGET_ALL = 0;
constexpr u32 GUIMENU_TARGET_GAME = 0xFFFFFFFF;

// Bits of the menu button mask.
enum : u32
{
    GUIINPUT_UP = 1u << 0,
    GUIINPUT_DOWN = 1u << 1,
    GUIINPUT_LEFT = 1u << 2,
    GUIINPUT_RIGHT = 1u << 3,
    GUIINPUT_SELECT = 1u << 4,
    GUIINPUT_ANY = 1u << 13,
    GUIINPUT_BACK = 1u << 14,
    GUIINPUT_UP_HELD = 1u << 15,
    GUIINPUT_DOWN_HELD = 1u << 16,
    GUIINPUT_LEFT_HELD = 1u << 17,
    GUIINPUT_RIGHT_HELD = 1u << 18,
    // Buttons 2 and 1 going down, for the game (no widget reads them).
    GUIINPUT_TWO_PRESSED = 1u << 20,
    GUIINPUT_ONE_PRESSED = 1u << 21,
    GUIINPUT_BACK_HELD = 1u << 29,
    GUIINPUT_POINTER_PRESS = 1u << 30,
    GUIINPUT_POINTER_HELD = 1u << 31,
    GUIINPUT_CLICK_BITS = 0x3FF0, // bits 4 to 13
};

struct Orvan_GUIMenu_Input
{
    u32 uButtons = 0;
    Orvan_Vector_2 xPointer = {0.0f, 0.0f};
    bool bPointerValid = false;
};

struct Orvan_GUIMenu_UV
{
    f32 u = 0.0f;
    f32 v = 0.0f;
};

struct Orvan_GUIMenu_Dims
{
    f32 fWidth = 0.0f;
    f32 fHeight = 0.0f;
};
