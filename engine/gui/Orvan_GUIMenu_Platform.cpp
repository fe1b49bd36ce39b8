// The console's half of the menus: the menu control maps read from the
// remote and pod, the back control, and text entry through the
// on-screen keyboard.
#include "engine/gui/Orvan_GUIMenu_OnScreenKeyboard.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/input/Orvan_ControlMap.h"

#include <new>

namespace
{
// Remote and pod key ids.
enum : int
{
    // Ids 0 to 11 are keys and 40 to 43 the stick's directions; the range mapped to control 13
    // below relies on that gap.
    KEY_A = 0,
    KEY_B = 1,
    KEY_UP = 4,
    KEY_DOWN = 5,
    KEY_LEFT = 6,
    KEY_RIGHT = 7,
    KEY_ONE = 10,
    KEY_TWO = 11,
    STICK_UP = 40,
    STICK_DOWN = 41,
    STICK_LEFT = 42,
    STICK_RIGHT = 43,
};

void Press(Orvan_ControlMap& rxMap, u32 uControl, int iKey)
{
    rxMap.AddKeyMapping(uControl, iKey, Orvan_ControlMapping::KEYHOLD_PRESS, 1.0f);
}

void Held(Orvan_ControlMap& rxMap, u32 uControl, int iKey)
{
    rxMap.AddKeyMapping(uControl, iKey, Orvan_ControlMapping::KEYHOLD_RAW, 1.0f);
}

// CreateMappings comes before the first key is added. One key may feed several controls: KEY_A
// gives controls 4 and 13 as a press and control 19 raw.
void VELA_SetupMenuControlMap(Orvan_ControlMap* pxMap, unsigned int uController)
{
    Orvan_ControlMap& rx = *pxMap;
    rx.m_uControllerSlot = uController;
    rx.CreateMappings(Orvan_GUIMenu_System::NUM_MENU_CONTROLS);
    // Row d feeds control d as a press and control 15 + d raw, from the key or the stick: KEY_LEFT
    // and STICK_LEFT are row 2, so both give controls 2 and 17.
    const int aiDirections[4][2] = {{KEY_UP, STICK_UP}, {KEY_DOWN, STICK_DOWN}, {KEY_LEFT, STICK_LEFT},
                                    {KEY_RIGHT, STICK_RIGHT}};
    for (u32 d = 0; d < 4; ++d)
        for (int iKey : aiDirections[d])
        {
            Press(rx, d, iKey);
            Held(rx, 15 + d, iKey);
        }
    Press(rx, 4, KEY_A);
    Press(rx, 5, KEY_TWO);
    Press(rx, 6, KEY_ONE);
    // Control 13 answers to each id from 0 to 11, also those without a name above, such as 2 and
    // 3.
    for (int iKey = 0; iKey <= 11; ++iKey)
        Press(rx, 13, iKey);
    Press(rx, 14, KEY_B);
    Held(rx, 19, KEY_A);
    Press(rx, 20, KEY_TWO);
    Press(rx, 21, KEY_ONE);
    Held(rx, 29, KEY_B);
    rx.AddHoldKeyMapping(30, KEY_ONE, 1.0f, 1.0f, Orvan_ControlMapping_HoldKey::RAMP_STEP,
                         Orvan_ControlMapping::KEYHOLD_RAW);
}
} // namespace

// A second call keeps the maps already built. After a failed allocation the pointer stays null, so
// a later call tries again.
void Orvan_GUIMenu_System::Platform_InitInputMappings()
{
    if (s_pxMenuControlMaps)
        return;
    s_pxMenuControlMaps = new (std::nothrow) Orvan_ControlMap[NUM_CONTROL_MAPS];
    if (!s_pxMenuControlMaps)
        return;
    for (u32 i = 0; i < NUM_CONTROL_MAPS; ++i)
        VELA_SetupMenuControlMap(&s_pxMenuControlMaps[i], i);
}

void Orvan_GUIMenu_System::Platform_ShutdownInputMappings()
{
    if (!s_pxMenuControlMaps)
        return;
    for (u32 i = 0; i < NUM_CONTROL_MAPS; ++i)
        s_pxMenuControlMaps[i].DeleteMappings();
    delete[] s_pxMenuControlMaps;
    // The null pointer lets Platform_InitInputMappings build the maps again.
    s_pxMenuControlMaps = nullptr;
}

// Needs both back bits in uButtons; a suppressed back overrules them.
bool Orvan_GUIMenu_System::Platform_ProcessMenuBackControls(u32 uButtons, u32 uSuppressed)
{
    return (uButtons & GUIINPUT_BACK) && (uButtons & GUIINPUT_BACK_HELD) && !(uSuppressed & GUIINPUT_BACK);
}

// pszBuffer must stay alive until the entry ends, since the text is written to it then. The first
// argument is not used here.
void Orvan_GUIMenu_System::Platform_BeginTextInput(const Orvan_WChar*, Orvan_WChar* pszBuffer, u32 uSize)
{
    Orvan_GUIMenu_OnScreenKeyboard::Initialise(pszBuffer, uSize);
}

void Orvan_GUIMenu_System::Platform_UpdateTextInput()
{
    Orvan_GUIMenu_OnScreenKeyboard::Update();
}

// True for a cancelled entry too, so a caller that wants the text must also ask
// Platform_IsTextInputCancelled.
bool Orvan_GUIMenu_System::Platform_IsTextInputFinished()
{
    const u32 e = Orvan_GUIMenu_OnScreenKeyboard::GetExitType();
    return e == Orvan_GUIMenu_OnScreenKeyboard::EXIT_CANCELLED || e == Orvan_GUIMenu_OnScreenKeyboard::EXIT_FINISHED;
}

bool Orvan_GUIMenu_System::Platform_IsTextInputCancelled()
{
    return Orvan_GUIMenu_OnScreenKeyboard::GetExitType() == Orvan_GUIMenu_OnScreenKeyboard::EXIT_CANCELLED;
}

void Orvan_GUIMenu_System::Platform_EndTextInput()
{
    Orvan_GUIMenu_OnScreenKeyboard::Shutdown();
}
