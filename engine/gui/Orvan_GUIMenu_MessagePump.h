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

    // Texts sent to widgets in messages: the message's value is a handle to a
    // copy kept here, never an address. The last MAX_TEXTS texts are kept;
    // an older or unknown handle finds nothing.
    static constexpr u32 MAX_TEXTS = 64;
    static constexpr u32 MAX_TEXT_LENGTH = 255;
    // The handle (never 0), or 0 for a null text or one too long (said on
    // the console).
    static u32 StoreText(const Orvan_WChar* pszText);
    static const Orvan_WChar* FindText(u32 uHandle);

private:
    static Orvan_Message_GUIMenu_Notify* m_pxMessage;
    static u32 m_uMessageIndexCanPostTo;
    static u32 m_uMessageIndexToProcess;
    static Orvan_WChar s_aawcTexts[MAX_TEXTS][MAX_TEXT_LENGTH + 1];
    static u32 s_auTextHandles[MAX_TEXTS];
    static u32 s_uLastTextHandle;
};
