#pragma once
// Force fields such as conveyors, which push the bodies inside them. The
// fields exist in their list with their ids and switches; the step does not
// push anything with them yet.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/physics/Orvan_OBB.h"

class Orvan_Physics_ForceField
{
public:
    static constexpr u32 FLAG_ACTIVE = 0x40000000u;

    // Takes the next id, joins the list, starts active.
    Orvan_Physics_ForceField();
    // Leaves the list.
    virtual ~Orvan_Physics_ForceField();
    Orvan_Physics_ForceField(const Orvan_Physics_ForceField&) = delete;
    Orvan_Physics_ForceField& operator=(const Orvan_Physics_ForceField&) = delete;

    bool IsActive() const { return (m_uFlags & FLAG_ACTIVE) != 0; }
    void SetActive(bool bActive) { m_uFlags = bActive ? (m_uFlags | FLAG_ACTIVE) : (m_uFlags & ~FLAG_ACTIVE); }
    u32 GetID() const { return m_uID; }
    u32 GetFlags() const { return m_uFlags; }

    static Orvan_Physics_ForceField* GetFirst() { return s_pxFirst; }
    Orvan_Physics_ForceField* GetNext() const { return m_pxNext; }

    static void UpdateAll();
    static void ResetAll();

private:
    u32 m_uFlags = FLAG_ACTIVE;
    u32 m_uID;
    Orvan_Physics_ForceField* m_pxNext = nullptr;
    static Orvan_Physics_ForceField* s_pxFirst;
    static u32 s_uNextID;
};

// A field that carries bodies at a velocity inside an oriented box.
class Orvan_Physics_ForceField_Conveyor : public Orvan_Physics_ForceField
{
public:
    Orvan_Physics_ForceField_Conveyor(const Orvan_AVector3& xVelocity, const Orvan_OBB& xBox)
        : m_xVelocity(xVelocity), m_xBox(xBox)
    {
    }

    const Orvan_AVector3& GetVelocity() const { return m_xVelocity; }
    const Orvan_OBB& GetBox() const { return m_xBox; }

private:
    Orvan_AVector3 m_xVelocity;
    Orvan_OBB m_xBox;
};
