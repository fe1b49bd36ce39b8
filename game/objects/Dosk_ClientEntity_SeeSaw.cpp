/*
 * Plays the sounds asked for on a seesaw and leaves its other messages to the physical-object
 * base. m_iSoundHandle remembers a looping sound between messages so that the next request can
 * stop it.
 */
#include "game/objects/Dosk_ClientEntity_SeeSaw.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/sound/Orvan_Sound_Event.h"
#include "engine/sound/Orvan_Sound_Event_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_SeeSaw::Dosk_ClientEntity_SeeSaw()
{
    SetClassification(0x801B);
    m_ucFlags |= FLAG_ALWAYS_MOVING;
}

Dosk_ClientEntity_SeeSaw* Dosk_ClientEntity_SeeSaw::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_SeeSaw* pxClient = new (std::nothrow) Dosk_ClientEntity_SeeSaw();
    if (!pxClient)
        return nullptr;
    // The update is applied first, since the shape is then placed from the state it leaves.
    pxClient->HandleMessage(pxMessage);
    pxClient->InitialiseShapePositionAndOrientation();
    return pxClient;
}

bool Dosk_ClientEntity_SeeSaw::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != MSG_PLAY_SOUND)
        return Dosk_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    // A handle of -1 means no loop is held. The old loop stops before the payload is looked at, so
    // a request with a short payload or an unknown hash ends it and starts nothing.
    if (m_iSoundHandle != -1)
        Orvan_Sound_Event_System::Stop(m_iSoundHandle);
    m_iSoundHandle = -1;
    // Only a looping event gets the handle to fill in. A one-shot plays to its end, and a later
    // request does not cut it off.
    if (pxMessage->HasData(4))
        if (const Orvan_Sound_Event* pxEvent =
                Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(Orvan_BE_ReadU32(pxMessage->GetData()), false))
            Orvan_Sound_Event_System::PlayEvent(pxEvent, pxEvent->m_bLooping ? &m_iSoundHandle : nullptr,
                                                &GetCurrentPosition(), 1.0f);
    return true;
}
