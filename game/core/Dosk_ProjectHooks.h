#pragma once
// The game's part of engine operations, installed at start-up in the
// engine's hook table (Orvan_Core::s_xProjectHooks): its checkpoint chunks,
// its creation of client halves from messages, its disc-error text and its
// part of the rumble system.
class Orvan_Chunk_Header;
struct Orvan_Message;
class Orvan_ProtoSaveBlock;

class Dosk_ProjectHooks
{
public:
    // Installs the table and registers the game's entity factories.
    static void Install();

    static bool AddSaveHeader(Orvan_ProtoSaveBlock& rxBlock);
    // The upgrade and statistics chunks.
    static bool SaveToBuffer(Orvan_ProtoSaveBlock& rxBlock);
    // One of those chunks (the header is read); false for another id.
    static bool LoadFromBuffer(const Orvan_Chunk_Header* pxHeader, const char*& rpcPosition, const char* pcEnd);
    static void ResetBeforeLoad();
    // True when the message is the game's to make a client half from, or
    // one that reaches no client half not made yet.
    static bool ClientCreateEntity(const Orvan_Message* pxMessage);
};
