#include "engine/entity/Orvan_ServerEntity_ProxyTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_EntityRecordReader.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"

#include <algorithm>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_ProxyTrigger::Orvan_ServerEntity_ProxyTrigger(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    SetNeverUpdateClient();
}

Orvan_ServerEntity_ProxyTrigger* Orvan_ServerEntity_ProxyTrigger::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                        const char* pcBuffer)
{
    Orvan_ServerEntity_ProxyTrigger* pxProxy = new (std::nothrow) Orvan_ServerEntity_ProxyTrigger(uGUID);
    if (!pxProxy)
        return nullptr;
    const char* pcEnd = Orvan_Entity_Server::s_pcChunkBufferEnd;
    const u32 uLimit = pcEnd ? (pcEnd > pcBuffer ? static_cast<u32>(pcEnd - pcBuffer) : 0) : RECORD_LIMIT;
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(pcBuffer), uLimit);
    pxProxy->ReadFromChunkStream(xStream);
    return pxProxy;
}

void Orvan_ServerEntity_ProxyTrigger::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_EntityRecordReader r(rxStream);
    const i32 iVersion = r.I32();
    if (iVersion >= 1 && r.Ok())
        Orvan_Entity_Server::ReadFromChunkStream(rxStream);
    const u32 uSettings = r.U32();
    const i32 iClassification = r.I32();
    const u32 uCount = r.U32();
    std::vector<u32> auMembers;
    for (u32 i = 0; i < uCount && r.Ok(); ++i)
    {
        const u32 uMember = r.U32();
        if (uMember != NO_GUID && uMember != m_uGUID &&
            std::find(auMembers.begin(), auMembers.end(), uMember) == auMembers.end())
            auMembers.push_back(uMember);
    }
    if (!r.Ok())
    {
        Orvan_Chunk_Entity::RefuseRecord(m_uGUID, "proxy trigger record cut short");
        return;
    }
    m_uSettings = uSettings;
    m_iMemberClassification = iClassification;
    m_auMembers.swap(auMembers);
}

void Orvan_ServerEntity_ProxyTrigger::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << CHUNK_VERSION;
    Orvan_Entity_Server::WriteToChunkStream(rxStream);
    rxStream << m_uSettings << m_iMemberClassification << static_cast<u32>(m_auMembers.size());
    for (u32 uMember : m_auMembers)
        rxStream << uMember;
}

void Orvan_ServerEntity_ProxyTrigger::AddMember(u32 uGUID)
{
    // A proxy among its own members would forward to itself without end.
    if (uGUID == NO_GUID || uGUID == m_uGUID ||
        std::find(m_auMembers.begin(), m_auMembers.end(), uGUID) != m_auMembers.end())
        return;
    const Orvan_Entity_Server* pxEntity = s_xList.FindLive(uGUID);
    if (pxEntity && static_cast<i32>(pxEntity->GetClassification()) == m_iMemberClassification)
        m_auMembers.push_back(uGUID);
}

bool Orvan_ServerEntity_ProxyTrigger::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsDestroyed())
        return true;
    const bool bWord = pxMessage->HasData(4);
    const u32 uWord = bWord ? Orvan_BE_ReadU32(pxMessage->GetData()) : NO_GUID;
    switch (pxMessage->uType)
    {
    case MSG_ENABLE:
        m_uSettings |= SETTING_ENABLED;
        return true;
    case MSG_DISABLE:
        m_uSettings &= ~SETTING_ENABLED;
        return true;
    case MSG_SET_MEMBER:
        m_auMembers.clear();
        [[fallthrough]];
    case MSG_ADD_MEMBER:
        if (bWord)
            AddMember(uWord);
        return true;
    case MSG_REMOVE_MEMBER:
        if (bWord)
            m_auMembers.erase(std::remove(m_auMembers.begin(), m_auMembers.end(), uWord), m_auMembers.end());
        return true;
    default:
        break;
    }
    if (m_uSettings & SETTING_ENABLED)
    {
        // A member's handler may change the list: walk a copy.
        const std::vector<u32> auMembers = m_auMembers;
        for (u32 uMember : auMembers)
            Orvan_Network::Forward(pxMessage, uMember, m_uGUID, false);
    }
    return true;
}
