#pragma once
// The queue through which GUI objects, the menu system and the game talk.
// Nothing is delivered when posted: the menu system drains the queue once
// per frame, in posting order, and what is posted while it drains goes out
// in the same drain.
#include "engine/gui/Orvan_GUIMenu_Types.h"

class Orvan_GUIMenu_MessagePump
{
public:
    static constexpr u32 MAX_MESSAGES = 128;

    static void Initialise();
    static void Reset();
    static void Shutdown();
    // 0 when the queue is full or has no store.
    static u32 PostMessage(u32 uTargetID, u32 uSenderID, u32 uType, u32 uSenderType, u32 uValue);
    // Null once the queue is exhausted, which empties it.
    static const Orvan_Message_GUIMenu_Notify* GetNextMessage();
    static void DeleteMessagesForMenu(u32 uID);

    static u32 GetCount() { return m_uMessageIndexCanPostTo; }

private:
    static Orvan_Message_GUIMenu_Notify* m_pxMessage;
    static u32 m_uMessageIndexCanPostTo;
    static u32 m_uMessageIndexToProcess;
};
