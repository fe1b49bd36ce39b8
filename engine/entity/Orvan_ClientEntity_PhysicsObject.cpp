/*
 * Takes the physical object's client update message, decodes its payload into a local record and
 * hands that to the base class with the message's own time; a null message or another type is
 * refused.
 */
#include "engine/entity/Orvan_ClientEntity_PhysicsObject.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_PhysicsObject::Orvan_ClientEntity_PhysicsObject() { SetClassification(CLASSIFICATION); }

bool Orvan_ClientEntity_PhysicsObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != Orvan_ServerEntity_PhysicalObject::MSG_CLIENT_UPDATE)
        return false;
    // A short update is taken and ignored.
    if (pxMessage->HasData(Orvan_Message_PhysicalObject_ClientUpdate::SIZE))
    {
        Orvan_Message_PhysicalObject_ClientUpdate xUpdate;
        xUpdate.Read(pxMessage->GetData());
        // The message time lets the base drop news older than it has applied, and true places the
        // object even while it is moving.
        ProcessClientUpdate(xUpdate, pxMessage->fTime, true);
    }
    return true;
}
