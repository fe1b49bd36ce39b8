/*
 * Relays activation, deactivation and triggers from level logic to the client half, reusing the
 * same message types. Activation changes go through the base class first, while a trigger is
 * handled here. Each live controller is also kept in a shared list.
 */
#include "engine/sound/Orvan_ServerEntity_SoundController.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_SoundController> Orvan_ServerEntity_SoundController::s_xList(4);

Orvan_ServerEntity_SoundController::Orvan_ServerEntity_SoundController(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    SetClassification(CLASS_ID);
    // Paired with the removal in the destructor, without which the list would keep a pointer to a
    // dead controller.
    s_xList.Insert(this);
}

Orvan_ServerEntity_SoundController::~Orvan_ServerEntity_SoundController() { s_xList.Remove(this); }

void Orvan_ServerEntity_SoundController::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Activatable::DescribeRecord(rxRecord);
    DescribePart(rxRecord, m_uPhononGUID);
}

void Orvan_ServerEntity_SoundController::DescribePart(Orvan_RecordCodec& rxRecord, u32& ruPhononGUID)
{
    u32 uVersion = 0;
    rxRecord.U32(uVersion).U32(ruPhononGUID);
}

bool Orvan_ServerEntity_SoundController::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // A destroyed controller reports the message as handled but does nothing with it.
    if (IsDestroyed())
        return true;
    if (pxMessage->uType == MSG_TRIGGER)
    {
        // Activation comes before the trigger, so OnTrigger runs on a controller that has been
        // told to be active. The base handler does not see this message.
        if (!IsActive())
            SetActive(true);
        OnTrigger();
        return true;
    }
    return Orvan_ServerEntity_Activatable::HandleMessage(pxMessage);
}

void Orvan_ServerEntity_SoundController::OnActivation()
{
    Orvan_ServerEntity_Activatable::OnActivation();
    SendToClient(MSG_ACTIVATE, false);
}

void Orvan_ServerEntity_SoundController::OnDeactivation()
{
    Orvan_ServerEntity_Activatable::OnDeactivation();
    SendToClient(MSG_DEACTIVATE, false);
}

void Orvan_ServerEntity_SoundController::OnTrigger() { SendToClient(MSG_TRIGGER, false); }
