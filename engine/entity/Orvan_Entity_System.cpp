/*
 * Carries the entity halves through each frame and hands them the network's messages. Update runs
 * the static messages, then the server halves if this machine is the server, then the client
 * halves, and last deletes what was queued for destruction. A message whose sender has no client
 * half here goes on to ClientCreateEntity, with the sender's GUID parked in NextClientGuid for the
 * new half to register under. Reset and Shutdown delete every half, and meanwhile hold a flag that
 * stops messages from creating new client halves.
 */
#include "engine/entity/Orvan_Entity_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/cutscene/Orvan_ClientEntity_CutsceneController.h"
#include "engine/effects/Orvan_ClientEntity_Glass.h"
#include "engine/entity/Orvan_ClientEntity_LookAtTrigger.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/input/Orvan_Entity_Player.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/render/Orvan_SortedRender.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_Entity_System::NextGameCreatedGuid = Orvan_Entity_System::FIRST_RUN_TIME_GUID;
// DeliverMessageToClientEntity sets this just before it asks for a creation, and
// RegisterClientEntity takes it. Outside that span it rests at NO_GUID.
u32 Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
bool (*Orvan_Entity_System::s_pfnProjectDeliverMessageToServerEntity)(const Orvan_Message*) = nullptr;
Orvan_Entity_PeriodicClientUpdateList Orvan_Entity_System::s_xPeriodicClientUpdateList;
Orvan_Hashed_List<Orvan_Entity_Server> Orvan_Entity_System::s_xConstantClientUpdateList(4);

// The destroy list. It grows as needed; only when it cannot grow does the
// flush fall back to finding destroyed halves in the server and client lists.
static Orvan_Entity** g_apxDestroyList = nullptr;
static u32 g_uDestroyListCapacity = 0;
static u32 g_uDestroyListLen = 0;
// Once set, the list is incomplete: adds and removals do nothing until the next flush searches the
// entity lists instead and clears the flag.
static bool g_bExceededMaxListLen = false;
static bool g_bFlushingDestroyList = false;
// The entity the flush is deleting: already taken off the list.
static Orvan_Entity* g_pxBeingFlushed = nullptr;
// Held true while Reset and Shutdown delete, so that a message sent by a destructor cannot bring a
// new client half to life.
static bool g_bCurrentlyDestroyingAllEntities = false;

namespace
{
constexpr u32 INITIAL_DESTROY_LIST_CAPACITY = 16;

// Message types the engine's client-half creation knows.
enum : u16
{
    MSG_DESTROY = 2,
    MSG_ACTIVATE = 3,
    MSG_DEACTIVATE = 4,
    MSG_TYPE_27 = 27,
    MSG_TYPE_28 = 28,
    MSG_CLIENT_UPDATE = 91,
    MSG_CUTSCENE_A = 99,
    MSG_CUTSCENE_B = 100,
    MSG_TYPE_102 = 102,
    MSG_GLASS = 106,
    MSG_TYPE_108 = 108,
    MSG_TYPE_127 = 127,
};

bool IsClassification10Or33(const Orvan_Message* pxMessage)
{
    return pxMessage->uClassification == 10 || pxMessage->uClassification == 33;
}

// Deletes the instances of a combined list for which the predicate holds:
// ascending classification, then any never classified.
template <class T, class P> void DeleteWhere(Orvan_Combined_List<T>& rxList, P&& pred)
{
    rxList.GetClassified().Walk([&pred](T* p) {
        if (pred(p))
            delete p;
    });
    rxList.GetHashed().ForEach([&pred](T* p) {
        if (pred(p))
            delete p;
    });
}

// Client halves go before server halves, the reverse of the order in which a frame updates them.
void DeleteEveryEntity()
{
    DeleteWhere(Orvan_Entity_Client::s_xList, [](Orvan_Entity_Client*) { return true; });
    DeleteWhere(Orvan_Entity_Server::s_xList, [](Orvan_Entity_Server*) { return true; });
}

bool GrowDestroyList()
{
    // The capacity doubles from 16: 16, 32, 64 and so on.
    const u32 uCapacity = g_uDestroyListCapacity ? g_uDestroyListCapacity * 2 : INITIAL_DESTROY_LIST_CAPACITY;
    // Doubling wraps in 32 bits: 0x80000000 times two gives 0, which would otherwise pass for a
    // valid size.
    if (uCapacity < g_uDestroyListCapacity)
        return false;
    // The old array stays in place until the copy is done, so a failed allocation leaves the
    // queued entries as they were.
    Orvan_Entity** apxList = new (std::nothrow) Orvan_Entity*[uCapacity];
    if (!apxList)
        return false;
    for (u32 i = 0; i < g_uDestroyListLen; ++i)
        apxList[i] = g_apxDestroyList[i];
    delete[] g_apxDestroyList;
    g_apxDestroyList = apxList;
    g_uDestroyListCapacity = uCapacity;
    return true;
}
} // namespace

// --- Lifecycle ----------------------------------------------------------------

void Orvan_Entity_System::Initialise()
{
    NextGameCreatedGuid = FIRST_RUN_TIME_GUID;
    NextClientGuid = Orvan_Entity::NO_GUID;
}

void Orvan_Entity_System::Reset()
{
    g_bCurrentlyDestroyingAllEntities = true;
    // Queued entities are deleted first, through the list, so the sweep that follows deals with
    // the halves that are left.
    FlushDestroyList();
    DeleteEveryEntity();
    Orvan_Network::ResetPlayerStatus();
    g_bCurrentlyDestroyingAllEntities = false;
    NextGameCreatedGuid = FIRST_RUN_TIME_GUID;
    NextClientGuid = Orvan_Entity::NO_GUID;
    s_xPeriodicClientUpdateList.Reset();
    s_xConstantClientUpdateList.Clear();
}

void Orvan_Entity_System::Shutdown()
{
    g_bCurrentlyDestroyingAllEntities = true;
    FlushDestroyList();
    DeleteEveryEntity();
    Orvan_Network::ResetPlayerStatus();
    g_bCurrentlyDestroyingAllEntities = false;
    s_xPeriodicClientUpdateList.Reset();
    // Entities outside the lists that destructors destroyed go too.
    FlushDestroyList();
    // With the pointer null and both counts at 0, a later AddToDestroyList simply starts again
    // from the first allocation.
    delete[] g_apxDestroyList;
    g_apxDestroyList = nullptr;
    g_uDestroyListCapacity = 0;
    g_uDestroyListLen = 0;
}

// --- Frame --------------------------------------------------------------------

void Orvan_Entity_System::Update()
{
    Orvan_StaticMessage_System::Update();
    Update(Orvan_Entity_Client::s_xUpdateableList, Orvan_Entity_Server::s_xUpdateableList);
    // Deletion waits until both walks are over: an entity destroyed during an update stays valid
    // memory for whatever still points at it this frame, and the walks skip it through
    // IsDestroyed.
    FlushDestroyList();
}

void Orvan_Entity_System::Update(Orvan_Classified_List<Orvan_Entity_Client>& rxClients,
                                 Orvan_Classified_List<Orvan_Entity_Server>& rxServers)
{
    // A machine that is not the server updates client halves only.
    if (Orvan_Network::IsServer())
    {
        rxServers.Walk([](Orvan_Entity_Server* p) {
            if (!p->IsDestroyed())
                p->Update();
        });
    }
    rxClients.Walk([](Orvan_Entity_Client* p) {
        if (!p->IsDestroyed())
            p->Update();
    });
}

void Orvan_Entity_System::GetClientUpdates(bool bFinishPass)
{
    if (bFinishPass)
        s_xPeriodicClientUpdateList.FinishClientUpdates();
    else
        s_xPeriodicClientUpdateList.DoSomeClientUpdates();
    // These server halves are asked for an update on every call, whatever bFinishPass says.
    s_xConstantClientUpdateList.ForEach([](Orvan_Entity_Server* p) {
        if (!p->IsDestroyed())
            p->MakeClientUpdateMessage();
    });
}

void Orvan_Entity_System::BeginRender() { Orvan_SortedRender::Start(); }

void Orvan_Entity_System::Render(Orvan_Classified_List<Orvan_Entity_Renderable>& rxList)
{
    rxList.Walk([](Orvan_Entity_Renderable* p) {
        if (!p->IsDestroyed())
            p->Render();
    });
}

void Orvan_Entity_System::FindEntityInLOS(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput)
{
    if (!pxInput || !pxOutput)
        return;
    const u32 uExcluded = pxInput->m_uGuidToIgnore;
    auto Excluded = [uExcluded](const Orvan_Entity* p) {
        // NO_GUID as the GUID to ignore means that nothing is ignored. Without the first test,
        // every entity that has no GUID itself would be left out.
        return uExcluded != Orvan_Entity::NO_GUID && p->GetGUID() == uExcluded;
    };
    // One set or the other is searched, never both: server physical objects without a client
    // handler, classified renderables with one. Every LOSTest receives the same pxOutput, which is
    // not cleared here, so the caller must hand it over ready for use.
    if (!Orvan_Network::HasClientHandler())
    {
        Orvan_ServerEntity_PhysicalObject::s_xList.ForEach([&](Orvan_ServerEntity_PhysicalObject* p) {
            if (!p->IsDestroyed() && !Excluded(p))
                p->LOSTest(pxInput, pxOutput);
        });
        return;
    }
    Orvan_Entity_Renderable::s_xList.GetClassified().Walk([&](Orvan_Entity_Renderable* p) {
        if (!p->IsDestroyed() && !Excluded(p))
            p->LOSTest(pxInput, pxOutput);
    });
}

void Orvan_Entity_System::PostLoadInitialise()
{
    // Only the classified part of the list is walked, so a server half that was never classified
    // does not get the call.
    Orvan_Entity_Server::s_xList.GetClassified().Walk([](Orvan_Entity_Server* p) { p->PostLoadInitialise(); });
}

// --- GUIDs --------------------------------------------------------------------

unsigned int Orvan_Entity_System::GetCreatedByGameGuid() { return NextGameCreatedGuid++; }

// Replaces whatever GUID the entity had with the next one from the counter, unlike
// RegisterClientEntity, which leaves an existing GUID alone.
void Orvan_Entity_System::RegisterServerEntity(Orvan_Entity* pxEntity, bool)
{
    if (pxEntity)
        pxEntity->SetGUID(GetCreatedByGameGuid());
}

// Keeps the counter above a GUID that was assigned elsewhere, so that it is not handed out twice.
// With the counter at 200000, registering 200005 moves it to 200006, while registering 150 changes
// nothing.
void Orvan_Entity_System::RegisterGameCreatedGuid(unsigned int uGUID)
{
    // The last GUID has no successor to hand out; the counter stays.
    if (uGUID >= NextGameCreatedGuid && uGUID != 0xFFFFFFFFu)
        NextGameCreatedGuid = uGUID + 1;
}

void Orvan_Entity_System::RegisterClientEntity(Orvan_Entity* pxEntity)
{
    if (!pxEntity || pxEntity->GetGUID() != Orvan_Entity::NO_GUID)
        return;
    pxEntity->SetGUID(NextClientGuid);
    // The parked GUID is used up by the first taker. A second client entity registered during the
    // same creation gets NO_GUID instead of a duplicate.
    NextClientGuid = Orvan_Entity::NO_GUID;
}

// --- Delivery -----------------------------------------------------------------

bool Orvan_Entity_System::DeliverMessageToServerEntity(const Orvan_Message* pxMessage)
{
    if (!pxMessage || !Orvan_Network::IsServer())
        return false;
    // The project's hook comes before the destination check, so it also sees messages addressed to
    // nobody. Returning true from it ends the delivery.
    if (s_pfnProjectDeliverMessageToServerEntity && s_pfnProjectDeliverMessageToServerEntity(pxMessage))
        return true;
    if (pxMessage->uDestination == Orvan_Entity::NO_GUID)
        return false;
    Orvan_Entity_Server* pxServer = Orvan_Entity_Server::s_xList.FindLive(pxMessage->uDestination);
    if (!pxServer)
        return false;
    pxServer->HandleMessage(pxMessage);
    return true;
}

// Client halves are looked up by the message's sender, not its destination: a half shares its GUID
// with the one that sends to it.
bool Orvan_Entity_System::DeliverMessageToClientEntity(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // A message the project filters out counts as dealt with, hence true.
    if (!Orvan_Network::Project_ShouldMessageBeHandledOnClient(pxMessage))
        return true;
    // A late message from a half that has just gone must not reach the creation below, which could
    // make that half anew.
    if (Orvan_Entity_Client::HasRecentlyBeenDestroyed(pxMessage->uSender))
        return false;
    Orvan_Entity_Client* pxClient = pxMessage->uSender != Orvan_Entity::NO_GUID
                                        ? Orvan_Entity_Client::s_xList.Find(pxMessage->uSender)
                                        : nullptr;
    if (pxClient)
    {
        // A destroyed half still counts as found: the message is dropped but reported as handled,
        // and no second half is created beside it.
        if (!pxClient->IsDestroyed())
            pxClient->HandleMessage(pxMessage);
        return true;
    }
    if (g_bCurrentlyDestroyingAllEntities)
        return false;
    NextClientGuid = pxMessage->uSender;
    const bool bHandled = ClientCreateEntity(pxMessage);
    // Cleared even if the creation registered nothing. A GUID left here would go to the next
    // unrelated client entity that registers.
    NextClientGuid = Orvan_Entity::NO_GUID;
    return bHandled;
}

bool Orvan_Entity_System::DeliverMessageToPlayerEntity(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    Orvan_Entity_Player* pxPlayer = Orvan_Entity_Player::s_xList.FindLive(pxMessage->uDestination);
    if (!pxPlayer)
        return false;
    pxPlayer->HandleMessage(pxMessage);
    return true;
}

bool Orvan_Entity_System::DeliverMessageToAllPlayers(const Orvan_Message* pxMessage)
{
    // The result is true even when there are no players.
    Orvan_Entity_Player::s_xList.ForEach([pxMessage](Orvan_Entity_Player* p) { p->HandleMessage(pxMessage); });
    return true;
}

bool Orvan_Entity_System::DeliverMessageToOtherPlayers(const Orvan_Message* pxMessage)
{
    // The sender is left out by comparing GUIDs, so only a message sent under a player's own GUID
    // skips that player.
    const u32 uSender = pxMessage ? pxMessage->uSender : Orvan_Entity::NO_GUID;
    Orvan_Entity_Player::s_xList.ForEach([pxMessage, uSender](Orvan_Entity_Player* p) {
        if (p->GetGUID() != uSender)
            p->HandleMessage(pxMessage);
    });
    return true;
}

bool Orvan_Entity_System::Project_ClientCreateEntity(const Orvan_Message* pxMessage)
{
    const auto pfnHook = Orvan_Core::s_xProjectHooks.pfnClientCreateEntity;
    // With no hook installed this is false, and the engine's own switch decides.
    return pfnHook && pfnHook(pxMessage);
}

// The result tells whether the message was dealt with, not whether a half was created: several
// types return true and create nothing.
bool Orvan_Entity_System::ClientCreateEntity(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (Project_ClientCreateEntity(pxMessage))
        return true;
    switch (pxMessage->uType)
    {
    case MSG_DESTROY:
    case MSG_TYPE_27:
    case MSG_TYPE_28:
    case MSG_TYPE_102:
    case MSG_TYPE_108:
        // These types create no half when none exists, and that is a normal outcome, so they are
        // reported as handled.
        return true;
    case MSG_ACTIVATE:
    case MSG_DEACTIVATE:
    case MSG_TYPE_127:
        // Nothing is created here either. Only classifications 10 and 33 are reported as handled.
        return IsClassification10Or33(pxMessage);
    case MSG_CLIENT_UPDATE:
        if (pxMessage->uClassification != Orvan_ClientEntity_LookAtTrigger::CLASSIFICATION)
            return false;
        if (Orvan_ClientEntity_LookAtTrigger* pxTrigger = Orvan_ClientEntity_LookAtTrigger::Create(pxMessage->uSender))
            pxTrigger->HandleMessage(pxMessage);
        // True even if Create gave no trigger, in which case the message is dropped.
        return true;
    case MSG_CUTSCENE_A:
    case MSG_CUTSCENE_B:
        if (Orvan_ClientEntity_CutsceneController* pxController =
                new (std::nothrow) Orvan_ClientEntity_CutsceneController())
            pxController->HandleMessage(pxMessage);
        // When memory runs out the controller is null and the message is dropped, but it still
        // counts as handled.
        return true;
    case MSG_GLASS:
        Orvan_ClientEntity_Glass::Create(pxMessage);
        return true;
    default:
        return false;
    }
}

// --- The destroy list ---------------------------------------------------------

u32 Orvan_Entity_System::GetDestroyListLength() { return g_uDestroyListLen; }

// Does not look for duplicates: an entity queued twice would be deleted twice, so it must be
// queued once only.
void Orvan_Entity_System::AddToDestroyList(Orvan_Entity* pxEntity)
{
    if (!pxEntity || g_bExceededMaxListLen)
        return;
    // Length equals capacity at 0 too, so the first entity queued makes the first allocation.
    if (g_uDestroyListLen == g_uDestroyListCapacity && !GrowDestroyList())
    {
        // The entity is not stored, so the flush has to find it by its destroyed state.
        g_bExceededMaxListLen = true;
        return;
    }
    g_apxDestroyList[g_uDestroyListLen++] = pxEntity;
}

void Orvan_Entity_System::RemoveFromDestroyList(Orvan_Entity* pxEntity)
{
    // Also while flushing: a destructor that deletes another queued entity
    // must not leave it queued for a second deletion.
    if (g_bExceededMaxListLen || pxEntity == g_pxBeingFlushed)
        return;
    for (u32 i = 0; i < g_uDestroyListLen; ++i)
    {
        if (g_apxDestroyList[i] == pxEntity)
        {
            // The last entry fills the gap, so the order is not kept: removing A from A, B, C
            // leaves C, B.
            g_apxDestroyList[i] = g_apxDestroyList[--g_uDestroyListLen];
            return;
        }
    }
}

// Takes entities from the end of the list, newest first, until none are left, including those
// queued by the destructors it runs.
void Orvan_Entity_System::FlushDestroyList()
{
    g_bFlushingDestroyList = true;
    while (!g_bExceededMaxListLen && g_uDestroyListLen > 0)
    {
        // Entities destroyed by these destructors join the list and go too.
        Orvan_Entity* pxEntity = g_apxDestroyList[--g_uDestroyListLen];
        // A destructor may itself start a flush. Saving the outer entity and restoring it
        // afterwards keeps the mark right for both levels.
        Orvan_Entity* pxOuter = g_pxBeingFlushed;
        g_pxBeingFlushed = pxEntity;
        delete pxEntity;
        g_pxBeingFlushed = pxOuter;
    }
    if (g_bExceededMaxListLen)
    {
        g_bExceededMaxListLen = false;
        // The queued pointers are dropped before the search below, which deletes by destroyed
        // state. Keeping them would lead to deleting the same entities again.
        g_uDestroyListLen = 0;
        DeleteWhere(Orvan_Entity_Server::s_xList, [](Orvan_Entity_Server* p) { return p->IsDestroyed(); });
        DeleteWhere(Orvan_Entity_Client::s_xList, [](Orvan_Entity_Client* p) { return p->IsDestroyed(); });
    }
    g_uDestroyListLen = 0;
    g_bFlushingDestroyList = false;
}
