#include "engine/entity/Orvan_Classified_List.h"
#include "engine/entity/Orvan_Hashed_List.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Bare instances: only the entity part the lists read.
struct Item : Orvan_Entity
{
    Item(u32 uGUID, u16 uClassification)
    {
        m_uGUID = uGUID;
        m_uClassification = uClassification;
    }
    void Destroy() { m_uFlags |= FLAG_DESTROYED; }
};

std::vector<u32> Walk(Orvan_Classified_List<Item>& rxList)
{
    std::vector<u32> auSeen;
    rxList.Walk([&auSeen](Item* p) { auSeen.push_back(p->GetGUID()); });
    return auSeen;
}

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
    EXPECT_EQ(Walk(xList), (std::vector<u32>{3, 2, 1}));
    // Classified after insertion: filed at the next walk.
    xLate.SetClassification(10);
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
    xList.Walk([&](Item* p) {
        auSeen.push_back(p->GetGUID());
        if (p == &xB)
        {
            // Nested walk: the counter only frees at the outermost end.
            xList.Walk([&](Item*) {});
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
        xA.Destroy();
        xList.Insert(&xA);
    });
    // A new pending entry: the instance is listed once more, not twice.
    EXPECT_EQ(Walk(xList), (std::vector<u32>{1}));
    xList.Clear();
}

TEST_F(Lists, HashedListBucketsLookupsAndIterators)
{
    Orvan_Hashed_List<Item> xList(4);
    Item xA(1000, 1), xB(1004, 1), xC(1001, 1);
    for (Item* p : {&xA, &xB, &xC})
        xList.Insert(p);
    // 1000 and 1004 share bucket 0, newest first.
    EXPECT_EQ(xList.GetBucket(0)->pxInstance, &xB);
    EXPECT_EQ(xList.Find(1000), &xA);
    xB.Destroy();
    EXPECT_EQ(xList.Find(1004), &xB);
    EXPECT_EQ(xList.FindLive(1004), nullptr);

    std::vector<u32> auSeen;
    {
        Orvan_Hashed_List_It<Item> xIt(&xList);
        // The first entry is taken even when destroyed; Next skips them.
        for (; !xIt.Done(); xIt.Next())
        {
            auSeen.push_back(xIt.GetCurrent()->GetGUID());
            xList.Remove(&xA);
        }
        EXPECT_EQ(xList.Find(1000), nullptr);
    }
    EXPECT_EQ(auSeen, (std::vector<u32>{1004, 1001}));
    EXPECT_EQ(xList.GetBucket(0)->pxNext, nullptr);
    EXPECT_FALSE(xList.Remove(&xA));
}

namespace
{
// What a lookup must give: the first entry of the GUID's bucket, in chain
// order, that is not marked dead and has the GUID (and is not destroyed).
Item* FirstInBucket(const Orvan_Hashed_List<Item>& rxList, u32 uGUID, bool bLive)
{
    for (auto* p = rxList.GetBucket(uGUID & (rxList.GetBucketCount() - 1)); p; p = p->pxNext)
        if (!p->ucDead && p->pxInstance->GetGUID() == uGUID && !(bLive && p->pxInstance->IsDestroyed()))
            return p->pxInstance;
    return nullptr;
}
} // namespace

TEST_F(Lists, HashedLookupsFollowTheBucketChainsThroughInsertsAndRemovals)
{
    // Many GUIDs, a third of them shared by two or three items.
    constexpr u32 kItems = 3000;
    std::vector<std::unique_ptr<Item>> axItems;
    for (u32 i = 0; i < kItems; ++i)
        axItems.push_back(std::make_unique<Item>(5000 + (i * 7919u) % 2000u, 1));
    Orvan_Hashed_List<Item> xList(32);
    for (auto& p : axItems)
        ASSERT_TRUE(xList.Insert(p.get()));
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
    std::shuffle(apxIn.begin(), apxIn.end(), xRandom);
    for (u32 i = 0; i < kItems / 4; ++i)
        apxIn[i]->Destroy();
    // A quarter leave outside a walk, a quarter during one.
    for (u32 i = 0; i < kItems / 4; ++i)
        ASSERT_TRUE(xList.Remove(apxIn[i]));
    xList.ForEach([&](Item* p) {
        if (std::find(apxIn.begin() + kItems / 4, apxIn.begin() + kItems / 2, p) != apxIn.begin() + kItems / 2)
            EXPECT_TRUE(xList.Remove(p));
    });
    CheckEveryGuid();
    EXPECT_FALSE(xList.Remove(apxIn[0])) << "already gone";

    // An item whose GUID changed since it joined still leaves.
    Item* pxMoved = apxIn[kItems - 1];
    pxMoved->SetGUID(pxMoved->GetGUID() + 1);
    EXPECT_TRUE(xList.Remove(pxMoved));
    for (u32 i = kItems / 2; i < kItems - 1; ++i)
        ASSERT_TRUE(xList.Remove(apxIn[i]));
    EXPECT_TRUE(xList.IsEmpty());
    for (u32 i = 0; i < xList.GetBucketCount(); ++i)
        EXPECT_EQ(xList.GetBucket(i), nullptr);
    CheckEveryGuid();
}

TEST_F(Lists, ClassifiedEntriesLeaveWhateverTheirStateAndTheWalkKeepsItsOrder)
{
    Orvan_Classified_List<Item> xList;
    Item xTwice(1, 5), xPending(2, 0), xMoved(3, 5), xOther(4, 9);
    xList.Insert(&xTwice);
    xList.Insert(&xTwice);
    xList.Insert(&xPending);
    xList.Insert(&xMoved);
    xList.Insert(&xOther);
    EXPECT_EQ(Walk(xList), (std::vector<u32>{3, 1, 1, 4}));
    // Joined twice: leaves once per removal.
    EXPECT_TRUE(xList.Remove(&xTwice));
    EXPECT_EQ(Walk(xList), (std::vector<u32>{3, 1, 4}));
    EXPECT_TRUE(xList.Remove(&xTwice));
    EXPECT_FALSE(xList.Remove(&xTwice));
    // Never classified, and filed under a classification it no longer has.
    EXPECT_TRUE(xList.Remove(&xPending));
    EXPECT_FALSE(xList.Remove(&xPending));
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
        axItems.push_back(std::make_unique<Item>(100 + i, static_cast<u16>(1 + i % 40)));
        xList.Insert(axItems.back().get());
    }
    std::vector<Item*> apxLeft;
    for (auto& p : axItems)
        apxLeft.push_back(p.get());
    std::shuffle(apxLeft.begin(), apxLeft.end(), std::mt19937(3));
    while (!apxLeft.empty())
    {
        for (u32 i = 0; i < 500 && !apxLeft.empty(); ++i)
        {
            ASSERT_TRUE(xList.Remove(apxLeft.back()));
            apxLeft.pop_back();
        }
        std::vector<Item*> apxExpected = apxLeft;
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
