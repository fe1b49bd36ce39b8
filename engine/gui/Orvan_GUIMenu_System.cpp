#include "engine/gui/Orvan_GUIMenu_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_GUIMenu_System::Initialise() {}

void Orvan_GUIMenu_System::Reset() {}

void Orvan_GUIMenu_System::Shutdown() {}

bool Orvan_GUIMenu_System::LoadMenuText(const char*, unsigned int, int, bool)
{
    return false;
}

int Orvan_Chunk_GUIMenu_AnimatorSequences::Process(int) const
{
    return 0;
}

int Orvan_Chunk_GUIMenu::Process(int) const
{
    return 0;
}

int Orvan_Chunk_GUIMenu_Audio::Process(int) const
{
    return 0;
}

bool Orvan_GUIMenu_System::OpenMenuPage(unsigned int, bool, bool) { return false; }
