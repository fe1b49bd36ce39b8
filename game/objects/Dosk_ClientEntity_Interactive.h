#pragma once
// The client half of an interactive object: the usable object's half with
// the characters' interaction animations, the use point and orientation the
// use move reads, and the trigger and finish sounds its updates report.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "game/objects/Dosk_ClientEntity_UsableObject.h"

class Dosk_ClientEntity_Interactive : public Dosk_ClientEntity_UsableObject
{
public:
    static constexpr u16 CLASSIFICATION = 0x8013;
    static constexpr u32 UPDATE_SIZE = 128;
    static constexpr u32 NUM_CHARACTERS = 5;

    Dosk_ClientEntity_Interactive();
    ~Dosk_ClientEntity_Interactive() override;
    // Made from the update that found no client half; null when memory runs out.
    static Dosk_ClientEntity_Interactive* Create(const Orvan_Message* pxMessage);

    // The 128-byte update (a short one is taken and ignored); the rest to
    // the usable object's half.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void ProcessInteractiveUpdate(const u8* pucPayload, float fTime);
    int GetUseAnimID(const Dosk_ClientEntity_Actor* pxActor) const override { return 0; }
    // The interaction animation of the actor's class (Pimm to Trune); 0 otherwise.
    u32 GetInteractAnimHash(const Dosk_ClientEntity_Actor* pxActor) const;
    u32 GetInteractAnimHashForClass(u16 uClass) const;

    const Orvan_Vector_3& GetUsePoint() const { return m_xUsePoint; }
    const Orvan_Matrix_3x3& GetUseOrientation() const { return m_xUseOrientation; }

    static Orvan_Hashed_List<Dosk_ClientEntity_Interactive> s_xList;

private:
    u32 m_auInteractionAnims[NUM_CHARACTERS] = {};
    Orvan_Vector_3 m_xUsePoint = {0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xUseOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};
