/*
 * Carries the damage immunity mask from server half to client half behind the engine's own update
 * fields. FillIn_PhysicalObject gathers it, Write and Read move it through the payload, and
 * Extract_PhysicalObject hands it to the client object.
 */
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Message_PhysicalObject_ClientUpdate::FillIn_PhysicalObject(const Dosk_ServerEntity_PhysicalObject* pxObject)
{
    if (!pxObject)
        return;
    pxObject->FillClientUpdate(*this);
    uDamageImmunityMask = pxObject->GetDamageImmunityMask();
}

void Dosk_Message_PhysicalObject_ClientUpdate::Extract_PhysicalObject(Dosk_ClientEntity_PhysicalObject* pxClient,
                                                                      float) const
{
    // Sets the mask and nothing else; the engine's fields are not applied here.
    if (pxClient)
        pxClient->SetDamageImmunityMask(uDamageImmunityMask);
}

void Dosk_Message_PhysicalObject_ClientUpdate::Write(u8* p) const
{
    Orvan_Message_PhysicalObject_ClientUpdate::Write(p);
    // The mask takes bytes 68 to 71, where Read expects it. Neither method checks the length, so
    // callers must provide 72 bytes.
    Orvan_BE_WriteU32(p + Orvan_Message_PhysicalObject_ClientUpdate::SIZE, uDamageImmunityMask);
}

void Dosk_Message_PhysicalObject_ClientUpdate::Read(const u8* p)
{
    Orvan_Message_PhysicalObject_ClientUpdate::Read(p);
    uDamageImmunityMask = Orvan_BE_ReadU32(p + Orvan_Message_PhysicalObject_ClientUpdate::SIZE);
}
