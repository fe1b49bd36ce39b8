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
    const u32 uVersion = static_cast<u32>(rxRecord.Version(CHUNK_VERSION));
    if (uVersion >= 4)
        DescribeServerPart(rxRecord);
    u32 uFlags = m_uFlags32 & CHUNK_FLAGS;
    rxRecord.Box(m_xBox).F32(m_fDamage).U32(uFlags).U32(m_uTarget).U32(m_uDamageTypes);
    if (!rxRecord.IsReading())
        return;
    const u32 uTaken = uVersion >= 3 ? CHUNK_FLAGS : (FLAG_BIT_31 | FLAG_ACTIVE);
    m_uFlags32 = (m_uFlags32 & ~uTaken) | (uFlags & uTaken);
}
