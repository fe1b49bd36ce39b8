#pragma once
// The ragdolls of the world and the store of ragdoll descriptions. Ragdolls
// are stepped first in every physics step and all released at a level
// reset; descriptions stay until shutdown.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/physics/Orvan_Physics_Ragdoll.h"

class Orvan_Animation;
class Orvan_String;

class Orvan_Physics_Ragdoll_System
{
public:
    static constexpr u32 RAGDOLLS_PER_BLOCK = 16;

    static void Initialise();
    // Releases every ragdoll; the descriptions stay.
    static void Reset();
    // Releases every ragdoll and frees every description.
    static void Shutdown();
    // One step of every ragdoll that is awake, then its sleep check.
    static void Update();

    // A new empty description named with a copy of the name, or null when
    // its hash is stored already (here or in a store chained behind) or the
    // store is locked.
    static Orvan_Physics_Ragdoll_Description* CreateNewRagdollDescription(const Orvan_String& xName);
    // Null when no description has the name.
    static const Orvan_Physics_Ragdoll_Description* GetRagdollDescription(const char* pszName);

    // A ragdoll laid over the model's current pose as the named description
    // says, its nodes moving by the velocity (per second): its handle, or -1
    // (with a console line) when there is no such description, the two do
    // not fit (Orvan_Physics_Ragdoll::Create) or no slot can be had.
    static int CreateRagdoll(const char* pszDescription, Orvan_Animation* pxAnimation,
                             const Orvan_Vector_3& xVelocity);
    // Null for a handle no ragdoll holds.
    static Orvan_Physics_Ragdoll* GetRagdoll(int iHandle);
    // Releases the ragdoll; nothing for a handle no ragdoll holds.
    static void DestroyRagdoll(int iHandle);
    static u32 GetNumberOfRagdolls();

    static Orvan_TemplateHashTree<Orvan_Physics_Ragdoll_Description> s_xRagdollDescriptionTree;
};
