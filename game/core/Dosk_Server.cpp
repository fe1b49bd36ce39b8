#include "game/core/Dosk_Server.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Server::MessageHandler(const Orvan_Message*) {}
