#pragma once
// The client half of a destructible light: makes the photon (and the corona
// when asked) from the light updates while the object's health is above 0,
// moves and colours them with each update, and lets both go for good once
// the health reaches 0.
#include "engine/effects/Orvan_ServerEntity_DestructibleLight.h"
#include "engine/entity/Orvan_ClientEntity_PhysicsObject.h"

class Orvan_Photon;

class Orvan_ClientEntity_DestructibleLight : public virtual Orvan_ClientEntity_PhysicsObject
{
public:
    static constexpr u16 CLASSIFICATION = 9;

    // No photon, no corona; updated every frame.
    Orvan_ClientEntity_DestructibleLight();
    // Lets the photon and the corona go.
    ~Orvan_ClientEntity_DestructibleLight() override;

    // The light update 0x5B (taken without payload too); nothing else.
    bool HandleLightMessage(const Orvan_Message* pxMessage);
    // Photon and corona go once the health is 0 or less.
    void UpdateLight();
    bool HandleMessage(const Orvan_Message* pxMessage) override { return HandleLightMessage(pxMessage); }
    void Update() override { UpdateLight(); }

    // Made, removed, placed, sized and coloured from the update's corona bits.
    void UpdateCorona(const u8* pucPayload);
    // The photon's colour, and the corona's at twice it (at most 1).
    void SetPhotonAndCoronaColour(float fRed, float fGreen, float fBlue);
    // Moves the corona (if any) to the place.
    void MoveCorona(const Orvan_Vector_3& xPosition);

    Orvan_Photon* GetPhoton() const { return m_pxPhoton; }
    int GetCorona() const { return m_iCorona; }

    static Orvan_Hashed_List<Orvan_ClientEntity_DestructibleLight> s_xDestructibleLightList;

protected:
    // Brightness / 255 × 0.5: from the light's 0-255 colour to the photon's.
    static f32 PhotonScale(const u8* pucPayload);
    void DestroyPhotonAndCorona();

    Orvan_Photon* m_pxPhoton = nullptr;
    int m_iCorona = -1;
};
