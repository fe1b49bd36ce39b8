#pragma once
// The entity system as the fuzz entry points that make entities need it:
// lists, static messages and a local server and client whose handlers drop
// every message. Set up once per process.
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"

inline void DoskFuzz_SetUpEntities()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    Orvan_ClassifiedList_System::Initialise();
    Orvan_Entity_System::Initialise();
    Orvan_StaticMessage_System::Initialise();
    Orvan_Network::Initialise(false, true, [](const Orvan_Message*) {}, [](const Orvan_Message*) {}, 1, 1, 1,
                              nullptr);
}
