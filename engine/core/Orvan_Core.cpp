/*
 * Runs the engine's life cycle from four constant tables of named calls: early start, late start,
 * reset between levels and shutdown. Each public entry point hands its table's index to RunTable,
 * which walks the rows from top to bottom, reports each name to the step hook if one is set, and
 * then makes the call. The order of the rows is thus the order of the engine. The AI rows go
 * through small wrappers, because their targets are function pointers that the program installs at
 * run time. GetTable exposes the same rows for reading without running them.
 */
#include "engine/core/Orvan_Core.h"

#include "engine/animation/Orvan_Animation_System.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Debugging.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_Fragment_System.h"
#include "engine/effects/Orvan_GI_Solution.h"
#include "engine/effects/Orvan_Lighting_System.h"
#include "engine/effects/Orvan_Skybox.h"
#include "engine/effects/Orvan_SpecialFX_System.h"
#include "engine/effects/Orvan_StaticCorona_System.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/entity/Orvan_Teleport_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/input/Orvan_ControlManager.h"
#include "engine/input/Orvan_Input.h"
#include "engine/physics/Orvan_Dynamics_System.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Material_System.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Shape_System.h"
#include "engine/render/Orvan_TextureAnimation_System.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "engine/render/Orvan_TiledTextureManagement.h"
#include "engine/sound/Orvan_ModuleReverb_System.h"
#include "engine/sound/Orvan_ShapeSound_System.h"
#include "engine/sound/Orvan_Sound_System.h"

// Objects in one file are constructed in the order of their definitions, so this one comes ahead
// of any dynamically initialised object added below it. Keep it first.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// These three start as null by constant initialisation, which comes before any constructor of a
// static object runs. A pointer installed from such a constructor in another file is therefore not
// overwritten here.
Orvan_Core::StepHook Orvan_Core::s_pfnStepHook = nullptr;
Orvan_Core::AISystems Orvan_Core::s_xAISystems = {};
Orvan_Core::ProjectHooks Orvan_Core::s_xProjectHooks = {};

namespace
{
// Builds a Step from one function name: the text as written becomes szName and its address becomes
// pfnCall. Renaming a function therefore also changes the name that the hook and GetTable's
// callers see. The function must take no arguments and return void.
#define ORVAN_STEP(call) {#call, &call}

// The tables are constant and need a fixed address, so each wrapper has one and reads the
// installed pointer only when its step runs. Each pointer is tested by itself, so a partly filled
// AISystems works. The two initialise entries must be in place before LateInitialise, since their
// rows are in that table; one installed later is not called by that run.
void AINavigationInitialise() { if (Orvan_Core::s_xAISystems.pfnNavigationInitialise) Orvan_Core::s_xAISystems.pfnNavigationInitialise(); }
void AINavigationReset() { if (Orvan_Core::s_xAISystems.pfnNavigationReset) Orvan_Core::s_xAISystems.pfnNavigationReset(); }
void AINavigationShutdown() { if (Orvan_Core::s_xAISystems.pfnNavigationShutdown) Orvan_Core::s_xAISystems.pfnNavigationShutdown(); }
void AIInitialise() { if (Orvan_Core::s_xAISystems.pfnAIInitialise) Orvan_Core::s_xAISystems.pfnAIInitialise(); }
void AIReset() { if (Orvan_Core::s_xAISystems.pfnAIReset) Orvan_Core::s_xAISystems.pfnAIReset(); }
void AIShutdown() { if (Orvan_Core::s_xAISystems.pfnAIShutdown) Orvan_Core::s_xAISystems.pfnAIShutdown(); }

// The console's early half comes first and its late half waits for the second table. File access
// starts before the hashed text, and the platform and the project's early part both run before the
// renderer.
const Orvan_Core::Step s_axEarlyInitialise[] = {
    ORVAN_STEP(Orvan_CommandConsole::EarlyInitialise),
    ORVAN_STEP(Orvan_Timers::Initialise),
    ORVAN_STEP(Orvan_FileAccess::Initialise),
    ORVAN_STEP(Orvan_HashedLocalisedText::Initialise),
    ORVAN_STEP(Orvan_Core::PlatformInitialise),
    ORVAN_STEP(Orvan_Core::PlatformProject_EarlyInitialise),
    ORVAN_STEP(Orvan_Render::Initialise),
    ORVAN_STEP(Orvan_Camera::SetToDefaults),
    ORVAN_STEP(Orvan_Random::Initialise),
    ORVAN_STEP(Orvan_ControlManager::Initialise),
    ORVAN_STEP(Orvan_Input::Initialise),
    ORVAN_STEP(Orvan_Environment_System::Initialise),
    ORVAN_STEP(Orvan_Module_System::Initialise),
    ORVAN_STEP(Orvan_Material_System::Initialise),
    ORVAN_STEP(Orvan_Texture_Management::Initialise),
    ORVAN_STEP(Orvan_TiledTextureManagement::Initialise),
    ORVAN_STEP(Orvan_Font_System::Initialise),
};

// The project's late part runs before the rest of this table. Navigation, blueprints, AI, special
// effects, classified lists and entities start in that order, and the shutdown table takes those
// six down in exactly the reverse order.
const Orvan_Core::Step s_axLateInitialise[] = {
    ORVAN_STEP(Orvan_Core::PlatformProject_LateInitialise),
    ORVAN_STEP(Orvan_CommandConsole::LateInitialise),
    ORVAN_STEP(Orvan_GUIMenu_System::Initialise),
    ORVAN_STEP(Orvan_TextureAnimation_System::Initialise),
    ORVAN_STEP(Orvan_Animation_System::Initialise),
    ORVAN_STEP(Orvan_GI_Solution::Initialise),
    ORVAN_STEP(Orvan_Lighting_System::Initialise),
    ORVAN_STEP(Orvan_Dynamics_System::Initialise),
    ORVAN_STEP(Orvan_Debugging::Initialise),
    ORVAN_STEP(Orvan_Sound_System::Initialise),
    {"Orvan_AI_Navigation_System::Initialise", &AINavigationInitialise},
    ORVAN_STEP(Orvan_Blueprint_System::Initialise),
    {"Rulk_System::Initialise", &AIInitialise},
    ORVAN_STEP(Orvan_SpecialFX_System::Initialise),
    ORVAN_STEP(Orvan_StaticCorona_System::Initialise),
    ORVAN_STEP(Orvan_ClassifiedList_System::Initialise),
    ORVAN_STEP(Orvan_Entity_System::Initialise),
    ORVAN_STEP(Orvan_StaticMessage_System::Initialise),
    ORVAN_STEP(Orvan_Cutscene_System::Initialise),
    ORVAN_STEP(Orvan_Shape_System::Initialise),
    ORVAN_STEP(Orvan_Fragment_System::Initialise),
    ORVAN_STEP(Orvan_Attractor_System::Initialise),
    ORVAN_STEP(Orvan_ShapeSound_System::Initialise),
    ORVAN_STEP(Orvan_ModuleReverb_System::Initialise),
    ORVAN_STEP(Orvan_Physics_System::Initialise),
    ORVAN_STEP(Orvan_Teleport_System::Initialise),
};

// Blueprints, classified lists, hashed and localised text, file access,
// input, fonts and the random numbers outlive a level.
const Orvan_Core::Step s_axReset[] = {
    ORVAN_STEP(Orvan_Render::Reset),
    ORVAN_STEP(Orvan_CommandConsole::Reset),
    ORVAN_STEP(Orvan_Core::PlatformReset),
    ORVAN_STEP(Orvan_Entity_System::Reset),
    ORVAN_STEP(Orvan_Dynamics_System::Reset),
    {"Orvan_AI_Navigation_System::Reset", &AINavigationReset},
    ORVAN_STEP(Orvan_StaticMessage_System::Reset),
    ORVAN_STEP(Orvan_Environment_System::Reset),
    ORVAN_STEP(Orvan_Cutscene_System::Reset),
    ORVAN_STEP(Orvan_Skybox::ClearSkyboxObjectList),
    ORVAN_STEP(Orvan_Animation_System::Reset),
    ORVAN_STEP(Orvan_Module_System::Reset),
    ORVAN_STEP(Orvan_StaticCorona_System::Reset),
    ORVAN_STEP(Orvan_TextureAnimation_System::Reset),
    ORVAN_STEP(Orvan_TiledTextureManagement::Reset),
    ORVAN_STEP(Orvan_Texture_Management::Reset),
    ORVAN_STEP(Orvan_Material_System::Reset),
    ORVAN_STEP(Orvan_Timers::Reset),
    ORVAN_STEP(Orvan_SpecialFX_System::Reset),
    ORVAN_STEP(Orvan_Sound_System::Reset),
    ORVAN_STEP(Orvan_GI_Solution::Reset),
    ORVAN_STEP(Orvan_Lighting_System::Reset),
    ORVAN_STEP(Orvan_Shape_System::Reset),
    ORVAN_STEP(Orvan_Fragment_System::Reset),
    ORVAN_STEP(Orvan_Attractor_System::Reset),
    {"Rulk_System::Reset", &AIReset},
    ORVAN_STEP(Orvan_ShapeSound_System::Reset),
    ORVAN_STEP(Orvan_ModuleReverb_System::Reset),
    ORVAN_STEP(Orvan_Physics_System::Reset),
    ORVAN_STEP(Orvan_ControlManager::Reset),
    ORVAN_STEP(Orvan_GUIMenu_System::Reset),
    ORVAN_STEP(Orvan_Teleport_System::Reset),
};

// This is not a plain mirror of start-up, so a new system's row needs its own place. The renderer
// shuts down in two halves: the early one opens the table, and the late one runs only after
// textures, materials and fonts have gone. The platform follows, and physics is the last step of
// all.
const Orvan_Core::Step s_axShutdown[] = {
    ORVAN_STEP(Orvan_Render::EarlyShutdown),
    ORVAN_STEP(Orvan_Teleport_System::Shutdown),
    ORVAN_STEP(Orvan_ControlManager::Shutdown),
    ORVAN_STEP(Orvan_GUIMenu_System::Shutdown),
    ORVAN_STEP(Orvan_ModuleReverb_System::Shutdown),
    ORVAN_STEP(Orvan_ShapeSound_System::Shutdown),
    ORVAN_STEP(Orvan_HashedLocalisedText::Shutdown),
    ORVAN_STEP(Orvan_Fragment_System::Shutdown),
    ORVAN_STEP(Orvan_Shape_System::Shutdown),
    ORVAN_STEP(Orvan_Timers::Shutdown),
    ORVAN_STEP(Orvan_Cutscene_System::Shutdown),
    ORVAN_STEP(Orvan_StaticCorona_System::Shutdown),
    ORVAN_STEP(Orvan_Entity_System::Shutdown),
    ORVAN_STEP(Orvan_ClassifiedList_System::Shutdown),
    ORVAN_STEP(Orvan_SpecialFX_System::Shutdown),
    {"Rulk_System::Shutdown", &AIShutdown},
    ORVAN_STEP(Orvan_Blueprint_System::Shutdown),
    {"Orvan_AI_Navigation_System::Shutdown", &AINavigationShutdown},
    ORVAN_STEP(Orvan_StaticMessage_System::Shutdown),
    ORVAN_STEP(Orvan_Dynamics_System::Shutdown),
    ORVAN_STEP(Orvan_GI_Solution::Shutdown),
    ORVAN_STEP(Orvan_Lighting_System::Shutdown),
    ORVAN_STEP(Orvan_Sound_System::Shutdown),
    ORVAN_STEP(Orvan_Animation_System::Shutdown),
    ORVAN_STEP(Orvan_TextureAnimation_System::Shutdown),
    ORVAN_STEP(Orvan_TiledTextureManagement::Shutdown),
    ORVAN_STEP(Orvan_CommandConsole::Shutdown),
    ORVAN_STEP(Orvan_Texture_Management::Shutdown),
    ORVAN_STEP(Orvan_Material_System::Shutdown),
    ORVAN_STEP(Orvan_Input::Shutdown),
    ORVAN_STEP(Orvan_Environment_System::Shutdown),
    ORVAN_STEP(Orvan_Module_System::Shutdown),
    ORVAN_STEP(Orvan_Font_System::Shutdown),
    ORVAN_STEP(Orvan_LocalisedText::Shutdown),
    ORVAN_STEP(Orvan_FileAccess::Shutdown),
    ORVAN_STEP(Orvan_Attractor_System::Shutdown),
    ORVAN_STEP(Orvan_Render::LateShutdown),
    ORVAN_STEP(Orvan_Core::PlatformShutdown),
    ORVAN_STEP(Orvan_Physics_System::Shutdown),
};

#undef ORVAN_STEP

// The tables differ in length and an array's size is lost once it becomes a pointer, so the count
// travels with it.
struct TableEntry
{
    const Orvan_Core::Step* pxSteps;
    unsigned int uCount;
};

// Indexed by the Table enum, so the rows must keep the order of its enumerators. A new enumerator
// without a row here would get a null pointer and a count of 0, and RunTable would quietly do
// nothing for it. The counts are computed from the arrays: the early table has 17 rows now, and
// adding one needs no other edit.
const TableEntry s_axTables[Orvan_Core::TABLE_COUNT] = {
    {s_axEarlyInitialise, sizeof(s_axEarlyInitialise) / sizeof(s_axEarlyInitialise[0])},
    {s_axLateInitialise, sizeof(s_axLateInitialise) / sizeof(s_axLateInitialise[0])},
    {s_axReset, sizeof(s_axReset) / sizeof(s_axReset[0])},
    {s_axShutdown, sizeof(s_axShutdown) / sizeof(s_axShutdown[0])},
};

// Does not check the range of eTable; the callers below pass constants. Steps return nothing, so
// no step can report a failure or stop the ones after it.
void RunTable(Orvan_Core::Table eTable)
{
    const TableEntry& xTable = s_axTables[eTable];
    for (unsigned int i = 0; i < xTable.uCount; ++i)
    {
        // The hook is read again for each step, so one that is installed or cleared during a step
        // takes effect from the next. As it runs before the call, the last name reported is that
        // of the step in progress if the sequence hangs.
        if (Orvan_Core::s_pfnStepHook)
        {
            Orvan_Core::s_pfnStepHook(eTable, xTable.pxSteps[i].szName);
        }
        xTable.pxSteps[i].pfnCall();
    }
}
} // namespace

// The rows returned are static, so the caller must not free them and may keep the pointer. A value
// outside the four tables, TABLE_COUNT included, gives null with a count of 0, so a loop over the
// count does nothing.
const Orvan_Core::Step* Orvan_Core::GetTable(Table eTable, unsigned int& ruCount)
{
    if (eTable < 0 || eTable >= TABLE_COUNT)
    {
        ruCount = 0;
        return nullptr;
    }
    ruCount = s_axTables[eTable].uCount;
    return s_axTables[eTable].pxSteps;
}

// Early start must come before late start, as the late table finishes what the early one began,
// the console for one. Neither function checks this or guards against a second call.
void Orvan_Core::EarlyInitialise() { RunTable(TABLE_EARLY_INITIALISE); }
void Orvan_Core::LateInitialise() { RunTable(TABLE_LATE_INITIALISE); }
void Orvan_Core::Reset() { RunTable(TABLE_RESET); }
void Orvan_Core::Shutdown() { RunTable(TABLE_SHUTDOWN); }

// The compiler joins the three literals into one string of 21 characters. It holds the moment this
// file was compiled, so a build that does not recompile it keeps the older time.
const char* const Orvan_BuildTimeAndDate = __TIME__ ", " __DATE__;
