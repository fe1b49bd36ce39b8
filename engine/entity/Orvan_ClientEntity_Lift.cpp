/*
 * Turns two kinds of message into what the player sees and hears of a lift: a state update places
 * the model at once, and a sound message replaces the tracked sound. The handle is the shared
 * state: HandleMessage sets it, Render moves its sound to the lift's current position, and the
 * destructor stops it. A handle of -1 means no sound is tracked.
 */
#include "engine/entity/Orvan_ClientEntity_Lift.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"
#include "engine/entity/Orvan_ServerEntity_Lift.h"
#include "engine/sound/Orvan_Sound_Event.h"
#include "engine/sound/Orvan_Sound_Event_Storage.h"
#include "engine/sound/Orvan_Sound_Event_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_Lift::Orvan_ClientEntity_Lift() { SetClassification(CLASSIFICATION); }

Orvan_ClientEntity_Lift::~Orvan_ClientEntity_Lift()
{
    if (m_iSoundHandle != -1)
        Orvan_Sound_Event_System::Stop(m_iSoundHandle);
}

bool Orvan_ClientEntity_Lift::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (pxMessage->uType == Orvan_ServerEntity_PhysicalObject::MSG_CLIENT_UPDATE)
    {
        if (pxMessage->HasData(Orvan_Message_PhysicalObject_ClientUpdate::SIZE))
        {
            Orvan_Message_PhysicalObject_ClientUpdate xUpdate;
            xUpdate.Read(pxMessage->GetData());
            ProcessClientUpdate(xUpdate, pxMessage->fTime, true);
        }
        return true;
    }
    if (pxMessage->uType != Orvan_ServerEntity_Lift::MSG_SOUND)
        return false;
    // The old sound stops before the payload is checked, so a message that is too short or names
    // an unknown event leaves the lift with no tracked sound.
    if (m_iSoundHandle != -1)
        Orvan_Sound_Event_System::Stop(m_iSoundHandle);
    m_iSoundHandle = -1;
    if (!pxMessage->HasData(4))
        return true;
    // A one-shot event gets a null handle pointer, so the handle stays -1 and Render does not move
    // it.
    if (const Orvan_Sound_Event* pxEvent =
            Orvan_Sound_Event_Storage::s_xHandler.FindEvent(Orvan_BE_ReadU32(pxMessage->GetData())))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, pxEvent->m_bLooping ? &m_iSoundHandle : nullptr,
                                            &GetCurrentPosition(), 1.0f);
    return true;
}

void Orvan_ClientEntity_Lift::Render()
{
    if (m_iSoundHandle != -1)
        Orvan_Sound_Event_System::UpdatePosition(m_iSoundHandle, GetCurrentPosition());
    Orvan_ClientEntity_PhysicalObject::Render();
}
