#include "engine/sound/Orvan_Phonon_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Phonon_Handler Orvan_Phonon_System::s_xHandler;
u32 Orvan_Phonon_System::s_uNextGuid = FIRST_GUID;
bool Orvan_Phonon_System::s_bDisablePhonons = false;
u32 Orvan_Phonon_System::s_uNumPlayingPhonons = 0;

Orvan_Phonon_Handler::~Orvan_Phonon_Handler() {}
void Orvan_Phonon_System::Silence() {}
void Orvan_Phonon_System::Reset() {}
void Orvan_Phonon_System::Shutdown() {}
void Orvan_Phonon_System::UpdateAll() {}
int Orvan_Chunk_SoundEvent_Phonon::Process(int) const { return 0; }
