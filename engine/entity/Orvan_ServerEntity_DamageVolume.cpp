#include "engine/entity/Orvan_ServerEntity_DamageVolume.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_Stream.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_DamageVolume> Orvan_ServerEntity_DamageVolume::s_xList(4);

namespace
{
constexpr u32 BODY_BYTES = 40;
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

unsigned int Orvan_ServerEntity_DamageVolume::GetChunkBufferSize()
{
    return Orvan_Entity_Server::GetChunkBufferSize() + 4 + BODY_BYTES;
}

void Orvan_ServerEntity_DamageVolume::InitialiseFromChunkBuffer(const char*& rpcBuffer)
{
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 4))
    {
        Orvan_Chunk_Entity::RefuseRecord(m_uGUID, "damage volume cut short");
        return;
    }
    const u32 uVersion = Orvan_BE_ReadU32(rpcBuffer);
    const char* p = rpcBuffer + 4;
    if (uVersion >= 4)
    {
        const char* pcServerPart = p;
        Orvan_Entity_Server::InitialiseFromChunkBuffer(p);
        if (p == pcServerPart)
        {
            Orvan_Chunk_Entity::RefuseRecord(m_uGUID, "event table overruns its record");
            return;
        }
    }
    if (!Orvan_Chunk_Entity::HasBytes(p, BODY_BYTES))
    {
        Orvan_Chunk_Entity::RefuseRecord(m_uGUID, "damage volume cut short");
        return;
    }
    m_xBox = {Orvan_BE_ReadF32(p),      Orvan_BE_ReadF32(p + 4),  Orvan_BE_ReadF32(p + 8),
              Orvan_BE_ReadF32(p + 12), Orvan_BE_ReadF32(p + 16), Orvan_BE_ReadF32(p + 20)};
    m_fDamage = Orvan_BE_ReadF32(p + 24);
    const u32 uTaken = uVersion >= 3 ? CHUNK_FLAGS : (FLAG_BIT_31 | FLAG_ACTIVE);
    m_uFlags32 = (m_uFlags32 & ~uTaken) | (Orvan_BE_ReadU32(p + 28) & uTaken);
    m_uTarget = Orvan_BE_ReadU32(p + 32);
    m_uDamageTypes = Orvan_BE_ReadU32(p + 36);
    rpcBuffer = p + BODY_BYTES;
}

void Orvan_ServerEntity_DamageVolume::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_BE_WriteU32(rpcBuffer, CHUNK_VERSION);
    rpcBuffer += 4;
    Orvan_Entity_Server::FillInChunkBuffer(rpcBuffer);
    const f32 af[6] = {m_xBox.fMinX, m_xBox.fMaxX, m_xBox.fMinY, m_xBox.fMaxY, m_xBox.fMinZ, m_xBox.fMaxZ};
    for (int i = 0; i < 6; ++i)
        Orvan_BE_WriteF32(rpcBuffer + 4 * i, af[i]);
    Orvan_BE_WriteF32(rpcBuffer + 24, m_fDamage);
    Orvan_BE_WriteU32(rpcBuffer + 28, m_uFlags32 & CHUNK_FLAGS);
    Orvan_BE_WriteU32(rpcBuffer + 32, m_uTarget);
    Orvan_BE_WriteU32(rpcBuffer + 36, m_uDamageTypes);
    rpcBuffer += BODY_BYTES;
}

void Orvan_ServerEntity_DamageVolume::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << static_cast<int>(CHUNK_VERSION);
    Orvan_Entity_Server::WriteToChunkStream(rxStream);
    rxStream << m_xBox << m_fDamage << (m_uFlags32 & CHUNK_FLAGS) << m_uTarget << m_uDamageTypes;
}
