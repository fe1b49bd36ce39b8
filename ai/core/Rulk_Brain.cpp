/*
 * Runs an actor's stack of behaviour trees, linked from m_pxTop through each tree's next-on-stack
 * pointer. The per-frame and the scheduled update raise FLAG_UPDATING while they are inside the
 * top tree; messages given to DoHandleMessage meanwhile are copied into m_xQueue, and DrainQueue
 * handles them once the flag is down. Handling a message can push, pause or clear trees, so it
 * must not happen in the middle of a tree's walk. DescribeRecord both saves and loads the flags
 * and the stack.
 */
#include "ai/core/Rulk_Brain.h"

#include "ai/core/Rulk_Behaviour.h"
#include "ai/core/Rulk_System.h"
#include "ai/core/gamescene/Rulk_Behaviour_Gamescene.h"
#include "engine/core/Orvan_Callback.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Rulk_Brain::s_uCurrentBehaviourID = 0;

Rulk_Brain::Rulk_Brain(u32 uOwnerGUID) : m_uOwnerGUID(uOwnerGUID)
{
    Rulk_System::s_xBrainList.PushHead(this);
}

Rulk_Brain::~Rulk_Brain()
{
    Rulk_System::s_xBrainList.Remove(this);
    while (Orvan_Message* pxMessage = m_xQueue.PopHead())
        Orvan_Network::DestroyMessage(pxMessage);
}

void Rulk_Brain::Initialise()
{
    RegisterCallbacks();
    m_uBrainFlags |= FLAG_ACTIVE;
}

// Clearing the active flag first makes an update that arrives during the teardown return at once.
// Queued messages are not touched here.
void Rulk_Brain::Shutdown()
{
    m_uBrainFlags &= ~FLAG_ACTIVE;
    UnregisterCallbacks();
    DestroyAllBehaviours();
}

void Rulk_Brain::SetPausedFlag(bool bPaused)
{
    if (bPaused)
        m_uBrainFlags |= FLAG_PAUSED;
    else
        m_uBrainFlags &= ~FLAG_PAUSED;
}

void Rulk_Brain::DrainQueue()
{
    // DoHandleMessage adds at the head, so the tail is the oldest. The updating flag is already
    // down here: with A and B queued, a message C sent while A is handled is dealt with at once,
    // before B.
    while (Orvan_List<Orvan_Message>::Node* pxOldest = m_xQueue.GetTail())
    {
        Orvan_Message* pxMessage = pxOldest->pxData;
        m_xQueue.Unlink(pxOldest);
        HandleMessage(pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
    }
}

void Rulk_Brain::DoPerFrameUpdate(float fDt)
{
    if (IsPaused() || !IsActive())
        return;
    if (m_pxTop)
    {
        m_uBrainFlags |= FLAG_UPDATING;
        m_pxTop->DoPerFrameUpdate(fDt);
        m_uBrainFlags &= ~FLAG_UPDATING;
    }
    DrainQueue();
}

void Rulk_Brain::UpdateBehaviours(float fElapsed)
{
    if (IsPaused() || !IsActive())
        return;
    if (m_pxTop)
    {
        m_uBrainFlags |= FLAG_UPDATING;
        m_pxTop->DoUpdate(fElapsed);
        // The top is tested again because its own update may have emptied the stack. The pop runs
        // with the updating flag still up, so messages sent while the old tree deactivates wait
        // for the drain below.
        if (m_pxTop && m_pxTop->IsFinishedOrFailed())
            PopBehaviour();
        m_uBrainFlags &= ~FLAG_UPDATING;
    }
    DrainQueue();
}

// The scheduler is given this plain method; the virtual call inside lets a derived brain's
// UpdateBehaviours run.
void Rulk_Brain::DoBehaviourUpdate(float fElapsed) { UpdateBehaviours(fElapsed); }

bool Rulk_Brain::DoHandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (!IsUpdating())
        return HandleMessage(pxMessage);
    // The caller keeps its message, so the queue needs a copy of its own. True then means only
    // that the message is waiting: DrainQueue ignores what HandleMessage later returns.
    Orvan_Message* pxCopy = Orvan_Network::DuplicateMessage(pxMessage, false);
    if (!pxCopy || !m_xQueue.PushHead(pxCopy))
    {
        if (pxCopy)
            Orvan_Network::DestroyMessage(pxCopy);
        Orvan_CommandConsole::Printf("AI: brain %u lost message %u that came during its update", m_uOwnerGUID,
                                     pxMessage->uType);
        return false;
    }
    return true;
}

void Rulk_Brain::PushBehaviour(Rulk_Behaviour* pxBehaviour)
{
    if (!pxBehaviour)
        return;
    if (m_pxTop)
        m_pxTop->DoPause();
    pxBehaviour->SetNextOnStack(m_pxTop);
    m_pxTop = pxBehaviour;
}

bool Rulk_Brain::PushNewBehaviour(u32 uType, const Orvan_Message* pxConfig, bool* pbMade)
{
    Rulk_Behaviour* pxBehaviour = CreateBehaviour(uType, pxConfig);
    if (pbMade)
        *pbMade = pxBehaviour != nullptr;
    if (!pxBehaviour)
        return false;
    if (pxBehaviour->DoActivate())
    {
        PushBehaviour(pxBehaviour);
        return true;
    }
    // The failed tree never reached the stack, so the tree below was not paused and needs no
    // unpause.
    pxBehaviour->DoDeactivate();
    DestroyBehaviour(pxBehaviour);
    return false;
}

void Rulk_Brain::PopBehaviour()
{
    Rulk_Behaviour* pxOld = m_pxTop;
    if (!pxOld)
        return;
    // The new top is in place before either tree is told, so code called from DoUnpause or
    // DoDeactivate already sees the stack without the old tree. The old tree's link is cut because
    // DestroyBehaviour expects an unlinked behaviour.
    m_pxTop = pxOld->GetNextOnStack();
    pxOld->SetNextOnStack(nullptr);
    if (m_pxTop)
        m_pxTop->DoUnpause();
    pxOld->DoDeactivate();
    DestroyBehaviour(pxOld);
}

// Each pop unpauses the next tree just before that one is popped in turn, so with three trees the
// lower two are both resumed briefly.
void Rulk_Brain::DestroyAllBehaviours()
{
    while (m_pxTop)
        PopBehaviour();
}

void Rulk_Brain::RegisterCallbacks()
{
    // A handle of -1 means not registered, so a repeated call adds no second registration.
    if (m_iBehaviourCallback == -1)
    {
        const Orvan_Callback_Float<Rulk_Brain> xCallback(this, &Rulk_Brain::DoBehaviourUpdate);
        m_iBehaviourCallback =
            Rulk_System::s_xBehaviourUpdateScheduler.RegisterCallback(BEHAVIOUR_UPDATE_INTERVAL, &xCallback);
    }
    m_uBrainFlags |= FLAG_CALLBACKS_REGISTERED;
}

void Rulk_Brain::UnregisterCallbacks()
{
    m_uBrainFlags &= ~FLAG_CALLBACKS_REGISTERED;
    if (m_iBehaviourCallback != -1)
    {
        Rulk_System::s_xBehaviourUpdateScheduler.UnregisterCallback(m_iBehaviourCallback);
        m_iBehaviourCallback = -1;
    }
}

bool Rulk_Brain::OfferToTop(const Orvan_Message* pxMessage)
{
    return m_pxTop ? m_pxTop->DoHandleMessage(pxMessage, false) : false;
}

bool Rulk_Brain::HandleMessage(const Orvan_Message* pxMessage)
{
    switch (pxMessage->uType)
    {
    case MSG_ACTIVATE:
        if (!IsActive())
        {
            RegisterCallbacks();
            m_uBrainFlags |= FLAG_ACTIVE;
        }
        return true;
    case MSG_DEACTIVATE:
        if (IsActive())
        {
            m_uBrainFlags &= ~FLAG_ACTIVE;
            UnregisterCallbacks();
            DestroyAllBehaviours();
        }
        return true;
    case MSG_PUSH_COMPOSITE: {
        // The type is the big-endian word at bytes 4 to 7, hence the demand for 8 bytes: 00 00 00
        // 03 there asks for type 3. The range check refuses types such as 0 and 5.
        if (!pxMessage->HasData(8))
            return false;
        const u32 uType = Orvan_BE_ReadU32(pxMessage->GetData() + 4);
        if (uType < 1 || uType > 4)
            return false;
        PushNewBehaviour(uType, pxMessage);
        return true;
    }
    case MSG_PAUSE:
        if (IsActive() && pxMessage->HasData(5))
        {
            const bool bPause = pxMessage->GetData()[4] != 0;
            if (bPause != IsPaused())
            {
                if (bPause)
                {
                    if (m_pxTop)
                        m_pxTop->DoPause();
                    UnregisterCallbacks();
                }
                else
                {
                    RegisterCallbacks();
                    if (m_pxTop)
                        m_pxTop->DoUnpause();
                }
                SetPausedFlag(bPause);
            }
        }
        return true;
    case MSG_GAMESCENE_DESTINATION:
    case MSG_GAMESCENE_TELEPORT:
    case MSG_GAMESCENE_ATTRACT:
    case MSG_GAMESCENE_RESTART: {
        constexpr u32 GAMESCENE = 5;
        if (m_pxTop && (m_pxTop->GetType() == GAMESCENE || m_pxTop->GetChildWithType(m_pxTop, GAMESCENE, true)))
            return OfferToTop(pxMessage);
        bool bMade = false;
        if (PushNewBehaviour(GAMESCENE, nullptr, &bMade))
            m_pxTop->DoHandleMessage(pxMessage, false);
        // The answer is bMade and not the result of the push: a tree that was made but failed to
        // activate still gives true, while a factory that returned null gives false.
        return bMade;
    }
    default:
        return OfferToTop(pxMessage);
    }
}

void Rulk_Brain::DescribeRecord(Orvan_RecordCodec& c)
{
    if (!c.IsReading())
    {
        c.Version(RECORD_VERSION);
        u32 uFlags = m_uBrainFlags;
        c.U32(uFlags);
        i32 iCount = 0;
        for (Rulk_Behaviour* pxRoot = m_pxTop; pxRoot; pxRoot = pxRoot->GetNextOnStack())
            ++iCount;
        c.I32(iCount);
        for (Rulk_Behaviour* pxRoot = m_pxTop; pxRoot; pxRoot = pxRoot->GetNextOnStack())
        {
            u32 uType = pxRoot->GetType();
            c.U32(uType);
            if (uType != 0)
                pxRoot->DescribeRecord(c);
        }
        return;
    }

    const i32 iVersion = c.Version(RECORD_VERSION);
    if (iVersion < 1 || iVersion > 4)
        return;
    // Version 4 replaces the whole flag word, version 3 can only add the paused flag, and versions
    // 1 and 2 carry no flags. A failed read leaves the flags as they were.
    if (iVersion == 4)
    {
        u32 uFlags = 0;
        c.U32(uFlags);
        if (c.Ok())
            m_uBrainFlags = uFlags;
    }
    else if (iVersion == 3)
    {
        u32 uPaused = 0;
        c.U32(uPaused);
        if (c.Ok() && uPaused != 0)
            m_uBrainFlags |= FLAG_PAUSED;
    }
    i32 iCount = 0;
    c.I32(iCount);
    // Roots were saved from the top down, so each is hung below the lowest: a stack of A that
    // loads B and C becomes A, B, C.
    Rulk_Behaviour* pxLowest = m_pxTop;
    while (pxLowest && pxLowest->GetNextOnStack())
        pxLowest = pxLowest->GetNextOnStack();
    // Reads one saved behaviour: its type and, once made, its own record.
    auto ReadOne = [&]() -> Rulk_Behaviour* {
        u32 uType = 0;
        c.U32(uType);
        if (!c.Ok())
            return nullptr;
        Rulk_Behaviour* pxBehaviour = CreateBehaviour(uType, nullptr);
        if (!pxBehaviour)
        {
            c.Fail("a saved behaviour whose type cannot be made");
            return nullptr;
        }
        pxBehaviour->DescribeRecord(c);
        return pxBehaviour;
    };
    for (i32 i = 0; i < iCount && c.Ok(); ++i)
    {
        Rulk_Behaviour* pxRoot = ReadOne();
        if (!pxRoot)
            break;
        if (pxLowest)
            pxLowest->SetNextOnStack(pxRoot);
        else
            m_pxTop = pxRoot;
        pxLowest = pxRoot;
        // Version 1 stores a count of followers after each root; they become siblings of that
        // root, not entries on the stack.
        if (iVersion == 1)
        {
            i32 iFollowers = 0;
            c.I32(iFollowers);
            for (i32 j = 0; j < iFollowers && c.Ok(); ++j)
            {
                Rulk_Behaviour* pxFollower = ReadOne();
                if (!pxFollower)
                    break;
                pxRoot->LinkSibling(pxFollower);
            }
        }
    }
    // The scheduler handle is not in the record, so the flag decides whether to register.
    // RegisterCallbacks keeps a handle that is already held.
    if (m_uBrainFlags & FLAG_CALLBACKS_REGISTERED)
        RegisterCallbacks();
}

void Rulk_Brain::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_RecordCodec xCodec = Orvan_RecordCodec::StreamReader(rxStream);
    DescribeRecord(xCodec);
}

void Rulk_Brain::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_RecordCodec xCodec = Orvan_RecordCodec::StreamWriter(rxStream);
    // The cast is needed because DescribeRecord also loads; with a writer it takes the first
    // branch, which assigns no member of the brain.
    const_cast<Rulk_Brain*>(this)->DescribeRecord(xCodec);
}

std::size_t Rulk_Brain::GetLargestCoreBehaviourSize() { return sizeof(Rulk_Behaviour_Gamescene); }
