#pragma once
// The message network: the pool of messages, their routing between the
// server and client sides, and the engine's own server and client handlers.
// The game runs it as a local server and client in one process, where every
// send is delivered before it returns.
#include "engine/core/Orvan_Types.h"
#include "engine/entity/Orvan_Message.h"

class Orvan_Tracking_Handle_List;
class Orvan_Network_MsgBuffManager;

struct Orvan_Network_ClientMachineStatus
{
    static constexpr u32 MAX_PLAYERS = 4;

    // False, with the console's error line, when the machine is full.
    bool AddPlayer(u32 uGUID);
    bool HasPlayer(u32 uGUID) const;

    u32 uCapacity;
    u32 uPlayerCount;
    u32 auPlayerGuids[MAX_PLAYERS];
};

struct Orvan_Network_QueueNode
{
    Orvan_Message* pxMessage;
    Orvan_Network_QueueNode* pxNext;
};

// The pool: a fixed block of messages and a stack of the free ones.
struct Orvan_Network_MessagePool
{
    static constexpr u32 COUNT = 1000;

    Orvan_Message axMessages[COUNT];
    Orvan_Message* apxFree[COUNT];
    u32 uFreeCount;
    u32 uInUse;
};

class Orvan_Network
{
public:
    typedef void (*MessageHandler)(const Orvan_Message*);

    static constexpr u32 SHARED_BUFFER_SIZE = 1024;
    static constexpr u32 FIRST_CLIENT_GUID = 1000;
    // Synchronous delivery deeper than this is dropped.
    static constexpr u32 MAX_SEND_DEPTH = 64;

    static void Initialise(bool bExternalNetwork, bool bServer, MessageHandler pfnServerHandler,
                           MessageHandler pfnClientHandler, unsigned int uLocalPlayers, unsigned int uMaxPlayers,
                           unsigned int uMachines, const char* pszServerAddress);
    static void Shutdown();
    static void StartGame();
    static void Update();
    static void EndOfFrameUpdate();
    static void BeginClientToServerUpdates() {}
    static void EndClientToServerUpdates() {}

    // Null when the pool is empty or a payload cannot be had. A given payload
    // pointer is used as it is, neither copied nor owned.
    static Orvan_Message* CreateMessage(unsigned short uType, unsigned int uDataSize, unsigned short uClassification,
                                        const void* pData);
    static void DestroyMessage(Orvan_Message* pxMessage);
    static bool Send(Orvan_Message* pxMessage, bool bRelease, bool bStamp);
    static Orvan_Message* DuplicateMessage(const Orvan_Message* pxMessage, bool bSharePayload);
    static void Forward(const Orvan_Message* pxMessage, unsigned int uDestination, unsigned int uSender,
                        bool bGuaranteed);
    static void SendToSpecificMachine(Orvan_Message* pxMessage, unsigned int uPlayerGUID);

    static unsigned int GetClientID();
    static unsigned int GetNewClientGuid(unsigned int uForMachine);
    static void ResetPlayerStatus();
    static int GetMachineForPlayer(unsigned int uPlayerGUID, bool bBotFallback);
    static float GetLatency();
    static const char* GetEntityClassificationDesc(unsigned short uClassification);
    static bool IsExternalNetworkActive() { return s_bExternalNetworkActive; }
    static bool IsServer() { return s_pfnProject_ServerMessageHandler != nullptr; }
    static bool HasClientHandler() { return s_pfnProject_ClientMessageHandler != nullptr; }
    // Messages in use, for tests and diagnostics.
    static u32 GetMessagesInUse();

    static void ServerMessageHandler(const Orvan_Message* pxMessage);
    static void ClientMessageHandler(const Orvan_Message* pxMessage);

    // Console part; the transport is empty on this console.
    static void PlatformInitialise();
    static void PlatformShutdown();
    static void PlatformUpdate();
    static bool PlatformStartServer();
    static void PlatformStartClient(const char* pszServerAddress);
    static void PlatformStopClient();
    static void PlatformStopServer();
    static void Platform_SendMessageToServer(const Orvan_Message* pxMessage);
    static void Platform_SendMessageToClientMachine(const Orvan_Message* pxMessage, int iMachine);
    static void Platform_LockMessageQueue();
    static void Platform_UnlockMessageQueue();
    static void Platform_EndOfFrame();
    static void Platform_StartGame();
    static float Platform_GetLatency();
    static bool Platform_ClientMessageHandler(const Orvan_Message* pxMessage);
    static bool Platform_ServerMessageHandler(const Orvan_Message* pxMessage);

    // The game's answers.
    static bool Project_ShouldMessageBeSentToClient(const Orvan_Message* pxMessage, unsigned int uPlayerGUID);
    static bool Project_ShouldMessageBeHandledOnClient(const Orvan_Message* pxMessage);
    static bool Project_IsBotConnected(unsigned int uPlayerGUID);

    static bool s_bServer;
    static bool s_bExternalNetworkActive;
    static bool s_bIsPlayingOnInternet;
    static bool s_bDedicatedServer;
    static bool s_bSendThisFrame;
    static bool s_bReadyForMessages;
    static bool s_bReceivedValidClientGuids;
    static bool s_bWaitingForConnection;
    static bool s_bConnectionOkay;
    static u32 s_uNumberOfPlayers;
    static u32 s_uMaxNumberOfPlayers;
    static u32 s_uNumberOfMachines;
    static u32 s_uMaxNumberOfMachines;
    static u32* s_pxPlayerInfo;
    static u32 s_uNextClientGuid;
    static u32 s_uInitialClientGuid;
    static u32 s_uNextGuidForNewClients;
    static u32 s_eReasonForDisconnection;
    static u32 s_uTimeOfLastMessageReceived;
    static f32 s_fTimeSinceLastClientUpdates;
    static MessageHandler s_pfnProject_ServerMessageHandler;
    static MessageHandler s_pfnProject_ClientMessageHandler;
    static const Orvan_WChar s_awcHostName[];
    static Orvan_Network_MessagePool* s_pxMessagePool;
    static Orvan_Network_ClientMachineStatus* s_pxClientMachineStatus;
    static Orvan_Tracking_Handle_List* s_pxClientMachineHandleList;
    static Orvan_Network_MsgBuffManager* s_pxMsgBuffManager;

    // Released client GUIDs (external network only).
    struct GuidRecycler
    {
        static constexpr u32 CAPACITY = 32;
        u32 auGuid[CAPACITY];
        u32 auReleaseTime[CAPACITY];
        u32 uCount;
    };
    static GuidRecycler* s_pxGuidRecycler;

private:
    static void Route(Orvan_Message* pxMessage, bool& rbReleased);
    static void QueueToMachine(const Orvan_Message* pxMessage, u32 uMachine);
    static void QueueToRemoteMachines(const Orvan_Message* pxMessage, u32 uUnlessListing, bool bCheckListing);
    static int FindMachineListing(u32 uPlayerGUID);
    static void ReportUnknownMachine(u32 uSender);
    static void FreeQueue(bool bDeliver);
};

extern Orvan_Network_QueueNode* g_pxMessageQueue;
extern Orvan_Network_QueueNode* g_pxMessageQueueLast;
