/*
 * Maps a class id and a side, server or client, to the function that makes the entity from its
 * record. Two constant tables hold the engine's own rows, while rows registered at run time sit in
 * vectors behind a mutex. Find asks the game's rows first, then the library's, then the constant
 * table, so a registered row overrides an engine row with the same id. A null result means that no
 * row makes that class on that side.
 */
#include "engine/entity/Orvan_EntityFactories.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mutex.h"
#include "engine/cutscene/Orvan_ServerEntity_CutsceneController.h"
#include "engine/cutscene/Orvan_ServerEntity_DialogueTrigger.h"
#include "engine/cutscene/Orvan_ServerEntity_FMVTrigger.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_ClientEntity_ClientVolumeTrigger.h"
#include "engine/entity/Orvan_ClientEntity_ConsoleVar.h"
#include "engine/entity/Orvan_ClientEntity_LookAtTrigger.h"
#include "engine/entity/Orvan_ClientEntity_StartPoint.h"
#include "engine/entity/Orvan_ServerEntity_AttractorController.h"
#include "engine/entity/Orvan_ServerEntity_ClientVolumeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_ClockTrigger.h"
#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_ForceField_Conveyor.h"
#include "engine/entity/Orvan_ServerEntity_LogicTrigger.h"
#include "engine/entity/Orvan_ServerEntity_LookAtTrigger.h"
#include "engine/entity/Orvan_ServerEntity_Node.h"
#include "engine/entity/Orvan_ServerEntity_ProxyTrigger.h"
#include "engine/entity/Orvan_ServerEntity_SplitterBlock.h"
#include "engine/entity/Orvan_ServerEntity_StartPoint.h"
#include "engine/entity/Orvan_ServerEntity_TeleportDestination.h"
#include "engine/entity/Orvan_ServerEntity_Teleporter.h"
#include "engine/entity/Orvan_ServerEntity_Template.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_TimelineTrigger.h"
#include "engine/entity/Orvan_ServerNode_LiftNode.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"
#include "engine/entity/Orvan_ServerNode_OrientedNode.h"
#include "engine/entity/Orvan_ServerNode_Spline.h"
#include "engine/particles/Orvan_ClientEntity_PFX_Effect.h"
#include "engine/particles/Orvan_ServerEntity_PFX_Effect.h"
#include "engine/render/Orvan_ServerEntity_EnvTextureAnimControl.h"
#include "engine/sound/Orvan_ClientEntity_SoundController.h"
#include "engine/sound/Orvan_ServerEntity_MetaMusicTrigger.h"
#include "engine/sound/Orvan_ServerEntity_MusicTrigger.h"
#include "engine/sound/Orvan_ServerEntity_SoundController.h"
#include "engine/sound/Orvan_ServerEntity_StreamingBackgroundSoundController.h"

#include <algorithm>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
using OEF = Orvan_EntityFactories;
using Row = Orvan_EntityFactories::Row;

// The engine's server table. Ids 7, 9, 17, 20, 21, 22 and 51 are made only
// by the game's subclasses; the gamescene ids are the AI library's.
const Row s_axEngineServer[] = {
    {1, &OEF::Create<Orvan_ServerEntity_TimeTrigger>},
    {3, &OEF::Create<Orvan_ServerEntity_CutsceneController>},
    {11, &OEF::Create<Orvan_ServerEntity_SplitterBlock>},
    {13, &OEF::Create<Orvan_ServerEntity_CountedTrigger>},
    {14, &OEF::Create<Orvan_ServerEntity_SoundController>},
    {24, &OEF::Create<Orvan_ServerEntity_MusicTrigger>},
    {28, &OEF::Create<Orvan_ServerEntity_FMVTrigger>},
    {31, &OEF::Create<Orvan_ServerEntity_MetaMusicTrigger>},
    {33, &OEF::Create<Orvan_ServerEntity_PFX_Effect>},
    {34, &OEF::Create<Orvan_ServerEntity_Template>},
    {35, &OEF::Create<Orvan_ServerEntity_LookAtTrigger>},
    {36, &OEF::Create<Orvan_ServerEntity_ClockTrigger>},
    {38, &OEF::Create<Orvan_ServerEntity_LogicTrigger>},
    {40, &OEF::Create<Orvan_ServerEntity_ClientVolumeTrigger>},
    {41, &OEF::Create<Orvan_ServerEntity_StartPoint>},
    {42, &OEF::Create<Orvan_ServerEntity_TimelineTrigger>},
    {43, &OEF::Create<Orvan_ServerEntity_EnvTextureAnimControl>},
    {52, &OEF::Create<Orvan_ServerEntity_ProxyTrigger>},
    {53, &OEF::Create<Orvan_ServerEntity_Node>},
    {54, &OEF::Create<Orvan_ServerNode_OrientedNode>},
    {59, &OEF::Create<Orvan_ServerNode_Spline>},
    {62, &OEF::Create<Orvan_ServerEntity_DialogueTrigger>},
    {63, &OEF::Create<Orvan_ServerNode_LiftNode>},
    {64, &OEF::Create<Orvan_ServerNode_LiftSpline>},
    {68, [](u32 uGUID, u16, Orvan_RecordCodec& r) { Orvan_EntityRecord::Fill(Orvan_ServerEntity_Teleporter::Create(uGUID), r); }},
    {69, [](u32 uGUID, u16, Orvan_RecordCodec& r) {
         // This Create takes just the GUID, so the record is applied to the new object in a second
         // step.
         Orvan_EntityRecord::Fill(Orvan_ServerEntity_TeleportDestination::Create(uGUID), r);
     }},
    {72, &OEF::Call<&Orvan_ServerEntity_ForceField_Conveyor::Create>},
    {73, &OEF::Call<&Orvan_ServerEntity_AttractorController::Create>},
    {74, &OEF::Create<Orvan_ServerEntity_ConsoleVar>},
    {76, &OEF::Call<&Orvan_ServerEntity_StreamingBackgroundSoundController::Create>},
};

// The engine's client table: the only classes whose client half comes
// straight from the chunk.
const Row s_axEngineClient[] = {
    {14, &OEF::CreatePending<Orvan_ClientEntity_SoundController>},
    {33, &OEF::CreatePending<Orvan_ClientEntity_PFX_Effect>},
    {35, [](u32 uGUID, u16, Orvan_RecordCodec&) { Orvan_ClientEntity_LookAtTrigger::Create(uGUID); }},
    {40, &OEF::Create<Orvan_ClientEntity_ClientVolumeTrigger>},
    {41, &OEF::Create<Orvan_ClientEntity_StartPoint>},
    {74, &OEF::Create<Orvan_ClientEntity_ConsoleVar>},
};

// A linear walk in which the first match wins. With a count of 0 it returns null without touching
// pxRows, so an empty vector may pass whatever its data() gives.
OEF::Factory FindIn(const Row* pxRows, u32 uCount, u16 uClassId)
{
    for (u32 i = 0; i < uCount; ++i)
        if (pxRows[i].uClassId == uClassId)
            return pxRows[i].pfnCreate;
    return nullptr;
}

// Rows registered by owner and side. The level-loading thread looks them up.
Orvan_Mutex s_xLock;
// The first index is the owner and the second the side, so the values of both enums must stay
// below 2. Register keeps at most one row per class id in each vector.
std::vector<Row> s_axRegistered[2][2];
} // namespace

void Orvan_EntityFactories::Register(Owner eOwner, Side eSide, const Row* pxRows, u32 uCount)
{
    // Held for the whole batch, so a lookup on the loading thread sees all of these rows or none
    // of them.
    Orvan_MutexLock xLock(s_xLock);
    std::vector<Row>& raxRows = s_axRegistered[eOwner][eSide];
    for (u32 i = 0; i < uCount; ++i)
    {
        // A row with a known id is replaced in place. Registering {7, A} and then {7, B} leaves
        // the single row {7, B}, and A is not kept for later. The same holds for duplicates within
        // one batch: the last one stays.
        auto it = std::find_if(raxRows.begin(), raxRows.end(),
                               [&](const Row& r) { return r.uClassId == pxRows[i].uClassId; });
        if (it != raxRows.end())
            *it = pxRows[i];
        else
            raxRows.push_back(pxRows[i]);
    }
}

void Orvan_EntityFactories::Unregister(Owner eOwner, Side eSide, const Row* pxRows, u32 uCount)
{
    Orvan_MutexLock xLock(s_xLock);
    std::vector<Row>& raxRows = s_axRegistered[eOwner][eSide];
    // remove_if moves the kept rows forward and erase cuts off the tail. When nothing matches, the
    // erased range is empty, so unregistering the same rows twice changes nothing the second time.
    for (u32 i = 0; i < uCount; ++i)
        raxRows.erase(std::remove_if(raxRows.begin(), raxRows.end(),
                                     [&](const Row& r) {
                                         // The function must match as well as the id. If {7, B}
                                         // has replaced {7, A}, unregistering {7, A} leaves B's
                                         // row in place.
                                         return r.uClassId == pxRows[i].uClassId && r.pfnCreate == pxRows[i].pfnCreate;
                                     }),
                      raxRows.end());
}

Orvan_EntityFactories::Factory Orvan_EntityFactories::Find(Side eSide, u16 uClassId)
{
    // The lock covers the whole search because a push_back in Register can move a vector's rows
    // while they are being walked. The result is a plain function pointer copied out of its row,
    // so it stays valid after the lock is released.
    Orvan_MutexLock xLock(s_xLock);
    const std::vector<Row>& raxGame = s_axRegistered[GAME][eSide];
    // A game row for server id 53, for example, is returned here and hides the engine's own node
    // row.
    if (Factory pfnCreate = FindIn(raxGame.data(), static_cast<u32>(raxGame.size()), uClassId))
        return pfnCreate;
    // Ids past the engine's range are left to the game alone, so a miss above is final for them.
    if (uClassId > Orvan_Chunk_Entity::LAST_ENGINE_CLASS_ID)
        return nullptr;
    const std::vector<Row>& raxLibrary = s_axRegistered[LIBRARY][eSide];
    if (Factory pfnCreate = FindIn(raxLibrary.data(), static_cast<u32>(raxLibrary.size()), uClassId))
        return pfnCreate;
    // The constant tables come last, as defaults. The sides differ: id 1 has a server row but no
    // client row, so a client lookup of 1 gives null unless the game or library registered one.
    return eSide == SERVER ? FindIn(s_axEngineServer, std::size(s_axEngineServer), uClassId)
                           : FindIn(s_axEngineClient, std::size(s_axEngineClient), uClassId);
}
