/*
 * Keeps vehicle entries in chains picked by the low bits of the guid and updates the vehicles
 * through them. Adding puts an entry at the head of its chain; removing marks it dead, and it is
 * unlinked and deleted once no walk is running, so an Update may remove its own vehicle without
 * breaking the walk. A guid must stay the same from add to remove, as one chain is searched.
 */
#include "engine/physics/Orvan_Physics_Vehicle.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// A power of two, so that guid & 3 picks the chain: guid 6 goes to chain 2.
constexpr u32 BUCKETS = 4;

struct Entry
{
    Orvan_Physics_Vehicle* pxVehicle;
    Entry* pxNext;
    bool bDead;
};

struct VehicleList
{
    Entry* apxBuckets[BUCKETS] = {};
    u32 uWalkCounter = 0;

    ~VehicleList() { Clear(); }

    void FreeDead()
    {
        for (Entry*& rpxHead : apxBuckets)
        {
            // ppx points at the link that leads to the entry, so the head and later entries unlink
            // alike.
            for (Entry** ppx = &rpxHead; *ppx != nullptr;)
            {
                Entry* px = *ppx;
                if (px->bDead)
                {
                    *ppx = px->pxNext;
                    delete px;
                }
                else
                {
                    ppx = &px->pxNext;
                }
            }
        }
    }

    void Clear()
    {
        for (Entry*& rpxHead : apxBuckets)
        {
            while (rpxHead != nullptr)
            {
                Entry* px = rpxHead->pxNext;
                delete rpxHead;
                rpxHead = px;
            }
        }
    }
};

VehicleList& List()
{
    static VehicleList s_xList;
    return s_xList;
}
} // namespace

bool Orvan_Physics_Vehicle::AddToList(Orvan_Physics_Vehicle* pxVehicle)
{
    Entry*& rpxHead = List().apxBuckets[pxVehicle->m_uGuid & (BUCKETS - 1)];
    Entry* pxEntry = new (std::nothrow) Entry{pxVehicle, rpxHead, false};
    if (pxEntry == nullptr)
        return false;
    rpxHead = pxEntry;
    return true;
}

void Orvan_Physics_Vehicle::RemoveFromList(const Orvan_Physics_Vehicle* pxVehicle)
{
    VehicleList& xList = List();
    for (Entry* px = xList.apxBuckets[pxVehicle->m_uGuid & (BUCKETS - 1)]; px != nullptr; px = px->pxNext)
    {
        if (px->pxVehicle == pxVehicle && !px->bDead)
        {
            px->bDead = true;
            break;
        }
    }
    if (xList.uWalkCounter == 0)
        xList.FreeDead();
}

void Orvan_Physics_Vehicle::UpdateList()
{
    VehicleList& xList = List();
    // A count and not a flag: an UpdateList called from within an Update must not free entries the
    // outer walk still stands on.
    ++xList.uWalkCounter;
    for (Entry* pxHead : xList.apxBuckets)
        for (Entry* px = pxHead; px != nullptr; px = px->pxNext)
            if (!px->bDead)
                px->pxVehicle->Update();
    if (--xList.uWalkCounter == 0)
        xList.FreeDead();
}

void Orvan_Physics_Vehicle::ClearList() { List().Clear(); }

u32 Orvan_Physics_Vehicle::GetListCount()
{
    u32 uCount = 0;
    for (Entry* pxHead : List().apxBuckets)
        for (Entry* px = pxHead; px != nullptr; px = px->pxNext)
            uCount += px->bDead ? 0 : 1;
    return uCount;
}
