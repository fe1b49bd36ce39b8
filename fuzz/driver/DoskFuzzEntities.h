#pragma once
// The entity side for the fuzz entry points that create entities: lists,
// entity system, static messages and a local network whose handlers ignore
// everything; set up once, shut down at exit.
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"

#include <cstdlib>

inline void DoskFuzz_SetUpEntities()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    Orvan_ClassifiedList_System::Initialise();
    Orvan_Entity_System::Initialise();
    Orvan_StaticMessage_System::Initialise();
    Orvan_Network::Initialise(
        false, true, [](const Orvan_Message*) {}, [](const Orvan_Message*) {}, 1, 1, 1, nullptr);
    std::atexit([] {
        Orvan_Entity_System::Shutdown();
        Orvan_StaticMessage_System::Shutdown();
        Orvan_Network::Shutdown();
        Orvan_ClassifiedList_System::Shutdown();
    });
}
