#pragma once
// The game's behaviour classes by type id, for the game brain's factory.
#include "engine/core/Orvan_Types.h"

#include <cstddef>

class Rulk_Behaviour;
class Rulk_Project_Brain;

struct Rulk_Project_BehaviourClass
{
    u32 uType;
    std::size_t uSize;
    Rulk_Behaviour* (*pfnMake)(void* pSlot, Rulk_Project_Brain* pxBrain);
};

// The table and its length.
const Rulk_Project_BehaviourClass* Rulk_Project_GameBehaviourClasses(u32& ruCount);
