#pragma once
// Periodic callbacks spread over frames under a time budget. Registered
// callbacks wait in one queue ordered by due time (equal times first come,
// first served); each Update runs the due ones in that order until the time
// spent plus the next one's measured cost would pass the budget. At least one
// due callback runs per Update.
#include "engine/core/Orvan_ResizingMempool.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Callback_Base;

class Orvan_Scheduler
{
public:
    Orvan_Scheduler();
    ~Orvan_Scheduler();

    Orvan_Scheduler(const Orvan_Scheduler&) = delete;
    Orvan_Scheduler& operator=(const Orvan_Scheduler&) = delete;

    // The scheduler keeps its own copy of the callback, which is called with
    // the game time since its previous run. First due at a random moment
    // within one period. Returns the id, or -1 when there is no memory.
    int RegisterCallback(float fPeriod, const Orvan_Callback_Base* pxCallback);
    // Unknown ids are ignored. During an Update the entry is skipped for the
    // rest of it and removed at its end.
    void UnregisterCallback(int iId);
    void Update();

    static void* AllocateFromQueueListNodeMempool();
    static void DeallocateToQueueListNodeMempool(void* pNode);

    struct Entry
    {
        i32 iId;
        Orvan_Callback_Base* pxCallback;
        f32 fPeriod;
        f32 fLastRun;
        f32 fDue;
        f32 fCost;
        bool bRemoved;
    };

    struct Node
    {
        Entry* pxEntry;
        Node* pxPrevious;
        Node* pxNext;
    };

    // A doubly linked list of nodes from the node pool.
    struct List
    {
        Node* pxHead = nullptr;
        Node* pxTail = nullptr;
        u32 uCount = 0;
    };

    // Inspection for tests and tools: the queue in due order.
    const List& GetQueue() const { return m_xQueue; }

    f32 m_fBudget;

    // The pools are shared by all schedulers. They are made on first use and
    // never destroyed, so that schedulers that are statics themselves can
    // still return their memory at exit.
    static Orvan_ResizingMempool& QueueListNodeMempool();
    static Orvan_ResizingMempool& QueueEntryMempool();
    static Orvan_ResizingMempool& CallbackMempool();

private:
    void InsertOrdered(List& xList, Node* pxNode);
    void PushBack(List& xList, Node* pxNode);
    void PushFront(List& xList, Node* pxNode);
    void Unlink(List& xList, Node* pxNode);
    Node* FindNode(const List& xList, i32 iId) const;
    void FreeEntry(Entry* pxEntry);
    void DestroyNode(List& xList, Node* pxNode);
    void FreeList(List& xList);
    void RemoveMarked(List& xList);

    i32 m_iNextId;
    bool m_bUpdating;
    List m_xQueue;
    List m_xPendingAdditions;
};
