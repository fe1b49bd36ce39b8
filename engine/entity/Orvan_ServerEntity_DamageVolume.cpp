/*
 * Keeps damage volumes in a shared list for their whole lifetime, switches them on and off by
 * message, and describes their chunk record. The constructor puts the entity in s_xList and the
 * destructor takes it out, while message types 3 and 4 change just the active bit. DescribeRecord
 * hands the members by reference to the static DescribePart, so one routine serves both reading
 * and writing.
 */
#include "engine/entity/Orvan_ServerEntity_DamageVolume.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_DamageVolume> Orvan_ServerEntity_DamageVolume::s_xList(4);

namespace
{
constexpr u32 CHUNK_FLAGS = Orvan_ServerEntity_DamageVolume::FLAG_BIT_31 | Orvan_ServerEntity_DamageVolume::FLAG_ACTIVE |
                            Orvan_ServerEntity_DamageVolume::FLAG_BIT_29;
} // namespace

Orvan_ServerEntity_DamageVolume::Orvan_ServerEntity_DamageVolume(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
    SetNeverUpdateClient();
}

Orvan_ServerEntity_DamageVolume::~Orvan_ServerEntity_DamageVolume() { s_xList.Remove(this); }

bool Orvan_ServerEntity_DamageVolume::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && pxMessage->uType == 3)
    {
        m_uFlags32 |= FLAG_ACTIVE;
        return true;
    }
    if (pxMessage && pxMessage->uType == 4)
    {
        m_uFlags32 &= ~FLAG_ACTIVE;
        return true;
    }
    return Orvan_Entity_Server::HandleMessage(pxMessage);
}

void Orvan_ServerEntity_DamageVolume::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    DescribePart(rxRecord, m_axEvents, m_xBox, m_fDamage, m_uFlags32, m_uTarget, m_uDamageTypes);
}

void Orvan_ServerEntity_DamageVolume::DescribePart(Orvan_RecordCodec& rxRecord, Orvan_RecordArray<Event>& raxEvents,
                                                   Orvan_Bounding_Box& rxBox, f32& rfDamage, u32& ruFlags32,
                                                   u32& ruTarget, u32& ruDamageTypes)
{
    const u32 uVersion = static_cast<u32>(rxRecord.Version(CHUNK_VERSION));
    if (uVersion >= 4)
        DescribeServerPart(rxRecord, raxEvents);
    u32 uFlags = ruFlags32 & CHUNK_FLAGS;
    rxRecord.Box(rxBox).F32(rfDamage).U32(uFlags).U32(ruTarget).U32(ruDamageTypes);
    if (!rxRecord.IsReading())
        return;
    // Records below version 3 do not decide bit 29, so the entity keeps its own. For version 2, a
    // live word of 0x20000001 and a record word of 0x40000000 give 0x60000001.
    const u32 uTaken = uVersion >= 3 ? CHUNK_FLAGS : (FLAG_BIT_31 | FLAG_ACTIVE);
    ruFlags32 = (ruFlags32 & ~uTaken) | (uFlags & uTaken);
}
