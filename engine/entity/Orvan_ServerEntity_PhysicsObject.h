#pragma once
// A physical object whose place comes from a rigid body of one of the
// physics types (static, actor, dynamic, externally controlled): its record
// holds the body's settings, and it sends the physical object's client
// update, a static object only when something asks for one. The game's
// movable objects derive from it and describe the physical object's record
// beside this one.
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_Physics_Object.h"

class Orvan_ServerEntity_PhysicsObject : public virtual Orvan_ServerEntity_PhysicalObject
{
public:
    static constexpr u16 CLASSIFICATION = 7;
    static constexpr i32 PHYSICS_VERSION = 5;
    // What the class reports as its chunk buffer's size (its part is smaller).
    static constexpr u32 CHUNK_BUFFER_SIZE = 76;

    // Bounding-box index -1, no body yet, flag 0x1; joins s_xList.
    explicit Orvan_ServerEntity_PhysicsObject(unsigned int uGUID);
    ~Orvan_ServerEntity_PhysicsObject() override;

    // The physics part, the same in the buffer and the stream.
    struct PhysicsPart
    {
        i32 iVersion = PHYSICS_VERSION;
        // From version 5; versions 2 to 4 hold a static word instead.
        u32 uType = ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC;
        i32 iCollisionProxy = 0;
        f32 fGravityScale = 1.0f;
        f32 fElasticity = 1.0f;
        f32 fFriction = 0.2f;
        f32 fDrag = 0.001f;
        f32 fInvMass = 1.0f;
        f32 fAngularDrag = 0.01f;
    };
    // Version; then 2 to 4 a static word (not 0: static, else dynamic), from
    // 5 the type; from 3 the proxy and five settings; from 4 the angular
    // drag. A type outside 0 to 3 refuses the record.
    static void DescribePhysicsPart(Orvan_RecordCodec& rxRecord, PhysicsPart& rxPart);
    // The physics part alone; reading sets the body up and gives it the
    // settings read (versions 0 and 1 make a static body).
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    unsigned int GetChunkBufferSize() override { return CHUNK_BUFFER_SIZE; }

    // Handles nothing: derived classes hand messages to the physical object.
    bool HandleMessage(const Orvan_Message* pxMessage) override { return false; }
    void Update() override {}
    // The 68-byte update; a static object sends one only while health is 0,
    // the external network runs or none was sent since ForceUpdateMessage.
    void MakeClientUpdateMessage() override;
    void ForceUpdateMessage() override { m_bUpdateSent = false; }

    // Makes or retypes the body; with bBlockLinks a static body blocks the
    // waypoint links through it.
    void SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE eType, bool bBlockLinks);
    bool WasUpdateSent() const { return m_bUpdateSent; }

    static Orvan_Hashed_List<Orvan_ServerEntity_PhysicsObject> s_xList;

private:
    bool m_bUpdateSent = false;
};
