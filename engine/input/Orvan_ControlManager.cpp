/*
 * Decides which control maps receive input. Default maps sit in a tree and are active together
 * while the override stack is empty; otherwise only the top override is woken. Pushing puts the
 * previous holder to sleep, and popping wakes the next one down or the defaults. Update puts all
 * maps to sleep when the console opens and wakes the rightful holder when it closes, then updates
 * every map, active or not.
 */
#include "engine/input/Orvan_ControlManager.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_TemplateHashTree<Orvan_List<Orvan_ControlMap>> Orvan_ControlManager::s_xDefaultStackTree;
// Last key given out. Keys start at 1, which leaves 0 free to mean "not found" in
// RemoveDefaultControls.
u32 Orvan_ControlManager::s_uDefaultControlsUniqueHash = 0;
Orvan_List<Orvan_ControlMap> Orvan_ControlManager::s_xOverrideControlMapStack;
bool Orvan_ControlManager::s_bCommandConsoleDown = false;
// Carries the search argument, as s_uFoundStackHash carries the result: the traversal callback
// takes only a key and a list.
Orvan_ControlMap* Orvan_ControlManager::s_pxControlMapToFind = nullptr;
u32 Orvan_ControlManager::s_uFoundStackHash = 0;

namespace
{
// Skips a null list and null entries, so the actions can use the map without checking.
template <typename F>
void ForEachMap(Orvan_List<Orvan_ControlMap>* pxList, F fnAction)
{
    if (pxList == nullptr)
        return;
    for (auto* pxNode = pxList->GetHead(); pxNode != nullptr; pxNode = pxNode->pxNext)
        if (pxNode->pxData != nullptr)
            fnAction(pxNode->pxData);
}
} // namespace

void Orvan_ControlManager::Initialise() {}

void Orvan_ControlManager::Reset() {}

void Orvan_ControlManager::Shutdown() {}

// The key goes unused. It is there to fit the tree's traversal, and direct calls for the override
// stack pass 0.
void Orvan_ControlManager::Traverse_Activate(unsigned int, Orvan_List<Orvan_ControlMap>* pxList)
{
    ForEachMap(pxList, [](Orvan_ControlMap* pxMap) { pxMap->Activate(); });
}

void Orvan_ControlManager::Traverse_Deactivate(unsigned int, Orvan_List<Orvan_ControlMap>* pxList)
{
    ForEachMap(pxList, [](Orvan_ControlMap* pxMap) { pxMap->Deactivate(); });
}

void Orvan_ControlManager::Traverse_Update(unsigned int, Orvan_List<Orvan_ControlMap>* pxList)
{
    ForEachMap(pxList, [](Orvan_ControlMap* pxMap) { pxMap->Update(); });
}

void Orvan_ControlManager::Traverse_Reset(unsigned int, Orvan_List<Orvan_ControlMap>* pxList)
{
    ForEachMap(pxList, [](Orvan_ControlMap* pxMap) { pxMap->ResetValues(); });
}

void Orvan_ControlManager::Traverse_FindControlMap(unsigned int uKey, Orvan_List<Orvan_ControlMap>* pxList)
{
    if (pxList != nullptr && pxList->Contains(s_pxControlMapToFind))
        s_uFoundStackHash = uKey;
}

void Orvan_ControlManager::Reset(Orvan_List<Orvan_ControlMap>& rxList)
{
    ForEachMap(&rxList, [](Orvan_ControlMap* pxMap) { pxMap->ResetValues(); });
}

void Orvan_ControlManager::Update()
{
    const bool bConsoleDown = Orvan_CommandConsole::IsConsoleDown();
    // Acts only on the frame the console's state changes; s_bCommandConsoleDown holds the state of
    // the previous update.
    if (bConsoleDown && !s_bCommandConsoleDown)
    {
        Traverse_Deactivate(0, &s_xOverrideControlMapStack);
        s_xDefaultStackTree.Traverse(Traverse_Deactivate);
    }
    else if (!bConsoleDown && s_bCommandConsoleDown)
    {
        // The controls go back to whoever had them: the top override, or the
        // default maps when nothing overrides them. Waking the maps under a
        // menu would let a player act through it.
        auto* pxTop = s_xOverrideControlMapStack.GetHead();
        if (pxTop == nullptr)
            s_xDefaultStackTree.Traverse(Traverse_Activate);
        else if (pxTop->pxData != nullptr)
            pxTop->pxData->Activate();
    }
    s_bCommandConsoleDown = bConsoleDown;
    Traverse_Update(0, &s_xOverrideControlMapStack);
    s_xDefaultStackTree.Traverse(Traverse_Update);
}

// Each map gets a list of its own under a new key. If the map cannot be added, the entry is
// removed again so that no empty list stays in the tree.
void Orvan_ControlManager::AddDefaultControls(Orvan_ControlMap* pxMap)
{
    const u32 uKey = ++s_uDefaultControlsUniqueHash;
    if (s_xDefaultStackTree.GetDataByHash(uKey, false) == nullptr)
    {
        Orvan_List<Orvan_ControlMap>* pxList = s_xDefaultStackTree.Insert(uKey);
        if (pxList != nullptr && !pxList->PushHead(pxMap))
            s_xDefaultStackTree.Remove(uKey);
    }
    if (pxMap != nullptr)
        pxMap->ResetValues();
}

void Orvan_ControlManager::RemoveDefaultControls(Orvan_ControlMap* pxMap)
{
    s_pxControlMapToFind = pxMap;
    s_uFoundStackHash = 0;
    s_xDefaultStackTree.Traverse(Traverse_FindControlMap);
    // Removal waits until the traversal has ended, so the tree does not change while it is being
    // walked. A map that was never added leaves the hash at 0 and nothing happens.
    if (s_uFoundStackHash != 0)
        s_xDefaultStackTree.Remove(s_uFoundStackHash);
    s_pxControlMapToFind = nullptr;
}

void Orvan_ControlManager::PushOverrideControls(Orvan_ControlMap* pxMap)
{
    if (pxMap == nullptr)
        return;
    if (s_xOverrideControlMapStack.GetHead() == nullptr)
        s_xDefaultStackTree.Traverse(Traverse_Deactivate);
    else if (s_xOverrideControlMapStack.GetHead()->pxData != nullptr)
        s_xOverrideControlMapStack.GetHead()->pxData->Deactivate();
    // Values are cleared before the map wakes, so it does not start with input left from its last
    // use.
    pxMap->ResetValues();
    pxMap->Activate();
    s_xOverrideControlMapStack.PushHead(pxMap);
}

// The argument is ignored: the top override is popped whichever map the caller names, so pushes
// and pops must pair in order.
void Orvan_ControlManager::PopOverrideControls(Orvan_ControlMap*)
{
    if (s_xOverrideControlMapStack.GetHead() == nullptr)
        return;
    Orvan_ControlMap* pxPopped = s_xOverrideControlMapStack.PopHead();
    if (pxPopped != nullptr)
        pxPopped->Deactivate();
    if (s_xOverrideControlMapStack.GetHead() != nullptr)
    {
        if (s_xOverrideControlMapStack.GetHead()->pxData != nullptr)
            s_xOverrideControlMapStack.GetHead()->pxData->Activate();
    }
    else
    {
        s_xDefaultStackTree.Traverse(Traverse_Activate);
    }
}

// Values are cleared before the updates. As these are full updates, a change in the console's
// state is also acted on here and may wake or put to sleep maps.
void Orvan_ControlManager::ResetAllControlMapValues()
{
    s_xDefaultStackTree.Traverse(Traverse_Reset);
    Reset(s_xOverrideControlMapStack);
    Update();
    Update();
}
