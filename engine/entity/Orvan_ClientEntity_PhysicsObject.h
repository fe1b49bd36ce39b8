#pragma once
// The client half of a physics object: applies its client updates.
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"

class Orvan_ClientEntity_PhysicsObject : public virtual Orvan_ClientEntity_PhysicalObject
{
public:
    static constexpr u16 CLASSIFICATION = 7;

    Orvan_ClientEntity_PhysicsObject();

    // 0x5B: the update, placed at once; every other type is left to
    // derived classes (false).
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override {}
};
