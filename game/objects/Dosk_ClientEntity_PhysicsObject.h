#pragma once
// The client half of the game's physics objects: made from its first client
// update, it takes the 80-byte update (the physical-object part, the
// opacity and two flags) and filters line-of-sight queries by them.
#include "engine/entity/Orvan_ClientEntity_PhysicsObject.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"

class Dosk_ClientEntity_PhysicsObject : public Dosk_ClientEntity_PhysicalObject,
                                        public virtual Orvan_ClientEntity_PhysicsObject
{
public:
    static constexpr u32 UPDATE_SIZE = 80;
    // Update flags.
    static constexpr u32 CLIENT_FLAG_PROJECT_0x400 = 0x80000000u;
    static constexpr u32 CLIENT_FLAG_LOS_FILTER = 0x40000000u;
    // Queries with this flag pass through an object with the LOS filter.
    static constexpr u32 LOS_QUERY_FLAG_0x80 = 0x80;

    // Takes the pending client GUID; joins s_xList.
    Dosk_ClientEntity_PhysicsObject();
    ~Dosk_ClientEntity_PhysicsObject() override;
    // Made from the update that found no client half, which it then applies;
    // null when memory runs out.
    static Dosk_ClientEntity_PhysicsObject* Create(const Orvan_Message* pxMessage);

    // The 80-byte update, then the physical object's messages.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The update of the payload (at least 80 bytes) stamped with fTime.
    void ProcessPhysicsUpdate(const u8* pucPayload, float fTime);
    bool LOSTest(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) override;
    // The engine's death; a plain shape then goes (its fragments and
    // destroyed shape wait for the shape store to carry them).
    void MakeDead() override;

    f32 GetAlpha() const { return m_fAlpha; }
    u32 GetClientPhysicsFlags() const { return m_uClientPhysicsFlags; }

    static Orvan_Hashed_List<Dosk_ClientEntity_PhysicsObject> s_xList;

protected:
    f32 m_fAlpha = 1.0f;
    u32 m_uClientPhysicsFlags = 0;
};
