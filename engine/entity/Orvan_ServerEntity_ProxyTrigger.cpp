/*
 * Passes messages on to a list of member entities while enabled, and takes its own control
 * messages to switch the relay on or off and edit that list. HandleMessage sorts the two kinds;
 * additions go through AddMember, while a record read by DescribeRecord filters its list
 * separately. Both ways keep the list free of repeats, of NO_GUID and of the proxy's own GUID,
 * which the forwarding loop relies on.
 */
#include "engine/entity/Orvan_ServerEntity_ProxyTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"

#include <algorithm>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_ProxyTrigger::Orvan_ServerEntity_ProxyTrigger(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    SetNeverUpdateClient();
}

Orvan_ServerEntity_ProxyTrigger* Orvan_ServerEntity_ProxyTrigger::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                        Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerEntity_ProxyTrigger>(uGUID, rxRecord);
}

void Orvan_ServerEntity_ProxyTrigger::DescribePart(Orvan_RecordCodec& rxRecord, Orvan_RecordArray<Event>& raxEvents,
                                                   u32& ruSettings, i32& riMemberClassification,
                                                   Orvan_RecordArray<u32>& rauMembers)
{
    // Version 0 has no server part, so the events passed in stay untouched and the settings follow
    // the version directly.
    if (rxRecord.Version(CHUNK_VERSION) >= 1)
        DescribeServerPart(rxRecord, raxEvents);
    rxRecord.U32(ruSettings).I32(riMemberClassification);
    rxRecord.Array(rauMembers, 4, [](Orvan_RecordCodec& c, u32& u) { c.U32(u); });
}

void Orvan_ServerEntity_ProxyTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    u32 uSettings = m_uSettings;
    i32 iClassification = m_iMemberClassification;
    Orvan_RecordArray<u32> auMembers;
    // Only writing fills the array beforehand; when reading it starts empty and the codec supplies
    // the members.
    if (!rxRecord.IsReading() && !auMembers.Allocate(static_cast<u32>(m_auMembers.size())))
    {
        rxRecord.Fail("no memory for its members");
        return;
    }
    for (u32 i = 0; i < auMembers.Size(); ++i)
        auMembers[i] = m_auMembers[i];
    DescribePart(rxRecord, m_axEvents, uSettings, iClassification, auMembers);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    // Keeps the first of each GUID in record order: proxy 40 reading 12, 40, 12, 999, 7 ends with
    // 12, 7. Unlike AddMember, this asks neither whether a member is live nor for its
    // classification.
    std::vector<u32> auKept;
    for (u32 uMember : auMembers)
        if (uMember != NO_GUID && uMember != m_uGUID && std::find(auKept.begin(), auKept.end(), uMember) == auKept.end())
            auKept.push_back(uMember);
    m_uSettings = uSettings;
    m_iMemberClassification = iClassification;
    m_auMembers.swap(auKept);
}

void Orvan_ServerEntity_ProxyTrigger::AddMember(u32 uGUID)
{
    // A proxy among its own members would forward to itself without end.
    if (uGUID == NO_GUID || uGUID == m_uGUID ||
        std::find(m_auMembers.begin(), m_auMembers.end(), uGUID) != m_auMembers.end())
        return;
    // The GUID must name a live entity at this moment; one that appears later has to be added
    // again.
    const Orvan_Entity_Server* pxEntity = s_xList.FindLive(uGUID);
    if (pxEntity && static_cast<i32>(pxEntity->GetClassification()) == m_iMemberClassification)
        m_auMembers.push_back(uGUID);
}

bool Orvan_ServerEntity_ProxyTrigger::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // Reported as handled, but a destroyed proxy neither changes its list nor forwards.
    if (IsDestroyed())
        return true;
    const bool bWord = pxMessage->HasData(4);
    const u32 uWord = bWord ? Orvan_BE_ReadU32(pxMessage->GetData()) : NO_GUID;
    switch (pxMessage->uType)
    {
    // The control messages are dealt with before the enabled test, so a disabled proxy can still
    // be enabled and have its members edited. They return here and are not forwarded.
    case MSG_ENABLE:
        m_uSettings |= SETTING_ENABLED;
        return true;
    case MSG_DISABLE:
        m_uSettings &= ~SETTING_ENABLED;
        return true;
    case MSG_SET_MEMBER:
        // The list is emptied before the new GUID is looked at, so a message without a word, or
        // with a GUID AddMember refuses, leaves no members.
        m_auMembers.clear();
        [[fallthrough]];
    case MSG_ADD_MEMBER:
        if (bWord)
            AddMember(uWord);
        return true;
    case MSG_REMOVE_MEMBER:
        // A GUID that is not a member leaves the list as it is.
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
        // Because of the copy, a member removed during the walk is still sent this message, and
        // one added during it is not.
        for (u32 uMember : auMembers)
            Orvan_Network::Forward(pxMessage, uMember, m_uGUID, false);
    }
    return true;
}
