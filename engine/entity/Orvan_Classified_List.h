#pragma once
// A list of instances grouped by classification, ascending. New entries wait
// in a pending chain (a new entity's classification is still 0 while its base
// constructor runs) and are filed at the next insertion, walk or search;
// within a classification the most recently filed entry comes first.
// Removal during a walk only marks the entry dead; the walk that brings the
// counter back to 0 frees it. Walks skip entries marked dead.
//
// A classification keeps its entries in an array in filing order and walks
// it from the end, fetching instances ahead; a side table finds an
// instance's entry without a search.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Types.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity.h"
#include "engine/entity/Orvan_Entity_Index.h"

#include <new>

// A pending entry.
template <class T> struct Orvan_Classified_List_Entry
{
    T* pxInstance;
    Orvan_Classified_List_Entry* pxNext;
    Orvan_Classified_List_Entry* pxPrev;
};

// A filed entry; no instance in a hole.
template <class T> struct Orvan_Classified_List_Slot
{
    T* pxInstance;
    i32 iEntityOffset;
    u8 ucDead;
};

template <class T> struct Orvan_Classified_List_ClassNode
{
    u32 uClassification;
    Orvan_Classified_List_ClassNode* pxNext;
    Orvan_Entity_WalkArray<Orvan_Classified_List_Slot<T>> xEntries;
};

template <class T> class Orvan_Classified_List_It;

template <class T> class Orvan_Classified_List
{
public:
    using Entry = Orvan_Classified_List_Entry<T>;
    using Slot = Orvan_Classified_List_Slot<T>;
    using ClassNode = Orvan_Classified_List_ClassNode<T>;
    static constexpr u32 NONE = Orvan_Entity_WalkArray<Slot>::NONE;

    Orvan_Classified_List() = default;
    ~Orvan_Classified_List()
    {
        // The pools may already be gone at program exit; their memory went
        // with them.
        if (Orvan_ClassifiedList_System::s_pxClassifiedNodePool)
            Clear();
    }

    Orvan_Classified_List(const Orvan_Classified_List&) = delete;
    Orvan_Classified_List& operator=(const Orvan_Classified_List&) = delete;

    static const Orvan_Entity* EntityOf(const T* p) { return static_cast<const Orvan_Entity*>(p); }

    void FilePending()
    {
        Entry* pxChain = m_pxPending;
        m_pxPending = nullptr;
        Entry* pxPendingTail = nullptr;
        while (pxChain)
        {
            Entry* pxEntry = pxChain;
            pxChain = pxChain->pxNext;
            const u32 uClassification = EntityOf(pxEntry->pxInstance)->GetClassification();
            ClassNode* pxNode = uClassification ? FindOrMakeNode(uClassification) : nullptr;
            if (!pxNode || !File(pxNode, pxEntry->pxInstance))
            {
                // Not classified yet (or no memory to file it): stays pending, in order.
                pxEntry->pxNext = nullptr;
                pxEntry->pxPrev = pxPendingTail;
                (pxPendingTail ? pxPendingTail->pxNext : m_pxPending) = pxEntry;
                pxPendingTail = pxEntry;
                continue;
            }
            Orvan_ClassifiedList_System::FreeClassifiedNode(pxEntry);
        }
    }

    // Files the pending entries; during a walk revives a dead entry of this
    // very instance (when it is not destroyed); otherwise adds a pending entry.
    void Insert(T* pxInstance)
    {
        FilePending();
        if (m_uWalkCounter)
        {
            ClassNode* pxNode;
            const u32 uPos = FindEntryUnder(pxInstance, EntityOf(pxInstance)->GetClassification(), pxNode);
            if (uPos != NONE && !EntityOf(pxInstance)->IsDestroyed())
            {
                Slot& rxSlot = pxNode->xEntries[uPos];
                if (rxSlot.ucDead)
                    --m_uDead;
                rxSlot.ucDead = 0;
                return;
            }
        }
        Entry* pxEntry = static_cast<Entry*>(Orvan_ClassifiedList_System::AllocateClassifiedNode());
        if (!pxEntry)
        {
            Orvan_CommandConsole::Printf("Classified list: no memory for entity %u", EntityOf(pxInstance)->GetGUID());
            return;
        }
        pxEntry->pxInstance = pxInstance;
        Orvan_Entity_PushFront(m_pxPending, pxEntry);
        ++m_uEntries;
        if (Indexed* pxIndexed = m_xByInstance.FindOrAdd(KeyOf(pxInstance)))
        {
            pxIndexed->Pending(pxEntry);
            ++pxIndexed->uCount;
        }
    }

    // False when the instance is in neither the classified nor the pending part.
    bool Remove(const T* pxInstance)
    {
        // An instance listed once, as nearly all are, is found at once.
        if (m_xByInstance.IsUsable())
        {
            const Indexed* pxIndexed = m_xByInstance.Find(KeyOf(pxInstance));
            if (!pxIndexed)
                return false;
            if (pxIndexed->uCount == 1)
            {
                if (pxIndexed->IsPending())
                {
                    FreePending(pxIndexed->PendingEntry());
                    return true;
                }
                ClassNode* pxNode = pxIndexed->Node();
                const u32 uPos = pxIndexed->uPos;
                if (pxNode->xEntries[uPos].ucDead)
                    return false;
                RemoveFiled(pxNode, uPos);
                return true;
            }
        }
        ClassNode* pxNode = FindNode(EntityOf(pxInstance)->GetClassification());
        if (pxNode && RemoveFromNode(pxNode, pxInstance))
            return true;
        for (Entry* p = m_pxPending; p; p = p->pxNext)
        {
            if (p->pxInstance == pxInstance)
            {
                FreePending(p);
                return true;
            }
        }
        // Filed under a classification the instance no longer has.
        for (ClassNode* pxOther = m_pxClasses; pxOther; pxOther = pxOther->pxNext)
            if (pxOther != pxNode && RemoveFromNode(pxOther, pxInstance))
                return true;
        return false;
    }

    // The first entry not marked dead, classified entries first, for which
    // the predicate holds; files the pending entries first.
    template <class P> T* FindFirst(P&& pred)
    {
        FilePending();
        for (ClassNode* n = m_pxClasses; n; n = n->pxNext)
        {
            for (u32 i = n->xEntries.GetCount(); i-- > 0;)
            {
                const Slot& rxSlot = n->xEntries[i];
                if (rxSlot.pxInstance && !rxSlot.ucDead && pred(rxSlot.pxInstance))
                    return rxSlot.pxInstance;
            }
        }
        for (Entry* e = m_pxPending; e; e = e->pxNext)
            if (pred(e->pxInstance))
                return e->pxInstance;
        return nullptr;
    }

    T* FindByGuid(u32 uGUID)
    {
        return FindFirst([uGUID](const T* p) { return EntityOf(p)->GetGUID() == uGUID; });
    }

    void BeginWalk()
    {
        ++m_uWalkCounter;
        FilePending();
    }
    void EndWalk()
    {
        if (m_uWalkCounter > 0 && --m_uWalkCounter == 0 && m_uDead)
            PurgeDead();
    }

    // Visits every filed entry not marked dead, ascending classification and
    // from the newest within one; the successor is taken before f runs.
    template <class F> void Walk(F&& f)
    {
        BeginWalk();
        for (ClassNode* n = m_pxClasses; n; n = n->pxNext)
        {
            // Entries filed while f runs go after the end: not visited here.
            for (u32 i = n->xEntries.GetCount(); i-- > 0;)
            {
                n->xEntries.PrefetchAhead(i);
                const Slot& rxSlot = n->xEntries[i];
                if (rxSlot.pxInstance && !rxSlot.ucDead)
                    f(rxSlot.pxInstance);
            }
        }
        EndWalk();
    }

    // Calls f for the entries that are still pending (never classified).
    template <class F> void WalkPending(F&& f)
    {
        BeginWalk();
        for (Entry* e = m_pxPending; e;)
        {
            Entry* pxNext = e->pxNext;
            f(e->pxInstance);
            e = pxNext;
        }
        EndWalk();
    }

    // Drops every entry and node (only marks the entries during a walk).
    void Clear()
    {
        for (ClassNode* n = m_pxClasses; n; n = n->pxNext)
        {
            for (u32 i = 0; i < n->xEntries.GetCount(); ++i)
            {
                Slot& rxSlot = n->xEntries[i];
                if (rxSlot.pxInstance && !rxSlot.ucDead)
                {
                    rxSlot.ucDead = 1;
                    ++m_uDead;
                }
            }
        }
        while (Entry* e = m_pxPending)
            FreePending(e);
        if (!m_uWalkCounter)
            PurgeDead();
    }

    bool IsEmpty()
    {
        return FindFirst([](const T*) { return true; }) == nullptr;
    }

    u32 GetWalkCounter() const { return m_uWalkCounter; }
    ClassNode* GetFirstClassNode() const { return m_pxClasses; }
    Entry* GetPending() const { return m_pxPending; }

private:
    // Where an instance's entry is (its classification and position, or its
    // pending entry) and how many entries it has.
    struct Indexed
    {
        void* pxWhere;
        u32 uPos;
        u32 uCount;

        bool IsPending() const { return uPos == NONE; }
        ClassNode* Node() const { return static_cast<ClassNode*>(pxWhere); }
        Entry* PendingEntry() const { return static_cast<Entry*>(pxWhere); }
        void Pending(Entry* pxEntry)
        {
            pxWhere = pxEntry;
            uPos = NONE;
        }
        void Filed(ClassNode* pxNode, u32 uAt)
        {
            pxWhere = pxNode;
            uPos = uAt;
        }
    };

    static u64 KeyOf(const T* p) { return Orvan_Entity_Index<Indexed>::KeyOf(p); }

    // Files the instance as the newest of the classification; false when
    // out of memory.
    bool File(ClassNode* pxNode, T* pxInstance)
    {
        const u32 uPos = pxNode->xEntries.GetCount();
        if (!pxNode->xEntries.Push(Slot{pxInstance, Orvan_Entity_PartOffset<Orvan_Entity>(pxInstance), 0}))
            return false;
        if (Indexed* pxIndexed = m_xByInstance.Find(KeyOf(pxInstance)))
            if (pxIndexed->uCount == 1)
                pxIndexed->Filed(pxNode, uPos);
        return true;
    }

    void FreePending(Entry* pxEntry)
    {
        Orvan_Entity_Unchain(m_pxPending, pxEntry);
        Unindex(pxEntry->pxInstance, pxEntry);
        Orvan_ClassifiedList_System::FreeClassifiedNode(pxEntry);
    }

    // Leaves a hole for the filed entry, then tidies the classification.
    void FreeFiled(ClassNode* pxNode, u32 uPos)
    {
        FreeSlot(pxNode, uPos);
        Tidy(pxNode);
    }

    void FreeSlot(ClassNode* pxNode, u32 uPos)
    {
        Slot& rxSlot = pxNode->xEntries[uPos];
        if (rxSlot.ucDead)
            --m_uDead;
        Unindex(rxSlot.pxInstance, &rxSlot);
        pxNode->xEntries.MakeHole(uPos);
    }

    // An emptied classification goes; one with as many holes as entries is
    // squeezed.
    void Tidy(ClassNode* pxNode)
    {
        if (!pxNode->xEntries.GetLive())
            UnlinkNode(pxNode);
        else if (pxNode->xEntries.ShouldSqueeze())
            Squeeze(pxNode);
    }

    void Squeeze(ClassNode* pxNode)
    {
        pxNode->xEntries.Squeeze([this, pxNode](const Slot& rxSlot, u32, u32 uTo) {
            if (Indexed* pxIndexed = m_xByInstance.Find(KeyOf(rxSlot.pxInstance)))
                if (pxIndexed->uCount == 1)
                    pxIndexed->Filed(pxNode, uTo);
        });
    }

    // pxEntry: the pending entry or the slot that goes.
    void Unindex(const T* pxInstance, const void* pxEntry)
    {
        --m_uEntries;
        if (!m_uEntries)
        {
            // Empty: a table that could not grow is usable again.
            m_xByInstance.Clear();
            return;
        }
        Indexed* pxIndexed = m_xByInstance.Find(KeyOf(pxInstance));
        if (!pxIndexed)
            return;
        if (--pxIndexed->uCount == 0)
        {
            m_xByInstance.Remove(KeyOf(pxInstance));
            return;
        }
        if (pxIndexed->uCount == 1)
            IndexTheOtherEntry(pxInstance, pxEntry, *pxIndexed);
    }

    // Points the index at the one entry the instance has left, for the rare
    // instance listed twice.
    void IndexTheOtherEntry(const T* pxInstance, const void* pxGone, Indexed& rxIndexed) const
    {
        for (Entry* e = m_pxPending; e; e = e->pxNext)
        {
            if (e != pxGone && e->pxInstance == pxInstance)
            {
                rxIndexed.Pending(e);
                return;
            }
        }
        for (ClassNode* n = m_pxClasses; n; n = n->pxNext)
        {
            for (u32 i = 0; i < n->xEntries.GetCount(); ++i)
            {
                if (&n->xEntries[i] != pxGone && n->xEntries[i].pxInstance == pxInstance)
                {
                    rxIndexed.Filed(n, i);
                    return;
                }
            }
        }
    }

    // A live filed entry leaves: marked during a walk, freed otherwise.
    void RemoveFiled(ClassNode* pxNode, u32 uPos)
    {
        if (m_uWalkCounter)
        {
            pxNode->xEntries[uPos].ucDead = 1;
            ++m_uDead;
        }
        else
            FreeFiled(pxNode, uPos);
    }

    ClassNode* FindNode(u32 uClassification) const
    {
        for (ClassNode* n = m_pxClasses; n && n->uClassification <= uClassification; n = n->pxNext)
            if (n->uClassification == uClassification)
                return n;
        return nullptr;
    }

    ClassNode* FindOrMakeNode(u32 uClassification)
    {
        ClassNode** ppxLink = &m_pxClasses;
        while (*ppxLink && (*ppxLink)->uClassification < uClassification)
            ppxLink = &(*ppxLink)->pxNext;
        if (*ppxLink && (*ppxLink)->uClassification == uClassification)
            return *ppxLink;
        void* pMemory = Orvan_ClassifiedList_System::AllocateClassificationNode();
        if (!pMemory)
        {
            Orvan_CommandConsole::Printf("Classified list: no memory for classification %u", uClassification);
            return nullptr;
        }
        ClassNode* pxNode = new (pMemory) ClassNode;
        pxNode->uClassification = uClassification;
        pxNode->pxNext = *ppxLink;
        *ppxLink = pxNode;
        return pxNode;
    }

    // The position of the instance's entry under the classification (dead
    // or not) and its node, or NONE.
    u32 FindEntryUnder(const T* pxInstance, u32 uClassification, ClassNode*& rpxNode)
    {
        if (m_xByInstance.IsUsable())
        {
            const Indexed* pxIndexed = m_xByInstance.Find(KeyOf(pxInstance));
            if (!pxIndexed)
                return NONE;
            if (pxIndexed->uCount == 1)
            {
                if (pxIndexed->IsPending() || pxIndexed->Node()->uClassification != uClassification)
                    return NONE;
                rpxNode = pxIndexed->Node();
                return pxIndexed->uPos;
            }
        }
        rpxNode = FindNode(uClassification);
        return rpxNode ? PositionIn(rpxNode, pxInstance, true) : NONE;
    }

    // The newest entry of the instance in the node, or NONE.
    static u32 PositionIn(const ClassNode* pxNode, const T* pxInstance, bool bIncludeDead)
    {
        for (u32 i = pxNode->xEntries.GetCount(); i-- > 0;)
        {
            const Slot& rxSlot = pxNode->xEntries[i];
            if (rxSlot.pxInstance == pxInstance && (bIncludeDead || !rxSlot.ucDead))
                return i;
        }
        return NONE;
    }

    bool RemoveFromNode(ClassNode* pxNode, const T* pxInstance)
    {
        const u32 uPos = PositionIn(pxNode, pxInstance, false);
        if (uPos == NONE)
            return false;
        RemoveFiled(pxNode, uPos);
        return true;
    }

    void UnlinkNode(ClassNode* pxNode)
    {
        for (ClassNode** ppxLink = &m_pxClasses; *ppxLink; ppxLink = &(*ppxLink)->pxNext)
        {
            if (*ppxLink == pxNode)
            {
                *ppxLink = pxNode->pxNext;
                pxNode->~ClassNode();
                Orvan_ClassifiedList_System::FreeClassificationNode(pxNode);
                return;
            }
        }
    }

    void PurgeDead()
    {
        ClassNode* pxNode = m_pxClasses;
        while (pxNode && m_uDead)
        {
            ClassNode* pxNextNode = pxNode->pxNext;
            for (u32 i = pxNode->xEntries.GetCount(); i-- > 0;)
                if (pxNode->xEntries[i].pxInstance && pxNode->xEntries[i].ucDead)
                    FreeSlot(pxNode, i);
            Tidy(pxNode);
            pxNode = pxNextNode;
        }
    }

    ClassNode* m_pxClasses = nullptr;
    Entry* m_pxPending = nullptr;
    u32 m_uWalkCounter = 0;
    u32 m_uEntries = 0; // filed and pending, dead ones included
    u32 m_uDead = 0;
    Orvan_Entity_Index<Indexed> m_xByInstance;

    friend class Orvan_Classified_List_It<T>;
};

// A walk for other code: raises the counter and files the pending entries;
// GetCurrent is the current instance; Next moves on, skipping dead entries.
template <class T> class Orvan_Classified_List_It
{
public:
    explicit Orvan_Classified_List_It(Orvan_Classified_List<T>* pxList) : m_pxList(pxList)
    {
        m_pxList->BeginWalk();
        m_pxNode = m_pxList->m_pxClasses;
        m_uPos = m_pxNode ? m_pxNode->xEntries.GetCount() : 0;
        Settle();
    }
    ~Orvan_Classified_List_It() { m_pxList->EndWalk(); }

    Orvan_Classified_List_It(const Orvan_Classified_List_It&) = delete;
    Orvan_Classified_List_It& operator=(const Orvan_Classified_List_It&) = delete;

    T* GetCurrent() const { return m_pxNode ? m_pxNode->xEntries[m_uPos].pxInstance : nullptr; }
    bool Done() const { return m_pxNode == nullptr; }
    void Next()
    {
        if (m_pxNode)
            Settle();
    }

private:
    // Moves to the next entry below the current place that is neither a
    // hole nor dead, through the later classifications.
    void Settle()
    {
        while (m_pxNode)
        {
            while (m_uPos-- > 0)
            {
                const auto& rxSlot = m_pxNode->xEntries[m_uPos];
                if (rxSlot.pxInstance && !rxSlot.ucDead)
                    return;
            }
            m_pxNode = m_pxNode->pxNext;
            m_uPos = m_pxNode ? m_pxNode->xEntries.GetCount() : 0;
        }
    }

    Orvan_Classified_List<T>* m_pxList;
    typename Orvan_Classified_List<T>::ClassNode* m_pxNode;
    u32 m_uPos = 0;
};
