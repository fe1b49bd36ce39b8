#pragma once
// The menus' feedback sounds: one sound event name hash per kind, read from
// the "UIAU" chunk of the GUI audio file.
#include "engine/core/Orvan_Types.h"

class Orvan_Chunk_Stream;

enum Orvan_GUIMenu_Audio_Type : u32
{
    GUIAUDIO_FOCUS_MOVED = 0,
    GUIAUDIO_ACCEPT = 1,
    GUIAUDIO_BACK = 2,
    GUIAUDIO_TOGGLE = 3,
    GUIAUDIO_REFUSED = 4,
    GUIAUDIO_POINTER_FOCUS = 5,
    GUIAUDIO_COUNT = 6,
};

class Orvan_GUIMenu_Audio
{
public:
    static void Initialise();
    static void Shutdown() {}
    static void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    // Once, at the current camera's position; nothing for an unknown kind,
    // a hash of 0 or an event that is not loaded.
    static void Play(u32 eType);

    static u32 s_uSoundEventHash[GUIAUDIO_COUNT];
    // Told of every kind asked for (tests watch the menus' feedback).
    static void (*s_pfnPlayObserver)(u32 eType);
};
