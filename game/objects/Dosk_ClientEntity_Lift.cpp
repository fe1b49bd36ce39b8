/*
 * Applies the lift's client update, whose physical-object part comes first and is followed by the
 * model's opacity. Other messages are offered to the engine's lift and then to the game's physical
 * object. Visibility decides whether the lift carries the always-moving flag.
 */
#include "game/objects/Dosk_ClientEntity_Lift.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_Lift* Dosk_ClientEntity_Lift::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_Lift* pxClient = new (std::nothrow) Dosk_ClientEntity_Lift();
    if (!pxClient)
        return nullptr;
    pxClient->HandleMessage(pxMessage);
    pxClient->InitialiseShapePositionAndOrientation();
    // Called by hand once, so that the always-moving flag fits the starting visibility without
    // waiting for a change.
    pxClient->OnVisibilityChanged();
    return pxClient;
}

bool Dosk_ClientEntity_Lift::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && pxMessage->uType == Orvan_ServerEntity_PhysicalObject::MSG_CLIENT_UPDATE)
    {
        // A short update is taken and ignored.
        if (pxMessage->HasData(UPDATE_SIZE))
        {
            const u8* p = pxMessage->GetData();
            Dosk_Message_PhysicalObject_ClientUpdate xUpdate;
            xUpdate.Read(p);
            ProcessClientUpdate(xUpdate, pxMessage->fTime, true);
            xUpdate.Extract_PhysicalObject(this, pxMessage->fTime);
            // The opacity sits directly behind the physical-object part. It is stored even when
            // there is no model to take it, so GetOpacity still reports the last value received.
            m_fOpacity = Orvan_BE_ReadF32(p + Dosk_Message_PhysicalObject_ClientUpdate::SIZE);
            if (Orvan_Animation* pxModel = m_xShapeInstance.GetAnimation())
                pxModel->SetAlpha(m_fOpacity, false);
        }
        return true;
    }
    // The physical object is asked only when the lift has refused the message.
    return Orvan_ClientEntity_Lift::HandleMessage(pxMessage) || Dosk_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Dosk_ClientEntity_Lift::OnVisibilityChanged()
{
    Orvan_ClientEntity_PhysicalObject::OnVisibilityChanged();
    if (GetInvisibility() == 0)
        m_ucFlags |= FLAG_ALWAYS_MOVING;
    else
        m_ucFlags &= static_cast<u8>(~FLAG_ALWAYS_MOVING);
}
