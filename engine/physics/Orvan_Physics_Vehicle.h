#pragma once
// Vehicles: bodies with their own per-step update. The list walks under a
// counter: an entry removed during the walk is only marked dead and is freed
// when the walk ends. The list holds its entries, not the vehicles.
#include "engine/core/Orvan_Types.h"

class Orvan_Physics_Vehicle
{
public:
    explicit Orvan_Physics_Vehicle(u32 uGuid) : m_uGuid(uGuid) {}
    virtual ~Orvan_Physics_Vehicle() = default;
    Orvan_Physics_Vehicle(const Orvan_Physics_Vehicle&) = delete;
    Orvan_Physics_Vehicle& operator=(const Orvan_Physics_Vehicle&) = delete;

    virtual void Update() = 0;

    // False when no entry can be had.
    static bool AddToList(Orvan_Physics_Vehicle* pxVehicle);
    static void RemoveFromList(const Orvan_Physics_Vehicle* pxVehicle);
    // Every live entry's update, once; dead entries are freed when the walk ends.
    static void UpdateList();
    // Frees every entry; the buckets become empty.
    static void ClearList();
    static u32 GetListCount();

    u32 m_uGuid;
};
