/*
 * Hands out and takes back contact records from two growable pools. The contact pool hangs on a
 * static pointer and lives from Initialise to Shutdown, while the cluster pool makes itself on
 * first use. Both Create functions build the record in raw pool memory and set the fields that
 * lists and counts start from; Destroy returns the memory without running a destructor.
 */
#include "engine/physics/Orvan_Physics_Contact.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResizingMempool.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ResizingMempool* Orvan_Physics_Contact::s_pxContactPool = nullptr;

namespace
{
// Made on first use, which the bodies' pool makes sure comes before its
// own making: it is destroyed after the bodies still alive at exit.
Orvan_ResizingMempool& ClusterPool()
{
    static Orvan_ResizingMempool g_xContactClusterPool(Orvan_Physics_ContactCluster::CLUSTERS_PER_BLOCK,
                                                       sizeof(Orvan_Physics_ContactCluster),
                                                       alignof(Orvan_Physics_ContactCluster));
    return g_xContactClusterPool;
}
} // namespace

// A second call keeps the pool there is. If memory runs out the pointer stays null and Create
// gives null.
void Orvan_Physics_Contact::Initialise()
{
    if (s_pxContactPool == nullptr)
        s_pxContactPool = new (std::nothrow)
            Orvan_ResizingMempool(CONTACTS_PER_BLOCK, sizeof(Orvan_Physics_Contact), alignof(Orvan_Physics_Contact));
}

void Orvan_Physics_Contact::Reset()
{
    if (s_pxContactPool != nullptr && s_pxContactPool->IsFirstNodeEmpty())
        s_pxContactPool->FreeAll();
}

void Orvan_Physics_Contact::Shutdown()
{
    delete s_pxContactPool;
    s_pxContactPool = nullptr;
}

Orvan_Physics_Contact* Orvan_Physics_Contact::Create()
{
    if (s_pxContactPool == nullptr)
        return nullptr;
    void* p = s_pxContactPool->Allocate();
    if (p == nullptr)
        return nullptr;
    Orvan_Physics_Contact* pxContact = new (p) Orvan_Physics_Contact;
    pxContact->m_bBroken = 0;
    pxContact->m_pxPrevious = nullptr;
    pxContact->m_pxNext = nullptr;
    return pxContact;
}

// Does not touch the neighbours' links: the caller unlinks the contact first.
void Orvan_Physics_Contact::Destroy(Orvan_Physics_Contact* pxContact)
{
    if (s_pxContactPool != nullptr)
        s_pxContactPool->Free(pxContact);
}

bool Orvan_Physics_ContactCluster::MakePool()
{
    ClusterPool();
    return true;
}

Orvan_Physics_ContactCluster* Orvan_Physics_ContactCluster::Create()
{
    void* p = ClusterPool().Allocate();
    if (p == nullptr)
        return nullptr;
    Orvan_Physics_ContactCluster* pxCluster = new (p) Orvan_Physics_ContactCluster;
    pxCluster->m_pxNext = nullptr;
    pxCluster->m_uNumberOfContacts = 0;
    // Far below ordinary distances, so a running maximum can start from it.
    pxCluster->m_fPlaneDistance = NO_PLANE;
    return pxCluster;
}

void Orvan_Physics_ContactCluster::Destroy(Orvan_Physics_ContactCluster* pxCluster) { ClusterPool().Free(pxCluster); }

void Orvan_Physics_ContactCluster_List::Reset()
{
    while (m_pxFirst != nullptr)
    {
        // Read before the record goes back, since its block may be freed with it.
        Orvan_Physics_ContactCluster* pxNext = m_pxFirst->m_pxNext;
        Orvan_Physics_ContactCluster::Destroy(m_pxFirst);
        m_pxFirst = pxNext;
    }
}
