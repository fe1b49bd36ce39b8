#include "engine/cutscene/Orvan_Dialogue_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Dialogue_System::HandleMessage(const Orvan_Message*) {}

Orvan_Dialogue_Handler Orvan_Dialogue_System::s_xStorageHandler;
bool Orvan_Dialogue_System::s_bPaused = false;

int Orvan_Chunk_Dialogue_InGame::Create(Orvan_ProtoSaveBlock*) { return 0; }

int Orvan_Chunk_Dialogue_InGame::Process(const char*) const { return 0; }
