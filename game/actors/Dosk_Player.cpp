/*
 * Turns the remote and pod input of each local player into a control record that is rebuilt every
 * frame. Static tables pair control numbers with keys and record bits; the mappings they describe
 * are installed once a player is given a local index, and the per-frame update then reads controls
 * by number. That update resets the record, picks a reading path from the pause and camera state
 * and the game type, and ends with the platform step, which applies debug remaps and looks for a
 * second player dropping in. Live players are kept in a shared static list, which the drop-in test
 * and the mass delete both use.
 */
#include "game/actors/Dosk_Player.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/input/Orvan_ControlManager.h"
#include "engine/input/Orvan_Input.h"
#include "engine/input/Orvan_Rumble_System.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

#include <new>
#include <vector>

// Statics of one source file are constructed in order of definition, so this object exists before
// s_xList and before the tables below, whose vectors allocate during static initialisation. Moving
// it down would change that order.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_Player> Dosk_Player::s_xList(2);
// The two dbg_ switches are written from the console, and the two g_bWas flags hold the state last
// applied to the mappings. Platform_UpdateControlData remaps a key when a pair differs.
bool Dosk_Player::dbg_bUseToggle = false;
bool Dosk_Player::dbg_bUseGummiBlast = false;
bool Dosk_Player::g_bWasUsingToggle = false;
bool Dosk_Player::g_bWasUsingGummiBlast = false;

namespace
{
typedef Orvan_ControlMapping M;

// Input keys of the remote and pod.
enum : int
{
    KEY_A = 0,
    KEY_B = 1,
    KEY_C = 2,
    KEY_Z = 3,
    KEY_UP = 4,
    KEY_DOWN = 5,
    KEY_LEFT = 6,
    KEY_RIGHT = 7,
    KEY_PLUS = 8,
    KEY_MINUS = 9,
    KEY_1 = 10,
    KEY_2 = 11,
    KEY_REMOTE_FLICK = 25,
    KEY_POD_FLICK = 26,
    KEY_REMOTE_SHAKE = 27,
    KEY_POD_SHAKE = 28,
    KEY_BOTH_SHAKEN = 29,
    AXIS_STICK_UP = 40,
    AXIS_STICK_DOWN = 41,
    AXIS_STICK_LEFT = 42,
    AXIS_STICK_RIGHT = 43,
};
// Looked up in s_xList to tell whether a second local player already exists; while one is live, no
// drop-in is requested.
constexpr u32 SECOND_LOCAL_PLAYER = 1001;
constexpr unsigned int DROP_IN_SLOT = 1;
constexpr float KEY_TIME = 1.0f;

// Key mappings: the controls and their key and type.
struct KeyRow
{
    std::vector<u32> auControls;
    int iKey;
    M::KeyHoldType eType;
};
// A control may stand in several rows and then gets a mapping from each: control 28 is given both
// KEY_PLUS and KEY_MINUS. The reverse also holds, since KEY_B feeds control 37 as a press, 38
// inverted and 71 on release.
const KeyRow KEY_ROWS[] = {
    {{10, 12, 22, 29, 33, 45, 56, 80}, KEY_A, M::KEYHOLD_PRESS},
    {{11, 13, 14, 31, 37, 70, 82}, KEY_B, M::KEYHOLD_PRESS},
    {{15}, KEY_BOTH_SHAKEN, M::KEYHOLD_PRESS},
    {{17}, KEY_C, M::KEYHOLD_PRESS},
    {{18}, KEY_2, M::KEYHOLD_PRESS},
    {{19}, KEY_1, M::KEYHOLD_PRESS},
    {{20, 86}, KEY_UP, M::KEYHOLD_PRESS},
    {{21, 87}, KEY_DOWN, M::KEYHOLD_PRESS},
    {{25, 32, 42, 43, 44, 53, 54, 57}, KEY_REMOTE_SHAKE, M::KEYHOLD_PRESS},
    {{26}, KEY_MINUS, M::KEYHOLD_PRESS},
    {{27, 40, 41, 81}, KEY_REMOTE_FLICK, M::KEYHOLD_PRESS},
    {{28}, KEY_PLUS, M::KEYHOLD_PRESS},
    {{28}, KEY_MINUS, M::KEYHOLD_PRESS},
    {{30}, KEY_PLUS, M::KEYHOLD_PRESS},
    {{38}, KEY_B, M::KEYHOLD_INVERTED},
    {{46}, 13, M::KEYHOLD_PRESS},
    {{47}, 32, M::KEYHOLD_PRESS},
    {{49}, 14, M::KEYHOLD_PRESS},
    {{50, 55}, 34, M::KEYHOLD_PRESS},
    {{51}, 30, M::KEYHOLD_PRESS},
    {{52}, 36, M::KEYHOLD_PRESS},
    {{52}, 37, M::KEYHOLD_PRESS},
    {{58}, 18, M::KEYHOLD_PRESS},
    {{59}, 33, M::KEYHOLD_PRESS},
    {{60, 61}, 20, M::KEYHOLD_PRESS},
    {{62, 67}, 35, M::KEYHOLD_PRESS},
    {{63}, 31, M::KEYHOLD_PRESS},
    {{64}, 38, M::KEYHOLD_PRESS},
    {{64}, 39, M::KEYHOLD_PRESS},
    {{65, 66, 69}, KEY_POD_SHAKE, M::KEYHOLD_PRESS},
    {{68}, KEY_C, M::KEYHOLD_PRESS},
    {{71}, KEY_B, M::KEYHOLD_RELEASE},
    {{72}, KEY_Z, M::KEYHOLD_PRESS},
    {{73}, KEY_Z, M::KEYHOLD_RELEASE},
    {{77}, KEY_POD_FLICK, M::KEYHOLD_PRESS},
    {{88}, KEY_LEFT, M::KEYHOLD_PRESS},
    {{89}, KEY_RIGHT, M::KEYHOLD_PRESS},
};

struct AxisRow
{
    std::vector<u32> auControls;
    u32 uPositive, uNegative;
};
// The order of the two axes sets the sign. Controls 75 and 79 read the same pair, 44 and 45, but
// swapped, so the same movement gives them opposite signs.
const AxisRow AXIS_ROWS[] = {
    {{0, 34}, AXIS_STICK_UP, AXIS_STICK_DOWN},
    {{1, 35}, AXIS_STICK_RIGHT, AXIS_STICK_LEFT},
    {{3}, 48, 49},
    {{4}, 50, 51},
    {{75}, 44, 45},
    {{76, 78}, 46, 47},
    {{79}, 45, 44},
};

struct HoldRow
{
    u32 uControl;
    int iKey;
    float fHold, fWeight;
};
// The weight gives a plain button its direction: control 5 takes -1 from KEY_LEFT and +1 from
// KEY_RIGHT, so two buttons act as one axis. Rows with a nonzero fHold need the key kept down that
// long.
const HoldRow HOLD_ROWS[] = {
    {5, KEY_LEFT, 0.0f, -1.0f}, {5, KEY_RIGHT, 0.0f, 1.0f}, {6, KEY_UP, 0.0f, 1.0f},  {6, KEY_DOWN, 0.0f, -1.0f},
    {7, KEY_Z, 0.25f, 1.0f},    {24, KEY_A, 0.1f, 1.0f},    {36, KEY_LEFT, 0.0f, -1.0f}, {36, KEY_RIGHT, 0.0f, 1.0f},
    {83, KEY_1, 0.5f, 1.0f},
};

// The normal game types' bits in the order they are read: control, word
// (0 m_uButtons, 1 m_uButtons2), bit.
struct BitRow
{
    u32 uControl;
    u8 ucWord, ucBit;
};
// Controls 37 and 38 are both KEY_B, one as pressed and one inverted, so bits 11 and 10 carry the
// button and its opposite.
const BitRow BITS_FIRST[] = {{33, 0, 12}, {37, 0, 11}, {38, 0, 10}, {40, 0, 3}, {41, 0, 2}};
const BitRow BITS_SECOND[] = {{17, 0, 24}, {24, 0, 17}, {11, 0, 15}, {25, 0, 6},  {26, 0, 23}, {27, 0, 20},
                              {28, 0, 22}, {30, 0, 21}, {31, 0, 19}, {32, 0, 18}, {29, 0, 30}, {43, 0, 14},
                              {44, 0, 13}, {42, 0, 4},  {12, 0, 31}, {13, 0, 29}, {14, 0, 28}, {15, 0, 27},
                              {16, 0, 1},  {85, 1, 29}, {10, 0, 26}, {45, 0, 25}};
const BitRow BITS_THIRD[] = {{9, 1, 30}, {7, 0, 16}};
const BitRow BITS_LAST[] = {{82, 0, 0}, {86, 1, 28}, {87, 1, 27}, {88, 1, 26}, {89, 1, 25}};
} // namespace

// The console gets the addresses of the statics, so a change there does nothing by itself until
// Platform_UpdateControlData next compares the flags.
void Dosk_Player::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    OCC::AddVar(u"VelaControls.Experimental.UseToggle", &dbg_bUseToggle, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"VelaControls.Experimental.UseGummiBlast", &dbg_bUseGummiBlast, OCC::REMOVE_AT_RESET, 0);
}

// Room for the controls is created here, but no keys are bound until SetLocalPlayerIndex runs.
Dosk_Player::Dosk_Player(unsigned int uGUID) : Orvan_Entity_Player(uGUID, false)
{
    m_xControlMap.CreateMappings(NUM_CONTROLS);
    Orvan_ControlManager::AddDefaultControls(&m_xControlMap);
    s_xList.Insert(this);
}

// The control map is a member and s_xList holds raw pointers, so both registrations must be undone
// before the object goes away. Rumble is released only if SetLocalPlayerIndex had registered it.
Dosk_Player::~Dosk_Player()
{
    if (m_bRumbleUser)
        Orvan_Rumble_System::RemovePlayer(int(m_iLocalPlayerIndex));
    Orvan_ControlManager::RemoveDefaultControls(&m_xControlMap);
    s_xList.Remove(this);
}

// The index must be stored before the mappings are installed, because
// Platform_InitialiseDefaultMappings derives the controller slot from it.
void Dosk_Player::SetLocalPlayerIndex(unsigned int uIndex)
{
    m_iLocalPlayerIndex = static_cast<i16>(uIndex);
    m_bRumbleUser = true;
    Orvan_Rumble_System::AddPlayer(int(uIndex), GetGUID());
    Platform_InitialiseDefaultMappings();
}

void Dosk_Player::Platform_InitialiseDefaultMappings()
{
    Orvan_ControlMap& rxMap = m_xControlMap;
    // A negative index, meaning none was assigned, falls back to slot 0.
    rxMap.m_uControllerSlot = static_cast<u32>(m_iLocalPlayerIndex < 0 ? 0 : m_iLocalPlayerIndex);
    // A second installation replaces the first.
    for (u32 uControl = 0; uControl < NUM_CONTROLS; ++uControl)
        rxMap.DeleteMapping(uControl);
    for (const KeyRow& x : KEY_ROWS)
        for (u32 uControl : x.auControls)
            rxMap.AddKeyMapping(uControl, x.iKey, x.eType, KEY_TIME);
    for (const AxisRow& x : AXIS_ROWS)
        for (u32 uControl : x.auControls)
            rxMap.AddAxisMapping(uControl, x.uPositive, x.uNegative, 1.0f, 0.0f, -1.0f, 0);
    for (const HoldRow& x : HOLD_ROWS)
        rxMap.AddHoldKeyMapping(x.uControl, x.iKey, x.fHold, x.fWeight, Orvan_ControlMapping_HoldKey::RAMP_STEP,
                                M::KEYHOLD_RAW);
    // Uses the same key and the same 0.25 as the hold row of control 7, so one button serves two
    // controls by how long it is pressed. Change both times together. Control 84 below pairs with
    // the hold row of control 83 in the same way, at 0.5.
    rxMap.AddTapKeyMapping(9, KEY_Z, 0.25f, 1.0f);
    rxMap.AddTapKeyMapping(84, KEY_1, 0.5f, 1.0f);
    // 48: B not held and the remote's upward spike; 74: A and B held.
    rxMap.AddCombinationMapping(48, new (std::nothrow) Orvan_ControlMapping_Combination(
                                        new (std::nothrow) Orvan_ControlMapping_Key(KEY_B, M::KEYHOLD_INVERTED, KEY_TIME),
                                        new (std::nothrow) Orvan_ControlMapping_Key(14, M::KEYHOLD_PRESS, KEY_TIME), 1.0f));
    rxMap.AddCombinationMapping(74, new (std::nothrow) Orvan_ControlMapping_Combination(
                                        new (std::nothrow) Orvan_ControlMapping_Key(KEY_A, M::KEYHOLD_RAW, KEY_TIME),
                                        new (std::nothrow) Orvan_ControlMapping_Key(KEY_B, M::KEYHOLD_RAW, KEY_TIME), 1.0f));
    // The fresh mappings match both switches being off, so both applied flags are cleared.
    // UseToggle itself is also turned off, while UseGummiBlast keeps its value: if it is on, the
    // next Platform_UpdateControlData sees true against false and remaps it again.
    dbg_bUseToggle = false;
    g_bWasUsingToggle = false;
    g_bWasUsingGummiBlast = false;
}

// A pause wins over everything else, including the forced enabling tested below.
bool Dosk_Player::AreControlsEnabled()
{
    if (Dosk_Game_Core::IsPaused())
        return false;
    // A cutscene or chat camera blocks the controls unless enabling is forced and, in addition, a
    // Vela moment is on or some player is in ZUD mode. Passing this exception is not enough: the
    // player switch and console tests still apply.
    if (Orvan_Render::GetCutsceneHasCameraControl() || Dosk_ClientEntity_Player::GetChatCamHasCameraControl())
        if (!Dosk_Game_Core::IsForcingEnableControls() ||
            !(Dosk_Settings::IsVelaMoment() || Dosk_ClientEntity_Player::IsAnyPlayerInZUDMode()))
            return false;
    return Dosk_ServerEntity_Player::s_ePlayerSwitchState != 1 && !Orvan_CommandConsole::IsConsoleDown();
}

// Reports input as numbered interaction triggers instead of button bits. A and B held together
// fire trigger 92 once per press, because the latch lives outside the control record and clears
// only when the combination is let go. The controls in the loop have no latch and fire on every
// frame they are nonzero.
void Dosk_Player::UpdateGameType5()
{
    if (Value(MAPPING_A_AND_B) == 0.0f)
        m_bTriggerLatch = 0;
    else if (!m_bTriggerLatch)
    {
        Dosk_ServerEntity_InteractionTrigger::ClientTrigger(92);
        m_bTriggerLatch = 1;
    }
    for (u32 c = 46; c <= 73; ++c)
    {
        if (Value(c) == 0.0f)
            continue;
        const u32 i = c - 46;
        const bool bFirst = m_iLocalPlayerIndex <= 0;
        // Gives the players separate trigger ranges. Controls 46 to 69 become 28 to 51 for the
        // first player and 52 to 75 for the other; controls 70 to 73 become 79 to 82 and 83 to 86.
        // For example, control 71 has i = 25 and gives 80 or 84.
        const u32 n = c <= 69 ? i + (bFirst ? 28 : 52) : i + (bFirst ? 55 : 59);
        Dosk_ServerEntity_InteractionTrigger::ClientTrigger(n);
    }
    m_xControlData.m_fMoveX = Value(MAPPING_MOVE_X);
    m_xControlData.m_fMoveY = Value(MAPPING_MOVE_Y);
}

// Fills the record for the ordinary game types. The previous movement comes in as arguments
// because the caller has already reset the record that held it.
void Dosk_Player::UpdateNormalControls(float fPreviousX, float fPreviousY)
{
    Dosk_Player_ControlData& d = m_xControlData;
    // Any nonzero ucWord selects m_uButtons2, so the row {85, 1, 29} puts control 85 into bit 29
    // of that word.
    const auto Bits = [&](const BitRow* pxRows, size_t uCount) {
        for (size_t i = 0; i < uCount; ++i)
            Bit(pxRows[i].ucWord ? d.m_uButtons2 : d.m_uButtons, pxRows[i].ucBit, pxRows[i].uControl);
    };
    // While this control is active, the movement axes steer the camera. The move and stick fields
    // then keep their reset values, and the D-pad field takes control 35 in place of 36.
    const bool bLookAsMove = Value(MAPPING_LOOK_AS_MOVE) != 0.0f;
    Bits(BITS_FIRST, std::size(BITS_FIRST));
    if (bLookAsMove)
        d.m_fDPadX = Value(35);
    else
    {
        d.m_fStickX = Value(35);
        d.m_fStickY = Value(34);
        d.m_fDPadX = Value(36);
    }
    Bits(BITS_SECOND, std::size(BITS_SECOND));
    // The menu settings count players from 1: index 0 or an unassigned index gives 1, and index 1
    // gives 2.
    const unsigned int uMenuPlayer = static_cast<unsigned int>(m_iLocalPlayerIndex < 0 ? 0 : m_iLocalPlayerIndex) + 1;
    if (bLookAsMove)
    {
        d.m_fLookVertical = Value(MAPPING_MOVE_Y) * Dosk_Menus::GetCameraVertMultiplier(uMenuPlayer);
        d.m_fLookHorizontal = Value(MAPPING_MOVE_X) * Dosk_Menus::GetCameraHorzMultiplier(uMenuPlayer);
    }
    else
    {
        d.m_fLookVertical = Value(6) * Dosk_Menus::GetCameraVertMultiplier(uMenuPlayer);
        d.m_fLookHorizontal = Value(5) * Dosk_Menus::GetCameraHorzMultiplier(uMenuPlayer);
    }
    Bits(BITS_THIRD, std::size(BITS_THIRD));
    if (!bLookAsMove)
    {
        d.m_fMoveX = Value(MAPPING_MOVE_X);
        d.m_fMoveY = Value(MAPPING_MOVE_Y);
    }
    d.m_fPreviousMoveX = fPreviousX;
    d.m_fPreviousMoveY = fPreviousY;
    // The copy survives until the next update, which reads it as the previous movement before
    // resetting the record. Paths that do not come through here leave it at its reset value.
    d.m_fMoveCopyX = d.m_fMoveX;
    d.m_fMoveCopyY = d.m_fMoveY;
    d.m_fTilt1 = Value(4);
    d.m_fTilt2 = Value(3);
    Bits(BITS_LAST, std::size(BITS_LAST));
}

void Dosk_Player::UpdateControlData()
{
    // Must be read before the record is replaced two lines below, or the previous movement would
    // be lost.
    const float fPreviousX = m_xControlData.m_fMoveCopyX;
    const float fPreviousY = m_xControlData.m_fMoveCopyY;
    m_xControlData = Dosk_Player_ControlData();
    Dosk_Player_ControlData& d = m_xControlData;
    const u32 eType = Dosk_Settings::s_eGameType;

    // Read ahead of the enabled test, so that pausing still registers while the other controls are
    // blocked.
    Bit(d.m_uButtons, 5, MAPPING_PAUSE);
    // Type 6 is excluded here along with 5, 7 and 8, yet it has no branch of its own below and
    // reads the normal controls.
    if (eType < 5 || eType > 8)
        Bit(d.m_uButtons2, 31, MAPPING_OBJECTIVES);

    // A requested interrupt lets the full controls through even when they are disabled. Otherwise
    // only up, down and A get by, as bits 9, 8 and 7.
    if (!AreControlsEnabled() && !Dosk_Game_Core::s_bRequestInterrupt)
    {
        Bit(d.m_uButtons, 9, 20);
        Bit(d.m_uButtons, 8, 21);
        Bit(d.m_uButtons, 7, 22);
        // These are the numbers UpdateGameType5 gives controls 71 and 73, the releases of B and Z:
        // 80 and 82 for the first player, 84 and 86 for the other. They are sent on every blocked
        // frame, so a button held when the controls were cut off still gets its release.
        for (u32 n : {80u, 84u, 82u, 86u})
            Dosk_ServerEntity_InteractionTrigger::ClientTrigger(n);
    }
    else if (eType == 5)
        UpdateGameType5();
    else if (eType == 7)
    {
        d.m_fTilt1 = Value(76);
        d.m_fTilt2 = Value(75);
        Bit(d.m_uButtons, 20, 77);
    }
    else if (eType == 8)
    {
        const float a = Value(79), b = Value(78);
        // Cubing keeps the sign and the full range but softens small tilts: 0.5 becomes 0.125,
        // -0.5 becomes -0.125 and 1 stays 1.
        d.m_fTilt1 = a * a * a;
        d.m_fTilt2 = b * b * b;
        Bit(d.m_uButtons, 31, 81);
        Bit(d.m_uButtons, 20, 80);
    }
    else
        UpdateNormalControls(fPreviousX, fPreviousY);

    // Runs on every path, blocked controls included. It comes after the controls were read, so a
    // remap made here shows from the next update on.
    Platform_UpdateControlData();
    if (m_iLocalPlayerIndex == 0 && s_xList.FindLive(SECOND_LOCAL_PLAYER) == nullptr &&
        Value(MAPPING_DROP_IN) != 0.0f)
        Dosk_Game_Core::RequestDropIn();
}

void Dosk_Player::Platform_UpdateControlData()
{
    if (dbg_bUseToggle != g_bWasUsingToggle)
    {
        g_bWasUsingToggle = dbg_bUseToggle;
        // The old mapping is deleted first, since adding alone would leave the former key bound
        // beside the new one.
        m_xControlMap.DeleteMapping(MAPPING_SWITCH);
        m_xControlMap.AddKeyMapping(MAPPING_SWITCH, dbg_bUseToggle ? KEY_BOTH_SHAKEN : KEY_C, M::KEYHOLD_PRESS, KEY_TIME);
    }
    if (dbg_bUseGummiBlast != g_bWasUsingGummiBlast)
    {
        g_bWasUsingGummiBlast = dbg_bUseGummiBlast;
        m_xControlMap.DeleteMapping(MAPPING_GUMMI_BLAST);
        m_xControlMap.AddKeyMapping(MAPPING_GUMMI_BLAST, dbg_bUseGummiBlast ? KEY_A : KEY_REMOTE_SHAKE,
                                    M::KEYHOLD_PRESS, KEY_TIME);
    }
    // The joining player has no control map yet, so the key is read straight from the second
    // controller's slot. Only the player with index 0 asks, and only while no second player is
    // live.
    if (Orvan_Input::GetKeyValue(DROP_IN_SLOT, KEY_2) > 0.0f && m_iLocalPlayerIndex == 0 &&
        s_xList.FindLive(SECOND_LOCAL_PLAYER) == nullptr)
        Dosk_Game_Core::RequestDropIn();
}

// Each destructor removes its player from s_xList, so the pointers are gathered first; deleting
// inside ForEach would change the list while it is being walked.
void Dosk_Player::DeleteAll()
{
    std::vector<Dosk_Player*> apxPlayers;
    s_xList.ForEach([&](Dosk_Player* p) { apxPlayers.push_back(p); });
    for (Dosk_Player* p : apxPlayers)
        delete p;
}
