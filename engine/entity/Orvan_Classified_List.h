#pragma once
// A list of instances grouped by classification, ascending. New entries wait
// in a pending chain (a new entity's classification is still 0 while its base
// constructor runs) and are filed at the next insertion, walk or search;
// within a classification the most recently filed entry comes first.
// Removal during a walk only marks the entry dead; the walk that brings the
// counter back to 0 frees it. Walks skip entries marked dead. A side table
// finds an instance's entry without walking its classification.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Types.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity.h"
#include "engine/entity/Orvan_Entity_Index.h"

template <class T> struct Orvan_Classified_List_ClassNode;

template <class T> struct Orvan_Classified_List_Entry
{
    T* pxInstance;
    Orvan_Classified_List_Entry* pxNext;
    u8 ucDead;
    Orvan_Classified_List_Entry* pxPrev;
    // The classification it is filed under; null while pending.
    Orvan_Classified_List_ClassNode<T>* pxNode;
};

template <class T> struct Orvan_Classified_List_ClassNode
{
    u32 uClassification;
    Orvan_Classified_List_ClassNode* pxNext;
    Orvan_Classified_List_Entry<T>* pxEntries;
};

template <class T> class Orvan_Classified_List_It;

template <class T> class Orvan_Classified_List
{
public:
    using Entry = Orvan_Classified_List_Entry<T>;
    using ClassNode = Orvan_Classified_List_ClassNode<T>;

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
            if (!pxNode)
            {
                // Not classified yet (or no node to be had): stays pending, in order.
                pxEntry->pxNext = nullptr;
                pxEntry->pxPrev = pxPendingTail;
                (pxPendingTail ? pxPendingTail->pxNext : m_pxPending) = pxEntry;
                pxPendingTail = pxEntry;
                continue;
            }
            Orvan_Entity_PushFront(pxNode->pxEntries, pxEntry);
            pxEntry->pxNode = pxNode;
        }
    }

    // Files the pending entries; during a walk revives a dead entry of this
    // very instance (when it is not destroyed); otherwise adds a pending entry.
    void Insert(T* pxInstance)
    {
        FilePending();
        if (m_uWalkCounter)
        {
            if (Entry* pxEntry = FindEntryUnder(pxInstance, EntityOf(pxInstance)->GetClassification(), true))
            {
                if (!EntityOf(pxInstance)->IsDestroyed())
                {
                    if (pxEntry->ucDead)
                        --m_uDead;
                    pxEntry->ucDead = 0;
                    return;
                }
            }
        }
        Entry* pxEntry = static_cast<Entry*>(Orvan_ClassifiedList_System::AllocateClassifiedNode());
        if (!pxEntry)
        {
            Orvan_CommandConsole::Printf("Classified list: no memory for entity %u", EntityOf(pxInstance)->GetGUID());
            return;
        }
        pxEntry->pxInstance = pxInstance;
        pxEntry->ucDead = 0;
        pxEntry->pxNode = nullptr;
        Orvan_Entity_PushFront(m_pxPending, pxEntry);
        ++m_uEntries;
        if (Indexed* pxIndexed = m_xByInstance.FindOrAdd(KeyOf(pxInstance)))
        {
            pxIndexed->pxEntry = pxEntry;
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
                Entry* pxEntry = pxIndexed->pxEntry;
                if (pxEntry->ucDead)
                    return false;
                if (pxEntry->pxNode)
                    RemoveFiled(pxEntry);
                else
                    FreeEntry(pxEntry);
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
                FreeEntry(p);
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
            for (Entry* e = n->pxEntries; e; e = e->pxNext)
                if (!e->ucDead && pred(e->pxInstance))
                    return e->pxInstance;
        for (Entry* e = m_pxPending; e; e = e->pxNext)
            if (!e->ucDead && pred(e->pxInstance))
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
    // from the head within one; the successor is taken before f runs.
    template <class F> void Walk(F&& f)
    {
        BeginWalk();
        for (ClassNode* n = m_pxClasses; n; n = n->pxNext)
        {
            for (Entry* e = n->pxEntries; e;)
            {
                Entry* pxNext = e->pxNext;
                if (!e->ucDead)
                    f(e->pxInstance);
                e = pxNext;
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
            if (!e->ucDead)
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
            for (Entry* e = n->pxEntries; e; e = e->pxNext)
            {
                if (!e->ucDead)
                    ++m_uDead;
                e->ucDead = 1;
            }
        }
        while (Entry* e = m_pxPending)
            FreeEntry(e);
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
    // Where an instance's entries are: the one entry, or how many there are.
    struct Indexed
    {
        Entry* pxEntry;
        u32 uCount;
    };

    static u64 KeyOf(const T* p) { return Orvan_Entity_Index<Indexed>::KeyOf(p); }

    // Takes the entry out of its chain (a classification's or the pending one)
    // and gives it back to the pool; an emptied classification node goes too.
    void FreeEntry(Entry* pxEntry)
    {
        ClassNode* pxNode = pxEntry->pxNode;
        Orvan_Entity_Unchain(pxNode ? pxNode->pxEntries : m_pxPending, pxEntry);
        if (pxEntry->ucDead)
            --m_uDead;
        Unindex(pxEntry);
        Orvan_ClassifiedList_System::FreeClassifiedNode(pxEntry);
        if (pxNode && !pxNode->pxEntries)
            UnlinkNode(pxNode);
    }

    void Unindex(const Entry* pxEntry)
    {
        --m_uEntries;
        if (!m_uEntries)
        {
            // Empty: a table that could not grow is usable again.
            m_xByInstance.Clear();
            return;
        }
        Indexed* pxIndexed = m_xByInstance.Find(KeyOf(pxEntry->pxInstance));
        if (!pxIndexed)
            return;
        if (--pxIndexed->uCount == 0)
        {
            m_xByInstance.Remove(KeyOf(pxEntry->pxInstance));
            return;
        }
        if (pxIndexed->pxEntry == pxEntry)
            pxIndexed->pxEntry = AnyOtherEntry(pxEntry);
    }

    // Another entry of the same instance, for the rare instance listed twice.
    Entry* AnyOtherEntry(const Entry* pxEntry) const
    {
        for (Entry* e = m_pxPending; e; e = e->pxNext)
            if (e != pxEntry && e->pxInstance == pxEntry->pxInstance)
                return e;
        for (ClassNode* n = m_pxClasses; n; n = n->pxNext)
            for (Entry* e = n->pxEntries; e; e = e->pxNext)
                if (e != pxEntry && e->pxInstance == pxEntry->pxInstance)
                    return e;
        return nullptr;
    }

    // A live filed entry leaves: marked during a walk, freed otherwise.
    void RemoveFiled(Entry* pxEntry)
    {
        if (m_uWalkCounter)
        {
            pxEntry->ucDead = 1;
            ++m_uDead;
        }
        else
            FreeEntry(pxEntry);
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
        ClassNode* pxNode = static_cast<ClassNode*>(Orvan_ClassifiedList_System::AllocateClassificationNode());
        if (!pxNode)
        {
            Orvan_CommandConsole::Printf("Classified list: no memory for classification %u", uClassification);
            return nullptr;
        }
        pxNode->uClassification = uClassification;
        pxNode->pxEntries = nullptr;
        pxNode->pxNext = *ppxLink;
        *ppxLink = pxNode;
        return pxNode;
    }

    Entry* FindEntryUnder(const T* pxInstance, u32 uClassification, bool bIncludeDead)
    {
        if (m_xByInstance.IsUsable())
        {
            const Indexed* pxIndexed = m_xByInstance.Find(KeyOf(pxInstance));
            if (!pxIndexed)
                return nullptr;
            if (pxIndexed->uCount == 1)
            {
                Entry* e = pxIndexed->pxEntry;
                const bool bUnder = e->pxNode && e->pxNode->uClassification == uClassification;
                return bUnder && (bIncludeDead || !e->ucDead) ? e : nullptr;
            }
        }
        ClassNode* pxNode = FindNode(uClassification);
        if (!pxNode)
            return nullptr;
        for (Entry* e = pxNode->pxEntries; e; e = e->pxNext)
            if (e->pxInstance == pxInstance && (bIncludeDead || !e->ucDead))
                return e;
        return nullptr;
    }

    bool RemoveFromNode(ClassNode* pxNode, const T* pxInstance)
    {
        for (Entry* e = pxNode->pxEntries; e; e = e->pxNext)
        {
            if (e->pxInstance != pxInstance || e->ucDead)
                continue;
            RemoveFiled(e);
            return true;
        }
        return false;
    }

    void UnlinkNode(ClassNode* pxNode)
    {
        for (ClassNode** ppxLink = &m_pxClasses; *ppxLink; ppxLink = &(*ppxLink)->pxNext)
        {
            if (*ppxLink == pxNode)
            {
                *ppxLink = pxNode->pxNext;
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
            // Freeing the last entry of a classification frees its node.
            ClassNode* pxNextNode = pxNode->pxNext;
            for (Entry* e = pxNode->pxEntries; e;)
            {
                Entry* pxNext = e->pxNext;
                if (e->ucDead)
                    FreeEntry(e);
                e = pxNext;
            }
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
        m_pxEntry = m_pxNode ? m_pxNode->pxEntries : nullptr;
        Settle();
    }
    ~Orvan_Classified_List_It() { m_pxList->EndWalk(); }

    Orvan_Classified_List_It(const Orvan_Classified_List_It&) = delete;
    Orvan_Classified_List_It& operator=(const Orvan_Classified_List_It&) = delete;

    T* GetCurrent() const { return m_pxEntry ? m_pxEntry->pxInstance : nullptr; }
    bool Done() const { return m_pxEntry == nullptr; }
    void Next()
    {
        if (!m_pxEntry)
            return;
        m_pxEntry = m_pxEntry->pxNext;
        Settle();
    }

private:
    void Settle()
    {
        for (;;)
        {
            while (m_pxEntry && m_pxEntry->ucDead)
                m_pxEntry = m_pxEntry->pxNext;
            if (m_pxEntry || !m_pxNode)
                return;
            m_pxNode = m_pxNode->pxNext;
            m_pxEntry = m_pxNode ? m_pxNode->pxEntries : nullptr;
        }
    }

    Orvan_Classified_List<T>* m_pxList;
    typename Orvan_Classified_List<T>::ClassNode* m_pxNode;
    typename Orvan_Classified_List<T>::Entry* m_pxEntry;
};
