/*
 * Ties the AI's shared storage to the life of the library system: pools and arrays are made at
 * start-up after the library's own start and released after its shutdown. Each frame runs the
 * library first, then the mob centre countdown and the attack timers. IsEngagedInPlayerCombat
 * stands apart and reads the state of the NPCs afresh at each call.
 */
#include "ai/core/Rulk_Project_System.h"

#include "ai/core/Rulk_Behaviour.h"
#include "ai/core/Rulk_Knowledge_System.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Sound_Registry.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Behaviours that count as fighting.
constexpr u32 COMBAT_TYPES[] = {1000, 1005, 1012, 1015, 1023, 1024};
constexpr u32 TYPE_GAMESCENE = 5;
constexpr u32 PLAYER_ALLEGIANCE = 0;
} // namespace

Rulk_System* Project_CreateRulkSystem() { return new (std::nothrow) Rulk_Project_System(); }

void Rulk_Project_System::InitialiseThis()
{
    Rulk_System::InitialiseThis();
    // The largest behaviour size is settled before the brain's pools are created on the next line,
    // so keep these two in this order.
    Rulk_Project_Brain::DetermineLargestBehaviourSize();
    Rulk_Project_Brain::InitialiseMempools();
    Rulk_Project_Route_Manager::InitialiseRouteMempool();
    Rulk_Knowledge_System::CreateMempool();
    Rulk_Project_Tactical_System::AllocateStaticArrays();
    Rulk_Project_Brain::AddConsoleCommands();
}

void Rulk_Project_System::UpdateThis()
{
    Rulk_System::UpdateThis();
    m_fMobCentreCountdown -= Orvan_Timers::s_fGameTime;
    // The countdown starts at zero, so the first update already refreshes the mob centre. The
    // overshoot is not carried over: a countdown that ends at -0.02 starts again from the full
    // 1.0.
    if (m_fMobCentreCountdown <= 0.0f)
    {
        Rulk_Project_Route_Manager::UpdateMobCentre();
        m_fMobCentreCountdown = MOB_CENTRE_INTERVAL;
    }
    Rulk_Project_Tactical_System::UpdateTargetBeingAttackedTimers();
}

void Rulk_Project_System::ShutdownThis()
{
    // The library goes first, so whatever its shutdown still does finds the pools and arrays in
    // place.
    Rulk_System::ShutdownThis();
    Rulk_Knowledge_System::DestroyMempool();
    Rulk_Project_Route_Manager::ShutdownRouteMempool();
    Rulk_Project_Brain::ShutdownMempools();
    Rulk_Project_Tactical_System::DeleteStaticArrays();
}

Rulk_Sound_Registry* Rulk_Project_System::CreateSoundRegistry() { return new (std::nothrow) Rulk_Project_Sound_Registry(); }

bool Rulk_Project_System::IsEngagedInPlayerCombat()
{
    bool bEngaged = false;
    Rulk_Project_World::Get().WalkNPCs([&](Rulk_Project_Actor* pxNPC) {
        if (!pxNPC->IsActive() || !(pxNPC->GetHealth() > 0.0f) || !pxNPC->IsHostileTowards(PLAYER_ALLEGIANCE))
            return true;
        const Rulk_Project_Brain* pxBrain = pxNPC->GetBrain();
        const Rulk_Behaviour* pxTop = pxBrain ? pxBrain->GetTopBehaviour() : nullptr;
        if (!pxTop)
            return true;
        // A gamescene is judged by the brain's target and capability flag alone, and its child
        // behaviours are not searched.
        if (pxTop->GetType() == TYPE_GAMESCENE)
            bEngaged = pxBrain->GetTargetGUID() != Rulk_Project_Brain::NO_GUID &&
                       (pxBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_GAMESCENE_COMBAT);
        else
        {
            // Only first children are followed, so a combat behaviour that is a later sibling does
            // not count. Both loops keep a match once it is found.
            for (const Rulk_Behaviour* pxAt = pxTop; pxAt && !bEngaged; pxAt = pxAt->GetFirstChild())
                for (u32 uType : COMBAT_TYPES)
                    bEngaged = bEngaged || pxAt->GetType() == uType;
        }
        // False ends the walk, since one fighting NPC settles the answer. It also keeps a later
        // NPC in a gamescene from overwriting a true result.
        return !bEngaged;
    });
    return bEngaged;
}
