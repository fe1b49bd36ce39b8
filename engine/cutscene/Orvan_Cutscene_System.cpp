#include "engine/cutscene/Orvan_Cutscene_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Cutscene_System::Initialise() {}

void Orvan_Cutscene_System::Reset() {}

void Orvan_Cutscene_System::Shutdown() {}

void Orvan_Cutscene_System::RequestSkipCutscenes() {}

bool Orvan_Cutscene_System::s_bPlayingSoundTrack = false;

int Orvan_Chunk_Actor::Process(int)
{
    return 0;
}

int Orvan_Chunk_Dialogue_Line::Process(int) const
{
    return 0;
}

int Orvan_Chunk_CutsceneTrack::Process(int)
{
    return 0;
}

int Orvan_Chunk_Cutscene::Process(int)
{
    return 0;
}

int Orvan_Chunk_CutsceneAttachment::Process(int)
{
    return 0;
}

int Orvan_Chunk_FMVSubtitles::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Dialogue_Line_Template::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Dialogue_Event::Process(int) const
{
    return 0;
}

int Orvan_Chunk_CutsceneEvent::Process(int)
{
    return 0;
}
