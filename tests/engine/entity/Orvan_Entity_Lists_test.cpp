/*
 * Checks the classified and the hashed entity list, first in small scenarios whose visit order is
 * written out by hand, then with thousands of items, and last with random operations. For the
 * random part one seeded run is made on the real list, through a thin adapter, and again on a
 * model built from standard containers; the two records of visits and results must be equal. One
 * rule runs through it all: while a walk is open, removing a filed entry only marks it, and marked
 * entries are freed when the outermost walk ends.
 */
#include "engine/entity/Orvan_Classified_List.h"
#include "engine/entity/Orvan_Hashed_List.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Bare instances: only the entity part the lists read.
struct Item : Orvan_Entity
{
    // Classification 0 stands for not yet classified: such an item waits in the classified list
    // and is not walked.
    Item(u32 uGUID, u16 uClassification)
    {
        m_uGUID = uGUID;
        m_uClassification = uClassification;
    }
    void Destroy() { m_uFlags |= FLAG_DESTROYED; }
    // Flips the flag, so that a random run can also bring a destroyed item back.
    void ToggleDestroyed() { m_uFlags ^= FLAG_DESTROYED; }
    // MakeItems numbers items from 1; 0 is left free because IdOf returns it for null.
    u32 m_uId = 0;
};

// The list is not const because a walk also files pending entries, so calling this can change the
// list.
std::vector<u32> Walk(Orvan_Classified_List<Item>& rxList)
{
    std::vector<u32> auSeen;
    rxList.Walk([&auSeen](Item* p) { auSeen.push_back(p->GetGUID()); });
    return auSeen;
}

// A hashed list's bucket, newest entry first.
std::vector<Orvan_Hashed_List<Item>::Entry> Bucket(const Orvan_Hashed_List<Item>& rxList, u32 uBucket)
{
    std::vector<Orvan_Hashed_List<Item>::Entry> axEntries;
    rxList.ForEachInBucket(uBucket, [&axEntries](const auto& e) { axEntries.push_back(e); });
    return axEntries;
}

// The lists are locals of the test bodies, so they are destroyed before TearDown shuts the system
// down.
class Lists : public ::testing::Test
{
protected:
    void SetUp() override { Orvan_ClassifiedList_System::Initialise(); }
    void TearDown() override { Orvan_ClassifiedList_System::Shutdown(); }
};
} // namespace

TEST_F(Lists, ClassifiedWalkOrderAndPendingEntries)
{
    Orvan_Classified_List<Item> xList;
    Item xA(1, 20), xB(2, 20), xC(3, 5), xLate(4, 0);
    xList.Insert(&xA);
    xList.Insert(&xB);
    xList.Insert(&xC);
    xList.Insert(&xLate);
    // Class 5 comes before class 20, and within 20 the later insert comes first. GUID 4 has
    // classification 0, so it stays pending and is not visited.
    EXPECT_EQ(Walk(xList), (std::vector<u32>{3, 2, 1}));
    // Classified after insertion: filed at the next walk.
    xLate.SetClassification(10);
    // 10 lies between 5 and 20, so GUID 4 now appears between those two classes.
    EXPECT_EQ(Walk(xList), (std::vector<u32>{3, 4, 2, 1}));
    xList.Clear();
    EXPECT_TRUE(xList.IsEmpty());
}

TEST_F(Lists, RemovalDuringAWalkMarksAndTheLastWalkFrees)
{
    Orvan_Classified_List<Item> xList;
    Item xA(1, 7), xB(2, 7), xC(3, 8);
    for (Item* p : {&xA, &xB, &xC})
        xList.Insert(p);
    std::vector<u32> auSeen;
    // The walk would go B, A (class 7, newest first) and then C (class 8). The changes are made
    // while B is visited, when A and C are still ahead.
    xList.Walk([&](Item* p) {
        auSeen.push_back(p->GetGUID());
        if (p == &xB)
        {
            // Nested walk: the counter only frees at the outermost end.
            xList.Walk([&](Item*) {});
            // The outer walk is still open, so both removals only mark. Inserting C again clears
            // the mark on its old entry instead of adding one, so C is still visited in its place
            // while A is skipped.
            xList.Remove(&xA);
            xList.Remove(&xC);
            xList.Insert(&xC);
        }
    });
    EXPECT_EQ(auSeen, (std::vector<u32>{2, 3}));
    EXPECT_EQ(xList.GetWalkCounter(), 0u);
    EXPECT_EQ(Walk(xList), (std::vector<u32>{2, 3}));
    // The revived entry is the only one: removing once empties its class.
    xList.Remove(&xC);
    EXPECT_EQ(Walk(xList), (std::vector<u32>{2}));
    // B was the last entry of the last class, and a class that runs empty outside a walk goes with
    // it.
    xList.Remove(&xB);
    EXPECT_EQ(xList.GetFirstClassNode(), nullptr);
}

TEST_F(Lists, DestroyedInstanceIsNotRevivedDuringAWalk)
{
    Orvan_Classified_List<Item> xList;
    Item xA(1, 7);
    xList.Insert(&xA);
    xList.Walk([&](Item*) {
        xList.Remove(&xA);
        // Must come before the insert: a live instance would have its marked entry revived, as C
        // has in the test above.
        xA.Destroy();
        xList.Insert(&xA);
    });
    // A new pending entry: the instance is listed once more, not twice.
    EXPECT_EQ(Walk(xList), (std::vector<u32>{1}));
    xList.Clear();
}

TEST_F(Lists, HashedListBucketsLookupsAndIterators)
{
    // With 4 buckets the low two bits of the GUID choose: 1000 and 1004 give 0, 1001 gives 1.
    Orvan_Hashed_List<Item> xList(4);
    Item xA(1000, 1), xB(1004, 1), xC(1001, 1);
    for (Item* p : {&xA, &xB, &xC})
        xList.Insert(p);
    // 1000 and 1004 share bucket 0, newest first.
    EXPECT_EQ(Bucket(xList, 0).front().pxInstance, &xB);
    EXPECT_EQ(xList.Find(1000), &xA);
    xB.Destroy();
    EXPECT_EQ(xList.Find(1004), &xB);
    // Find ignores the destroyed flag, while FindLive passes over such an item.
    EXPECT_EQ(xList.FindLive(1004), nullptr);

    std::vector<u32> auSeen;
    {
        Orvan_Hashed_List_It<Item> xIt(&xList);
        // The first entry is taken even when destroyed; Next skips them.
        for (; !xIt.Done(); xIt.Next())
        {
            auSeen.push_back(xIt.GetCurrent()->GetGUID());
            // Runs on both visits. The second call finds the entry already marked and changes
            // nothing.
            xList.Remove(&xA);
        }
        // The iterator still exists here, yet the marked entry is already hidden from lookups.
        EXPECT_EQ(xList.Find(1000), nullptr);
    }
    EXPECT_EQ(auSeen, (std::vector<u32>{1004, 1001}));
    // The iterator is gone, so the entry of 1000 has been freed and 1004 is alone in the bucket.
    EXPECT_EQ(Bucket(xList, 0).size(), 1u);
    EXPECT_FALSE(xList.Remove(&xA));
}

namespace
{
// What a lookup must give: the first entry of the GUID's bucket, in chain
// order, that is not marked dead and has the GUID (and is not destroyed).
Item* FirstInBucket(const Orvan_Hashed_List<Item>& rxList, u32 uGUID, bool bLive)
{
    // A plain scan to hold the list's own lookups against. The mask selects the right bucket only
    // when the bucket count is a power of two, such as the 32 used below.
    for (const auto& e : Bucket(rxList, uGUID & (rxList.GetBucketCount() - 1)))
        if (!e.ucDead && e.pxInstance->GetGUID() == uGUID && !(bLive && e.pxInstance->IsDestroyed()))
            return e.pxInstance;
    return nullptr;
}
} // namespace

TEST_F(Lists, HashedLookupsFollowTheBucketChainsThroughInsertsAndRemovals)
{
    // Many GUIDs, a third of them shared by two or three items.
    constexpr u32 kItems = 3000;
    std::vector<std::unique_ptr<Item>> axItems;
    // 7919 and 2000 have no common factor, so the first 2000 items take each GUID from 5000 to
    // 6999 once, and the last 1000 repeat some of them: item 2000 gets 5000 again, like item 0.
    for (u32 i = 0; i < kItems; ++i)
        axItems.push_back(std::make_unique<Item>(5000 + (i * 7919u) % 2000u, 1));
    Orvan_Hashed_List<Item> xList(32);
    for (auto& p : axItems)
        ASSERT_TRUE(xList.Insert(p.get()));
    // The range runs ten GUIDs past both ends, so that misses are checked too. A failing ASSERT_EQ
    // leaves only this lambda; the test goes on after it.
    auto CheckEveryGuid = [&xList] {
        for (u32 uGUID = 4990; uGUID < 7010; ++uGUID)
        {
            ASSERT_EQ(xList.Find(uGUID), FirstInBucket(xList, uGUID, false)) << uGUID;
            ASSERT_EQ(xList.FindLive(uGUID), FirstInBucket(xList, uGUID, true)) << uGUID;
        }
    };
    CheckEveryGuid();

    std::mt19937 xRandom(7);
    std::vector<Item*> apxIn;
    for (auto& p : axItems)
        apxIn.push_back(p.get());
    // After the shuffle the position decides an item's fate: the first quarter is destroyed and
    // removed outside a walk, the second is removed during one, and the second half stays until
    // the end.
    std::shuffle(apxIn.begin(), apxIn.end(), xRandom);
    for (u32 i = 0; i < kItems / 4; ++i)
        apxIn[i]->Destroy();
    // A quarter leave outside a walk, a quarter during one.
    for (u32 i = 0; i < kItems / 4; ++i)
        ASSERT_TRUE(xList.Remove(apxIn[i]));
    // Each item of the second quarter removes itself while it is being visited, so its entry is
    // marked under the walk's feet and must not be freed until ForEach ends.
    xList.ForEach([&](Item* p) {
        if (std::find(apxIn.begin() + kItems / 4, apxIn.begin() + kItems / 2, p) != apxIn.begin() + kItems / 2)
        {
            EXPECT_TRUE(xList.Remove(p));
        }
    });
    CheckEveryGuid();
    EXPECT_FALSE(xList.Remove(apxIn[0])) << "already gone";

    // An item whose GUID changed since it joined still leaves.
    Item* pxMoved = apxIn[kItems - 1];
    // The entry still sits in the bucket of the old GUID, while the new GUID names the next
    // bucket. Remove therefore cannot rely on the current GUID alone.
    pxMoved->SetGUID(pxMoved->GetGUID() + 1);
    EXPECT_TRUE(xList.Remove(pxMoved));
    // Stops one short because the last item, pxMoved, has already left.
    for (u32 i = kItems / 2; i < kItems - 1; ++i)
        ASSERT_TRUE(xList.Remove(apxIn[i]));
    EXPECT_TRUE(xList.IsEmpty());
    for (u32 i = 0; i < xList.GetBucketCount(); ++i)
        EXPECT_TRUE(Bucket(xList, i).empty());
    // On the empty list both sides must give null for every GUID tried.
    CheckEveryGuid();
}

TEST_F(Lists, ClassifiedEntriesLeaveWhateverTheirStateAndTheWalkKeepsItsOrder)
{
    Orvan_Classified_List<Item> xList;
    Item xTwice(1, 5), xPending(2, 0), xMoved(3, 5), xOther(4, 9);
    xList.Insert(&xTwice);
    // Outside a walk a repeated insert is not merged: the instance gets a second entry and is
    // visited twice.
    xList.Insert(&xTwice);
    xList.Insert(&xPending);
    xList.Insert(&xMoved);
    xList.Insert(&xOther);
    // Class 5 holds GUID 3, inserted last, before the two entries of GUID 1; class 9 follows, and
    // GUID 2 is still pending.
    EXPECT_EQ(Walk(xList), (std::vector<u32>{3, 1, 1, 4}));
    // Joined twice: leaves once per removal.
    EXPECT_TRUE(xList.Remove(&xTwice));
    EXPECT_EQ(Walk(xList), (std::vector<u32>{3, 1, 4}));
    EXPECT_TRUE(xList.Remove(&xTwice));
    EXPECT_FALSE(xList.Remove(&xTwice));
    // Never classified, and filed under a classification it no longer has.
    EXPECT_TRUE(xList.Remove(&xPending));
    EXPECT_FALSE(xList.Remove(&xPending));
    // The entry stays filed under 5, so a search of class 9 misses it and Remove has to look
    // further.
    xMoved.SetClassification(9);
    EXPECT_TRUE(xList.Remove(&xMoved));
    EXPECT_EQ(Walk(xList), (std::vector<u32>{4}));
    xList.Remove(&xOther);
    EXPECT_EQ(xList.GetFirstClassNode(), nullptr);

    // Thousands over many classifications leave in any order; walks in
    // between keep ascending classification, newest first within one.
    constexpr u32 kItems = 4000;
    std::vector<std::unique_ptr<Item>> axItems;
    for (u32 i = 0; i < kItems; ++i)
    {
        // Classifications run from 1 to 40 with 100 items each. None is 0, so no item stays
        // pending, and GUIDs rise with insertion, which the sort below relies on.
        axItems.push_back(std::make_unique<Item>(100 + i, static_cast<u16>(1 + i % 40)));
        xList.Insert(axItems.back().get());
    }
    std::vector<Item*> apxLeft;
    for (auto& p : axItems)
        apxLeft.push_back(p.get());
    std::shuffle(apxLeft.begin(), apxLeft.end(), std::mt19937(3));
    // Eight rounds of 500 removals. The last one leaves nothing, so the final comparison is with
    // an empty walk.
    while (!apxLeft.empty())
    {
        for (u32 i = 0; i < 500 && !apxLeft.empty(); ++i)
        {
            ASSERT_TRUE(xList.Remove(apxLeft.back()));
            apxLeft.pop_back();
        }
        std::vector<Item*> apxExpected = apxLeft;
        // A higher GUID was inserted later, so descending GUID within a classification means
        // newest first.
        std::sort(apxExpected.begin(), apxExpected.end(), [](const Item* a, const Item* b) {
            return a->GetClassification() != b->GetClassification() ? a->GetClassification() < b->GetClassification()
                                                                    : a->GetGUID() > b->GetGUID();
        });
        std::vector<u32> auExpected;
        for (const Item* p : apxExpected)
            auExpected.push_back(p->GetGUID());
        ASSERT_EQ(Walk(xList), auExpected);
    }
    EXPECT_EQ(xList.GetFirstClassNode(), nullptr);
}

namespace
{
// The lists as the chains they are described by: entries pushed at the head,
// walks from the head taking the successor before the visit, removals during
// a walk only marking. Random runs of the same operations on the lists and on
// these must see the same visits and results.
struct ModelEntry
{
    Item* p;
    // Set by a removal or a clear. Visits and lookups skip the entry from then on, and it is
    // erased once no walk is open.
    bool bDead;
};

class ClassifiedModel
{
public:
    void Insert(Item* p)
    {
        // Files what earlier inserts left behind, even in the middle of a walk, so an open walk
        // can still reach such an entry if its class lies ahead.
        FilePending();
        if (m_uWalks)
        {
            // Only during a walk can marked entries exist. A match in the current class is made
            // live and nothing is added, even if it was live already, so the duplicates possible
            // outside a walk do not arise here.
            auto xClass = m_xClasses.find(p->GetClassification());
            if (xClass != m_xClasses.end())
                for (ModelEntry& e : xClass->second)
                    if (e.p == p)
                    {
                        // A destroyed instance keeps its mark; the break drops through to a new
                        // pending entry.
                        if (p->IsDestroyed())
                            break;
                        e.bDead = false;
                        return;
                    }
        }
        m_xPending.push_front(p);
    }
    // Removes one entry per call, looking first in the class of the current classification, then
    // among the pending entries, then in all other classes, where an item reclassified after
    // filing is found.
    bool Remove(const Item* p)
    {
        auto xOwn = m_xClasses.find(p->GetClassification());
        if (xOwn != m_xClasses.end() && RemoveFrom(xOwn, p))
            return true;
        for (auto it = m_xPending.begin(); it != m_xPending.end(); ++it)
            if (*it == p)
            {
                // Erased at once even during a walk, since walks step through the classes only and
                // never stand on a pending entry.
                m_xPending.erase(it);
                return true;
            }
        for (auto it = m_xClasses.begin(); it != m_xClasses.end(); ++it)
            if (it != xOwn && RemoveFrom(it, p))
                return true;
        return false;
    }
    template <class F> void Walk(F&& f)
    {
        // Counted before anything is visited, so that removals made by the visitor mark instead of
        // erasing and the iterators here stay valid.
        ++m_uWalks;
        FilePending();
        for (auto xClass = m_xClasses.begin(); xClass != m_xClasses.end(); ++xClass)
            for (auto it = xClass->second.begin(); it != xClass->second.end();)
            {
                // Steps on before the visit. The mark is read only on arrival, so an entry removed
                // earlier in the same walk is skipped, and one pushed at the head of the class
                // being walked is not reached.
                const ModelEntry& e = *it++;
                if (!e.bDead)
                    f(e.p);
            }
        EndWalk();
    }
    template <class F> void Iterate(F&& f) { Walk(f); }
    // Classified entries win over pending ones, in walk order; destroyed items are found too.
    Item* FindByGuid(u32 uGUID)
    {
        FilePending();
        for (auto& xClass : m_xClasses)
            for (ModelEntry& e : xClass.second)
                if (!e.bDead && e.p->GetGUID() == uGUID)
                    return e.p;
        for (Item* p : m_xPending)
            if (p->GetGUID() == uGUID)
                return p;
        return nullptr;
    }
    // Filed entries may be under an open walk and are only marked then. Pending ones can go at
    // once.
    void Clear()
    {
        for (auto& xClass : m_xClasses)
            for (ModelEntry& e : xClass.second)
                e.bDead = true;
        m_xPending.clear();
        if (!m_uWalks)
            Purge();
    }
    // A class whose entries are all marked still counts until the outermost walk ends.
    bool NoClasses() const { return m_xClasses.empty(); }

private:
    using Classes = std::map<u32, std::list<ModelEntry>>;

    // Takes the whole chain from its head and pushes each entry at the head of its class, which
    // reverses entries filed together: if 7 is newer than 6 and both get classified while pending,
    // 6 ends up in front of 7. Plain inserts still come out newest first because Insert files
    // before it adds. Entries still at 0 keep their order.
    void FilePending()
    {
        std::list<Item*> xChain;
        xChain.swap(m_xPending);
        for (Item* p : xChain)
        {
            if (p->GetClassification())
                m_xClasses[p->GetClassification()].push_front({p, false});
            else
                m_xPending.push_back(p);
        }
    }
    bool RemoveFrom(Classes::iterator xClass, const Item* p)
    {
        for (auto it = xClass->second.begin(); it != xClass->second.end(); ++it)
        {
            // Passing over marked entries keeps a second removal in the same walk from counting
            // the same entry twice.
            if (it->p != p || it->bDead)
                continue;
            if (m_uWalks)
                it->bDead = true;
            else
            {
                // Outside a walk no empty class may remain. The caller's iterator can be invalid
                // after this, so Remove returns at once on true.
                xClass->second.erase(it);
                if (xClass->second.empty())
                    m_xClasses.erase(xClass);
            }
            return true;
        }
        return false;
    }
    void EndWalk()
    {
        if (--m_uWalks == 0)
            Purge();
    }
    void Purge()
    {
        for (auto xClass = m_xClasses.begin(); xClass != m_xClasses.end();)
        {
            xClass->second.remove_if([](const ModelEntry& e) { return e.bDead; });
            xClass = xClass->second.empty() ? m_xClasses.erase(xClass) : std::next(xClass);
        }
    }

    // The map's ascending keys give the order in which classes are walked.
    Classes m_xClasses;
    std::list<Item*> m_xPending;
    u32 m_uWalks = 0;
};

// Gives the real list the same interface as ClassifiedModel, so that ClassifiedRun can be built
// for either.
struct ClassifiedReal
{
    void Insert(Item* p) { x.Insert(p); }
    bool Remove(const Item* p) { return x.Remove(p); }
    template <class F> void Walk(F&& f) { x.Walk(f); }
    // Covers the iterator class, which must make the same visits as Walk; the model uses one loop
    // for both.
    template <class F> void Iterate(F&& f)
    {
        for (Orvan_Classified_List_It<Item> it(&x); !it.Done(); it.Next())
            f(it.GetCurrent());
    }
    Item* FindByGuid(u32 uGUID) { return x.FindByGuid(uGUID); }
    void Clear() { x.Clear(); }
    bool NoClasses() const { return x.GetFirstClassNode() == nullptr; }

    Orvan_Classified_List<Item> x;
};

// Simpler than the classified model: nothing is pending and no entry is revived, so each insert
// adds one, also for an instance already listed.
class HashedModel
{
public:
    explicit HashedModel(u32 uBuckets) : m_axBuckets(uBuckets) {}
    bool Insert(Item* p)
    {
        m_axBuckets[p->GetGUID() % m_axBuckets.size()].push_front({p, false});
        return true;
    }
    bool Remove(const Item* p)
    {
        // Searching the bucket of the current GUID is enough here because HashedRun never changes
        // a GUID.
        for (ModelEntry& e : m_axBuckets[p->GetGUID() % m_axBuckets.size()])
        {
            if (e.p != p || e.bDead)
                continue;
            // Marks first and purges only when no walk is open. The purge may free this entry, so
            // the loop is left right after it.
            e.bDead = true;
            if (!m_uWalks)
                Purge();
            return true;
        }
        return false;
    }
    Item* Find(u32 uGUID, bool bLive) const
    {
        for (const ModelEntry& e : m_axBuckets[uGUID % m_axBuckets.size()])
            if (!e.bDead && e.p->GetGUID() == uGUID && !(bLive && e.p->IsDestroyed()))
                return e.p;
        return nullptr;
    }
    // An insert made by a visitor is seen in this walk if it lands in a later bucket, but not at
    // the head of the current one.
    template <class F> void ForEach(F&& f)
    {
        ++m_uWalks;
        for (auto& xBucket : m_axBuckets)
            for (auto it = xBucket.begin(); it != xBucket.end();)
            {
                const ModelEntry& e = *it++;
                if (!e.bDead)
                    f(e.p);
            }
        if (--m_uWalks == 0)
            Purge();
    }
    // As the iterator: the first entry even when destroyed, then Next with
    // the flag it is given.
    template <class F, class G> void Iterate(F&& f, G&& fnIncludeDestroyed)
    {
        ++m_uWalks;
        bool bInclude = true;
        for (auto& xBucket : m_axBuckets)
            for (auto it = xBucket.begin(); it != xBucket.end();)
            {
                const ModelEntry& e = *it++;
                if (e.bDead || (!bInclude && e.p->IsDestroyed()))
                    continue;
                f(e.p);
                // Asked once after each visit, like the step of the loop in HashedReal. The answer
                // is a random draw, so one call more or less would put the two runs out of step.
                bInclude = fnIncludeDestroyed();
            }
        if (--m_uWalks == 0)
            Purge();
    }
    void Clear()
    {
        for (auto& xBucket : m_axBuckets)
            for (ModelEntry& e : xBucket)
                e.bDead = true;
        if (!m_uWalks)
            Purge();
    }
    // Counts live entries only, so a list cleared during a walk is empty at once although its
    // entries still exist.
    bool IsEmpty() const
    {
        for (const auto& xBucket : m_axBuckets)
            for (const ModelEntry& e : xBucket)
                if (!e.bDead)
                    return false;
        return true;
    }

private:
    void Purge()
    {
        for (auto& xBucket : m_axBuckets)
            xBucket.remove_if([](const ModelEntry& e) { return e.bDead; });
    }

    std::vector<std::list<ModelEntry>> m_axBuckets;
    u32 m_uWalks = 0;
};

struct HashedReal
{
    explicit HashedReal(u32 uBuckets) : x(uBuckets) {}
    bool Insert(Item* p) { return x.Insert(p); }
    bool Remove(const Item* p) { return x.Remove(p); }
    Item* Find(u32 uGUID, bool bLive) const { return bLive ? x.FindLive(uGUID) : x.Find(uGUID); }
    template <class F> void ForEach(F&& f) { x.ForEach(f); }
    template <class F, class G> void Iterate(F&& f, G&& fnIncludeDestroyed)
    {
        for (Orvan_Hashed_List_It<Item> it(&x); !it.Done(); it.Next(fnIncludeDestroyed()))
            f(it.GetCurrent());
    }
    void Clear() { x.Clear(); }
    bool IsEmpty() const { return x.IsEmpty(); }

    Orvan_Hashed_List<Item> x;
};

// Items with few GUIDs and classifications between them, some of them never
// classified, so that entries share buckets, runs and classifications.
std::vector<std::unique_ptr<Item>> MakeItems(std::mt19937& rxRandom, u32 uCount, u32 uGuids)
{
    std::vector<std::unique_ptr<Item>> axItems;
    for (u32 i = 0; i < uCount; ++i)
    {
        // GUIDs run from 1 to uGuids and classifications from 0 to 12, where 0 is the never
        // classified case.
        axItems.push_back(std::make_unique<Item>(1 + rxRandom() % uGuids, static_cast<u16>(rxRandom() % 13)));
        axItems.back()->m_uId = i + 1;
    }
    return axItems;
}

// Each run makes its own items, so pointers differ between the two; numbers can be compared.
u32 IdOf(const Item* p) { return p ? p->m_uId : 0; }

// Runs random operations: fnOp(n) does operation n (0 to 7) on its list and
// fnWalk(visit, kind) one of two kinds of walk. Every third visit of a walk
// runs another operation; walks nest up to three deep and are marked in what
// is seen.
template <class FnOp, class FnWalk>
void RunRandomly(std::mt19937& rxRandom, std::vector<u32>& rauSeen, FnOp&& fnOp, FnWalk&& fnWalk)
{
    // Eight draws in ten run a plain operation, the other two start a walk. It is a std::function
    // because the visitor calls it again.
    std::function<void(int)> Act = [&](int iDepth) {
        const u32 uOp = rxRandom() % 10;
        if (uOp < 8)
        {
            fnOp(uOp);
            return;
        }
        // Reached at depth 3, inside three open walks: the draw is spent and nothing is done.
        if (iDepth > 2)
            return;
        // No item has this number. The pair of marks brackets a walk, so even one without visits
        // leaves a trace.
        rauSeen.push_back(~0u);
        const std::function<void(Item*)> fnVisit = [&](Item* p) {
            rauSeen.push_back(IdOf(p));
            // Draws depend on the visits made, so the first visit that differs also shifts the
            // operations that follow.
            if (rxRandom() % 3 == 0)
                Act(iDepth + 1);
        };
        fnWalk(fnVisit, rxRandom() % 2);
        rauSeen.push_back(~0u);
    };
    for (int i = 0; i < 6000; ++i)
        Act(0);
}

template <class L> std::vector<u32> ClassifiedRun(u32 uSeed)
{
    std::mt19937 xRandom(uSeed);
    // Declared before the list so that the items outlive it; the list refers to them by pointer.
    const auto axItems = MakeItems(xRandom, 120, 400);
    L xList;
    std::vector<u32> auSeen;
    auto Pick = [&] { return axItems[xRandom() % axItems.size()].get(); };
    // Inserts take three operations in eight and removals two, so the list tends to fill up
    // between the rare clears.
    auto Op = [&](u32 uOp) {
        if (uOp < 3)
            xList.Insert(Pick());
        else if (uOp < 5)
            auSeen.push_back(xList.Remove(Pick()));
        else if (uOp == 5)
            Pick()->SetClassification(static_cast<u16>(xRandom() % 13));
        else if (uOp == 6)
            Pick()->ToggleDestroyed();
        else if (xRandom() % 2)
            auSeen.push_back(IdOf(xList.FindByGuid(1 + xRandom() % 400)));
        else
        {
            if (xRandom() % 20 == 0)
                xList.Clear();
            auSeen.push_back(xList.NoClasses());
        }
    };
    RunRandomly(xRandom, auSeen, Op, [&](const std::function<void(Item*)>& fnVisit, u32 uKind) {
        if (uKind)
            xList.Walk(fnVisit);
        else
            xList.Iterate(fnVisit);
    });
    // Shows what is left at the end, including entries no earlier walk or lookup has touched.
    xList.Walk([&](Item* p) { auSeen.push_back(IdOf(p)); });
    return auSeen;
}

template <class L> std::vector<u32> HashedRun(u32 uSeed, u32 uBuckets)
{
    std::mt19937 xRandom(uSeed);
    // 100 items on 40 GUIDs, so a lookup often has several candidates and the order within the
    // bucket decides.
    const auto axItems = MakeItems(xRandom, 100, 40);
    L xList(uBuckets);
    std::vector<u32> auSeen;
    auto Pick = [&] { return axItems[xRandom() % axItems.size()].get(); };
    auto Op = [&](u32 uOp) {
        if (uOp < 3)
            auSeen.push_back(xList.Insert(Pick()));
        else if (uOp < 5)
            auSeen.push_back(xList.Remove(Pick()));
        else if (uOp == 5)
            Pick()->ToggleDestroyed();
        else if (uOp == 6)
        {
            const u32 uGUID = 1 + xRandom() % 40;
            auSeen.push_back(IdOf(xList.Find(uGUID, xRandom() % 2)));
        }
        else
        {
            if (xRandom() % 20 == 0)
                xList.Clear();
            auSeen.push_back(xList.IsEmpty());
        }
    };
    RunRandomly(xRandom, auSeen, Op, [&](const std::function<void(Item*)>& fnVisit, u32 uKind) {
        if (uKind)
            xList.ForEach(fnVisit);
        else
            xList.Iterate(fnVisit, [&] { return xRandom() % 2 == 0; });
    });
    xList.ForEach([&](Item* p) { auSeen.push_back(IdOf(p)); });
    return auSeen;
}
} // namespace

TEST_F(Lists, RandomOperationsSeeTheWalksAndResultsOfTheChainsTheyStandFor)
{
    for (u32 uSeed = 1; uSeed <= 12; ++uSeed)
    {
        EXPECT_EQ(ClassifiedRun<ClassifiedReal>(uSeed), ClassifiedRun<ClassifiedModel>(uSeed)) << "seed " << uSeed;
        // One bucket puts everything in a single chain; with 32, GUIDs 1 and 33 share bucket 1.
        // All three are powers of two, where the model's remainder and a mask choose the same
        // bucket.
        for (u32 uBuckets : {1u, 8u, 32u})
            EXPECT_EQ(HashedRun<HashedReal>(uSeed, uBuckets), HashedRun<HashedModel>(uSeed, uBuckets))
                << "seed " << uSeed << ", " << uBuckets << " buckets";
    }
}
