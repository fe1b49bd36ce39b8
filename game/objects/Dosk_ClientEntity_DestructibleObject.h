#pragma once
// The client half of a destructible object: it takes the 96-byte update,
// keeps the object in or out of the auto-target list as the server and its
// visibility require, shows a fire effect where the object started burning,
// and queues the object's health bar for the cameras that see it while it
// is targeted, damaged or has mob members at work. The HUD draws the queued
// bars once a frame.
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"

class Dosk_ClientEntity_DestructibleObject : public Dosk_ClientEntity_PhysicsObject
{
public:
    static constexpr u16 CLASS_ID = 0x8006;
    static constexpr u32 UPDATE_SIZE = 96;
    static constexpr u32 FIRE_EFFECT = 0x8AD419A6u;
    // Shapes that never show the fire: this id and the two after it.
    static constexpr u32 NO_FIRE_SHAPE = 0x0170A423u;
    static constexpr float BAR_SECONDS = 1.5f;
    static constexpr float BAR_LIFT = 2.0f;
    static constexpr float BAR_SPHERE_RADIUS = 1.0f;
    static constexpr u32 BAR_CAMERAS = 2;
    static constexpr u32 BARS_PER_CAMERA = 8;
    static constexpr int HUD_SLOTS = 4;

    struct HealthBar
    {
        u32 uGUID;
        u8 ucBuild;
    };

    // Takes the pending client GUID; joins s_xList.
    Dosk_ClientEntity_DestructibleObject();
    // Stops a fire still burning and leaves the lists.
    ~Dosk_ClientEntity_DestructibleObject() override;
    // Made from its first update, which it then applies; null when memory runs out.
    static Dosk_ClientEntity_DestructibleObject* Create(const Orvan_Message* pxMessage);

    // The 96-byte update; hide and show keep the object's targetability.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool GetIsTargetable() const override { return m_ucTargetable != 0; }
    void ProcessDestructibleUpdate(const u8* pucPayload, float fTime);
    // The fire effect, and the health bar of a hidden object that shows it.
    void Update() override;
    void Render() override;
    // Queues the bar for each camera that sees the object, when it is due.
    void PreRenderHealthBar();
    // Draws the queued bars (oldest first) through the HUD and empties the lists.
    static void RenderHealthBars();

    u32 GetMobTask() const { return m_uMobTask; }
    bool IsBurning() const { return m_ucBurning != 0; }
    // Its health bar is shown: targeting sees it through walls.
    bool ShowsHealthBar() const { return m_ucShowHealthBar != 0; }
    u32 GetFireEffect() const { return m_uFireEffect; }
    f32 GetBarShownUntil() const { return m_fBarShownUntil; }
    // The health its last update carried (the server's maximum): below it,
    // the object has been broken into.
    f32 GetThresholdHealth() const { return m_fMaxHealth; }

    static Orvan_Hashed_List<Dosk_ClientEntity_DestructibleObject> s_xList;
    // The bars queued this frame per camera, newest first.
    static HealthBar s_xHealthBar[BAR_CAMERAS][BARS_PER_CAMERA];
    static u32 s_uNumberOfHealthBars[BAR_CAMERAS];

private:
    bool IsInvisible() const { return GetInvisibility() != 0; }
    bool IsUpdateable() const;
    bool IsTargetedByAHUD() const;
    // Whether the camera now current sees a sphere about the point.
    static bool CameraSeesSphere(const Orvan_Vector_3& xCentre, float fRadius);

    u8 m_ucTargetable = 0;
    u32 m_uMobTask = 999;
    f32 m_fMaxHealth = 0.0f;
    u8 m_ucBurning = 0;
    u8 m_ucShowHealthBar = 0;
    u8 m_ucShownWhileHidden = 0;
    f32 m_fBarShownUntil = 0.0f;
    f32 m_fDisplayedHealth = 0.0f;
    u32 m_uFireEffect = 0;
};
