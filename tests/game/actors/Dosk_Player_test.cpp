// The local player: the control data its default mappings make from a
// remote and pod, when controls count as disabled, and drop-in.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/input/Orvan_ControlManager.h"
#include "engine/input/Orvan_Controller.h"
#include "engine/input/Orvan_Input.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "tests/engine/entity/EntityTestSupport.h"

namespace
{
// The size of both value arrays of a pad. The highest key set in the tests is 43.
constexpr u32 KEYS = 52;

// A controller whose key values the test writes directly. It is registered for its slot from
// construction to destruction, so its scope decides how long the input code can find it. Keys
// passed to Set must be below KEYS.
class Pad : public Orvan_Controller
{
public:
    explicit Pad(u32 uSlot) : Orvan_Controller(uSlot, KEYS, AllocateKeyValues(KEYS), AllocateKeyValues(KEYS))
    {
        Orvan_Input::RegisterController(uSlot, this);
    }
    ~Pad() override { Orvan_Input::UnregisterController(GetSlot()); }
    void Set(u32 uKey, f32 fValue) { m_pfCurrent[uKey] = fValue; }
    void Clear()
    {
        for (u32 i = 0; i < KEYS; ++i)
            m_pfCurrent[i] = 0.0f;
    }
};

// Drives one player from one pad. The pad is a member, so it is registered before SetUp runs and
// stays so until after TearDown, which covers the whole life of the player.
class LocalPlayer : public EntityTest::Fixture
{
protected:
    void SetUp() override
    {
        EntityTest::Fixture::SetUp();
        Orvan_Timers::s_fFrameTime = 1.0f / 60.0f;
        Dosk_Settings::s_eGameType = 0;
        Dosk_Game_Core::g_ePendingPlayerChange = 0;
        m_pxPlayer = new Dosk_Player(1000);
        // Index 0 goes with the pad in slot 0, the one the helpers write to.
        m_pxPlayer->SetLocalPlayerIndex(0);
    }
    void TearDown() override
    {
        delete m_pxPlayer;
        // These are statics that the tests change, and they would otherwise carry over into the
        // next test.
        Orvan_Render::s_bCutsceneHasCameraControl = false;
        Dosk_Game_Core::g_ePendingPlayerChange = 0;
        EntityTest::Fixture::TearDown();
    }
    // One frame: the map reads the pad, the player builds its data.
    const Dosk_Player_ControlData& Frame()
    {
        m_pxPlayer->GetControlMap().Update();
        m_pxPlayer->Update();
        return *m_pxPlayer->GetControlData();
    }
    // A press of a key on a frame after it was up.
    const Dosk_Player_ControlData& Press(u32 uKey)
    {
        m_xPad.Clear();
        Frame();
        m_xPad.Set(uKey, 1.0f);
        return Frame();
    }

    Pad m_xPad{0};
    Dosk_Player* m_pxPlayer = nullptr;
};
} // namespace

TEST_F(LocalPlayer, EachButtonSetsItsBitAlone)
{
    // One key feeds several controls, so one press can set several bits. Keys 4 to 7 set theirs in
    // the second word only.
    const struct
    {
        u32 uKey, uButtons, uButtons2;
    } axCases[] = {
        {0, Dosk_Player::BUTTON_JUMP | Dosk_Player::BUTTON_USE | (1u << 30) | (1u << 12) | Dosk_Player::BUTTON_USE_2, 0},
        {1, Dosk_Player::BUTTON_PUNCH | Dosk_Player::BUTTON_PUNCH_3 | Dosk_Player::BUTTON_SLINGSHOT | (1u << 19) |
                (1u << 11) | 1u,
         0},
        {2, Dosk_Player::BUTTON_SWITCH, 0},
        {11, Dosk_Player::BUTTON_PAUSE, 0},
        {8, (1u << 22) | (1u << 21), 0},
        {9, (1u << 22) | (1u << 23), 0},
        {29, Dosk_Player::BUTTON_RADIAL, 0},
        {25, (1u << 20) | (1u << 3) | (1u << 2), 0},
        {27, Dosk_Player::BUTTON_GRAPPLE | (1u << 18) | (1u << 4) | (1u << 14) | (1u << 13), 0},
        {4, 0, 1u << 28},
        {5, 0, 1u << 27},
        {6, 0, 1u << 26},
        {7, 0, 1u << 25},
    };
    for (const auto& c : axCases)
    {
        const Dosk_Player_ControlData& d = Press(c.uKey);
        // B up gives bit 10 (control 38, B inverted) on every frame without B.
        const u32 uB = c.uKey == 1 ? 0 : (1u << 10);
        // Compared whole, so an extra bit fails as well as a lost one. Key 2 has to give
        // BUTTON_SWITCH and bit 10 and nothing else, while key 1 gives its own bits without bit
        // 10.
        EXPECT_EQ(d.m_uButtons, c.uButtons | uB) << "key " << c.uKey;
        EXPECT_EQ(d.m_uButtons2, c.uButtons2) << "key " << c.uKey;
    }
}

TEST_F(LocalPlayer, DisabledControlsGiveOnlyThePauseMenuAndSkipBits)
{
    Orvan_Render::s_bCutsceneHasCameraControl = true;
    const Dosk_Player_ControlData& d = Press(0);
    // Bit 10, which is otherwise set whenever key 1 is up, has to be gone as well.
    EXPECT_EQ(d.m_uButtons, 1u << 7) << "A skips the cutscene";
    EXPECT_EQ(d.m_fMoveX, 0.0f);
    EXPECT_EQ(Press(11).m_uButtons, Dosk_Player::BUTTON_PAUSE) << "pause always";
    // The cutscene is ended first, so that the switch state alone disables the controls in the
    // next check.
    Orvan_Render::s_bCutsceneHasCameraControl = false;
    Dosk_ServerEntity_Player::s_ePlayerSwitchState = 1;
    EXPECT_EQ(Press(0).m_uButtons & Dosk_Player::BUTTON_JUMP, 0u) << "a switch fades out";
    // TearDown does not reset this state, so the test does. The press that follows works again,
    // which shows that the state was what blocked the one before.
    Dosk_ServerEntity_Player::s_ePlayerSwitchState = 0;
    EXPECT_NE(Press(0).m_uButtons & Dosk_Player::BUTTON_JUMP, 0u);
}

TEST_F(LocalPlayer, TheStickGivesTheMoveAndItsCopiesAcrossFrames)
{
    // Keys 40 and 41 are the two directions of the same axis, positive and negative, and key 43 is
    // positive x.
    m_xPad.Set(40, 0.5f);
    m_xPad.Set(43, 0.25f);
    const Dosk_Player_ControlData& d = Frame();
    EXPECT_FLOAT_EQ(d.m_fMoveY, 0.5f);
    EXPECT_FLOAT_EQ(d.m_fMoveX, 0.25f);
    EXPECT_FLOAT_EQ(d.m_fMoveCopyY, 0.5f);
    EXPECT_FLOAT_EQ(d.m_fStickY, 0.5f);
    EXPECT_EQ(d.m_fPreviousMoveY, 0.0f);
    // The next frame has to report 0.5 as the previous value, not this 9.
    m_pxPlayer->GetControlData()->m_fMoveY = 9.0f; // a reader changes it
    m_xPad.Set(40, 0.0f);
    m_xPad.Set(41, 1.0f);
    const Dosk_Player_ControlData& e = Frame();
    EXPECT_FLOAT_EQ(e.m_fMoveY, -1.0f);
    EXPECT_FLOAT_EQ(e.m_fPreviousMoveY, 0.5f) << "the copy, not the changed value";
}

TEST_F(LocalPlayer, ASecondRemotesButtonTwoAsksForADropInUntilPlayerTwoExists)
{
    Pad xSecond(1);
    xSecond.Set(11, 1.0f);
    Frame();
    EXPECT_EQ(Dosk_Game_Core::g_ePendingPlayerChange, 1u);
    // Cleared because the second check would otherwise read the value left by the first. The key
    // on the second pad stays down, and the one thing added is a player with GUID 1001.
    Dosk_Game_Core::g_ePendingPlayerChange = 0;
    Dosk_Player xTwo(1001);
    Frame();
    EXPECT_EQ(Dosk_Game_Core::g_ePendingPlayerChange, 0u);
}

TEST_F(LocalPlayer, TheExperimentalTogglesRebindTheirControls)
{
    EXPECT_NE(Press(2).m_uButtons & Dosk_Player::BUTTON_SWITCH, 0u) << "C switches";
    // A new mapping takes a frame with its key up before it reads a press.
    Dosk_Player::dbg_bUseToggle = true;
    // Key 2 is still down from the press above during this frame. The up frame that the new
    // mapping needs comes from the next Press, which clears the pad first.
    Frame();
    EXPECT_EQ(Press(2).m_uButtons & Dosk_Player::BUTTON_SWITCH, 0u);
    EXPECT_NE(Press(29).m_uButtons & Dosk_Player::BUTTON_SWITCH, 0u) << "both shaken switches";
    // The toggle is a static, so it is turned off again, which also shows that the first mapping
    // comes back.
    Dosk_Player::dbg_bUseToggle = false;
    Frame();
    EXPECT_NE(Press(2).m_uButtons & Dosk_Player::BUTTON_SWITCH, 0u);
}
