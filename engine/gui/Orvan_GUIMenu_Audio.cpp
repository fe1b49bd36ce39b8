/*
 * Plays one sound event per kind of menu feedback from a shared table of name hashes. The table
 * starts at zero, is filled either from a stream or by the chunk's Process, and is read by Play,
 * which looks the event up and starts it at the camera's position. Loading has to come after
 * Initialise, since that clears every entry.
 */
#include "engine/gui/Orvan_GUIMenu_Audio.h"

#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/sound/Orvan_Sound_Event_System.h"

u32 Orvan_GUIMenu_Audio::s_uSoundEventHash[GUIAUDIO_COUNT] = {};
void (*Orvan_GUIMenu_Audio::s_pfnPlayObserver)(u32) = nullptr;

void Orvan_GUIMenu_Audio::Initialise()
{
    for (u32& u : s_uSoundEventHash)
        u = 0;
}

void Orvan_GUIMenu_Audio::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    u32 uCount = 0;
    rxStream >> uCount;
    for (u32 i = 0; i < uCount && i < GUIAUDIO_COUNT; ++i)
        rxStream >> s_uSoundEventHash[i];
}

void Orvan_GUIMenu_Audio::Play(u32 eType)
{
    if (eType >= GUIAUDIO_COUNT)
        return;
    // The observer hears of every valid kind, even one that stays silent because its hash is 0.
    if (s_pfnPlayObserver)
        s_pfnPlayObserver(eType);
    if (s_uSoundEventHash[eType] == 0)
        return;
    const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(s_uSoundEventHash[eType], false);
    if (!pxEvent)
        return;
    const Orvan_Vector_3 xPosition = Orvan_Camera::GetPosition();
    Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xPosition, 1.0f);
}

int Orvan_Chunk_GUIMenu_Audio::Process(int iFile) const
{
    if (static_cast<i32>(m_uVersion) > 0)
    {
        Orvan_ChunkLoading_System::RefuseVersion(iFile, *this);
        return 0;
    }
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(BASE_LENGTH));
    // The hashes are taken only when the chunk holds all it promises.
    u32 uCount = 0;
    xBody >> uCount;
    // Entries past the table are ignored: a count of 9 keeps 6, so 24 bytes must fit, and the
    // table is untouched until that is known.
    const u32 uKept = uCount < GUIAUDIO_COUNT ? uCount : GUIAUDIO_COUNT;
    if (xBody.HasFailed() || !xBody.Fits(uKept, 4))
    {
        Orvan_ChunkLoading_System::Refuse(iFile, "UIAU", "%u sound names do not fit the chunk", uCount);
        return 0;
    }
    for (u32 i = 0; i < uKept; ++i)
        xBody >> Orvan_GUIMenu_Audio::s_uSoundEventHash[i];
    return 0;
}
