#pragma once
// Short-lived contact records drawn from growable pools: the points where a
// ragdoll node rests on the static world, and the clusters of a rigid body's
// contacts with the static world that share one normal. Records never move
// while they live; a pool gives a block back as soon as it empties.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_ResizingMempool;

// One point where a ragdoll node rests on a face of the static world. Each
// node heads a doubly linked list of its contacts, newest first.
class Orvan_Physics_Contact
{
public:
    static constexpr u32 CONTACTS_PER_BLOCK = 8;

    static void Initialise();
    // Frees the blocks only when the first one holds no contact in use.
    static void Reset();
    static void Shutdown();
    // Broken flag false and both links null, other fields unset; null
    // without a pool or when memory runs out.
    static Orvan_Physics_Contact* Create();
    // Nothing for null, without a pool, or for an address no block holds.
    static void Destroy(Orvan_Physics_Contact* pxContact);

    static Orvan_ResizingMempool* s_pxContactPool;

    Orvan_AVector3 m_xPosition;
    // The deepest penetration seen at this contact.
    float m_fDepth;
    u8 m_bBroken;
    // The face's id in the static world.
    u32 m_uPolygon;
    Orvan_Physics_Contact* m_pxPrevious;
    Orvan_Physics_Contact* m_pxNext;
};

// Up to 15 contact positions of one body that share a normal (from the world
// towards the body), solved as one constraint.
class Orvan_Physics_ContactCluster
{
public:
    static constexpr u32 MAX_CONTACTS = 15;
    static constexpr u32 CLUSTERS_PER_BLOCK = 16;
    static constexpr float NO_PLANE = -1.0e30f;

    // Makes the cluster pool (with no block) if it is not made yet; true.
    static bool MakePool();
    // Next null, no contacts and no plane distance, other fields unset; null
    // when memory runs out.
    static Orvan_Physics_ContactCluster* Create();
    // Nothing for null or for an address no block holds.
    static void Destroy(Orvan_Physics_ContactCluster* pxCluster);

    Orvan_Physics_ContactCluster* GetNextCluster() const { return m_pxNext; }
    u32 GetNumberOfContacts() const { return m_uNumberOfContacts; }
    const Orvan_AVector3& GetContactNormal() const { return m_xNormal; }
    // Not compared with the number of contacts.
    const Orvan_AVector3* GetContactPosition(unsigned int i) const { return &m_axPositions[i]; }
    float GetPlaneDistance() const { return m_fPlaneDistance; }

    Orvan_Physics_ContactCluster* m_pxNext;
    u32 m_uNumberOfContacts;
    // The largest of the body's centre projected on the normal plus a
    // contact's depth: the relaxation pushes the centre until it reaches it.
    float m_fPlaneDistance;
    Orvan_AVector3 m_xNormal;
    Orvan_AVector3 m_axPositions[MAX_CONTACTS];
};

// A body's clusters, the newest first.
class Orvan_Physics_ContactCluster_List
{
public:
    Orvan_Physics_ContactCluster* GetFirstCluster() const { return m_pxFirst; }
    bool IsEmpty() const { return m_pxFirst == nullptr; }
    void Push(Orvan_Physics_ContactCluster* pxCluster)
    {
        pxCluster->m_pxNext = m_pxFirst;
        m_pxFirst = pxCluster;
    }
    // Destroys every cluster, head first; the list becomes empty.
    void Reset();

    Orvan_Physics_ContactCluster* m_pxFirst = nullptr;
};
