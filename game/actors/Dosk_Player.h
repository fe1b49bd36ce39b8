#pragma once
// A local player of the game: one per local controller. It owns the
// controller's 90 game controls with the default remote and pod
// mappings, and once a frame turns their values into the control data that
// the character it controls, its moves and the camera read in the next
// frame. It also asks for a second player's drop-in.
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/input/Orvan_ControlMap.h"
#include "engine/input/Orvan_Entity_Player.h"

// One frame's game actions of a local player.
struct Dosk_Player_ControlData
{
    f32 m_fLookVertical = 0.0f;
    f32 m_fLookHorizontal = 0.0f;
    f32 m_fMoveX = 0.0f;
    f32 m_fMoveY = 0.0f;
    f32 m_fMoveCopyX = 0.0f;
    f32 m_fMoveCopyY = 0.0f;
    f32 m_fPreviousMoveX = 0.0f;
    f32 m_fPreviousMoveY = 0.0f;
    f32 m_fTilt1 = 0.0f;
    f32 m_fTilt2 = 0.0f;
    f32 m_fStickX = 0.0f;
    f32 m_fStickY = 0.0f;
    f32 m_fDPadX = 0.0f;
    u32 m_uButtons = 0;
    u32 m_uButtons2 = 0;
};

class Dosk_Player : public Orvan_Entity_Player
{
public:
    static constexpr u32 NUM_CONTROLS = 90;
    // Bits of m_uButtons the game reads.
    static constexpr u32 BUTTON_JUMP = 1u << 31;
    static constexpr u32 BUTTON_PUNCH = 1u << 29;
    static constexpr u32 BUTTON_PUNCH_3 = 1u << 28;
    static constexpr u32 BUTTON_RADIAL = 1u << 27;
    static constexpr u32 BUTTON_USE = 1u << 26;
    static constexpr u32 BUTTON_USE_2 = 1u << 25;
    static constexpr u32 BUTTON_SWITCH = 1u << 24;
    static constexpr u32 BUTTON_GLIDE = 1u << 17;
    static constexpr u32 BUTTON_LOCK = 1u << 16;
    static constexpr u32 BUTTON_SLINGSHOT = 1u << 15;
    static constexpr u32 BUTTON_GRAPPLE = 1u << 6;
    static constexpr u32 BUTTON_PAUSE = 1u << 5;
    static constexpr u32 BUTTON_BERSERK = 1u << 1;
    // Bits of m_uButtons2.
    static constexpr u32 BUTTON2_OBJECTIVES = 1u << 31;
    static constexpr u32 BUTTON2_CAMERA_RESET = 1u << 30;
    static constexpr u32 BUTTON2_RADIAL_CHARGE = 1u << 29;
    // Controls with a meaning of their own.
    enum Mapping : int
    {
        MAPPING_MOVE_Y = 0,
        MAPPING_MOVE_X = 1,
        MAPPING_LOOK_AS_MOVE = 8,
        MAPPING_SWITCH = 17,
        MAPPING_PAUSE = 18,
        MAPPING_SKIP_CUTSCENE = 22,
        MAPPING_DROP_IN = 23,
        MAPPING_GUMMI_BLAST = 32,
        MAPPING_A_AND_B = 74,
        MAPPING_OBJECTIVES = 84,
    };

    // The connect message is the creator's to send.
    explicit Dosk_Player(unsigned int uGUID);
    ~Dosk_Player() override;

    void Render() override {}
    void SetCamera() override {}
    void MakeCommandMessageForServer() override {}
    void Update() override { UpdateControlData(); }

    // Also makes the player rumble user uIndex and installs the default mappings.
    void SetLocalPlayerIndex(unsigned int uIndex);
    // -1 until set.
    int GetLocalPlayerIndex() const { return m_iLocalPlayerIndex; }
    const Dosk_Player_ControlData* GetControlData() const { return &m_xControlData; }
    Dosk_Player_ControlData* GetControlData() { return &m_xControlData; }
    Orvan_ControlMap& GetControlMap() { return m_xControlMap; }
    bool IsMappingActive(int iControl) const
    {
        return iControl >= 0 && m_xControlMap.GetValue(static_cast<unsigned int>(iControl)) != 0.0f;
    }
    bool IsPausePressed() const { return (m_xControlData.m_uButtons & BUTTON_PAUSE) != 0; }
    bool IsObjectivesPressed() const { return (m_xControlData.m_uButtons2 & BUTTON2_OBJECTIVES) != 0; }

    void UpdateControlData();
    // The default remote and pod mappings and the experimental toggles.
    void Platform_InitialiseDefaultMappings();
    void Platform_UpdateControlData();
    // Whether the controls drive the game this frame.
    static bool AreControlsEnabled();

    static void AddConsoleCommands();
    // Deletes every local player.
    static void DeleteAll();

    static Orvan_Hashed_List<Dosk_Player> s_xList;
    static bool dbg_bUseToggle;
    static bool dbg_bUseGummiBlast;
    static bool g_bWasUsingToggle;
    static bool g_bWasUsingGummiBlast;

private:
    float Value(u32 uControl) const { return m_xControlMap.GetValue(uControl); }
    // Sets the bit of the word when the control is non-zero.
    void Bit(u32& ruWord, u32 uBit, u32 uControl) const
    {
        if (Value(uControl) != 0.0f)
            ruWord |= 1u << uBit;
    }
    void UpdateNormalControls(float fPreviousX, float fPreviousY);
    void UpdateGameType5();

    Orvan_ControlMap m_xControlMap;
    i16 m_iLocalPlayerIndex = -1;
    Dosk_Player_ControlData m_xControlData;
    u8 m_bTriggerLatch = 0;
    bool m_bRumbleUser = false;
};
