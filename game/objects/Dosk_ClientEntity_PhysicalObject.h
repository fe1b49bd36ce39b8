#pragma once
// The game's client half of every object with a body, characters included:
// takes the game's word of the physical-object update, plays the sounds,
// particle effects and dialogue its server half asks for, and keeps the
// lists of objects and of those that may be auto-targeted.
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_Animation;
class Orvan_Physics_Object;

class Dosk_ClientEntity_PhysicalObject : public virtual Orvan_ClientEntity_PhysicalObject
{
public:
    // Effect creation flags of the requests.
    static constexpr unsigned short EFFECT_FLAGS = 0x000F;
    static constexpr unsigned short EFFECT_FLAGS_BONE_RELATIVE = 0x020F;
    // Bit 0 of a dialogue request: not while the players are in combat.
    static constexpr u32 DIALOGUE_NOT_IN_COMBAT = 0x1;

    // Joins s_xList.
    Dosk_ClientEntity_PhysicalObject();
    // Destroys the owned body, leaves both lists.
    ~Dosk_ClientEntity_PhysicalObject() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    virtual bool GetIsTargetable() const { return true; }
    // True joins the target list once; false leaves it.
    virtual void SetTargetable(bool bTargetable);
    // The model effects hang on; null for a plain shape.
    virtual Orvan_Animation* GetAnimationForPFXAttachments();

    Orvan_Physics_Object* GetPhysicsObject() { return m_pxPhysicsObject; }
    const Orvan_Physics_Object* GetPhysicsObject() const { return m_pxPhysicsObject; }
    u32 GetDamageImmunityMask() const { return m_uDamageImmunityMask; }
    void SetDamageImmunityMask(u32 uMask) { m_uDamageImmunityMask = uMask; }

    // The cases of an effect request, in the order they are tried.
    enum
    {
        PFX_AT_MARKER = 1,
        PFX_BONE_RELATIVE = 2,
        PFX_FREE_AT_MARKER = 3,
        PFX_FREE = 4,
    };
    // The effect request of 0x8022 and 0x8064 (36 bytes, checked by the
    // caller); the case it took.
    int PlayPFX(const u8* pucPayload, int iAttachmentID);
    // Where a free effect of the request goes: the given place, else the
    // model's box centre, else the entity's; along the given direction,
    // else the entity's orientation.
    void GetFreeEffectPlace(const u8* pucPayload, Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation);

    static Orvan_Hashed_List<Dosk_ClientEntity_PhysicalObject> s_xList;
    static Orvan_Hashed_List<Dosk_ClientEntity_PhysicalObject> s_xTargetList;

protected:
    // Owned; null unless a derived class makes one.
    Orvan_Physics_Object* m_pxPhysicsObject = nullptr;
    u32 m_uDamageImmunityMask = 0;
};
