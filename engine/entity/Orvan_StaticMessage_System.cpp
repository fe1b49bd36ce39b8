#include "engine/entity/Orvan_StaticMessage_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_StaticMessage_Handler Orvan_StaticMessage_System::s_xHandler;
Orvan_StaticMessage_System::MessageFilterCallback Orvan_StaticMessage_System::s_pfnMessageFilterCallback = nullptr;

void Orvan_StaticMessage_Handler::SendMessages(int, unsigned int, float) {}

void Orvan_StaticMessage_System::Update() {}

void Orvan_StaticMessage_System::Initialise() {}

void Orvan_StaticMessage_System::Reset() {}

void Orvan_StaticMessage_System::Shutdown() {}

int Orvan_Chunk_StaticMessages::Process(int)
{
    return 0;
}
