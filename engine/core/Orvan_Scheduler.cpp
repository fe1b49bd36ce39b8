/*
 * Keeps callbacks in a list sorted by due time and runs the due ones from its head under a time
 * budget. RegisterCallback clones the callback into pooled memory and queues a node for it; Update
 * executes the head, smooths its measured cost, moves it to its next due time and looks at the new
 * head. While m_bUpdating is set, only Update itself relinks the main queue: registrations gather
 * in m_xPendingAdditions, removals just set bRemoved, and both are settled at the end.
 */
#include "engine/core/Orvan_Scheduler.h"

#include "engine/core/Orvan_Callback.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// The seventeenth live element of a pool makes it add a second node.
static constexpr u32 kPoolItemsPerBlock = 16;

Orvan_ResizingMempool& Orvan_Scheduler::QueueListNodeMempool()
{
    static Orvan_ResizingMempool* s_pxPool = new Orvan_ResizingMempool(kPoolItemsPerBlock, sizeof(Node));
    return *s_pxPool;
}

Orvan_ResizingMempool& Orvan_Scheduler::QueueEntryMempool()
{
    static Orvan_ResizingMempool* s_pxPool = new Orvan_ResizingMempool(kPoolItemsPerBlock, sizeof(Entry));
    return *s_pxPool;
}

Orvan_ResizingMempool& Orvan_Scheduler::CallbackMempool()
{
    static Orvan_ResizingMempool* s_pxPool =
        new Orvan_ResizingMempool(kPoolItemsPerBlock, Orvan_Callback_Base::MaxCloneSize);
    return *s_pxPool;
}

void* Orvan_Scheduler::AllocateFromQueueListNodeMempool() { return QueueListNodeMempool().Allocate(); }

void Orvan_Scheduler::DeallocateToQueueListNodeMempool(void* pNode) { QueueListNodeMempool().Free(pNode); }

Orvan_Scheduler::Orvan_Scheduler() : m_fBudget(0.0075f), m_iNextId(0), m_bUpdating(false) {}

Orvan_Scheduler::~Orvan_Scheduler()
{
    FreeList(m_xQueue);
    FreeList(m_xPendingAdditions);
}

// The clone was built inside a pool block, so its destructor is called by hand and the block
// returned separately. The entry goes last because it holds the pointer to the callback.
void Orvan_Scheduler::FreeEntry(Entry* pxEntry)
{
    pxEntry->pxCallback->~Orvan_Callback_Base();
    CallbackMempool().Free(pxEntry->pxCallback);
    QueueEntryMempool().Free(pxEntry);
}

// The node is unlinked while its links are still valid, and freed last because it leads to the
// entry.
void Orvan_Scheduler::DestroyNode(List& xList, Node* pxNode)
{
    Unlink(xList, pxNode);
    FreeEntry(pxNode->pxEntry);
    DeallocateToQueueListNodeMempool(pxNode);
}

void Orvan_Scheduler::FreeList(List& xList)
{
    while (xList.pxHead)
        DestroyNode(xList, xList.pxHead);
}

// With no tail the list was empty, and the node becomes the head as well.
void Orvan_Scheduler::PushBack(List& xList, Node* pxNode)
{
    pxNode->pxPrevious = xList.pxTail;
    pxNode->pxNext = nullptr;
    (xList.pxTail ? xList.pxTail->pxNext : xList.pxHead) = pxNode;
    xList.pxTail = pxNode;
    ++xList.uCount;
}

void Orvan_Scheduler::PushFront(List& xList, Node* pxNode)
{
    pxNode->pxPrevious = nullptr;
    pxNode->pxNext = xList.pxHead;
    (xList.pxHead ? xList.pxHead->pxPrevious : xList.pxTail) = pxNode;
    xList.pxHead = pxNode;
    ++xList.uCount;
}

// Before the first node due strictly later, so equal due times keep their order.
void Orvan_Scheduler::InsertOrdered(List& xList, Node* pxNode)
{
    // With 1, 2, 2, 3 queued, a new 2 walks past both equal entries and stops at 3, so it lands
    // behind them.
    Node* pxAfter = xList.pxHead;
    while (pxAfter && !(pxAfter->pxEntry->fDue > pxNode->pxEntry->fDue))
        pxAfter = pxAfter->pxNext;

    if (!pxAfter)
    {
        PushBack(xList, pxNode);
        return;
    }
    pxNode->pxPrevious = pxAfter->pxPrevious;
    pxNode->pxNext = pxAfter;
    (pxAfter->pxPrevious ? pxAfter->pxPrevious->pxNext : xList.pxHead) = pxNode;
    pxAfter->pxPrevious = pxNode;
    ++xList.uCount;
}

// The node must be in xList, which is not checked. A missing neighbour means that end of the list
// moves instead, and the cleared links leave the node ready to be inserted again.
void Orvan_Scheduler::Unlink(List& xList, Node* pxNode)
{
    (pxNode->pxPrevious ? pxNode->pxPrevious->pxNext : xList.pxHead) = pxNode->pxNext;
    (pxNode->pxNext ? pxNode->pxNext->pxPrevious : xList.pxTail) = pxNode->pxPrevious;
    pxNode->pxPrevious = nullptr;
    pxNode->pxNext = nullptr;
    --xList.uCount;
}

Orvan_Scheduler::Node* Orvan_Scheduler::FindNode(const List& xList, i32 iId) const
{
    for (Node* pxNode = xList.pxHead; pxNode; pxNode = pxNode->pxNext)
        if (pxNode->pxEntry->iId == iId)
            return pxNode;
    return nullptr;
}

int Orvan_Scheduler::RegisterCallback(float fPeriod, const Orvan_Callback_Base* pxCallback)
{
    if (!pxCallback)
        return -1;
    Entry* pxEntry = static_cast<Entry*>(QueueEntryMempool().Allocate());
    void* pCallbackBlock = CallbackMempool().Allocate();
    Node* pxNode = static_cast<Node*>(AllocateFromQueueListNodeMempool());
    // Any of the three may have failed. The pools ignore what they did not hand out, so the nulls
    // can go back with the rest, and neither the id counter nor a list has changed yet.
    if (!pxEntry || !pCallbackBlock || !pxNode)
    {
        QueueEntryMempool().Free(pxEntry);
        CallbackMempool().Free(pCallbackBlock);
        DeallocateToQueueListNodeMempool(pxNode);
        return -1;
    }

    pxEntry->iId = m_iNextId++;
    pxEntry->pxCallback = pxCallback->Clone(pCallbackBlock);

    // A random phase spreads callbacks registered together over their period.
    const f32 fRandom = Orvan_Random::s_xSharedGenerator.GetFloat01();
    pxEntry->fPeriod = fPeriod;
    // At time 10 with period 2 and a random 0.25, the first run is due at 10.5 and the last run is
    // set to 8.5, so the first call is told about one period has passed, not the time since the
    // game began.
    pxEntry->fDue = Orvan_Timers::s_fLocalScaledTime + fPeriod * fRandom;
    pxEntry->fLastRun = pxEntry->fDue - fPeriod;
    // No cost is measured yet, so the period stands in for it. Where that exceeds the budget, the
    // callback first runs only when it opens an Update, until real timings pull the value down.
    pxEntry->fCost = fPeriod;
    pxEntry->bRemoved = false;

    pxNode->pxEntry = pxEntry;
    // Registered during an update: queued after it, taken from the front of
    // the pending list, so the latest registration is queued first.
    if (m_bUpdating)
        PushFront(m_xPendingAdditions, pxNode);
    else
        InsertOrdered(m_xQueue, pxNode);
    return pxEntry->iId;
}

void Orvan_Scheduler::UnregisterCallback(int iId)
{
    if (m_bUpdating)
    {
        // The entry may be the one running now: only mark it.
        Node* pxNode = FindNode(m_xQueue, iId);
        // A callback registered earlier in this same Update is still in the pending list.
        if (!pxNode)
            pxNode = FindNode(m_xPendingAdditions, iId);
        if (pxNode)
            pxNode->pxEntry->bRemoved = true;
        return;
    }
    if (Node* pxNode = FindNode(m_xQueue, iId))
        DestroyNode(m_xQueue, pxNode);
}

void Orvan_Scheduler::RemoveMarked(List& xList)
{
    Node* pxNode = xList.pxHead;
    while (pxNode)
    {
        // Read first, since DestroyNode gives the node back to its pool.
        Node* pxNext = pxNode->pxNext;
        if (pxNode->pxEntry->bRemoved)
            DestroyNode(xList, pxNode);
        pxNode = pxNext;
    }
}

void Orvan_Scheduler::Update()
{
    m_bUpdating = true;
    // Two clocks are in use: GetTimeInFrame measures the work against the budget, while the scaled
    // game time decides what is due.
    const f32 fStart = Orvan_Timers::GetTimeInFrame();
    const f32 fNow = Orvan_Timers::s_fLocalScaledTime;

    Node* pxNode = m_xQueue.pxHead;
    while (pxNode && pxNode->pxEntry->fDue < fNow)
    {
        // Callbacks cannot change the queue's links: while updating, additions
        // wait in their own list and removals only mark their entry.
        Entry* pxEntry = pxNode->pxEntry;
        if (pxEntry->bRemoved)
        {
            DestroyNode(m_xQueue, pxNode);
            pxNode = m_xQueue.pxHead;
            continue;
        }

        // An entry that already ran at this game time is only rescheduled.
        if (pxEntry->fLastRun != fNow)
        {
            const f32 fElapsed = fNow - pxEntry->fLastRun;
            const f32 fT0 = Orvan_Timers::GetTimeInFrame();
            pxEntry->pxCallback->Execute(fElapsed);
            const f32 fT1 = Orvan_Timers::GetTimeInFrame();
            f32 fFactor = 0.1f + fElapsed;
            if (fFactor > 0.9f)
                fFactor = 0.9f;
            // A moving average that trusts the new timing more after a longer gap. With 0.5
            // elapsed the factor is 0.6, so a cost of 0.010 and a timing of 0.005 give 0.007.
            pxEntry->fCost += (fT1 - fT0 - pxEntry->fCost) * fFactor;
            pxEntry->fLastRun = fNow;
        }

        // The due time is the sort key, so the node leaves the list before it changes and is
        // inserted afresh.
        Unlink(m_xQueue, pxNode);
        pxEntry->fDue = fNow + Orvan_Timers::GetTimeInFrame() + pxEntry->fPeriod;
        InsertOrdered(m_xQueue, pxNode);

        pxNode = m_xQueue.pxHead;
        // Tested only after an entry has been handled, so a callback costlier than the whole
        // budget still gets its turn at the head.
        if (pxNode && Orvan_Timers::GetTimeInFrame() - fStart + pxNode->pxEntry->fCost > m_fBudget)
            break;
    }

    m_bUpdating = false;

    while (Node* pxAdded = m_xPendingAdditions.pxHead)
    {
        Unlink(m_xPendingAdditions, pxAdded);
        InsertOrdered(m_xQueue, pxAdded);
    }
    // Runs after the merge, so one sweep also catches entries that were registered and
    // unregistered within this Update; those never execute.
    RemoveMarked(m_xQueue);
}
