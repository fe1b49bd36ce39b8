#pragma once
// Dialogue. Only the entry points the message network and the sound system
// use exist so far: nothing is loaded or played.
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_Message;
class Orvan_ProtoSaveBlock;

// The store of the level's dialogue. Holds no in-game state yet.
class Orvan_Dialogue_Handler
{
public:
    void ResetInGameState() {}
    // Marks what is loaded so far as permanent.
    void SetResetPoint() {}
};

class Orvan_Dialogue_System
{
public:
    static Orvan_Dialogue_Handler s_xStorageHandler;
    static void Initialise() {}
    static void Reset() {}
    static void Shutdown() {}
    static void Update() {}
    static void StopAll() {}
    // Set while all sound is paused.
    static bool s_bPaused;
    static void HandleMessage(const Orvan_Message* pxMessage);
};

// Chunk "DLIG": the dialogue's state in a checkpoint. Nothing is saved or
// restored until dialogue exists.
class Orvan_Chunk_Dialogue_InGame : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x47494C44;
    static int Create(Orvan_ProtoSaveBlock* pxBlock);
    int Process(const char* pcBody) const;
};
