// The game's fixed answers to the network.
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// With yes for each player, the message buffer's filter lets a message through to any client
// machine that lists at least one player.
bool Orvan_Network::Project_ShouldMessageBeSentToClient(const Orvan_Message*, unsigned int) { return true; }

bool Orvan_Network::Project_ShouldMessageBeHandledOnClient(const Orvan_Message*) { return true; }

bool Orvan_Network::Project_IsBotConnected(unsigned int) { return false; }
