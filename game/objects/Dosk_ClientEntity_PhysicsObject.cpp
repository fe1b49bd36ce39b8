/*
 * Keeps the client copy of a physics object in step with the updates it receives and breaks it up
 * when it dies. Create applies the first update and then places the shape, and HandleMessage takes
 * later updates itself and passes other messages to the physical-object base. A full update sets
 * the opacity and replaces two flag bits in m_uClientPhysicsFlags, one of which LOSTest reads
 * later. On death a plain shape gives way to its broken one, or the object is destroyed.
 */
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_Fragment_System.h"
#include "engine/render/Orvan_Shape_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/physics/Orvan_LOS.h"
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"
#include "game/render/Dosk_SpecialFX.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_PhysicsObject> Dosk_ClientEntity_PhysicsObject::s_xList(32);

Dosk_ClientEntity_PhysicsObject::Dosk_ClientEntity_PhysicsObject() { s_xList.Insert(this); }

Dosk_ClientEntity_PhysicsObject::~Dosk_ClientEntity_PhysicsObject() { s_xList.Remove(this); }

Dosk_ClientEntity_PhysicsObject* Dosk_ClientEntity_PhysicsObject::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_PhysicsObject* pxClient = new (std::nothrow) Dosk_ClientEntity_PhysicsObject();
    if (!pxClient)
        return nullptr;
    pxClient->HandleMessage(pxMessage);
    pxClient->InitialiseShapePositionAndOrientation();
    return pxClient;
}

bool Dosk_ClientEntity_PhysicsObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && pxMessage->uType == Orvan_ServerEntity_PhysicalObject::MSG_CLIENT_UPDATE)
    {
        // A short update is taken and ignored.
        if (pxMessage->HasData(UPDATE_SIZE))
            ProcessPhysicsUpdate(pxMessage->GetData(), pxMessage->fTime);
        return true;
    }
    return Dosk_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Dosk_ClientEntity_PhysicsObject::ProcessPhysicsUpdate(const u8* p, float fTime)
{
    Dosk_Message_PhysicalObject_ClientUpdate xUpdate;
    xUpdate.Read(p);
    ProcessClientUpdate(xUpdate, fTime, true);
    xUpdate.Extract_PhysicalObject(this, fTime);
    // The opacity is the first word after the physical-object part. It is kept in m_fAlpha even
    // when there is no model to apply it to.
    m_fAlpha = Orvan_BE_ReadF32(p + Dosk_Message_PhysicalObject_ClientUpdate::SIZE);
    Orvan_Animation* pxModel = m_xShapeInstance.GetAnimation();
    if (pxModel)
        pxModel->SetAlpha(m_fAlpha, false);
    const u32 uFlags = Orvan_BE_ReadU32(p + Dosk_Message_PhysicalObject_ClientUpdate::SIZE + 4);
    const u32 uMask = CLIENT_FLAG_PROJECT_0x400 | CLIENT_FLAG_LOS_FILTER;
    // Clears both known bits before copying them, so a bit missing from this update is dropped,
    // while bits outside the mask neither change nor get in from the message.
    m_uClientPhysicsFlags = (m_uClientPhysicsFlags & ~uMask) | (uFlags & uMask);
    // Set for good: a later update without the bit leaves the model marked.
    if ((uFlags & CLIENT_FLAG_PROJECT_0x400) && pxModel)
        Dosk_SpecialFX::SetAnimationProjectFlag(pxModel, Dosk_SpecialFX::FLAG_PHYSICS_OBJECT, true);
}

bool Dosk_ClientEntity_PhysicsObject::LOSTest(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput)
{
    // Both sides must agree: the object carries the filter bit and the query carries 0x80.
    // Otherwise the base runs its normal test.
    if (pxInput && (m_uClientPhysicsFlags & CLIENT_FLAG_LOS_FILTER) && (pxInput->m_uOptions & LOS_QUERY_FLAG_0x80))
        return false;
    return Dosk_ClientEntity_PhysicalObject::LOSTest(pxInput, pxOutput);
}

void Dosk_ClientEntity_PhysicsObject::MakeDead()
{
    // Runs for every object, while the steps after it need a plain shape, since the fragments and
    // the broken shape's hash come from that shape.
    Orvan_ClientEntity_PhysicalObject::MakeDead();
    if (!m_xShapeInstance.IsShape())
        return;
    // The pieces fly off; the broken shape takes the whole one's place, or
    // the object goes when there is none.
    Orvan_Fragment_System::GenerateFragments(&m_xShapeInstance, nullptr, 0.01f);
    const unsigned int uBroken = Orvan_Fragment_System::GetDestroyedShapeHash(m_xShapeInstance.GetShape()->m_uFragmentHash);
    if (uBroken != 0)
        SetShapeID(uBroken, Orvan_Timers::GetServerAbsoluteTime());
    else
        SetAsDestroyed();
}
