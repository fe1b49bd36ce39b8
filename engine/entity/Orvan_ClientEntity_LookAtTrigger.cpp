#include "engine/entity/Orvan_ClientEntity_LookAtTrigger.h"

#include <new>

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_LookAtTrigger* Orvan_ClientEntity_LookAtTrigger::Create(unsigned int uGUID)
{
    return new (std::nothrow) Orvan_ClientEntity_LookAtTrigger(uGUID);
}

Orvan_ClientEntity_LookAtTrigger::Orvan_ClientEntity_LookAtTrigger(unsigned int uGUID) : Orvan_Entity_Client(uGUID)
{
    SetClassification(CLASSIFICATION);
    AddToUpdateableList();
}

Orvan_ClientEntity_LookAtTrigger::~Orvan_ClientEntity_LookAtTrigger() { RemoveFromUpdateableList(false); }
