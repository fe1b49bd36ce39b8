/*
 * Builds a trampoline's client half: Create applies the announcing message before it initialises
 * the shape's position and orientation, and returns the object whatever HandleMessage answers.
 */
#include "game/objects/Dosk_ClientEntity_Trampoline.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_Trampoline::Dosk_ClientEntity_Trampoline() { SetClassification(0x8012); }

Dosk_ClientEntity_Trampoline* Dosk_ClientEntity_Trampoline::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_Trampoline* pxClient = new (std::nothrow) Dosk_ClientEntity_Trampoline();
    if (!pxClient)
        return nullptr;
    pxClient->HandleMessage(pxMessage);
    pxClient->InitialiseShapePositionAndOrientation();
    return pxClient;
}
