#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_StreamingBackgroundSound_System::Initialise() {}
void Orvan_StreamingBackgroundSound_System::Reset() {}
void Orvan_StreamingBackgroundSound_System::Shutdown() {}
void Orvan_StreamingBackgroundSound_System::Pause() {}
void Orvan_StreamingBackgroundSound_System::Unpause() {}
void Orvan_StreamingBackgroundSound_System::StopAll() {}
void Orvan_StreamingBackgroundSound_System::Update() {}
void Orvan_StreamingBackgroundSound_System::NotifyMusicStarting(bool) {}
void Orvan_StreamingBackgroundSound_System::HandleMessage(const Orvan_Message*) {}
int Orvan_Chunk_StreamingBackgroundSound::Process(int) const { return 0; }
int Orvan_Chunk_StreamingBackgroundSound_InGame::Create(Orvan_ProtoSaveBlock*) { return 0; }
int Orvan_Chunk_StreamingBackgroundSound_InGame::Process(const char*) const { return 0; }
