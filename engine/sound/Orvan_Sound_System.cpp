#include "engine/sound/Orvan_Sound_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

int Orvan_Sound_System::LoadSoundFromResourceFile(int, int, unsigned int, const char*) { return 0; }

void Orvan_Sound_System::LoadSoundIDMapping(Orvan_Sound_ID, Orvan_Sound_ID, unsigned int) {}

Orvan_Sound_Properties* Orvan_Sound_System::GetSoundPropertiesByID(Orvan_Sound_ID) { return nullptr; }

Orvan_Sound_ID Orvan_Sound_System::GetSoundIDFromHash(unsigned int) { return 0; }

void Orvan_Sound_System::PlayOneShotSound(Orvan_Sound_ID, const Orvan_Vector_3*, float, float, float, float) {}

void Orvan_Sound_System::Initialise() {}

void Orvan_Sound_System::Reset() {}

void Orvan_Sound_System::Shutdown() {}

int Orvan_Sound_System::s_iPauseCount = 0;

void Orvan_Sound_System::PauseAllSystems(bool) { ++s_iPauseCount; }

void Orvan_Sound_System::UnpauseAllSystems()
{
    if (s_iPauseCount > 0)
    {
        --s_iPauseCount;
    }
}

int Orvan_Chunk_SoundEvent_Mapping::Process(int) const
{
    return 0;
}

int Orvan_Chunk_SoundEvent_Phonon::Process(int) const
{
    return 0;
}

int Orvan_Chunk_SoundEvent_Sample::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Phonons::Process(int) const
{
    return 0;
}

int Orvan_Chunk_StreamingBackgroundSound::Process(int) const
{
    return 0;
}

int Orvan_Chunk_SoundEvent_GlobalSettings::Process(int) const
{
    return 0;
}

int Orvan_Chunk_MetaMusic::Process(int) const
{
    return 0;
}

int Orvan_Chunk_SoundEvent_Event::Process(int) const
{
    return 0;
}

int Orvan_Chunk_SoundEvent_Mixer::Process(int) const
{
    return 0;
}

bool Orvan_Sound_System::s_bUseAutomaticSoundCentre = true;

int Orvan_Chunk_ResourceFile_Wii_StreamedSounds::Process(const Orvan_Chunk_Header&, int) { return 0; }
