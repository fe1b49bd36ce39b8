#pragma once
// The client half of a pickup: the use and landing sounds of its 108-byte
// update, the bobbing effect of a power orb or the glint on the model of
// any other pickup, and the use animation the actor plays.
#include "game/objects/Dosk_ClientEntity_UsableObject.h"

class Dosk_ClientEntity_PickupObject : public Dosk_ClientEntity_UsableObject
{
public:
    static constexpr u16 CLASS_ID = 0x8005;
    static constexpr u32 UPDATE_SIZE = 108;
    static constexpr u32 SMALL_ORB_EFFECT = 0xE6B9632Cu;
    static constexpr u32 LARGE_ORB_EFFECT = 0xE6B948E5u;
    static constexpr u32 SMALL_ORB_GONE_SOUND = 0xC54E85F6u;
    static constexpr float BOB_HEIGHT = 0.1f;
    static constexpr u32 GLINT_EFFECT = 0x0A54BC49u;
    static constexpr unsigned short GLINT_EFFECT_FLAGS = 0x038F;
    // The glint's attachment is found again on the model by this id.
    static constexpr int GLINT_ATTACHMENT_ID = 50100;

    // Takes the pending client GUID; joins s_xList.
    Dosk_ClientEntity_PickupObject();
    // An orb's effect is finished; the small orb's sound plays.
    ~Dosk_ClientEntity_PickupObject() override;
    // Made from its first update, which it then applies; null when memory runs out.
    static Dosk_ClientEntity_PickupObject* Create(const Orvan_Message* pxMessage);

    // The 108-byte update (a short one is taken and ignored).
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void ProcessPickupObjectUpdate(const u8* pucPayload, float fTime);
    // 69 to 72 by side and height (Dorb's 70 later); 0 for types above 1.
    int GetUseAnimID(const Dosk_ClientEntity_Actor* pxActor) const override;
    bool IsEdible() const override { return m_uType <= 2; }
    void SetFirstFrame(bool bFirst) { m_bFirstFrame = bFirst; }

    u32 GetType() const { return m_uType; }
    // The orb's effect, or the glint's.
    u32 GetOrbEffect() const { return m_uOrbEffect; }

    static Orvan_Hashed_List<Dosk_ClientEntity_PickupObject> s_xList;

private:
    static void PlaySound(u32 uHash, const Orvan_Vector_3& xAt);
    // Makes the orb's effect or the glint when there is none yet.
    void MakeEffect(bool bOrb);
    // Hidden: the orb stops and the glint is not restarted; shown: the glint restarts.
    void ShowEffect(bool bHidden);

    u32 m_uType = 0;
    u32 m_uOrbEffect = 0;
    bool m_bFirstFrame = true;
    f32 m_fBobPhase = 0.0f;
};
