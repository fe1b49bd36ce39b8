#pragma once
// A trampoline: a game physics object whose body reports what touches it.
// Each character on its top that is not already rising is thrown: straight
// up to a height, over a horizontal distance, or onto a target point.
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

class Dosk_ServerEntity_Actor;

class Dosk_ServerEntity_Trampoline : public Dosk_ServerEntity_PhysicsObject
{
public:
    static constexpr i32 CHUNK_VERSION = 3;
    static constexpr u16 CLASS_ID = 0x8012;
    static constexpr u32 FLAG_AIM = 0x80000000u;
    static constexpr int EVENT_BOUNCE = 2;
    static constexpr u32 FLUNG_BYTES = 52;
    static constexpr u32 MOVE_FLUNG = 0xE366DA00u;
    static constexpr u32 INTERACTION_TRAMPOLINE = 8;
    // How far below its top a character may stand and still be thrown.
    static constexpr float TOP_MARGIN = 0.1f;

    struct Own
    {
        u32 uBounceSound = 0;
        Orvan_Vector_3 xBounce = {0.0f, 5.0f, 0.0f};
        Orvan_Vector_3 xTarget = {0.0f, 0.0f, 0.0f};
        u32 uFlags = 0;
    };
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Dosk_ServerEntity_PhysicsObject::Record xPhysicsObject;
        Own xOwn;
    };

    explicit Dosk_ServerEntity_Trampoline(unsigned int uGUID);
    ~Dosk_ServerEntity_Trampoline() override;
    // Null when the record was refused; the body reports object collisions
    // and stands at the trampoline's position.
    static Dosk_ServerEntity_Trampoline* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Version, the game physics object, the bounce sound, the bounce (one
    // height in version 0), the target and flags from 3. Bodies of versions
    // 0 and 1 are made externally controlled again.
    static void DescribeTrampoline(Orvan_RecordCodec& rxRecord, Record& rxTrampoline);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    void Update() override;

    // The launch velocity for a character at xPosition whose body falls
    // with fGravity.
    static Orvan_Vector_3 LaunchVelocity(const Own& rxOwn, const Orvan_Vector_3& xPosition, float fGravity);

    const Own& GetOwn() const { return m_xOwn; }

    static Orvan_Hashed_List<Dosk_ServerEntity_Trampoline> s_xList;

private:
    void Throw(const Dosk_ServerEntity_Actor& rxActor, const Orvan_Physics_Object& rxBody);
    Own m_xOwn;
};
