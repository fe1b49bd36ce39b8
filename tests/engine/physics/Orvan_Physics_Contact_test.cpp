/*
 * Checks how contacts and contact clusters are made, linked and given back. The contact pool is
 * one static shared by the whole process, so the first test calls Initialise before Create and
 * leaves the pool shut down at its end. Pool growth is seen through its count of blocks, which
 * rises and falls as contacts come and go. Clusters need no such call here: they are made, pushed
 * on a list and destroyed through it.
 */
#include "engine/physics/Orvan_Physics_Contact.h"

#include "engine/core/Orvan_ResizingMempool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
typedef Orvan_Physics_Contact Contact;
typedef Orvan_Physics_ContactCluster Cluster;

// Counts blocks of contacts, not contacts: nine live contacts give 2.
u32 ContactBlocks() { return Contact::s_pxContactPool->GetNodeCount(); }
} // namespace

TEST(ContactPool, GrowsByBlocksOfEightAndGivesEachBackWhenItEmpties)
{
    Contact::Initialise();
    ASSERT_NE(Contact::s_pxContactPool, nullptr);
    EXPECT_EQ(ContactBlocks(), 0u);

    std::vector<Contact*> axContacts;
    for (int i = 0; i < 9; ++i)
    {
        Contact* c = Contact::Create();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->m_bBroken, 0);
        EXPECT_EQ(c->m_pxPrevious, nullptr);
        EXPECT_EQ(c->m_pxNext, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % alignof(Contact), 0u);
        axContacts.push_back(c);
    }
    // Eight contacts fill the first block and the ninth opens a second.
    EXPECT_EQ(ContactBlocks(), 2u);
    // The ninth is the only one of the new block: destroying it gives the
    // block back.
    Contact::Destroy(axContacts[8]);
    EXPECT_EQ(ContactBlocks(), 1u);

    // A reset keeps everything while a contact of the first block lives.
    Contact::Reset();
    EXPECT_EQ(ContactBlocks(), 1u);
    // Writing through an old pointer shows that the reset left its block in place.
    axContacts[3]->m_fDepth = 0.25f;
    EXPECT_EQ(axContacts[3]->m_fDepth, 0.25f);

    int iStranger = 0;
    // A pointer from no block must leave the count alone, as must null.
    Contact::Destroy(reinterpret_cast<Contact*>(&iStranger));
    Contact::Destroy(nullptr);
    EXPECT_EQ(ContactBlocks(), 1u);
    for (int i = 0; i < 8; ++i)
        Contact::Destroy(axContacts[i]);
    EXPECT_EQ(ContactBlocks(), 0u);
    Contact::Reset();
    EXPECT_EQ(ContactBlocks(), 0u);

    // Without a pool nothing is made and nothing is freed.
    Contact* pxLeft = Contact::Create();
    Contact::Shutdown();
    EXPECT_EQ(Contact::s_pxContactPool, nullptr);
    EXPECT_EQ(Contact::Create(), nullptr);
    // The pool went while this contact lived, so its pointer must not be followed.
    Contact::Destroy(pxLeft);
    Contact::Reset();
}

TEST(ContactClusters, AreMadeEmptyAndAListResetDestroysThemAll)
{
    Orvan_Physics_ContactCluster_List xList;
    EXPECT_TRUE(xList.IsEmpty());
    for (int i = 0; i < 3; ++i)
    {
        Cluster* c = Cluster::Create();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetNextCluster(), nullptr);
        EXPECT_EQ(c->GetNumberOfContacts(), 0u);
        EXPECT_EQ(c->GetPlaneDistance(), -1.0e30f);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % alignof(Cluster), 0u);
        xList.Push(c);
    }
    // Newest first.
    const Cluster* pxFirst = xList.GetFirstCluster();
    ASSERT_NE(pxFirst->GetNextCluster(), nullptr);
    ASSERT_NE(pxFirst->GetNextCluster()->GetNextCluster(), nullptr);
    EXPECT_EQ(pxFirst->GetNextCluster()->GetNextCluster()->GetNextCluster(), nullptr);
    xList.Reset();
    EXPECT_TRUE(xList.IsEmpty());
    // Resetting an already empty list must do no harm.
    xList.Reset();

    int iStranger = 0;
    Cluster::Destroy(reinterpret_cast<Cluster*>(&iStranger));
    Cluster::Destroy(nullptr);
}
