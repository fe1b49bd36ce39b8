#include "engine/physics/Orvan_Physics_Contact.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Physics_ContactCluster::Destroy(Orvan_Physics_ContactCluster*) {}

void Orvan_Physics_ContactCluster_List::Reset()
{
    while (m_pxFirst != nullptr)
    {
        Orvan_Physics_ContactCluster* pxNext = m_pxFirst->m_pxNext;
        Orvan_Physics_ContactCluster::Destroy(m_pxFirst);
        m_pxFirst = pxNext;
    }
}

void Orvan_Physics_Contact::Initialise() {}

void Orvan_Physics_Contact::Reset() {}

void Orvan_Physics_Contact::Shutdown() {}
