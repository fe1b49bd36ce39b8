// The network's console part. This console has no transport: the game runs
// server and client in one process.
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"

// Answers the engine's platform hooks for networking with empty bodies, so starting, updating,
// sending and locking do no work here. The hooks that return a value give fixed answers, and no
// state is kept between calls, so their order does not matter to this code.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Network::PlatformInitialise() {}
void Orvan_Network::PlatformShutdown() {}
void Orvan_Network::PlatformUpdate() {}
// Reports success though nothing is started, so a caller that tests the result goes on.
bool Orvan_Network::PlatformStartServer() { return true; }
void Orvan_Network::PlatformStartClient(const char*) {}
void Orvan_Network::PlatformStopClient() {}
void Orvan_Network::PlatformStopServer() {}
void Orvan_Network::Platform_SendMessageToServer(const Orvan_Message*) {}
void Orvan_Network::Platform_SendMessageToClientMachine(const Orvan_Message*, int) {}
void Orvan_Network::Platform_LockMessageQueue() {}
void Orvan_Network::Platform_UnlockMessageQueue() {}
void Orvan_Network::Platform_EndOfFrame() {}
void Orvan_Network::Platform_StartGame() {}
float Orvan_Network::Platform_GetLatency() { return 0.0f; }
bool Orvan_Network::Platform_ClientMessageHandler(const Orvan_Message*) { return false; }
bool Orvan_Network::Platform_ServerMessageHandler(const Orvan_Message*) { return false; }
