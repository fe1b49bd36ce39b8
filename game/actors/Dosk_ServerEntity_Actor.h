#pragma once
// The server half of an actor. Only what the entity hooks use exists so
// far: the teleport; its factory records the call and skips the entity's
// part of the level data.
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"

class Orvan_RecordCodec;

class Orvan_Matrix_3x3;

class Dosk_ServerEntity_Actor : public Orvan_ServerEntity_PhysicalObject
{
public:
    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    // Bit 31 of the state flags: the actor takes part in the level.
    bool IsActive() const { return (m_uStateFlags & 0x80000000u) != 0; }
    u32 m_uStateFlags = 0;
    explicit Dosk_ServerEntity_Actor(unsigned int uGUID);

    static Dosk_ServerEntity_Actor* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Places the actor; nothing moves until actors are built.
    virtual void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bFlag) {}
};
