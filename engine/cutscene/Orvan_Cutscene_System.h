#pragma once
// Cutscenes. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Cutscene_System
{
public:
    static void Update() {}
    // True when the running cutscenes may be skipped; none run yet.
    static bool CheckAndRequestSkipCutscenes(float) { return false; }
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // Asks the running cutscenes to skip.
    static void RequestSkipCutscenes();

    // Set while a cutscene plays its own sound track; none does yet.
    static bool s_bPlayingSoundTrack;
};

// Chunk "CTAC": a cutscene actor. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Actor : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};

// Chunk "DLLN": a dialogue line. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Dialogue_Line : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "CTTR": a cutscene track. Until its reader is built the chunk is skipped.
class Orvan_Chunk_CutsceneTrack : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};

// Chunk "CUTS": a cutscene. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Cutscene : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};

// Chunk "CTAT": a cutscene attachment. Until its reader is built the chunk is skipped.
class Orvan_Chunk_CutsceneAttachment : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};

// Chunk "SUBT": movie subtitles. Until its reader is built the chunk is skipped.
class Orvan_Chunk_FMVSubtitles : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "DLLT": a dialogue line template. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Dialogue_Line_Template : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "DLEV": a dialogue event. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Dialogue_Event : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "CTEV": a cutscene event. Until its reader is built the chunk is skipped.
class Orvan_Chunk_CutsceneEvent : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};
