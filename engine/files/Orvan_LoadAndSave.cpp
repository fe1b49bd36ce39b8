/*
 * Writes the running game's state into a save block as a row of chunks and restores it from such a
 * block. Saving puts the project's header first, then the engine's chunks, the project's own
 * chunks and the terminator. Loading checks the magic, optionally resets the running systems, then
 * walks from chunk to chunk by their stored sizes, giving known ids to engine readers and the
 * others to the project. The project takes part through hooks in Orvan_Core, which may be unset.
 */
#include "engine/files/Orvan_LoadAndSave.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/effects/Orvan_Decal_System.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/physics/Orvan_Dynamics_System.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"

#include <cctype>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_LoadAndSave::SaveToBuffer(Orvan_ProtoSaveBlock& rxBlock)
{
    Project_AddHeader(rxBlock);
    Orvan_Chunk_StaticMessages_InGame::Create(rxBlock);
    // One chunk is written for each entity in the list; those already marked destroyed are left
    // out, so a load does not bring them back.
    Orvan_Entity_Server::s_xList.GetClassified().Walk([&rxBlock](Orvan_Entity_Server* pxEntity) {
        if (!pxEntity->IsDestroyed())
            Orvan_Chunk_Entity::Create(pxEntity, rxBlock);
    });
    Orvan_Chunk_MetaMusic_Ingame_State::Create(rxBlock);
    Orvan_Chunk_StreamingBackgroundSound_InGame::Create(&rxBlock);
    Orvan_Chunk_Dialogue_InGame::Create(&rxBlock);
    Orvan_Chunk_Attractors_InGame::Create(&rxBlock);
    // When the project's part fails, no terminator is added and the save is reported as failed.
    if (!Project_SaveToBuffer(rxBlock))
        return false;
    // A checkpoint that lost a piece for want of room is no checkpoint.
    return rxBlock.AddOrvanTerminator() && !rxBlock.HasOverflowed();
}

namespace
{
// The magic's first five letters in any case.
bool HasMagic(const Orvan_ProtoSaveBlock& rxBlock)
{
    // The used length must cover the whole magic although five letters are compared, because
    // loading steps over its full length.
    const u8* pucStart = rxBlock.GetStart();
    if (!pucStart || rxBlock.GetUsed() < Orvan_ProtoSaveBlock::MAGIC_LENGTH)
        return false;
    for (int i = 0; i < 5; ++i)
    {
        if (std::tolower(pucStart[i]) != std::tolower(static_cast<u8>(Orvan_ProtoSaveBlock::s_acMagic[i])))
            return false;
    }
    return true;
}

// Clears the state that the chunks are about to fill, the project's last, after the engine
// systems.
void ResetBeforeLoad()
{
    Orvan_Entity_System::Reset();
    Orvan_StaticMessage_System::ResetDelayedMessages();
    Orvan_Decal_System::Reset();
    Orvan_PFX_System::ClearAllEffects();
    Orvan_Dialogue_System::s_xStorageHandler.ResetInGameState();
    Orvan_Dialogue_System::StopAll();
    Orvan_Dynamics_System::Reset();
    Orvan_LoadAndSave::Project_ResetBeforeLoad();
}

// Copies the parsed header into the base part of a fresh T, so that T's Process finds its size,
// version and extra words there. Its result is not looked at: a reader that refuses its chunk does
// not stop the load.
template <class T> void ProcessEngineChunk(const Orvan_Chunk_Header& rxHeader, const char* pcBody)
{
    T xChunk;
    static_cast<Orvan_Chunk_Header&>(xChunk) = rxHeader;
    xChunk.Process(pcBody);
}

// Fails the load with one line naming the chunk.
bool Refuse(u32 uID, const char* pszProblem)
{
    char acTag[5];
    for (int i = 0; i < 4; ++i)
    {
        // The lowest byte comes first, so the id 0x44434241 prints as 'ABCD'. Unprintable bytes
        // become '?' to keep the console line readable.
        const char c = static_cast<char>(uID >> (8 * i));
        acTag[i] = std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    acTag[4] = 0;
    Orvan_CommandConsole::Printf("Checkpoint: '%s' %s; the rest is not loaded", acTag, pszProblem);
    // The fixed false lets the loader report and leave in one statement.
    return false;
}
} // namespace

bool Orvan_LoadAndSave::LoadFromBuffer(const Orvan_ProtoSaveBlock& rxBlock, bool bResetFirst)
{
    // Tested before the reset, so a block without the magic leaves the running game untouched. A
    // failure further on does not undo the reset or the chunks already processed.
    if (!HasMagic(rxBlock))
        return false;
    if (bResetFirst)
        ResetBeforeLoad();

    const char* const pcStart = reinterpret_cast<const char*>(rxBlock.GetStart());
    const char* const pcEnd = pcStart + rxBlock.GetUsed();
    const char* pcAt = pcStart + Orvan_ProtoSaveBlock::MAGIC_LENGTH;
    for (;;)
    {
        // Reading stops at the used bytes, also when the terminator did not fit.
        if (pcEnd - pcAt < 4)
        {
            Orvan_CommandConsole::Printf("Checkpoint: the block ends without its terminator");
            return false;
        }
        const u32 uID = Orvan_BE_ReadU32(pcAt);
        // An id of 0 is the terminator and the only successful way out; bytes after it are not
        // read.
        if (uID == 0)
            return true;
        // Entity chunks have a longer header, whose additional words go into m_auExtra below. The
        // others use the base length.
        const u32 uHeaderLength = uID == Orvan_Chunk_Entity::ID ? Orvan_Chunk_Entity::HEADER_LENGTH
                                                                : Orvan_Chunk_Header::BASE_LENGTH;
        if (static_cast<u64>(pcEnd - pcAt) < uHeaderLength)
            return Refuse(uID, "breaks off in its header");
        Orvan_Chunk_Header xHeader;
        xHeader.m_uID = uID;
        xHeader.m_uSize = Orvan_BE_ReadU32(pcAt + 4);
        xHeader.m_uVersion = Orvan_BE_ReadU32(pcAt + 8);
        xHeader.m_uFlags = Orvan_BE_ReadU32(pcAt + 12);
        for (u32 i = 0; i < (uHeaderLength - Orvan_Chunk_Header::BASE_LENGTH) / 4; ++i)
            xHeader.m_auExtra[i] = Orvan_BE_ReadU32(pcAt + Orvan_Chunk_Header::BASE_LENGTH + 4 * i);
        // The size counts the header too. The lower limit also makes each pass move forward, so a
        // size of 0 cannot hold the loop in place; the upper one keeps the chunk's end inside the
        // block.
        if (xHeader.m_uSize < uHeaderLength || xHeader.m_uSize > static_cast<u64>(pcEnd - pcAt))
            return Refuse(uID, "has a size that does not fit the block");

        // With a 16-byte header and a size of 40, a chunk at offset 100 has its body at 116 and
        // the next chunk at 140.
        const char* const pcChunkEnd = pcAt + xHeader.m_uSize;
        const char* const pcBody = pcAt + uHeaderLength;
        switch (uID)
        {
        case Orvan_Chunk_Entity::ID: ProcessEngineChunk<Orvan_Chunk_Entity>(xHeader, pcBody); break;
        case Orvan_Chunk_StaticMessages_InGame::ID:
            ProcessEngineChunk<Orvan_Chunk_StaticMessages_InGame>(xHeader, pcBody);
            break;
        case Orvan_Chunk_MetaMusic_Ingame_State::ID:
            ProcessEngineChunk<Orvan_Chunk_MetaMusic_Ingame_State>(xHeader, pcBody);
            break;
        case Orvan_Chunk_StreamingBackgroundSound_InGame::ID:
            ProcessEngineChunk<Orvan_Chunk_StreamingBackgroundSound_InGame>(xHeader, pcBody);
            break;
        case Orvan_Chunk_Dialogue_InGame::ID: ProcessEngineChunk<Orvan_Chunk_Dialogue_InGame>(xHeader, pcBody); break;
        case Orvan_Chunk_Attractors_InGame::ID:
            ProcessEngineChunk<Orvan_Chunk_Attractors_InGame>(xHeader, pcBody);
            break;
        default:
        {
            // The project's reader starts just after the id, at the size word, not at the body. It
            // may move this local position freely, since the walk goes on from pcChunkEnd.
            const char* pcPosition = pcAt + 4;
            if (!Project_LoadFromBuffer(&xHeader, pcPosition, pcChunkEnd))
                return Refuse(uID, "is not a checkpoint chunk");
            break;
        }
        }
        // The next chunk follows this one's size, whatever its reader took.
        pcAt = pcChunkEnd;
    }
}

bool Orvan_LoadAndSave::Project_AddHeader(Orvan_ProtoSaveBlock& rxBlock)
{
    const auto pfnHook = Orvan_Core::s_xProjectHooks.pfnAddSaveHeader;
    // Without a hook there is nothing to add, which counts as success.
    return pfnHook ? pfnHook(rxBlock) : true;
}

bool Orvan_LoadAndSave::Project_SaveToBuffer(Orvan_ProtoSaveBlock& rxBlock)
{
    const auto pfnHook = Orvan_Core::s_xProjectHooks.pfnSaveToBuffer;
    // An unset hook must give true here, or SaveToBuffer would fail for a project with no state of
    // its own.
    return pfnHook ? pfnHook(rxBlock) : true;
}

bool Orvan_LoadAndSave::Project_LoadFromBuffer(const Orvan_Chunk_Header* pxHeader, const char*& rpcPosition,
                                               const char* pcEnd)
{
    const auto pfnHook = Orvan_Core::s_xProjectHooks.pfnLoadFromBuffer;
    // Here an unset hook gives false: nobody knows the chunk, and LoadFromBuffer then refuses it
    // and stops.
    return pfnHook && pfnHook(pxHeader, rpcPosition, pcEnd);
}

void Orvan_LoadAndSave::Project_ResetBeforeLoad()
{
    if (const auto pfnHook = Orvan_Core::s_xProjectHooks.pfnResetBeforeLoad)
        pfnHook();
}
