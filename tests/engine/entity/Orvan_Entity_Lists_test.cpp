#include "engine/entity/Orvan_Classified_List.h"
#include "engine/entity/Orvan_Hashed_List.h"

#include <gtest/gtest.h>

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
