#pragma once
// The client half of an advanced light: set up by the creation message
// (0x6D), it runs the flicker and the colour and range animations every
// frame, follows its parent (or a marker of its model), and places the
// photon and the corona.
#include "engine/effects/Orvan_ClientEntity_DestructibleLight.h"
#include "engine/effects/Orvan_ServerEntity_AdvancedLight.h"

class Orvan_ClientEntity_AdvancedLight : public virtual Orvan_ClientEntity_DestructibleLight
{
public:
    static constexpr u16 CLASSIFICATION = 17;
    typedef Orvan_ServerEntity_AdvancedLight Server;

    // One animation (colour or range): -1 none; 3 hold at the start value,
    // 1 towards the other, 2 hold there, 0 back.
    struct Animation
    {
        f32 fTimer = 0.0f;
        f32 fDuration = 0.0f;
        i32 iState = 3;
    };

    Orvan_ClientEntity_AdvancedLight();
    ~Orvan_ClientEntity_AdvancedLight() override;

    // 0x5B and 0x6D (taken without payload too); nothing else.
    bool HandleAdvancedMessage(const Orvan_Message* pxMessage);
    // Flicker, animations, following; nothing once the health is gone or
    // without a photon.
    void UpdateAdvanced();
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;

    // Set in the light's flags while a cutscene carries the light at a marker.
    static constexpr u32 FLAG_CARRIED_BY_CUTSCENE = 0x08000000u;

    // For cutscenes: switches the light, the photon and the corona.
    void ClientSideActivate(bool bOn);
    // For cutscenes: marks the light as carried (or no longer carried); the
    // mark outlives the server's creation data.
    void SetCarriedByCutscene(bool bCarried);
    bool IsCarriedByCutscene() const { return (m_uFlags & FLAG_CARRIED_BY_CUTSCENE) != 0; }
    void SetPositionAndOrientation(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);

    bool IsOn() const { return (m_uFlags & Server::FLAG_ON) != 0; }
    u32 GetLightFlags() const { return m_uFlags; }
    f32 GetFlickerPeriod() const { return m_fFlickerPeriod; }
    const Animation& GetColourAnimation() const { return m_xColour; }
    const Animation& GetRangeAnimation() const { return m_xRange; }
    const f32* GetColour1() const { return m_afColour1; }
    const f32* GetColour2() const { return m_afColour2; }

    static Orvan_Hashed_List<Orvan_ClientEntity_AdvancedLight> s_xList;

private:
    // a + (b - a) × u, u in [0, 1) from the shared generator.
    static f32 Draw(f32 a, f32 b);
    void SetPhotonOn(bool bOn);
    void AnimateColour(f32 dt);
    void AnimateRange(f32 dt);
    void FollowParent();

    f32 m_fFlickerTimer = 0.0f;
    f32 m_fFlickerPeriod = 0.0f;
    f32 m_afSettings[Server::SETTINGS] = {};
    Animation m_xColour;
    f32 m_afColour1[3] = {};
    f32 m_afColour2[3] = {};
    Animation m_xRange;
    u32 m_uParentGUID = 999;
    Orvan_Vector_3 m_xOffset{0.0f, 0.0f, 0.0f};
    u32 m_uMarkerHash = 0;
    u32 m_uFlags = 0;
};
