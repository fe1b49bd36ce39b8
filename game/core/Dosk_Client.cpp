#include "game/core/Dosk_Client.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Client::MessageHandler(const Orvan_Message*) {}
