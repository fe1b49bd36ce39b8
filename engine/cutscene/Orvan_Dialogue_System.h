#pragma once
// Dialogue. Its data is loaded and kept; nothing plays it yet.
#include "engine/cutscene/Orvan_Dialogue.h"
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_Message;
class Orvan_ProtoSaveBlock;

class Orvan_Dialogue_System
{
public:
    static Orvan_Dialogue_Handler s_xStorageHandler;
    static void Initialise() {}
    // Drops the level's dialogue (what is not permanent).
    static void Reset();
    // Drops all dialogue.
    static void Shutdown();
    // A line is being deleted: nothing may show it any more.
    static void RemoveCurrentDialogueLine(const Orvan_Dialogue_Line* pxLine);
    static void Update() {}
    static void StopAll() {}
    // Set while all sound is paused.
    static bool s_bPaused;
    static void HandleMessage(const Orvan_Message* pxMessage);
};

// Chunk "DLIG": the dialogue's state in a checkpoint: the last index of
// every cycling event, by name hash. Nothing is written when none cycles.
class Orvan_Chunk_Dialogue_InGame : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x47494C44;
    static int Create(Orvan_ProtoSaveBlock* pxBlock);
    int Process(const char* pcBody) const;
};
