#pragma once
// The manager of every entity half: GUIDs, delivery of the network's
// messages to halves and players, the per-frame update in ascending
// classification, deferred deletion through the destroy list, rendering of
// renderables and line-of-sight searches over entities.
#include "engine/entity/Orvan_Classified_List.h"
#include "engine/entity/Orvan_Entity_PeriodicClientUpdateList.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Entity;
class Orvan_Entity_Client;
class Orvan_Entity_Renderable;
class Orvan_Entity_Server;
class Orvan_LOS_InputData;
class Orvan_LOS_OutputData;
struct Orvan_Message;

class Orvan_Entity_System
{
public:
    static constexpr u32 FIRST_RUN_TIME_GUID = 200000;

    static void Initialise();
    static void Reset();
    static void Shutdown();

    // Static messages, server halves, client halves, then the destroy list.
    static void Update();
    static void Update(Orvan_Classified_List<Orvan_Entity_Client>& rxClients,
                       Orvan_Classified_List<Orvan_Entity_Server>& rxServers);
    static void GetClientUpdates(bool bFinishPass);
    static void BeginRender();
    static void Render(Orvan_Classified_List<Orvan_Entity_Renderable>& rxList);
    static void FindEntityInLOS(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput);
    static void PostLoadInitialise();

    // GUIDs.
    static unsigned int GetCreatedByGameGuid();
    static void RegisterServerEntity(Orvan_Entity* pxEntity, bool bFlag);
    static void RegisterGameCreatedGuid(unsigned int uGUID);
    static void RegisterClientEntity(Orvan_Entity* pxEntity);

    // Delivery, called by the network.
    static bool DeliverMessageToServerEntity(const Orvan_Message* pxMessage);
    static bool DeliverMessageToClientEntity(const Orvan_Message* pxMessage);
    static bool DeliverMessageToPlayerEntity(const Orvan_Message* pxMessage);
    static bool DeliverMessageToAllPlayers(const Orvan_Message* pxMessage);
    static bool DeliverMessageToOtherPlayers(const Orvan_Message* pxMessage);
    static bool ClientCreateEntity(const Orvan_Message* pxMessage);
    // The game's creation of client halves, asked first (through the hook it
    // installs in Orvan_Core::s_xProjectHooks).
    static bool Project_ClientCreateEntity(const Orvan_Message* pxMessage);

    // The destroy list.
    static void AddToDestroyList(Orvan_Entity* pxEntity);
    static void RemoveFromDestroyList(Orvan_Entity* pxEntity);
    static void FlushDestroyList();
    static u32 GetDestroyListLength();

    static u32 NextGameCreatedGuid;
    static u32 NextClientGuid;
    static bool (*s_pfnProjectDeliverMessageToServerEntity)(const Orvan_Message*);
    static Orvan_Entity_PeriodicClientUpdateList s_xPeriodicClientUpdateList;
    static Orvan_Hashed_List<Orvan_Entity_Server> s_xConstantClientUpdateList;
};
