/*
 * Keeps the live force fields in bucketed lists, runs the active ones and deletes the marked ones.
 * The constructor links a field in and the destructor takes it out, so creating or deleting a
 * field is all it takes to keep the lists right. UpdateAll and ResetAll use delete, so the fields
 * they delete must have been made with new. A conveyor finds its bodies with a broadphase query,
 * tests their boxes against its own and shifts their positions.
 */
#include "engine/physics/Orvan_Physics_ForceField.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Physics_ForceField* Orvan_Physics_ForceField::s_apxBuckets[Orvan_Physics_ForceField::BUCKETS] = {};
u32 Orvan_Physics_ForceField::s_uNextID = 0;

Orvan_Physics_ForceField::Orvan_Physics_ForceField() : m_uID(s_uNextID++)
{
    // The mask works as a remainder because BUCKETS is a power of two: ids 1, 5 and 9 share bucket
    // 1, with 9 at the head.
    Orvan_Physics_ForceField*& rpxHead = s_apxBuckets[m_uID & (BUCKETS - 1)];
    m_pxNext = rpxHead;
    rpxHead = this;
}

Orvan_Physics_ForceField::~Orvan_Physics_ForceField()
{
    for (Orvan_Physics_ForceField** ppx = &s_apxBuckets[m_uID & (BUCKETS - 1)]; *ppx != nullptr;
         ppx = &(*ppx)->m_pxNext)
    {
        if (*ppx == this)
        {
            *ppx = m_pxNext;
            return;
        }
    }
}

Orvan_Physics_ForceField* Orvan_Physics_ForceField::GetFirst()
{
    for (Orvan_Physics_ForceField* pxHead : s_apxBuckets)
        if (pxHead != nullptr)
            return pxHead;
    return nullptr;
}

Orvan_Physics_ForceField* Orvan_Physics_ForceField::GetNext() const
{
    if (m_pxNext != nullptr)
        return m_pxNext;
    // The field's own bucket is finished, so the walk goes on with the next: after the last field
    // in bucket 2, only bucket 3 is left.
    for (u32 i = (m_uID & (BUCKETS - 1)) + 1; i < BUCKETS; ++i)
        if (s_apxBuckets[i] != nullptr)
            return s_apxBuckets[i];
    return nullptr;
}

void Orvan_Physics_ForceField::UpdateAll()
{
    for (Orvan_Physics_ForceField* pxField = GetFirst(); pxField != nullptr;)
    {
        if (pxField->IsActive())
            pxField->Update();
        // Read after Update, so that fields it added or removed further on are seen, and before
        // the delete, which destroys the link.
        Orvan_Physics_ForceField* pxNext = pxField->GetNext();
        if (pxField->m_uFlags & FLAG_DELETE)
            delete pxField;
        pxField = pxNext;
    }
}

void Orvan_Physics_ForceField::ResetAll()
{
    // Each delete unlinks the field through its destructor, so GetFirst moves on by itself until
    // the buckets are empty.
    while (Orvan_Physics_ForceField* pxField = GetFirst())
        delete pxField;
    s_uNextID = 0;
}

void Orvan_Physics_ForceField_Conveyor::Update()
{
    // The box's reach along each world axis.
    const Orvan_AVector3& h = m_xBox.m_xHalfExtents;
    const Orvan_AMatrix3x3& M = m_xBox.m_xOrientation;
    const Orvan_AVector3 a1 = M.GetColumn1(), a2 = M.GetColumn2(), a3 = M.GetColumn3();
    // Half extents 2, 1, 1 turned 45 degrees about z reach 0.707 * 2 + 0.707 * 1, about 2.12,
    // along x and y, and 1 along z.
    const Orvan_AVector3 r(Orvan_Maths::Abs(a1.x) * h.x + Orvan_Maths::Abs(a2.x) * h.y + Orvan_Maths::Abs(a3.x) * h.z,
                           Orvan_Maths::Abs(a1.y) * h.x + Orvan_Maths::Abs(a2.y) * h.y + Orvan_Maths::Abs(a3.y) * h.z,
                           Orvan_Maths::Abs(a1.z) * h.x + Orvan_Maths::Abs(a2.z) * h.y + Orvan_Maths::Abs(a3.z) * h.z);
    const Orvan_AVector3& c = m_xBox.m_xCentre;
    const Orvan_Bounding_Box xWorld(c.x - r.x, c.x + r.x, c.y - r.y, c.y + r.y, c.z - r.z, c.z + r.z);

    Orvan_Physics_Broadphase_Query xQuery;
    xQuery.MakeQuery(xWorld, false, false, true, true);
    const Orvan_AVector3 s = m_xVelocity * Orvan_Physics_System::GetTimeSlice();
    for (const Orvan_Physics_Broadphase_Entry* pxEntry = xQuery.GetFirstEntry(); pxEntry != nullptr;
         pxEntry = pxEntry->GetNextEntry())
    {
        Orvan_Physics_RigidBodyInstance* pxBody = pxEntry->GetInstance();
        // The world box is larger than a turned conveyor, so the query can return bodies that only
        // come near it; the oriented test drops those.
        if (pxBody == nullptr ||
            !Orvan_OBB(pxBody->GetHalfExtents(), pxBody->GetCentreOfMass(), pxBody->GetOrientation()).Intersects(m_xBox))
            continue;
        pxBody->CalculateRenderingPosition();
        // The shift adds to the current position, so the shifts of two conveyors in one step add
        // up.
        pxBody->SetPosition(pxBody->m_xPosition + s);
        if (!pxBody->IsStatic())
            pxBody->WakeUp();
    }
}
