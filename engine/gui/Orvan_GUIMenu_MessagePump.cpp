#include "engine/gui/Orvan_GUIMenu_MessagePump.h"

#include <new>

Orvan_Message_GUIMenu_Notify* Orvan_GUIMenu_MessagePump::m_pxMessage = nullptr;
u32 Orvan_GUIMenu_MessagePump::m_uMessageIndexCanPostTo = 0;
u32 Orvan_GUIMenu_MessagePump::m_uMessageIndexToProcess = 0;

void Orvan_GUIMenu_MessagePump::Initialise()
{
    m_uMessageIndexCanPostTo = 0;
    m_uMessageIndexToProcess = 0;
    if (!m_pxMessage)
        m_pxMessage = new (std::nothrow) Orvan_Message_GUIMenu_Notify[MAX_MESSAGES]();
}

void Orvan_GUIMenu_MessagePump::Reset()
{
    m_uMessageIndexCanPostTo = 0;
    m_uMessageIndexToProcess = 0;
}

void Orvan_GUIMenu_MessagePump::Shutdown()
{
    delete[] m_pxMessage;
    m_pxMessage = nullptr;
    Reset();
}

u32 Orvan_GUIMenu_MessagePump::PostMessage(u32 uTargetID, u32 uSenderID, u32 uType, u32 uSenderType, u32 uValue)
{
    if (m_uMessageIndexCanPostTo >= MAX_MESSAGES || !m_pxMessage)
        return 0;
    m_pxMessage[m_uMessageIndexCanPostTo++] = {uType, uSenderType, uTargetID, uSenderID, uValue};
    return 1;
}

const Orvan_Message_GUIMenu_Notify* Orvan_GUIMenu_MessagePump::GetNextMessage()
{
    if (!m_pxMessage || m_uMessageIndexToProcess >= m_uMessageIndexCanPostTo)
    {
        m_uMessageIndexToProcess = 0;
        m_uMessageIndexCanPostTo = 0;
        return nullptr;
    }
    return &m_pxMessage[m_uMessageIndexToProcess++];
}

void Orvan_GUIMenu_MessagePump::DeleteMessagesForMenu(u32 uID)
{
    if (!m_pxMessage)
        return;
    u32 uTo = 0;
    for (u32 i = 0; i < m_uMessageIndexCanPostTo; ++i)
        if (m_pxMessage[i].uTargetID != uID)
            m_pxMessage[uTo++] = m_pxMessage[i];
    for (u32 i = uTo; i < m_uMessageIndexCanPostTo; ++i)
        m_pxMessage[i] = {};
    m_uMessageIndexCanPostTo = uTo;
}
