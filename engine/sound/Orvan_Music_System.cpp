#include "engine/sound/Orvan_Music_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Music_TrackID Orvan_Music_System::s_uCurrentTrack = 0;

Orvan_Music_TrackID Orvan_Music_System::GetCurrentTrack() { return s_uCurrentTrack; }

void Orvan_Music_System::Stop(float) { s_uCurrentTrack = 0; }

void Orvan_Music_System::Play(Orvan_Music_TrackID uTrack, float, bool, float) { s_uCurrentTrack = uTrack; }
