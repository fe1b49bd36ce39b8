#pragma once
// Pairings: two bodies that may touch, with the contacts between them. Only
// the entry points the step loop and the bodies call so far: no pairing is
// ever made yet.
#include "engine/core/Orvan_Types.h"

class Orvan_Physics_RigidBodyInstance;

class Orvan_Physics_Pairing
{
public:
    // True when the pairing is broken and must go.
    bool Update();

    // Unlinked from the pairing list, told OnDeletion(false), its slot given back.
    static void Delete(Orvan_Physics_Pairing* pxPairing);
    // Every pairing, as Delete does (level reset and shutdown).
    static void DeleteAll();
    // Every pairing that uses the body, told OnDeletion(true).
    static void DeleteAllUsing(const Orvan_Physics_RigidBodyInstance* pxBody);
    // Pairings whose bodies no longer meet.
    static void RemoveBrokenParings();

    static u32 s_uNumberOfActivePairings;
};
