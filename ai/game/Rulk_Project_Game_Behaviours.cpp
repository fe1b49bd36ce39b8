/*
 * Ties each behaviour type id to the size of its class and a function that constructs it, so that
 * a factory can create behaviours from a number alone. A caller gets the table and its length from
 * Rulk_Project_GameBehaviourClasses, finds the row for its id, provides at least uSize bytes and
 * calls pfnMake with that memory and the brain. Nothing here allocates or frees memory.
 */
#include "ai/game/Rulk_Project_Game_Behaviours.h"

#include "ai/game/Rulk_Project_BehaviourManager_Grunt.h"
#include "ai/game/Rulk_Project_BehaviourManager_MiniZonko.h"
#include "ai/game/Rulk_Project_Behaviour_BuddyAI.h"
#include "ai/game/Rulk_Project_Behaviour_Dash.h"
#include "ai/game/Rulk_Project_Behaviour_Dodge.h"
#include "ai/game/Rulk_Project_Behaviour_Eating.h"
#include "ai/game/Rulk_Project_Behaviour_FollowActor.h"
#include "ai/game/Rulk_Project_Behaviour_Guard.h"
#include "ai/game/Rulk_Project_Behaviour_Hollack.h"
#include "ai/game/Rulk_Project_Behaviour_LeFrench.h"
#include "ai/game/Rulk_Project_Behaviour_Melee.h"
#include "ai/game/Rulk_Project_Behaviour_MobFollowActor.h"
#include "ai/game/Rulk_Project_Behaviour_Quillon.h"
#include "ai/game/Rulk_Project_Behaviour_Ranged.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetAway.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "ai/game/Rulk_Project_Behaviour_StubbornApe.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <iterator>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Constructs in the caller's memory, which must be large enough and suitably aligned for T. As
// this is placement new, the object must be ended by its destructor and its memory released
// separately, not with a plain delete. T needs a constructor that takes just the brain.
template <class T> Rulk_Behaviour* Make(void* pSlot, Rulk_Project_Brain* pxBrain) { return new (pSlot) T(pxBrain); }
// Size and maker come from the same T, so a row cannot pair one class's size with another's
// constructor.
template <class T> constexpr Rulk_Project_BehaviourClass Row(u32 uType) { return {uType, sizeof(T), &Make<T>}; }

// Search by uType and never index by it: ids 1013, 1014, 1017 and 1018 have no row, so 1015 sits
// at index 13, not 15. A new class needs a row with an unused id and a full definition included
// above.
const Rulk_Project_BehaviourClass s_axClasses[] = {
    Row<Rulk_Project_Behaviour_Melee>(1000),
    Row<Rulk_Project_Behaviour_Shared_GetAwayFromPosition>(1001),
    Row<Rulk_Project_Behaviour_Shared_GetToNewGuardPoint>(1002),
    Row<Rulk_Project_Behaviour_Shared_GetToPosition>(1003),
    Row<Rulk_Project_Behaviour_Guard>(1004),
    Row<Rulk_Project_Behaviour_Investigate>(1005),
    Row<Rulk_Project_Behaviour_BuddyAI>(1006),
    Row<Rulk_Project_Behaviour_FollowActor>(1007),
    Row<Rulk_Project_Behaviour_Eat>(1008),
    Row<Rulk_Project_Behaviour_EatingContestant>(1009),
    Row<Rulk_Project_Behaviour_SearchFor_Food>(1010),
    Row<Rulk_Project_BehaviourManager_Grunt>(1011),
    Row<Rulk_Project_Behaviour_Shared_Dazed>(1012),
    Row<Rulk_Project_Behaviour_Ranged>(1015),
    Row<Rulk_Project_Behaviour_StubbornApe>(1016),
    Row<Rulk_Project_Behaviour_LeFrench>(1019),
    Row<Rulk_Project_Behaviour_Hollack>(1020),
    Row<Rulk_Project_Behaviour_Quillon>(1021),
    Row<Rulk_Project_Behaviour_MobFollowActor>(1022),
    Row<Rulk_Project_Behaviour_Dash>(1023),
    Row<Rulk_Project_Behaviour_Berserk>(1024),
    Row<Rulk_Project_Behaviour_Dodge>(1025),
    Row<Rulk_Project_BehaviourManager_MiniZonko>(1026),
};
} // namespace

const Rulk_Project_BehaviourClass* Rulk_Project_GameBehaviourClasses(u32& ruCount)
{
    // Counted from the array itself, so added rows are included without further change.
    ruCount = static_cast<u32>(std::size(s_axClasses));
    // The table is static and constant: the pointer stays valid while the program runs, and
    // callers must not free it.
    return s_axClasses;
}
