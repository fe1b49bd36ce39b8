/*
 * Runs the life of an object that can be used once per activation. Use sends a trigger message to
 * the object itself; HandleMessage passes it to OnTrigger, which fires the used event and sends a
 * deactivate message, and that one hides the object and may stop its updates. The active bit in
 * m_uUsableFlags gates all of these steps, and together with the update-while-inactive bit it
 * decides whether the object is updated.
 */
#include "game/objects/Dosk_ServerEntity_UsableObject.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_UsableObject> Dosk_ServerEntity_UsableObject::s_xList(32);

namespace
{
typedef Orvan_ServerEntity_Activatable Activatable;
} // namespace

Dosk_ServerEntity_UsableObject::Dosk_ServerEntity_UsableObject(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Dosk_ServerEntity_PhysicsObject(uGUID)
{
    SetClassification(CLASSIFICATION);
    s_xList.Insert(this);
}

Dosk_ServerEntity_UsableObject::~Dosk_ServerEntity_UsableObject() { s_xList.Remove(this); }

Dosk_ServerEntity_UsableObject* Dosk_ServerEntity_UsableObject::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                      Orvan_RecordCodec& rxRecord)
{
    Dosk_ServerEntity_UsableObject* pxObject = Orvan_EntityRecord::Create<Dosk_ServerEntity_UsableObject>(uGUID, rxRecord);
    if (!pxObject)
        return nullptr;
    if (Orvan_Physics_Object* pxBody = pxObject->GetPhysicsObject())
        pxBody->SetIgnore(true);
    const u32 uFlags = pxObject->GetPhysicalObjectFlags();
    // Reading the record sets the active bit without running OnActivation or OnDeactivation, so
    // visibility has to be matched to it here.
    pxObject->SetPhysicalObjectFlags(pxObject->IsActive() ? (uFlags & ~FLAG_INVISIBLE) : (uFlags | FLAG_INVISIBLE));
    return pxObject;
}

void Dosk_ServerEntity_UsableObject::DescribeUsablePart(Orvan_RecordCodec& c, i32 iVersion, UsablePart& r)
{
    if (iVersion >= 3)
        c.U32(r.uFlags).U32(r.uPriority);
    if (iVersion >= 5)
        c.I32(r.iType);
}

void Dosk_ServerEntity_UsableObject::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(CHUNK_VERSION);
    Dosk_ServerEntity_PhysicsObject::DescribeRecord(c);
    // Starts from the current values, so fields an older record lacks keep them: version 4 brings
    // flags and priority but leaves the type. The members change only after the whole read
    // succeeded.
    UsablePart x = {m_uUsableFlags, m_uPriority, m_iUsableObjectType};
    DescribeUsablePart(c, iVersion, x);
    if (!c.IsReading() || !c.Ok())
        return;
    m_uUsableFlags = x.uFlags;
    m_uPriority = x.uPriority;
    m_iUsableObjectType = x.iType;
    ApplyUpdateRule();
}

bool Dosk_ServerEntity_UsableObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return Dosk_ServerEntity_PhysicsObject::HandleMessage(pxMessage);
    switch (pxMessage->uType)
    {
    case Activatable::MSG_ACTIVATE:
        // The handler runs only on a real change, so a repeated message does nothing more. It runs
        // before the bit is set: inside OnActivation, IsActive is still false, and inside
        // OnDeactivation still true.
        if (!IsActive())
        {
            OnActivation();
            m_uUsableFlags |= FLAG_ACTIVE;
        }
        return true;
    case Activatable::MSG_DEACTIVATE:
        if (IsActive())
        {
            OnDeactivation();
            m_uUsableFlags &= ~FLAG_ACTIVE;
        }
        return true;
    case Activatable::MSG_TRIGGER:
        if (IsActive())
            OnTrigger();
        return true;
    case Activatable::MSG_UNTRIGGER:
        if (IsActive())
            OnUnTrigger();
        return true;
    default:
        return Dosk_ServerEntity_PhysicsObject::HandleMessage(pxMessage);
    }
}

void Dosk_ServerEntity_UsableObject::SendToSelf(u16 uType)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, GetClassification(), nullptr);
    if (pxMessage)
        Send(pxMessage, m_uGUID);
}

void Dosk_ServerEntity_UsableObject::Use(Dosk_ServerEntity_Actor*) { SendToSelf(Activatable::MSG_TRIGGER); }

// ApplyUpdateRule would not do here: the active bit is set only after this returns, so the rule
// would still see an inactive object. The same holds, reversed, for OnDeactivation.
void Dosk_ServerEntity_UsableObject::OnActivation()
{
    if (!(m_uUsableFlags & FLAG_UPDATE_WHILE_INACTIVE))
        SetNeverUpdates(false);
    SetPhysicalObjectFlags(GetPhysicalObjectFlags() & ~FLAG_INVISIBLE);
}

void Dosk_ServerEntity_UsableObject::OnDeactivation()
{
    if (!(m_uUsableFlags & FLAG_UPDATE_WHILE_INACTIVE))
        SetNeverUpdates(true);
    SetPhysicalObjectFlags(GetPhysicalObjectFlags() | FLAG_INVISIBLE);
}

void Dosk_ServerEntity_UsableObject::OnTrigger()
{
    SendMessagesForEvent(EVENT_USED);
    // Sent as a message rather than done directly, so switching off takes the same path as any
    // other deactivation. The object counts as active until that message is handled.
    SendToSelf(Activatable::MSG_DEACTIVATE);
}

void Dosk_ServerEntity_UsableObject::ApplyUpdateRule()
{
    // Updates stop only when both bits are clear; either one alone keeps them going.
    SetNeverUpdates(!(m_uUsableFlags & (FLAG_ACTIVE | FLAG_UPDATE_WHILE_INACTIVE)));
}

void Dosk_ServerEntity_UsableObject::SetActive(bool bActive)
{
    // Visibility is not touched. An activate message that follows finds the bit already set and
    // does not run OnActivation.
    m_uUsableFlags = bActive ? (m_uUsableFlags | FLAG_ACTIVE) : (m_uUsableFlags & ~FLAG_ACTIVE);
    ApplyUpdateRule();
}

void Dosk_ServerEntity_UsableObject::SetUpdateWhileInactive(bool bUpdate)
{
    m_uUsableFlags =
        bUpdate ? (m_uUsableFlags | FLAG_UPDATE_WHILE_INACTIVE) : (m_uUsableFlags & ~FLAG_UPDATE_WHILE_INACTIVE);
    ApplyUpdateRule();
}

void Dosk_ServerEntity_UsableObject::FillUsableUpdate(u8* p) const
{
    FillPhysicsUpdate(p);
    // The flag goes straight after the physics part. The qualified name matters, as this class's
    // own UPDATE_SIZE hides the base's. GetAutoUse is virtual, so a derived class can decide the
    // value sent.
    p[Dosk_ServerEntity_PhysicsObject::UPDATE_SIZE] = GetAutoUse() ? 1 : 0;
}

void Dosk_ServerEntity_UsableObject::MakeClientUpdateMessage()
{
    // Zeroed so that any bytes the fill leaves unwritten do not carry stack contents to clients.
    u8 a[UPDATE_SIZE] = {};
    FillUsableUpdate(a);
    SendPhysicsUpdate(a, UPDATE_SIZE);
}
