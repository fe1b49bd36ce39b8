#pragma once
// The AI system: the one object through which the game starts, drives and
// stops the AI library. It owns the list of every live brain, the two
// schedulers that spread the brains' behaviour updates (every 0.1 s) and
// knowledge updates (every 0.2 s) over frames, and the sound registry the
// hearing senses read. The game supplies the concrete system through
// Project_CreateRulkSystem. Everything runs on the main thread.
#include "engine/core/Orvan_List.h"
#include "engine/core/Orvan_Scheduler.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Rulk_Brain;
class Rulk_Sound_Registry;

class Rulk_System
{
public:
    virtual ~Rulk_System() = default;

    // Registers the library's chunk readers and entity factories, makes the
    // instance if there is none, and starts it.
    static void Initialise();
    // Each does nothing without an instance.
    static void Update();
    static void Reset();
    static void PostLoadInitialise();
    // Stops and deletes the instance and takes the readers and factories away.
    static void Shutdown();

    // The library's start-up: the animation templates and the sound registry.
    virtual void InitialiseThis();
    // The library's frame: every brain's per-frame update (newest first),
    // both schedulers, the sound registry.
    virtual void UpdateThis();
    virtual void ShutdownThis();
    // Empties the sound registry; brains go with their actors.
    virtual void ResetThis();
    virtual void PostLoadInitialiseThis() {}
    virtual Rulk_Sound_Registry* CreateSoundRegistry() { return nullptr; }
    virtual void DestroySoundRegistry(Rulk_Sound_Registry*& rpxRegistry);

    static Rulk_System* s_pxRulkSystem;
    static Rulk_Sound_Registry* s_pxSoundRegistry;
    // Newest brain at the head.
    static Orvan_List<Rulk_Brain> s_xBrainList;
    static Orvan_Scheduler s_xBehaviourUpdateScheduler;
    static Orvan_Scheduler s_xKnowledgeUpdateScheduler;
};

// The game's AI system; null when memory runs out.
Rulk_System* Project_CreateRulkSystem();
