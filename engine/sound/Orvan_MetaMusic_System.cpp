#include "engine/sound/Orvan_MetaMusic_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_MetaMusic_System::HandleMessage(const Orvan_Message*) {}

int Orvan_Chunk_MetaMusic_Ingame_State::Create(Orvan_ProtoSaveBlock&) { return 0; }

int Orvan_Chunk_MetaMusic_Ingame_State::Process(const char*) const { return 0; }
