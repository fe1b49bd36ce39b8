#pragma once
// Force fields: regions that act on the bodies inside them once a physics
// step. The one kind is the conveyor, an oriented box that carries every
// actor and moving body touching it at a fixed velocity, like a belt. Fields
// are listed by id in four buckets (id & 3), the newest first in each.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/physics/Orvan_OBB.h"

class Orvan_Physics_ForceField
{
public:
    static constexpr u32 FLAG_ACTIVE = 0x40000000u;
    // Deleted by the next UpdateAll, right after its update.
    static constexpr u32 FLAG_DELETE = 0x80000000u;
    static constexpr u32 BUCKETS = 4;

    // Takes the next id, joins the list, starts active.
    Orvan_Physics_ForceField();
    // Leaves the list.
    virtual ~Orvan_Physics_ForceField();
    Orvan_Physics_ForceField(const Orvan_Physics_ForceField&) = delete;
    Orvan_Physics_ForceField& operator=(const Orvan_Physics_ForceField&) = delete;

    virtual void Update() {}
    virtual void DebugRender() {}

    bool IsActive() const { return (m_uFlags & FLAG_ACTIVE) != 0; }
    void SetActive(bool bActive) { m_uFlags = bActive ? (m_uFlags | FLAG_ACTIVE) : (m_uFlags & ~FLAG_ACTIVE); }
    void MarkForDeletion() { m_uFlags |= FLAG_DELETE; }
    u32 GetID() const { return m_uID; }
    u32 GetFlags() const { return m_uFlags; }

    // Every field, bucket by bucket, each from its newest.
    static Orvan_Physics_ForceField* GetFirst();
    Orvan_Physics_ForceField* GetNext() const;

    // Updates the active fields, then deletes those marked for it.
    static void UpdateAll();
    // Deletes every field; ids start again from 0.
    static void ResetAll();

private:
    u32 m_uID;
    u32 m_uFlags = FLAG_ACTIVE;
    Orvan_Physics_ForceField* m_pxNext = nullptr;
    static Orvan_Physics_ForceField* s_apxBuckets[BUCKETS];
    static u32 s_uNextID;
};

// Carries the actors and moving bodies whose boxes touch its box at its
// velocity (units per second): each step they are moved by velocity × step.
class Orvan_Physics_ForceField_Conveyor : public Orvan_Physics_ForceField
{
public:
    Orvan_Physics_ForceField_Conveyor(const Orvan_AVector3& xVelocity, const Orvan_OBB& xBox)
        : m_xBox(xBox), m_xVelocity(xVelocity)
    {
    }

    void Update() override;

    const Orvan_AVector3& GetVelocity() const { return m_xVelocity; }
    const Orvan_OBB& GetBox() const { return m_xBox; }

private:
    Orvan_OBB m_xBox;
    Orvan_AVector3 m_xVelocity;
};
