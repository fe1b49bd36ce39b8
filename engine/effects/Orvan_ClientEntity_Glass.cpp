/*
 * Hands glass creation to the factory stored in the hook; the hook starts null, and until it is
 * set Create returns null.
 */
#include "engine/effects/Orvan_ClientEntity_Glass.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_Glass::Factory Orvan_ClientEntity_Glass::s_pfnProjectCreate = nullptr;

Orvan_Entity_Client* Orvan_ClientEntity_Glass::Create(const Orvan_Message* pxMessage)
{
    return s_pfnProjectCreate ? s_pfnProjectCreate(pxMessage) : nullptr;
}
