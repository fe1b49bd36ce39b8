/*
 * Moves messages between the server side, the client side and remote machines. A message comes
 * from a fixed pool, is routed by its destination to a handler, an entity or a machine's send
 * buffer, and then goes back to the pool. Initialise builds the shared static state that the rest
 * relies on; Update delivers what has been queued, and EndOfFrameUpdate gathers client updates and
 * flushes the buffers. Role checks mostly test which project handlers are installed. Machine index
 * 0 is the local machine on a server, while a client uses buffer 0 to reach its server.
 */
#include "engine/entity/Orvan_Network.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/effects/Orvan_Beam_System.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network_MessageBuffer.h"
#include "engine/entity/Orvan_Teleport_System.h"
#include "engine/render/Orvan_TextureAnimation_System.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "engine/sound/Orvan_Music_System.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Network::s_bServer = false;
bool Orvan_Network::s_bExternalNetworkActive = false;
bool Orvan_Network::s_bIsPlayingOnInternet = false;
bool Orvan_Network::s_bDedicatedServer = false;
bool Orvan_Network::s_bSendThisFrame = false;
bool Orvan_Network::s_bReadyForMessages = false;
bool Orvan_Network::s_bReceivedValidClientGuids = false;
bool Orvan_Network::s_bWaitingForConnection = false;
bool Orvan_Network::s_bConnectionOkay = false;
u32 Orvan_Network::s_uNumberOfPlayers = 0;
u32 Orvan_Network::s_uMaxNumberOfPlayers = 0;
u32 Orvan_Network::s_uNumberOfMachines = 0;
u32 Orvan_Network::s_uMaxNumberOfMachines = 0;
u32* Orvan_Network::s_pxPlayerInfo = nullptr;
u32 Orvan_Network::s_uNextClientGuid = 999;
u32 Orvan_Network::s_uInitialClientGuid = 999;
u32 Orvan_Network::s_uNextGuidForNewClients = 999;
u32 Orvan_Network::s_eReasonForDisconnection = 0;
u32 Orvan_Network::s_uTimeOfLastMessageReceived = 0;
f32 Orvan_Network::s_fTimeSinceLastClientUpdates = 0.0f;
Orvan_Network::MessageHandler Orvan_Network::s_pfnProject_ServerMessageHandler = nullptr;
Orvan_Network::MessageHandler Orvan_Network::s_pfnProject_ClientMessageHandler = nullptr;
const Orvan_WChar Orvan_Network::s_awcHostName[] = u"host";
Orvan_Network_MessagePool* Orvan_Network::s_pxMessagePool = nullptr;
Orvan_Network_ClientMachineStatus* Orvan_Network::s_pxClientMachineStatus = nullptr;
Orvan_Tracking_Handle_List* Orvan_Network::s_pxClientMachineHandleList = nullptr;
Orvan_Network_MsgBuffManager* Orvan_Network::s_pxMsgBuffManager = nullptr;
Orvan_Network::GuidRecycler* Orvan_Network::s_pxGuidRecycler = nullptr;

// Head and tail of the list that Update delivers. FreeQueue and Update touch it between
// Platform_LockMessageQueue and Platform_UnlockMessageQueue.
Orvan_Network_QueueNode* g_pxMessageQueue = nullptr;
Orvan_Network_QueueNode* g_pxMessageQueueLast = nullptr;

// The shared payload buffer and the message holding it (null when free).
alignas(8) static u8 g_acMessageDataBuffer[Orvan_Network::SHARED_BUFFER_SIZE];
// Works as an in-use mark: it is either null or the address of g_acMessageDataBuffer, so one
// message at a time can hold the shared buffer.
static void* g_pMessageData = nullptr;

namespace
{
// Number of Send calls now on the stack; handlers that send from within a delivery raise it.
u32 g_uSendDepth = 0;
// Keeps the nesting report to one for each outermost Send, which clears it on the way out.
bool g_bDepthReported = false;
// In milliseconds since start, as ReportUnknownMachine compares it.
u32 g_uLastUnknownMachineReport = 0;
// Set once the empty pool has been reported; cleared when a message returns.
bool g_bPoolEmptyReported = false;

// Engine message types the handlers below answer.
enum : u16
{
    MSG_MIXER_PRESET = 40,
    MSG_DIALOGUE_A = 74,
    MSG_DIALOGUE_B = 75,
    MSG_DIALOGUE_C = 80,
    MSG_CLIENT_GUIDS = 95,
    MSG_DISCONNECTED = 97,
    MSG_BEAM = 113,
    MSG_MUSIC = 114,
    MSG_META_MUSIC_FIRST = 115,
    MSG_META_MUSIC_LAST = 117,
    MSG_TAKEN = 118,
    MSG_TEXTURE_ANIMATION = 126,
    MSG_SKIP_CUTSCENE = 128,
    MSG_DIALOGUE_D = 129,
    MSG_TELEPORT = 137,
    MSG_ATTRACTOR = 141,
    MSG_STREAMING_BACKGROUND = 143,
};

// Gives back the payload only when the message owns it: the shared buffer is marked free, a heap
// block is freed. A borrowed pointer is merely dropped, since its memory belongs to the lender.
// Clearing the fields and the flag makes a second call harmless.
void ReleasePayload(Orvan_Message* pxMessage)
{
    if (pxMessage->OwnsData() && pxMessage->pData)
    {
        if (pxMessage->pData == g_acMessageDataBuffer)
            g_pMessageData = nullptr;
        else
            std::free(pxMessage->pData);
    }
    pxMessage->pData = nullptr;
    pxMessage->uDataSize = 0;
    pxMessage->uFlags &= ~Orvan_Message::FLAG_OWNS_DATA;
}
} // namespace

// --- Machines ---------------------------------------------------------------

bool Orvan_Network_ClientMachineStatus::AddPlayer(u32 uGUID)
{
    // Two limits apply: the machine's own capacity, and MAX_PLAYERS whatever capacity was set.
    // With a capacity of 2, the third call is refused and the count stays at 2.
    if (uPlayerCount >= uCapacity || uPlayerCount >= MAX_PLAYERS)
    {
        Orvan_CommandConsole::Printf(" ERROR: cannot add player %d to machine: too many players (%d) ",
                                     static_cast<int>(uGUID), static_cast<int>(uPlayerCount));
        return false;
    }
    auPlayerGuids[uPlayerCount++] = uGUID;
    return true;
}

bool Orvan_Network_ClientMachineStatus::HasPlayer(u32 uGUID) const
{
    for (u32 i = 0; i < uPlayerCount && i < MAX_PLAYERS; ++i)
        if (auPlayerGuids[i] == uGUID)
            return true;
    return false;
}

// --- Lifecycle ----------------------------------------------------------------

void Orvan_Network::Initialise(bool bExternalNetwork, bool bServer, MessageHandler pfnServerHandler,
                               MessageHandler pfnClientHandler, unsigned int uLocalPlayers, unsigned int uMaxPlayers,
                               unsigned int uMachines, const char* pszServerAddress)
{
    // Entering play again without a shutdown first: drop the old set-up.
    if (s_pxMessagePool)
        Shutdown();

    // The local machine always needs an entry, so zero is raised to one.
    if (uMachines == 0)
        uMachines = 1;
    s_bSendThisFrame = false;
    s_bReadyForMessages = false;
    s_bReceivedValidClientGuids = false;
    g_pxMessageQueue = g_pxMessageQueueLast = nullptr;
    s_uNumberOfMachines = 0;
    s_eReasonForDisconnection = 0;
    s_fTimeSinceLastClientUpdates = 0.0f;
    s_uNumberOfPlayers = uLocalPlayers;

    // A server numbers its players itself. With 2 local players they take FIRST_CLIENT_GUID and
    // FIRST_CLIENT_GUID + 1, and the first GUID for another machine is FIRST_CLIENT_GUID + 2. A
    // client holds 999 until MSG_CLIENT_GUIDS brings its number.
    if (bServer)
    {
        s_uNextClientGuid = s_uInitialClientGuid = FIRST_CLIENT_GUID;
        s_uNextGuidForNewClients = FIRST_CLIENT_GUID + uLocalPlayers;
    }
    else
        s_uNextClientGuid = s_uInitialClientGuid = s_uNextGuidForNewClients = 999;

    s_bExternalNetworkActive = bExternalNetwork;
    s_bServer = bServer;
    s_bDedicatedServer = uLocalPlayers == 0;

    // A dedicated server has no local players but still occupies entry 0, hence the extra one: 4
    // machines give 5 entries on a dedicated server and 4 otherwise. Without an external network
    // there is just the local machine.
    s_uMaxNumberOfMachines = bExternalNetwork ? uMachines + (s_bDedicatedServer ? 1 : 0) : 1;
    s_uMaxNumberOfPlayers = uLocalPlayers > uMaxPlayers ? uLocalPlayers : uMaxPlayers;
    // At least one element is allocated, and the trailing parentheses zero them all.
    s_pxPlayerInfo = new (std::nothrow) u32[s_uMaxNumberOfPlayers ? s_uMaxNumberOfPlayers : 1]();

    s_pxMessagePool = new (std::nothrow) Orvan_Network_MessagePool;
    if (s_pxMessagePool)
    {
        // Free stack: the first message on top.
        for (u32 i = 0; i < Orvan_Network_MessagePool::COUNT; ++i)
            s_pxMessagePool->apxFree[i] = &s_pxMessagePool->axMessages[Orvan_Network_MessagePool::COUNT - 1 - i];
        s_pxMessagePool->uFreeCount = Orvan_Network_MessagePool::COUNT;
        s_pxMessagePool->uInUse = 0;
    }
    g_pMessageData = nullptr;

    s_pxClientMachineStatus = new (std::nothrow) Orvan_Network_ClientMachineStatus[s_uMaxNumberOfMachines]();
    s_pxClientMachineHandleList = new (std::nothrow) Orvan_Tracking_Handle_List(s_uMaxNumberOfMachines);
    if (s_pxClientMachineStatus && s_pxClientMachineHandleList)
    {
        // This must be the first handle taken, because the routing code treats index 0 as the
        // local machine.
        const int iLocal = s_pxClientMachineHandleList->TakeHandle();
        if (iLocal >= 0)
        {
            s_pxClientMachineStatus[iLocal].uCapacity = uLocalPlayers;
            ++s_uNumberOfMachines;
        }
    }

    // Only a server knows its players' GUIDs at this point, so a client's listing stays empty
    // here.
    if (bServer)
    {
        for (u32 i = 0; i < uLocalPlayers; ++i)
        {
            if (s_pxClientMachineStatus)
                s_pxClientMachineStatus[0].AddPlayer(FIRST_CLIENT_GUID + i);
            if (s_pxPlayerInfo && i < s_uMaxNumberOfPlayers)
                s_pxPlayerInfo[i] = FIRST_CLIENT_GUID + i;
        }
    }

    // From here on the role checks give the right answer, since they test these pointers. They are
    // set before the transport starts.
    s_pfnProject_ServerMessageHandler = pfnServerHandler;
    s_pfnProject_ClientMessageHandler = pfnClientHandler;

    if (bExternalNetwork)
    {
        // A server needs a buffer for each machine entry; a client needs one, index 0, which leads
        // to the server.
        s_pxMsgBuffManager =
            new (std::nothrow) Orvan_Network_MsgBuffManager(bServer ? s_uMaxNumberOfMachines : 1);
        PlatformInitialise();
        if (bServer)
        {
            PlatformStartServer();
            // Exists only on a server with an external network, so GetNewClientGuid tests it for
            // null.
            s_pxGuidRecycler = new (std::nothrow) GuidRecycler();
        }
        else
        {
            // Both flags are set before PlatformStartClient, so that this code cannot overwrite
            // anything the call sets.
            s_bWaitingForConnection = true;
            s_bConnectionOkay = false;
            PlatformStartClient(pszServerAddress);
        }
    }

    // A server has nobody to wait for and counts as connected, even when there is no external
    // network.
    if (bServer)
    {
        s_bWaitingForConnection = false;
        s_bConnectionOkay = true;
    }
}

void Orvan_Network::Shutdown()
{
    s_bReadyForMessages = false;
    s_bSendThisFrame = false;
    s_fTimeSinceLastClientUpdates = 0.0f;
    // Buffers are flushed while the transport is still up, so that waiting messages have a chance
    // to leave. The server handler then selects which side to stop, which is why the handlers are
    // cleared only at the end.
    if (s_bExternalNetworkActive)
    {
        if (s_pxMsgBuffManager)
            s_pxMsgBuffManager->FlushAll();
        if (s_pfnProject_ServerMessageHandler)
            PlatformStopServer();
        else
            PlatformStopClient();
        PlatformShutdown();
    }
    // The queue must go before the pool: DestroyMessage returns at once when s_pxMessagePool is
    // null, and heap payloads of queued messages would leak.
    FreeQueue(false);
    delete s_pxMsgBuffManager;
    s_pxMsgBuffManager = nullptr;
    delete s_pxMessagePool;
    s_pxMessagePool = nullptr;
    g_pMessageData = nullptr;
    delete[] s_pxPlayerInfo;
    s_pxPlayerInfo = nullptr;
    delete[] s_pxClientMachineStatus;
    s_pxClientMachineStatus = nullptr;
    delete s_pxClientMachineHandleList;
    s_pxClientMachineHandleList = nullptr;
    delete s_pxGuidRecycler;
    s_pxGuidRecycler = nullptr;
    s_pfnProject_ServerMessageHandler = nullptr;
    s_pfnProject_ClientMessageHandler = nullptr;
}

void Orvan_Network::StartGame()
{
    s_fTimeSinceLastClientUpdates = 0.1f;
    // Makes the next EndOfFrameUpdate take its sending branch.
    s_bSendThisFrame = true;
    // A client waits for its GUIDs; with no transport they could never come,
    // so only a connected external client waits.
    while (!s_pfnProject_ServerMessageHandler && s_bExternalNetworkActive && s_bConnectionOkay &&
           !s_bReceivedValidClientGuids)
    {
        // Update delivers the MSG_CLIENT_GUIDS message that ends this wait. MSG_DISCONNECTED ends
        // it as well, by clearing s_bConnectionOkay. The timer is advanced here because the loop
        // keeps the caller from going on.
        Update();
        Orvan_Timers::HandlePrimaryTimer();
    }
    s_bReadyForMessages = true;
    Platform_StartGame();
}

void Orvan_Network::FreeQueue(bool bDeliver)
{
    // The whole list is detached under the lock and worked through without it. Handlers therefore
    // run unlocked, and anything queued meanwhile waits for the next call.
    Platform_LockMessageQueue();
    Orvan_Network_QueueNode* pxNode = g_pxMessageQueue;
    g_pxMessageQueue = g_pxMessageQueueLast = nullptr;
    Platform_UnlockMessageQueue();
    while (pxNode)
    {
        Orvan_Network_QueueNode* pxNext = pxNode->pxNext;
        // Delivery keeps the time stamp the message already carries, and Send releases it. Without
        // delivery the message goes straight back to the pool.
        if (bDeliver)
            Send(pxNode->pxMessage, true, false);
        else
            DestroyMessage(pxNode->pxMessage);
        delete pxNode;
        pxNode = pxNext;
    }
}

void Orvan_Network::Update()
{
    if (!s_pxMessagePool)
        return;
    // Set even without an external network, so that a server still gathers full client updates at
    // the end of the frame.
    s_bSendThisFrame = true;
    if (!s_bExternalNetworkActive)
        return;

    PlatformUpdate();
    Platform_LockMessageQueue();
    // A client sets its clock from the earliest time stamp in the queue, which has to happen
    // before FreeQueue empties it. Once the clock has been synchronised, guaranteed messages no
    // longer count. With a guaranteed message at 12.5 and others at 12.9 and 13.1, the result is
    // 12.5 before synchronisation and 12.9 after it.
    if (!s_pfnProject_ServerMessageHandler)
    {
        bool bFound = false;
        f32 fSmallest = 0.0f;
        const bool bSkipGuaranteed = Orvan_Timers::HasServerAbsoluteTimeBeenSynchronised();
        for (Orvan_Network_QueueNode* p = g_pxMessageQueue; p; p = p->pxNext)
        {
            if (bSkipGuaranteed && p->pxMessage->IsGuaranteed())
                continue;
            if (!bFound || p->pxMessage->fTime < fSmallest)
                fSmallest = p->pxMessage->fTime;
            bFound = true;
        }
        if (bFound)
            Orvan_Timers::UpdateServerAbsoluteTime(fSmallest, GetLatency(), false);
    }
    // Noted under the lock, because the queue has been emptied by the time the answer is used.
    const bool bAny = g_pxMessageQueue != nullptr;
    Platform_UnlockMessageQueue();
    FreeQueue(true);
    if (bAny)
        s_uTimeOfLastMessageReceived = Orvan_Timers::s_uMilliSecondsSinceStart;
}

void Orvan_Network::EndOfFrameUpdate()
{
    // Client updates are gathered before FlushAll, so that whatever they put in the buffers leaves
    // in the same frame. In a frame without sending, a server still calls GetClientUpdates, but
    // with false, and nothing is flushed here.
    if (s_bSendThisFrame)
    {
        s_fTimeSinceLastClientUpdates = 0.0f;
        if (s_pfnProject_ServerMessageHandler)
            Orvan_Entity_System::GetClientUpdates(true);
        if (s_bExternalNetworkActive && s_pxMsgBuffManager)
            s_pxMsgBuffManager->FlushAll();
        s_bSendThisFrame = false;
    }
    else if (s_pfnProject_ServerMessageHandler)
        Orvan_Entity_System::GetClientUpdates(false);
    Platform_EndOfFrame();
}

// --- Messages -----------------------------------------------------------------

u32 Orvan_Network::GetMessagesInUse() { return s_pxMessagePool ? s_pxMessagePool->uInUse : 0; }

// Takes a message from the pool and picks its payload: none for size 0, the caller's memory when
// pData is given, else the shared buffer or a zeroed heap block. It returns null without a pool,
// with an empty pool or when the allocation fails, so callers must check. The message has to come
// back through DestroyMessage or a releasing Send.
Orvan_Message* Orvan_Network::CreateMessage(unsigned short uType, unsigned int uDataSize,
                                            unsigned short uClassification, const void* pData)
{
    if (!s_pxMessagePool)
        return nullptr;
    if (s_pxMessagePool->uFreeCount == 0)
    {
        // Once per run of refusals: every caller drops what it meant to send.
        if (!g_bPoolEmptyReported)
            Orvan_CommandConsole::Printf("Network: the message pool is exhausted (%u messages in use); message type %u "
                                         "not sent",
                                         s_pxMessagePool->uInUse, static_cast<unsigned>(uType));
        g_bPoolEmptyReported = true;
        return nullptr;
    }
    Orvan_Message* pxMessage = s_pxMessagePool->apxFree[--s_pxMessagePool->uFreeCount];
    ++s_pxMessagePool->uInUse;

    // Pool slots are reused, so each field is reset. A sender or destination of 999 means not set.
    pxMessage->uDestination = 999;
    pxMessage->uSender = 999;
    pxMessage->fTime = 0.0f;
    pxMessage->uType = uType;
    pxMessage->uClassification = uClassification;
    pxMessage->uDataSize = uDataSize;
    pxMessage->pData = nullptr;
    pxMessage->uFlags = 0;

    if (uDataSize == 0)
        return pxMessage;
    if (pData)
    {
        // Borrowed, not copied: FLAG_OWNS_DATA stays clear, so the memory must outlive the message
        // and is not freed with it.
        pxMessage->pData = const_cast<void*>(pData);
        return pxMessage;
    }
    // A second message made while the shared buffer is held, or one larger than
    // SHARED_BUFFER_SIZE, gets a heap block instead.
    if (!g_pMessageData && uDataSize <= SHARED_BUFFER_SIZE)
    {
        g_pMessageData = g_acMessageDataBuffer;
        pxMessage->pData = g_acMessageDataBuffer;
    }
    else
    {
        pxMessage->pData = std::malloc(uDataSize);
        if (!pxMessage->pData)
        {
            // The ownership flag is not set yet and pData is null, so this only returns the slot
            // to the pool.
            pxMessage->uDataSize = 0;
            DestroyMessage(pxMessage);
            return nullptr;
        }
    }
    // A sender that leaves a word unwritten sends zeros.
    std::memset(pxMessage->pData, 0, uDataSize);
    pxMessage->uFlags |= Orvan_Message::FLAG_OWNS_DATA;
    return pxMessage;
}

void Orvan_Network::DestroyMessage(Orvan_Message* pxMessage)
{
    if (!pxMessage || !s_pxMessagePool)
        return;
    Orvan_Network_MessagePool* pxPool = s_pxMessagePool;
    // Ignores a pointer outside the pool's array, and refuses to push onto a free stack that is
    // already full.
    if (pxMessage < pxPool->axMessages || pxMessage >= pxPool->axMessages + Orvan_Network_MessagePool::COUNT ||
        pxPool->uFreeCount >= Orvan_Network_MessagePool::COUNT)
        return;
    ReleasePayload(pxMessage);
    pxPool->apxFree[pxPool->uFreeCount++] = pxMessage;
    --pxPool->uInUse;
    g_bPoolEmptyReported = false;
}

// Makes a second message with its own payload, or one that borrows the original's. In the shared
// case the original must outlive the copy, because the payload stays with it.
Orvan_Message* Orvan_Network::DuplicateMessage(const Orvan_Message* pxMessage, bool bSharePayload)
{
    if (!pxMessage)
        return nullptr;
    Orvan_Message* pxCopy = CreateMessage(pxMessage->uType, pxMessage->uDataSize, pxMessage->uClassification,
                                          bSharePayload ? pxMessage->pData : nullptr);
    if (!pxCopy)
        return nullptr;
    if (!bSharePayload && pxMessage->uDataSize && pxMessage->pData)
        std::memcpy(pxCopy->pData, pxMessage->pData, pxMessage->uDataSize);
    // CreateMessage has reset these to 999 and 0, so they are carried over by hand.
    pxCopy->uDestination = pxMessage->uDestination;
    pxCopy->uSender = pxMessage->uSender;
    pxCopy->fTime = pxMessage->fTime;
    // Only the guaranteed flag is carried over. Copying FLAG_OWNS_DATA to a message that shares
    // its payload would free the same memory twice.
    pxCopy->uFlags |= pxMessage->uFlags & Orvan_Message::FLAG_GUARANTEED;
    return pxCopy;
}

void Orvan_Network::Forward(const Orvan_Message* pxMessage, unsigned int uDestination, unsigned int uSender,
                            bool bGuaranteed)
{
    // The copy has its own payload, since Send releases what it is given while the original still
    // belongs to the caller.
    Orvan_Message* pxCopy = DuplicateMessage(pxMessage, false);
    if (!pxCopy)
        return;
    pxCopy->uDestination = uDestination;
    pxCopy->uFlags |= Orvan_Message::FLAG_FORWARDED;
    // Passing 999 keeps the original sender. A cutscene skip relies on this so that routing can
    // leave out the requester's machine.
    if (uSender != 999)
        pxCopy->uSender = uSender;
    if (bGuaranteed)
        pxCopy->UseGuaranteedDelivery();
    Send(pxCopy, true, true);
}

// --- Routing ------------------------------------------------------------------

int Orvan_Network::FindMachineListing(u32 uPlayerGUID)
{
    if (!s_pxClientMachineHandleList || !s_pxClientMachineStatus)
        return -1;
    // Searches from the last handle down. The test i-- > 0 lets an unsigned index reach 0 and ends
    // at once for an empty list. A GUID that no machine lists gives -1.
    for (u32 i = s_pxClientMachineHandleList->GetCount(); i-- > 0;)
    {
        const int iMachine = s_pxClientMachineHandleList->GetHandle(i);
        if (iMachine >= 0 && static_cast<u32>(iMachine) < s_uMaxNumberOfMachines &&
            s_pxClientMachineStatus[iMachine].HasPlayer(uPlayerGUID))
            return iMachine;
    }
    return -1;
}

void Orvan_Network::QueueToMachine(const Orvan_Message* pxMessage, u32 uMachine)
{
    // Without a buffer manager, as when there is no external network, nothing is queued. Send may
    // release the message right after routing, so the buffer must not depend on the pointer
    // afterwards.
    if (s_pxMsgBuffManager)
        s_pxMsgBuffManager->AddMessage(pxMessage, uMachine);
}

void Orvan_Network::QueueToRemoteMachines(const Orvan_Message* pxMessage, u32 uUnlessListing, bool bCheckListing)
{
    if (!s_pxMsgBuffManager || !s_pxClientMachineHandleList || !s_pxClientMachineStatus)
        return;
    for (u32 i = 0; i < s_pxClientMachineHandleList->GetCount(); ++i)
    {
        const int iMachine = s_pxClientMachineHandleList->GetHandle(i);
        // Leaves out index 0, the local machine, which Route serves itself, along with handles out
        // of range.
        if (iMachine <= 0 || static_cast<u32>(iMachine) >= s_uMaxNumberOfMachines)
            continue;
        // uUnlessListing counts only when bCheckListing is set; the other callers pass 0 and
        // false.
        if (bCheckListing && s_pxClientMachineStatus[iMachine].HasPlayer(uUnlessListing))
            continue;
        QueueToMachine(pxMessage, static_cast<u32>(iMachine));
    }
}

void Orvan_Network::ReportUnknownMachine(u32 uSender)
{
    const u32 uNow = Orvan_Timers::s_uMilliSecondsSinceStart;
    // At most one report in 300000 ms. As the last time starts at 0, a call at 200000 ms stays
    // silent and one at 300001 ms reports. The unsigned difference stays correct when the counter
    // wraps.
    if (uNow - g_uLastUnknownMachineReport <= 300000u)
        return;
    g_uLastUnknownMachineReport = uNow;
    Orvan_CommandConsole::Printf("client machine with Guid %d does not exist. Known machines (%d) have players:-",
                                 static_cast<int>(uSender), static_cast<int>(s_uNumberOfMachines));
    if (s_pxClientMachineHandleList && s_pxClientMachineStatus)
    {
        for (u32 i = s_pxClientMachineHandleList->GetCount(); i-- > 0;)
        {
            const int iMachine = s_pxClientMachineHandleList->GetHandle(i);
            if (iMachine < 0 || static_cast<u32>(iMachine) >= s_uMaxNumberOfMachines)
                continue;
            const Orvan_Network_ClientMachineStatus& rxStatus = s_pxClientMachineStatus[iMachine];
            // Shows just the first GUID of each machine that has players.
            if (rxStatus.uPlayerCount)
                Orvan_CommandConsole::Printf("%d: %d", iMachine, static_cast<int>(rxStatus.auPlayerGuids[0]));
        }
    }
    Orvan_CommandConsole::Printf("This message will not be displayed again for at least 5 minutes");
}

// Delivers by destination. Sets rbReleased when a nested send took over the
// message's release.
void Orvan_Network::Route(Orvan_Message* pxMessage, bool& rbReleased)
{
    // Both can be true at once, when a server also plays locally. One message may then be handled
    // here and queued for other machines as well.
    const bool bServer = s_pfnProject_ServerMessageHandler != nullptr;
    const bool bClient = s_pfnProject_ClientMessageHandler != nullptr;
    const bool bExternal = s_bExternalNetworkActive;
    const u32 uSender = pxMessage->uSender;

    switch (pxMessage->uDestination)
    {
    case Orvan_Message::TO_SERVER:
        if (bServer)
            ServerMessageHandler(pxMessage);
        else if (bExternal)
            QueueToMachine(pxMessage, 0);
        return;
    case Orvan_Message::TO_CLIENT_HANDLER:
        ClientMessageHandler(pxMessage);
        return;
    case Orvan_Message::TO_SENDERS_CLIENT:
        // The destination stays as it is, so a remote client takes this same case. Having no
        // server handler, it delivers locally and passes nothing on.
        if (bClient)
            Orvan_Entity_System::DeliverMessageToClientEntity(pxMessage);
        if (bServer && bExternal)
            QueueToRemoteMachines(pxMessage, 0, false);
        return;
    case Orvan_Message::TO_PLAYER:
        if (bServer)
        {
            // The player meant is the one in uSender. On the local machine the message goes to
            // that GUID directly. For a remote machine the destination becomes TO_LOCAL_PLAYER,
            // and the receiver puts the GUID in place itself. A player that no machine lists gets
            // nothing.
            const int iMachine = FindMachineListing(uSender);
            if (iMachine == 0)
            {
                pxMessage->uDestination = uSender;
                Orvan_Entity_System::DeliverMessageToPlayerEntity(pxMessage);
            }
            else if (iMachine > 0)
            {
                pxMessage->uDestination = Orvan_Message::TO_LOCAL_PLAYER;
                QueueToMachine(pxMessage, static_cast<u32>(iMachine));
            }
        }
        else
            QueueToMachine(pxMessage, 0);
        return;
    case Orvan_Message::TO_LOCAL_PLAYER:
        pxMessage->uDestination = uSender;
        Orvan_Entity_System::DeliverMessageToPlayerEntity(pxMessage);
        return;
    case Orvan_Message::TO_ALL_PLAYERS:
        Orvan_Entity_System::DeliverMessageToAllPlayers(pxMessage);
        if (bServer && bExternal)
            QueueToRemoteMachines(pxMessage, 0, false);
        return;
    case Orvan_Message::TO_OTHER_PLAYERS:
        Orvan_Entity_System::DeliverMessageToOtherPlayers(pxMessage);
        if (bServer && bExternal)
            QueueToRemoteMachines(pxMessage, 0, false);
        return;
    case Orvan_Message::TO_SERVER_AND_ALL_CLIENTS:
        // The server's handler sees a plain TO_SERVER message. The fall-through then readdresses
        // the same message for the clients.
        pxMessage->uDestination = Orvan_Message::TO_SERVER;
        ServerMessageHandler(pxMessage);
        [[fallthrough]];
    case Orvan_Message::TO_ALL_CLIENTS:
        // Changed before queueing, so that each receiver hands it to its client handler and does
        // not start another round to all clients.
        pxMessage->uDestination = Orvan_Message::TO_CLIENT_HANDLER;
        QueueToRemoteMachines(pxMessage, 0, false);
        if (bClient)
        {
            // The nested Send delivers to the local client handler and releases the message, even
            // when it drops it for depth. The outer Send must then leave it alone, or the slot
            // would be returned twice. The time stamp is kept.
            rbReleased = true;
            Send(pxMessage, true, false);
        }
        return;
    case Orvan_Message::TO_REMOTE_CLIENTS:
        pxMessage->uDestination = Orvan_Message::TO_CLIENT_HANDLER;
        if (bExternal)
            QueueToRemoteMachines(pxMessage, 0, false);
        return;
    case Orvan_Message::TO_CLIENTS_BUT_SENDERS:
        pxMessage->uDestination = Orvan_Message::TO_CLIENT_HANDLER;
        // The sender's machine is left out twice over: by listing among the remote machines, and
        // by the test on machine 0 for the local client.
        QueueToRemoteMachines(pxMessage, uSender, true);
        if (bClient && !(s_pxClientMachineStatus && s_pxClientMachineStatus[0].HasPlayer(uSender)))
        {
            rbReleased = true;
            Send(pxMessage, true, false);
        }
        return;
    case Orvan_Message::TO_SENDERS_MACHINE:
    {
        pxMessage->uDestination = Orvan_Message::TO_CLIENT_HANDLER;
        // A remote machine gets the message through its buffer, the local one through a nested
        // Send that also releases it, and an unlisted sender leads to a report only.
        const int iMachine = FindMachineListing(uSender);
        if (iMachine > 0)
            QueueToMachine(pxMessage, static_cast<u32>(iMachine));
        else if (iMachine == 0)
        {
            rbReleased = true;
            Send(pxMessage, true, false);
        }
        else
            ReportUnknownMachine(uSender);
        return;
    }
    default:
        // Other destinations go to the server's entities; a client passes them to the server
        // through buffer 0.
        if (bServer)
            Orvan_Entity_System::DeliverMessageToServerEntity(pxMessage);
        else
            QueueToMachine(pxMessage, 0);
        return;
    }
}

// Stamps the message if asked, routes it, and releases it unless Route has handed the release on.
// True means that it was routed, not that anyone received it. A caller that passes bRelease must
// not touch the message afterwards, even when the result is false.
bool Orvan_Network::Send(Orvan_Message* pxMessage, bool bRelease, bool bStamp)
{
    if (!pxMessage)
        return false;
    // Delivery can run handlers that send again, so calls nest; this limit keeps a loop from
    // exhausting the stack.
    if (g_uSendDepth >= MAX_SEND_DEPTH)
    {
        // Level wiring that loops back on itself: drop, and say so once.
        if (!g_bDepthReported)
        {
            g_bDepthReported = true;
            Orvan_CommandConsole::Printf("Network: message type %u to %u dropped, delivery nested too deep",
                                         static_cast<unsigned>(pxMessage->uType), pxMessage->uDestination);
        }
        // A dropped message is released too, or its pool slot would be lost.
        if (bRelease)
            DestroyMessage(pxMessage);
        return false;
    }
    if (bStamp)
        pxMessage->fTime = Orvan_Timers::s_fServerAbsoluteTime;

    ++g_uSendDepth;
    bool bReleased = false;
    Route(pxMessage, bReleased);
    // The outermost call has finished, so a later loop may be reported again.
    if (--g_uSendDepth == 0)
        g_bDepthReported = false;

    if (bRelease && !bReleased)
        DestroyMessage(pxMessage);
    return true;
}

void Orvan_Network::SendToSpecificMachine(Orvan_Message* pxMessage, unsigned int uPlayerGUID)
{
    if (!pxMessage)
        return;
    // With 999 there is no player to look up, so the message is routed by its own destination.
    if (uPlayerGUID == 999)
    {
        Send(pxMessage, true, true);
        return;
    }
    const int iMachine = GetMachineForPlayer(uPlayerGUID, false);
    // The player's machine decides here, not the destination. Without a listing, or on a client,
    // the lookup gives -1 and the message is released undelivered.
    if (iMachine >= 0)
    {
        pxMessage->fTime = Orvan_Timers::s_fServerAbsoluteTime;
        if (iMachine == 0)
            Orvan_Entity_System::DeliverMessageToClientEntity(pxMessage);
        else
            QueueToMachine(pxMessage, static_cast<u32>(iMachine));
    }
    DestroyMessage(pxMessage);
}

// --- Players and machines -----------------------------------------------------

unsigned int Orvan_Network::GetClientID() { return s_bDedicatedServer ? 999 : s_uInitialClientGuid; }

unsigned int Orvan_Network::GetNewClientGuid(unsigned int uForMachine)
{
    // Machine 0 means the local players, who are numbered upward from s_uInitialClientGuid.
    if (uForMachine == 0)
        return s_uNextClientGuid++;
    // Only the server may number players for other machines.
    if (!s_pfnProject_ServerMessageHandler)
        return 999;
    // Fresh numbers are used until the counter passes 1031: at 1031 the call still returns 1031
    // and leaves 1032. After that a released GUID is reused if entry 0 was released at least 30000
    // ms ago; otherwise counting goes on.
    if (s_uNextGuidForNewClients > 1031 && s_pxGuidRecycler && s_pxGuidRecycler->uCount &&
        Orvan_Timers::s_uMilliSecondsSinceStart - s_pxGuidRecycler->auReleaseTime[0] >= 30000u)
    {
        u32 uGUID = s_pxGuidRecycler->auGuid[0];
        --s_pxGuidRecycler->uCount;
        // The count is already lowered, so i + 1 ends on the last old entry. With 3 entries, the
        // second and third move to places 0 and 1, which keeps their order.
        for (u32 i = 0; i < s_pxGuidRecycler->uCount; ++i)
        {
            s_pxGuidRecycler->auGuid[i] = s_pxGuidRecycler->auGuid[i + 1];
            s_pxGuidRecycler->auReleaseTime[i] = s_pxGuidRecycler->auReleaseTime[i + 1];
        }
        // 999 stands for no GUID, so a recycled 999 is replaced by a fresh number.
        if (uGUID == 999)
            uGUID = s_uNextGuidForNewClients++;
        return uGUID;
    }
    return s_uNextGuidForNewClients++;
}

// The next GetNewClientGuid(0) hands out the first local GUID again.
void Orvan_Network::ResetPlayerStatus() { s_uNextClientGuid = s_uInitialClientGuid; }

int Orvan_Network::GetMachineForPlayer(unsigned int uPlayerGUID, bool bBotFallback)
{
    // Only a server can answer; a client gets -1.
    if (!s_pxMessagePool || !s_pfnProject_ServerMessageHandler)
        return -1;
    const int iMachine = FindMachineListing(uPlayerGUID);
    if (iMachine >= 0)
        return iMachine;
    // With the fallback, a connected bot that no machine lists counts as being on the local
    // machine.
    if (bBotFallback && Project_IsBotConnected(uPlayerGUID))
        return 0;
    return -1;
}

float Orvan_Network::GetLatency() { return s_pxMessagePool ? Platform_GetLatency() : 0.0f; }

const char* Orvan_Network::GetEntityClassificationDesc(unsigned short uClassification)
{
    // Room for the largest 16-bit value, 65535, and its terminator. The next call overwrites the
    // text, so a caller that keeps it must copy it.
    static char s_acBuffer[6];
    std::snprintf(s_acBuffer, sizeof(s_acBuffer), "%u", static_cast<unsigned>(uClassification));
    return s_acBuffer;
}

// --- The engine's handlers ----------------------------------------------------

void Orvan_Network::ServerMessageHandler(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return;
    if (pxMessage->uType == MSG_SKIP_CUTSCENE)
    {
        // The other machines skip too; the requester stays the sender.
        Forward(pxMessage, Orvan_Message::TO_CLIENTS_BUT_SENDERS, 999, false);
        return;
    }
    // The platform layer is asked first, and the project's handler sees only what it declines.
    if (Platform_ServerMessageHandler(pxMessage))
        return;
    if (s_pfnProject_ServerMessageHandler)
        s_pfnProject_ServerMessageHandler(pxMessage);
}

void Orvan_Network::ClientMessageHandler(const Orvan_Message* pxMessage)
{
    // The project can turn a message away before any engine system sees it.
    if (!pxMessage || !Project_ShouldMessageBeHandledOnClient(pxMessage))
        return;
    const u8* pucData = pxMessage->GetData();
    switch (pxMessage->uType)
    {
    case MSG_MIXER_PRESET:
        // The size is tested before the payload is read, so a message that is too short is
        // ignored. The preset is at byte 0 and a float at byte 4.
        if (pxMessage->HasData(8))
            Orvan_Sound_Mixer_System::SetPreset(Orvan_BE_ReadU32(pucData), Orvan_BE_ReadF32(pucData + 4));
        return;
    case MSG_DIALOGUE_A:
    case MSG_DIALOGUE_B:
    case MSG_DIALOGUE_C:
    case MSG_DIALOGUE_D:
        Orvan_Dialogue_System::HandleMessage(pxMessage);
        return;
    case MSG_CLIENT_GUIDS:
        if (pxMessage->HasData(4))
        {
            // Both counters start at the received GUID, so local numbering goes on from there. The
            // flag below ends the wait in StartGame.
            s_uNextClientGuid = s_uInitialClientGuid = Orvan_BE_ReadU32(pucData);
            s_bReceivedValidClientGuids = true;
            Orvan_Timers::UpdateServerAbsoluteTime(pxMessage->fTime, GetLatency(), true);
        }
        return;
    case MSG_DISCONNECTED:
        // The reason is the second word. A message too short to hold it still ends the connection
        // and leaves the earlier reason in place.
        if (pxMessage->HasData(8))
            s_eReasonForDisconnection = Orvan_BE_ReadU32(pucData + 4);
        s_bConnectionOkay = false;
        return;
    case MSG_BEAM:
        Orvan_Beam_System::HandleMessage(pxMessage);
        return;
    case MSG_MUSIC:
    {
        // Seven bytes: the fade as a float, then the track, a flag and a level.
        if (!pxMessage->HasData(7))
            return;
        const f32 fFade = Orvan_BE_ReadF32(pucData);
        const u8 ucTrack = pucData[4];
        // A message for the current track is ignored entirely, so a repeat does not start it
        // again.
        if (ucTrack == Orvan_Music_System::GetCurrentTrack())
            return;
        if (ucTrack == 0)
            Orvan_Music_System::Stop(fFade);
        else
            Orvan_Music_System::Play(ucTrack, pucData[6] / 128.0f, pucData[5] != 0, fFade);
        return;
    }
    // Taken without action, which keeps it from the platform and project handlers below.
    case MSG_TAKEN:
        return;
    case MSG_TEXTURE_ANIMATION:
        Orvan_TextureAnimation_System::HandleMessage(pxMessage);
        return;
    case MSG_SKIP_CUTSCENE:
        Orvan_Cutscene_System::RequestSkipCutscenes();
        return;
    case MSG_TELEPORT:
        Orvan_Teleport_System::HandleClientMessages(pxMessage);
        return;
    case MSG_ATTRACTOR:
        // Without an instance the message is dropped.
        if (Orvan_Attractor_System::s_pxInstance)
            Orvan_Attractor_System::s_pxInstance->HandleMessage(pxMessage);
        return;
    case MSG_STREAMING_BACKGROUND:
        Orvan_StreamingBackgroundSound_System::HandleMessage(pxMessage);
        return;
    default:
        // Types 115 to 117 share one handler. The rest go to the platform layer first, and to the
        // project's handler only if that declines.
        if (pxMessage->uType >= MSG_META_MUSIC_FIRST && pxMessage->uType <= MSG_META_MUSIC_LAST)
        {
            Orvan_MetaMusic_System::HandleMessage(pxMessage);
            return;
        }
        if (Platform_ClientMessageHandler(pxMessage))
            return;
        if (s_pfnProject_ClientMessageHandler)
            s_pfnProject_ClientMessageHandler(pxMessage);
        return;
    }
}
