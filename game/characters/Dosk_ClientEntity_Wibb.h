#pragma once
// The client half of Wibb, the baby: seen in first person (her camera sits
// at a marker on her own model, which is drawn only into her own player's
// view), crawling with tank-like controls biased by where she looks, able to
// hop, with no moves, punches, switching or damage; she triggers objects
// directly instead of walking up to use them, and four blended animation
// layers follow her smoothed input.
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ClientEntity_Player.h"

struct Orvan_Message;

class Dosk_ClientEntity_Wibb : public Dosk_ClientEntity_Player
{
public:
    static constexpr u16 CLASS_ID = 0x800C;
    static constexpr u32 SKIN = 0x7BD141D9u;
    static constexpr u32 BB_TYPE = 4;
    static constexpr float CRAWL_SPEED = 4.0f;
    static constexpr float TURN_RATE = 2.0f;
    static constexpr float HOP_IMPULSE = -3.0f;
    static constexpr float INPUT_SMOOTHING = 10.0f;
    static constexpr float HEAD_RATE = 2.0f;
    static constexpr float CAMERA_DROP = 0.05f;
    static constexpr float CAMERA_PITCH = -0.15f;
    static constexpr const char* CAMERA_MARKER = "wibb_fp_cam";
    // The four motion layers and the reach.
    static constexpr u32 ANIM_IDLE = 0xCC896D23u;
    static constexpr u32 ANIM_CRAWL = 0xCC8FBF18u;
    static constexpr u32 ANIM_TURN_NEGATIVE = 0xD07F366Du;
    static constexpr u32 ANIM_TURN_POSITIVE = 0x3FBDF876u;
    static constexpr u32 ANIM_REACH = 0xFE573258u;
    static constexpr u32 MOVE_USE = 0x916B6B1Fu;
    // Actor flags of the jump requests.
    static constexpr u32 FLAG_JUMP_REQUESTED = 0x20000000u;
    static constexpr u32 FLAG_JUMP_REQUESTED_2 = 0x10000000u;
    static constexpr u32 BUTTON_JUMP = 0x80000000u;

    // Made from the server half's first update.
    static Dosk_ClientEntity_Wibb* Create(const Orvan_Message* pxMessage);
    Dosk_ClientEntity_Wibb();
    ~Dosk_ClientEntity_Wibb() override;

    // The use move's start triggers its object at once.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Render() override;
    void Update() override;
    float GetHeight() const override { return 0.5f; }
    bool CanCurrentlyUseMoves() const override { return false; }
    void UpdateShadowPFX() override {}
    void UpdateMotionAnims() override;
    bool GetHeadEuler(Orvan_Euler_3& rxHead) const override;
    void UpdateCamera() override;
    void UseExternalControlObject(bool bExternal) override;
    bool CanSwitch() const override { return false; }
    void UpdateRenderingPosition() override;
    void UpdateCommandData() override;
    void UpdateJumpRequest(const Dosk_Player_ControlData* pxData) override;
    void AddActivePlayerCommands(unsigned int uPlayerGuid) override {}
    void RemoveActivePlayerCommands() override {}
    virtual const Orvan_Vector_3& GetRenderPosition() const { return GetCurrentPosition(); }
    virtual const Orvan_Matrix_3x3& GetRenderOrientation() const { return GetCurrentOrientation(); }

    // The crawl: velocity, turn, smoothing, heading and the hop.
    void UpdateWibbDynamics();
    // A fixed point of the screen: her head is never on it.
    bool GetThoughtBubbleSourceScreenPosition(Orvan_Vector_2& rxPosition, float& rfScale) override;

    float GetHeadYaw() const { return m_fHeadYaw; }
    float GetHeadPitch() const { return m_fHeadPitch; }
    const Orvan_Vector_2& GetSmoothedInput() const { return m_xSmoothedInput; }
    bool AreLayersStarted() const { return m_bLayersStarted; }

    static Orvan_Hashed_List<Dosk_ClientEntity_Wibb> s_xList;

private:
    f32 m_fHeadYaw = 0.0f;
    f32 m_fHeadPitch = 0.0f;
    bool m_bLayersStarted = false;
    Orvan_Vector_2 m_xSmoothedInput{0.0f, 0.0f};
};
