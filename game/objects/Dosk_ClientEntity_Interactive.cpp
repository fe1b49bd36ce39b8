/*
 * Decodes the big-endian update of an interactive object. The usable part goes to the base class,
 * then the animation hashes, use point and use orientation are stored, and up to two sounds are
 * played on the spot. The getters return what the last update stored, so until one arrives the
 * hashes are 0 and the orientation is the identity.
 */
#include "game/objects/Dosk_ClientEntity_Interactive.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Interactive> Dosk_ClientEntity_Interactive::s_xList(4);

namespace
{
constexpr u16 FIRST_CHARACTER_CLASS = 0x8009;
} // namespace

Dosk_ClientEntity_Interactive::Dosk_ClientEntity_Interactive() { s_xList.Insert(this); }

Dosk_ClientEntity_Interactive::~Dosk_ClientEntity_Interactive() { s_xList.Remove(this); }

Dosk_ClientEntity_Interactive* Dosk_ClientEntity_Interactive::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_Interactive* pxClient = new (std::nothrow) Dosk_ClientEntity_Interactive();
    if (pxClient)
        pxClient->HandleMessage(pxMessage);
    return pxClient;
}

bool Dosk_ClientEntity_Interactive::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && pxMessage->uType == Orvan_ServerEntity_PhysicalObject::MSG_CLIENT_UPDATE)
    {
        if (pxMessage->HasData(UPDATE_SIZE))
            ProcessInteractiveUpdate(pxMessage->GetData(), pxMessage->fTime);
        return true;
    }
    return Dosk_ClientEntity_UsableObject::HandleMessage(pxMessage);
}

void Dosk_ClientEntity_Interactive::ProcessInteractiveUpdate(const u8* p, float fTime)
{
    ProcessUsableUpdate(p, fTime);
    // Five hashes fill offsets 92 to 111, one per character class in class order; the use point
    // follows at 112.
    for (u32 i = 0; i < NUM_CHARACTERS; ++i)
        m_auInteractionAnims[i] = Orvan_BE_ReadU32(p + 92 + 4 * i);
    m_xUsePoint = Orvan_Vector_3(Orvan_BE_ReadF32(p + 112), Orvan_BE_ReadF32(p + 116), Orvan_BE_ReadF32(p + 120));
    const float h = Orvan_BE_ReadF32(p + 124);
    // The heading is in radians and turns about the y axis: 0 gives the identity, and a quarter
    // turn gives c = 0, s = 1.
    const float c = std::cos(h), s = std::sin(h);
    m_xUseOrientation = Orvan_Matrix_3x3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
    // A zero hash means no sound, and a hash without an event is passed over. Nothing remembers
    // what was played, so a repeated hash sounds again.
    for (const u32 uOffset : {84u, 88u})
    {
        const u32 uSound = Orvan_BE_ReadU32(p + uOffset);
        if (!uSound)
            continue;
        if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uSound, false))
            Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &GetCurrentPosition(), 1.0f);
    }
}

u32 Dosk_ClientEntity_Interactive::GetInteractAnimHashForClass(u16 uClass) const
{
    // Five classes from 0x8009 to 0x800D are accepted: 0x800B reads entry 2, while 0x800E would
    // index past the array and gets 0.
    if (uClass < FIRST_CHARACTER_CLASS || uClass >= FIRST_CHARACTER_CLASS + NUM_CHARACTERS)
        return 0;
    return m_auInteractionAnims[uClass - FIRST_CHARACTER_CLASS];
}

u32 Dosk_ClientEntity_Interactive::GetInteractAnimHash(const Dosk_ClientEntity_Actor* pxActor) const
{
    return pxActor ? GetInteractAnimHashForClass(pxActor->GetClassification()) : 0;
}
