#include "engine/sound/Orvan_MetaMusic_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_MetaMusic_System::Initialise() {}
void Orvan_MetaMusic_System::Reset() {}
void Orvan_MetaMusic_System::Shutdown() {}
void Orvan_MetaMusic_System::Update() {}
void Orvan_MetaMusic_System::Pause(bool) {}
void Orvan_MetaMusic_System::PauseAndReleaseSound(bool) {}
void Orvan_MetaMusic_System::Unpause() {}
void Orvan_MetaMusic_System::HandleMessage(const Orvan_Message*) {}
int Orvan_Chunk_MetaMusic::Process(int) const { return 0; }
int Orvan_Chunk_MetaMusic_Ingame_State::Create(Orvan_ProtoSaveBlock&) { return 0; }
int Orvan_Chunk_MetaMusic_Ingame_State::Process(const char*) const { return 0; }
