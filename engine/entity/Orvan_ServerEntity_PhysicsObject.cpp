/*
 * Keeps an entity's rigid body, its static flag and its saved settings in step. SetupPhysicsObject
 * is where the body is made or retyped; DescribeRecord copies the body into a plain part, runs
 * that part through the record codec and, when reading, calls SetupPhysicsObject before handing
 * the settings over. The static flag set there decides in MakeClientUpdateMessage whether repeat
 * updates are held back, with m_bUpdateSent remembering that one went out.
 */
#include "engine/entity/Orvan_ServerEntity_PhysicsObject.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"

// Stands above s_xList because objects in one source file are constructed in order and destroyed
// in reverse, so this one outlives the list.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_PhysicsObject> Orvan_ServerEntity_PhysicsObject::s_xList(32);

// Virtual bases are constructed by the most derived class, so both are named here; when a class
// deriving from this one is built, its own initialisers for them count instead.
Orvan_ServerEntity_PhysicsObject::Orvan_ServerEntity_PhysicsObject(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1)
{
    SetClassification(CLASSIFICATION);
    s_xList.Insert(this);
    m_uPhysicalFlags |= FLAG_NO_SHADOW;
}

// Leaving the list here keeps it from holding a pointer to a dead object.
Orvan_ServerEntity_PhysicsObject::~Orvan_ServerEntity_PhysicsObject() { s_xList.Remove(this); }

void Orvan_ServerEntity_PhysicsObject::SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE eType, bool bBlockLinks)
{
    // A call with the type the body already has skips all of this, so it neither resets
    // m_bUpdateSent nor touches the body.
    if (!m_pxPhysicsObject || m_pxPhysicsObject->GetType() != eType)
    {
        if (!m_pxPhysicsObject)
            m_pxPhysicsObject = Orvan_Physics_Object::Create(eType);
        else
            m_pxPhysicsObject->ChangeType(eType);
        if (m_pxPhysicsObject)
            m_pxPhysicsObject->SetAssociatedEntityGuid(m_uGUID);
        // The flag follows the type asked for even when no body could be made, and DescribeRecord
        // falls back on it in that case.
        if (eType != ORVAN_PHYSICS_OBJECT_TYPE_STATIC)
            m_uPhysicalFlags &= ~FLAG_STATIC;
        else
        {
            m_uPhysicalFlags |= FLAG_STATIC;
            // Lets MakeClientUpdateMessage send one more update, so clients learn of the object in
            // its static state before repeats are held back.
            m_bUpdateSent = false;
            SetBlockWaypointExpansionFlag(true);
        }
    }
    if (bBlockLinks)
        SetBlockWaypointLinksFlag(eType == ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
}

void Orvan_ServerEntity_PhysicsObject::DescribePhysicsPart(Orvan_RecordCodec& rxRecord, PhysicsPart& p)
{
    p.iVersion = rxRecord.Version(p.iVersion);
    const u32 uVersion = static_cast<u32>(p.iVersion);
    if (uVersion <= 1)
    {
        p.uType = ORVAN_PHYSICS_OBJECT_TYPE_STATIC;
        return;
    }
    if (uVersion <= 4)
    {
        // These versions only tell static from the rest: an actor written this way would come back
        // as dynamic.
        bool bStatic = p.uType == ORVAN_PHYSICS_OBJECT_TYPE_STATIC;
        rxRecord.Bool32(bStatic);
        p.uType = bStatic ? ORVAN_PHYSICS_OBJECT_TYPE_STATIC : ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC;
    }
    else
    {
        rxRecord.U32(p.uType);
        if (p.uType > ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
            rxRecord.Fail("physics type out of range");
    }
    if (uVersion < 3)
        return;
    rxRecord.I32(p.iCollisionProxy).F32(p.fGravityScale).F32(p.fElasticity).F32(p.fFriction).F32(p.fDrag);
    rxRecord.F32(p.fInvMass);
    // As an unsigned number a negative proxy becomes huge (-1 is 4294967295), so one comparison
    // refuses both ends of the range.
    if (static_cast<u32>(p.iCollisionProxy) > Orvan_Physics_Object::COLLISION_PROXY_POLYGONS)
        rxRecord.Fail("collision proxy out of range");
    // Written as a negated test so that NaN is caught along with zero and negative values.
    if (rxRecord.IsReading() && !(p.fInvMass > 0.0f))
        p.fInvMass = 1.0f;
    if (uVersion >= 4)
        rxRecord.F32(p.fAngularDrag);
}

void Orvan_ServerEntity_PhysicsObject::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // Starts from the defaults, then takes the live body's values, so a write stores what the body
    // uses now.
    PhysicsPart p;
    if (Orvan_Physics_Object* pxBody = m_pxPhysicsObject)
    {
        p.uType = pxBody->GetType();
        p.iCollisionProxy = static_cast<i32>(pxBody->GetCollisionProxy());
        p.fGravityScale = pxBody->GetGravityScale();
        p.fElasticity = pxBody->GetElasticity();
        p.fFriction = pxBody->GetFriction();
        p.fDrag = pxBody->GetDrag();
        p.fInvMass = pxBody->GetInvMass(false);
        p.fAngularDrag = pxBody->GetAngularDrag();
    }
    else
        p.uType = (m_uPhysicalFlags & FLAG_STATIC) ? ORVAN_PHYSICS_OBJECT_TYPE_STATIC : ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC;
    DescribePhysicsPart(rxRecord, p);
    // Nothing has touched the entity yet: a refused record leaves its body and flags as they were.
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    const u32 uVersion = static_cast<u32>(p.iVersion);
    SetupPhysicsObject(static_cast<ORVAN_PHYSICS_OBJECT_TYPE>(p.uType), uVersion == 0);
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    // Versions before 3 carry no settings, so the body keeps its own instead of getting those in
    // the part.
    if (uVersion < 3 || !pxBody)
        return;
    pxBody->SetCollisionProxy(static_cast<Orvan_Physics_Object::COLLISION_PROXY>(p.iCollisionProxy));
    pxBody->SetGravityScale(p.fGravityScale);
    pxBody->SetElasticity(p.fElasticity);
    pxBody->SetFriction(p.fFriction);
    pxBody->SetDrag(p.fDrag);
    pxBody->SetInvMass(p.fInvMass);
    if (uVersion >= 4)
        pxBody->SetAngularDrag(p.fAngularDrag);
}

void Orvan_ServerEntity_PhysicsObject::MakeClientUpdateMessage()
{
    if ((m_uPhysicalFlags & FLAG_STATIC) && m_fHealth != 0.0f && !Orvan_Network::IsExternalNetworkActive() &&
        m_bUpdateSent)
        return;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_CLIENT_UPDATE, Orvan_Message_PhysicalObject_ClientUpdate::SIZE,
                                                            GetClassification(), nullptr);
    if (!pxMessage || !pxMessage->HasData(Orvan_Message_PhysicalObject_ClientUpdate::SIZE))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    // Set only once a usable message exists; after a failed creation the next call tries again.
    m_bUpdateSent = true;
    Orvan_Message_PhysicalObject_ClientUpdate xUpdate;
    FillClientUpdate(xUpdate);
    xUpdate.Write(pxMessage->GetData());
    SendToClients(pxMessage);
}
