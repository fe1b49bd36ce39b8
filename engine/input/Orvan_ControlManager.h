#pragma once
// Which control maps are active, and their update once a frame. Default
// maps (one per local player) are active while nothing overrides them;
// override maps form a stack whose top alone is active; with the command
// console open every map is inactive. The manager never owns a map.
#include "engine/core/Orvan_List.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/input/Orvan_ControlMap.h"

class Orvan_ControlManager
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update();

    static void AddDefaultControls(Orvan_ControlMap* pxMap);
    static void RemoveDefaultControls(Orvan_ControlMap* pxMap);
    static void PushOverrideControls(Orvan_ControlMap* pxMap);
    // Pops the top, whatever the argument; an empty stack is left alone.
    static void PopOverrideControls(Orvan_ControlMap* pxMap);
    // Every map's values reset, then two updates to settle them.
    static void ResetAllControlMapValues();

    static void Traverse_Activate(unsigned int uKey, Orvan_List<Orvan_ControlMap>* pxList);
    static void Traverse_Deactivate(unsigned int uKey, Orvan_List<Orvan_ControlMap>* pxList);
    static void Traverse_Update(unsigned int uKey, Orvan_List<Orvan_ControlMap>* pxList);
    static void Traverse_Reset(unsigned int uKey, Orvan_List<Orvan_ControlMap>* pxList);
    static void Traverse_FindControlMap(unsigned int uKey, Orvan_List<Orvan_ControlMap>* pxList);
    static void Reset(Orvan_List<Orvan_ControlMap>& rxList);

    static Orvan_TemplateHashTree<Orvan_List<Orvan_ControlMap>> s_xDefaultStackTree;
    static u32 s_uDefaultControlsUniqueHash;
    static Orvan_List<Orvan_ControlMap> s_xOverrideControlMapStack;
    static bool s_bCommandConsoleDown;
    static Orvan_ControlMap* s_pxControlMapToFind;
    static u32 s_uFoundStackHash;
};
