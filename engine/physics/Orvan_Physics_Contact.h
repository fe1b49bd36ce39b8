#pragma once
// Contacts of bodies with the static world, gathered into clusters that
// share a normal. Only the entry points the step loop and the bodies call so
// far: no cluster is ever made yet.
#include "engine/core/Orvan_Vector.h"

class Orvan_Physics_ContactCluster
{
public:
    const Orvan_AVector3& GetContactNormal() const { return m_xNormal; }
    Orvan_Physics_ContactCluster* GetNextCluster() const { return m_pxNext; }
    static void Destroy(Orvan_Physics_ContactCluster* pxCluster);

    Orvan_AVector3 m_xNormal = {0.0f, 0.0f, 0.0f};
    Orvan_Physics_ContactCluster* m_pxNext = nullptr;
};

// A body's clusters, most recent first.
class Orvan_Physics_ContactCluster_List
{
public:
    Orvan_Physics_ContactCluster* GetFirstCluster() const { return m_pxFirst; }
    bool IsEmpty() const { return m_pxFirst == nullptr; }
    // Destroys every cluster; the list becomes empty.
    void Reset();

    Orvan_Physics_ContactCluster* m_pxFirst = nullptr;
};

class Orvan_Physics_Contact
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
};
