/*
 * Keeps a fixed array of messages with two indices, one for the next free slot and one for the
 * next message to read, and beside it a ring of text copies found by handle. Initialise must run
 * before messages can be posted; the text ring is static and needs no set-up. Slots already read
 * are not reused by posting until GetNextMessage runs dry and sets both indices back to 0.
 */
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"

#include "engine/core/Orvan_CommandConsole.h"

#include <new>

Orvan_Message_GUIMenu_Notify* Orvan_GUIMenu_MessagePump::m_pxMessage = nullptr;
u32 Orvan_GUIMenu_MessagePump::m_uMessageIndexCanPostTo = 0;
u32 Orvan_GUIMenu_MessagePump::m_uMessageIndexToProcess = 0;
Orvan_WChar Orvan_GUIMenu_MessagePump::s_aawcTexts[MAX_TEXTS][MAX_TEXT_LENGTH + 1] = {};
u32 Orvan_GUIMenu_MessagePump::s_auTextHandles[MAX_TEXTS] = {};
u32 Orvan_GUIMenu_MessagePump::s_uLastTextHandle = 0;

void Orvan_GUIMenu_MessagePump::Initialise()
{
    m_uMessageIndexCanPostTo = 0;
    m_uMessageIndexToProcess = 0;
    // A store that already exists is kept, so a second call just empties the queue.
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
    // With the handles zeroed, FindText finds none of the old texts, though their characters stay
    // in place.
    for (u32& u : s_auTextHandles)
        u = 0;
    s_uLastTextHandle = 0;
}

u32 Orvan_GUIMenu_MessagePump::StoreText(const Orvan_WChar* pszText)
{
    if (!pszText)
        return 0;
    u32 uLength = 0;
    // 255 characters pass and the 256th refuses the text, which leaves room for the terminator in
    // a slot of 256.
    while (pszText[uLength])
        if (++uLength > MAX_TEXT_LENGTH)
        {
            Orvan_CommandConsole::Printf("GUI: a text for a message is longer than %u characters", MAX_TEXT_LENGTH);
            return 0;
        }
    if (++s_uLastTextHandle == 0)
        s_uLastTextHandle = 1;
    // Handle 65 lands in slot 1 and replaces handle 1; FindText(1) then sees 65 stored there and
    // returns null.
    const u32 uSlot = s_uLastTextHandle % MAX_TEXTS;
    for (u32 i = 0; i <= uLength; ++i)
        s_aawcTexts[uSlot][i] = pszText[i];
    s_auTextHandles[uSlot] = s_uLastTextHandle;
    return s_uLastTextHandle;
}

const Orvan_WChar* Orvan_GUIMenu_MessagePump::FindText(u32 uHandle)
{
    const u32 uSlot = uHandle % MAX_TEXTS;
    return uHandle != 0 && s_auTextHandles[uSlot] == uHandle ? s_aawcTexts[uSlot] : nullptr;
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
    // Closes the gaps in place, keeping the posting order of the messages that stay.
    for (u32 i = 0; i < m_uMessageIndexCanPostTo; ++i)
        if (m_pxMessage[i].uTargetID != uID)
            m_pxMessage[uTo++] = m_pxMessage[i];
    for (u32 i = uTo; i < m_uMessageIndexCanPostTo; ++i)
        m_pxMessage[i] = {};
    m_uMessageIndexCanPostTo = uTo;
}
