#include "engine/entity/Orvan_StaticMessage_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_StaticMessage_Handler Orvan_StaticMessage_System::s_xHandler;

static bool (*g_pfnMessageFilterCallback)(const Orvan_StaticMessage*) = nullptr;

void Orvan_StaticMessage_System::SetMessageFilterCallback(bool (*pfnFilter)(const Orvan_StaticMessage*))
{
    g_pfnMessageFilterCallback = pfnFilter;
}

void Orvan_StaticMessage_Handler::SendMessages(int, unsigned int, float) {}

void Orvan_StaticMessage_System::Update() {}

void Orvan_StaticMessage_System::Initialise() {}

void Orvan_StaticMessage_System::Reset() {}

void Orvan_StaticMessage_System::Shutdown() {}

int Orvan_Chunk_StaticMessages::Process(int)
{
    return 0;
}
