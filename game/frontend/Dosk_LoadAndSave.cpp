/*
 * Keeps the game's save image in memory and moves it between the running game, the checkpoint
 * logic and the profile operations. An image is the magic, the checkpoint chunks, a terminator,
 * then a profile tail of chunks with a terminator of its own. DoSave fills the blocks; DoLoad and
 * DoRestoreCheckpoint apply one through the game core or by its tail alone, as
 * s_bSaveReturnsToCheckpoint says. A tail is walked by its chunk sizes before it is read, and a
 * refused one is undone through AppliedState. The slot table at the end holds the texts shown for
 * each profile.
 */
#include "game/frontend/Dosk_LoadAndSave.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Episode_Descriptions.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/frontend/Dosk_SaveChunk.h"
#include "game/objects/Dosk_ServerEntity_Respawn.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// The main block takes saves that are not mid-level, the mid-level block is the one the profile
// operations work on, and the spare block is where an image is built before it replaces either.
Orvan_StaticSaveBlock* Dosk_LoadAndSave::s_pxMainSaveBlock = nullptr;
Orvan_StaticSaveBlock* Dosk_LoadAndSave::s_pxMidLevelSaveBlock = nullptr;
Orvan_StaticSaveBlock* Dosk_LoadAndSave::s_pxSpareSaveBlock = nullptr;
bool Dosk_LoadAndSave::s_bDoneSave = false;
bool Dosk_LoadAndSave::s_bGameInProgress = false;
bool Dosk_LoadAndSave::s_bHasMidLevelSave = false;
bool Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = false;
bool Dosk_LoadAndSave::s_bIsGameLoadedCallback = false;
bool Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = false;
char Dosk_LoadAndSave::s_szLevelFileName[LEVEL_FILE_NAME_SIZE] = "";

namespace
{
using PLS = Dosk_PlayerProfileLoadAndSave;
// A terminator takes 16 bytes, though only its first four, the id 0, are tested.
constexpr u32 TERMINATOR = 16;
constexpr u16 MSG_TELEPORT = 0x88;

// An empty block: the magic, a terminator, and zeros behind them.
Orvan_StaticSaveBlock* MakeBlock()
{
    Orvan_StaticSaveBlock* pxBlock = new Orvan_StaticSaveBlock(static_cast<int>(Dosk_LoadAndSave::BLOCK_SIZE));
    if (pxBlock->GetStart())
        std::memset(pxBlock->GetStart(), 0, pxBlock->GetCapacity());
    pxBlock->Clear(true);
    pxBlock->AddOrvanTerminator();
    return pxBlock;
}

bool HasMagic(const u8* p, u32 uLength)
{
    if (!p || uLength < Orvan_ProtoSaveBlock::MAGIC_LENGTH)
        return false;
    // Letter case is ignored on both sides.
    for (u32 i = 0; i < Orvan_ProtoSaveBlock::MAGIC_LENGTH; ++i)
        if (std::tolower(p[i]) != std::tolower(static_cast<u8>(Orvan_ProtoSaveBlock::s_acMagic[i])))
            return false;
    return true;
}

// Steps from uAt by the chunks' sizes to the first id 0 within uLength:
// the offset behind that terminator, 0 when a chunk does not fit (or, with
// bAligned, has a size that is no multiple of 4) or no terminator comes.
u32 WalkToTerminator(const u8* p, u32 uAt, u32 uLength, bool bAligned)
{
    // Room is measured as uLength - uAt, which cannot overflow the way a sum of offset and chunk
    // size could; the first test keeps the subtraction from wrapping. From offset 8, a chunk of
    // size 40 leads to 48, and an id 0 there returns 64 if at least 16 bytes are left.
    while (uAt <= uLength && uLength - uAt >= 4)
    {
        if (Orvan_BE_ReadU32(p + uAt) == 0)
            return uLength - uAt >= TERMINATOR ? uAt + TERMINATOR : 0;
        if (uLength - uAt < 8)
            return 0;
        const u32 uSize = Orvan_BE_ReadU32(p + uAt + 4);
        // The lower bound also keeps the walk moving: a chunk of size 0 would leave uAt where it
        // is and the loop would never end.
        if (uSize < Orvan_Chunk_Header::BASE_LENGTH || uSize > uLength - uAt || (bAligned && uSize % 4))
            return 0;
        uAt += uSize;
    }
    return 0;
}

// The profile tail at uTail holds together: 'dhsl' first, game chunks that
// fit, and the second terminator.
bool TailHoldsTogether(const u8* p, u32 uTail, u32 uLength)
{
    // A non-zero uTail from FindProfileTail is at most uLength, so the subtraction cannot wrap.
    // The same walk that found the end of the checkpoint now has to find the end of the tail, this
    // time with aligned sizes.
    return uTail && uLength - uTail >= 4 && Orvan_BE_ReadU32(p + uTail) == Dosk_Chunk_LoadSave_Header::ID &&
           WalkToTerminator(p, uTail, uLength, true) != 0;
}

// Everything a profile tail can change, put back when a tail fails half way.
class AppliedState
{
public:
    // The snapshot is taken on construction, so the object has to exist before ReadTail starts.
    AppliedState()
    {
        for (u32 i = 0; i < Dosk_Settings::NUM_PROFILES; ++i)
            m_axProfiles[i] = *Dosk_Settings::GetPlayerProfile(i);
        std::memcpy(m_axPads, Dosk_Menus::s_axPadOptions, sizeof(m_axPads));
        m_afVolumes[0] = Dosk_Menus::s_fAudioSfxVolume;
        m_afVolumes[1] = Dosk_Menus::s_fAudioMusicVolume;
        m_afVolumes[2] = Dosk_Menus::s_fAudioVoiceVolume;
        m_afVideo[0] = Dosk_Menus::s_fVideoBrightness;
        m_afVideo[1] = Dosk_Menus::s_fVideoOffsetX;
        m_afVideo[2] = Dosk_Menus::s_fVideoOffsetY;
        m_abFlags[0] = Dosk_Menus::s_bAutosaveOn;
        m_abFlags[1] = Dosk_Menus::s_bSubtitlesOn;
        m_abFlags[2] = Dosk_Menus::s_bReplayingEpisode;
        m_abFlags[3] = Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint;
        std::memcpy(m_acLevel, Dosk_LoadAndSave::s_szLevelFileName, sizeof(m_acLevel));
    }
    // A setting that a tail reader newly changes needs a line here as well as in the constructor,
    // or a refused tail would leave it changed.
    void Restore() const
    {
        for (u32 i = 0; i < Dosk_Settings::NUM_PROFILES; ++i)
            *Dosk_Settings::GetPlayerProfile(i) = m_axProfiles[i];
        std::memcpy(Dosk_Menus::s_axPadOptions, m_axPads, sizeof(m_axPads));
        Dosk_Menus::SetAudioVolumes(m_afVolumes[0], m_afVolumes[1], m_afVolumes[2]);
        Dosk_Menus::s_fVideoBrightness = m_afVideo[0];
        Dosk_Menus::s_fVideoOffsetX = m_afVideo[1];
        Dosk_Menus::s_fVideoOffsetY = m_afVideo[2];
        Dosk_Menus::s_bAutosaveOn = m_abFlags[0];
        Dosk_Menus::s_bSubtitlesOn = m_abFlags[1];
        Dosk_Menus::s_bReplayingEpisode = m_abFlags[2];
        Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = m_abFlags[3];
        std::memcpy(Dosk_LoadAndSave::s_szLevelFileName, m_acLevel, sizeof(m_acLevel));
    }

private:
    Dosk_PlayerProfile m_axProfiles[Dosk_Settings::NUM_PROFILES];
    Dosk_Menus::PadOptions m_axPads[2];
    f32 m_afVolumes[3];
    f32 m_afVideo[3];
    bool m_abFlags[4];
    char m_acLevel[Dosk_LoadAndSave::LEVEL_FILE_NAME_SIZE];
};

// The header of a chunk of a tail that holds together; rpcBody is set to
// its body, rpcEnd behind it.
Orvan_Chunk_Header ChunkAt(const u8* p, const char*& rpcBody, const char*& rpcEnd)
{
    // Nothing is bounds-checked here; the caller must have had the tail accepted by
    // TailHoldsTogether. The size counts the header too, so the body is m_uSize less BASE_LENGTH
    // bytes long.
    Orvan_Chunk_Header h;
    h.m_uID = Orvan_BE_ReadU32(p);
    h.m_uSize = Orvan_BE_ReadU32(p + 4);
    h.m_uVersion = Orvan_BE_ReadU32(p + 8);
    h.m_uFlags = Orvan_BE_ReadU32(p + 12);
    rpcBody = reinterpret_cast<const char*>(p + Orvan_Chunk_Header::BASE_LENGTH);
    rpcEnd = reinterpret_cast<const char*>(p + h.m_uSize);
    return h;
}

// Visits the chunks of a tail that holds together, in order, up to its
// terminator: fnVisit(header, the chunk's bytes, a stream of its body)
// answers whether to go on.
template <class Visit> void ForEachTailChunk(const u8* p, u32 uTail, Visit&& fnVisit)
{
    // There is no length test because the earlier walk followed the same sizes and did reach a
    // terminator.
    for (u32 uAt = uTail; Orvan_BE_ReadU32(p + uAt) != 0;)
    {
        const char* pcBody = nullptr;
        const char* pcEnd = nullptr;
        const Orvan_Chunk_Header h = ChunkAt(p + uAt, pcBody, pcEnd);
        Orvan_Chunk_ChunkBuffer_Stream xBody(pcBody, pcEnd);
        if (!fnVisit(h, p + uAt, xBody))
            return;
        // The step uses the chunk's size and not what the visitor consumed, so a reader that stops
        // early does not shift the next chunk.
        uAt += h.m_uSize;
    }
}

// Reads the chunks of a tail that holds together: 'rplp' and 'dhsl' by
// their readers, others stepped over (with bHeaderOnly, the first alone).
// False when a reader refuses.
bool ReadTail(const u8* p, u32 uTail, bool bHeaderOnly)
{
    bool bRead = true;
    ForEachTailChunk(p, uTail, [&](const Orvan_Chunk_Header& h, const u8*, Orvan_Chunk_Stream& rxBody) {
        // The reader stands left of the && so that it runs even after an earlier refusal, while
        // the result stays false. Chunks take effect as they are read, so after a false from a
        // full read the caller has to restore the old state.
        if (h.m_uID == Dosk_Chunk_LoadSave_Header::ID)
            bRead = Dosk_Chunk_LoadSave_Header(h).ReadFromChunkStream(rxBody) && bRead;
        else if (h.m_uID == Dosk_Chunk_PlayerProfile::ID && !bHeaderOnly)
            bRead = Dosk_Chunk_PlayerProfile(h).ReadFromChunkStream(rxBody) && bRead;
        return !bHeaderOnly;
    });
    return bRead;
}

// The tail of a block, checked; 0 when there is none that holds together.
u32 CheckedTail(const Orvan_ProtoSaveBlock& rxBlock)
{
    // The walk covers the capacity rather than the used length, so the answer rests on the chunk
    // sizes and terminators in the bytes themselves.
    const u32 uTail = Dosk_LoadAndSave::FindProfileTail(rxBlock.GetStart(), rxBlock.GetCapacity());
    return TailHoldsTogether(rxBlock.GetStart(), uTail, rxBlock.GetCapacity()) ? uTail : 0;
}
} // namespace

void Dosk_LoadAndSave::Initialise()
{
    // Blocks that already exist are kept with their contents, but the flags below are reset, so an
    // old mid-level image no longer counts as a save.
    for (Orvan_StaticSaveBlock** ppxBlock : {&s_pxMainSaveBlock, &s_pxMidLevelSaveBlock, &s_pxSpareSaveBlock})
        if (!*ppxBlock)
            *ppxBlock = MakeBlock();
    s_bDoneSave = false;
    s_bHasMidLevelSave = false;
    s_bGameInProgress = false;
    Dosk_PlayerProfileLoadAndSave::Initialise();
}

void Dosk_LoadAndSave::Shutdown()
{
    Dosk_PlayerProfileLoadAndSave::Shutdown();
    for (Orvan_StaticSaveBlock** ppxBlock : {&s_pxMainSaveBlock, &s_pxMidLevelSaveBlock, &s_pxSpareSaveBlock})
    {
        delete *ppxBlock;
        *ppxBlock = nullptr;
    }
    s_bDoneSave = false;
    s_bHasMidLevelSave = false;
    for (u32 uSlot = 0; uSlot < PROFILE_SLOTS; ++uSlot)
        ClearProfileSlot(uSlot);
}

bool Dosk_LoadAndSave::SaveInto(Orvan_StaticSaveBlock& rxBlock)
{
    if (!s_pxSpareSaveBlock)
        return false;
    // The image is built in the spare block so that a save that fails leaves rxBlock as it was.
    if (!Dosk_Game_Core::SaveToBlock(s_pxSpareSaveBlock))
    {
        Orvan_CommandConsole::Printf("Save: the checkpoint does not fit its block; the previous one is kept");
        return false;
    }
    // Copied rather than swapped: the console half may hold the block.
    rxBlock.Clear(false);
    // The copy starts at the spare block's first byte and brings the magic along. Initialise makes
    // the blocks with the same capacity, so an image that fitted the spare also fits here.
    rxBlock.AddData(s_pxSpareSaveBlock->GetStart(), static_cast<int>(s_pxSpareSaveBlock->GetUsed()));
    return true;
}

void Dosk_LoadAndSave::DoSave(bool bMidLevel, bool bReturnsToCheckpoint, bool bNotifyHUD)
{
    if (!s_pxMainSaveBlock || !s_pxMidLevelSaveBlock)
        return;
    const bool bVelaMoment = Dosk_Settings::IsVelaMoment();
    if (bMidLevel && bVelaMoment)
        return;
    // The flag and the level name are set before SaveInto because the header chunk stores both;
    // set afterwards, the image would carry the values of the previous save.
    s_bSaveReturnsToCheckpoint = bReturnsToCheckpoint;
    // A replayed episode leaves the stored name alone, so the save goes on naming the level it
    // named before the replay.
    if (!bMidLevel && !bVelaMoment && !Dosk_Menus::s_bReplayingEpisode)
        SetLevelFileName(Dosk_Settings::s_acLevelName);
    if (!SaveInto(bMidLevel ? *s_pxMidLevelSaveBlock : *s_pxMainSaveBlock))
        return;
    if (!bVelaMoment && bNotifyHUD)
        Dosk_Player_HUD::NotifyHUDOfCheckpoint();
    s_bDoneSave = true;
    // Skipped while a saved checkpoint is being continued: the level-start save would otherwise
    // overwrite the mid-level block before DoRestoreCheckpoint has loaded it.
    if (!bMidLevel && !bVelaMoment && !s_bIsLoadingSavedCheckpoint)
    {
        // At the start of every level the checkpoint is the level start.
        Orvan_StaticSaveBlock& rxMid = *s_pxMidLevelSaveBlock;
        rxMid.Clear(false);
        rxMid.AddData(s_pxMainSaveBlock->GetStart(), static_cast<int>(s_pxMainSaveBlock->GetUsed()));
        s_bHasMidLevelSave = true;
    }
}

void Dosk_LoadAndSave::DoLoad(bool bMidLevel)
{
    if (!s_pxMainSaveBlock || (bMidLevel && Dosk_Settings::IsVelaMoment()))
        return;
    Dosk_Game_Core::ResetForceEnableControls();
    // A mid-level request without a mid-level save falls back to the main block.
    const Orvan_StaticSaveBlock& rxBlock =
        bMidLevel && s_bHasMidLevelSave && s_pxMidLevelSaveBlock ? *s_pxMidLevelSaveBlock : *s_pxMainSaveBlock;
    if (s_bSaveReturnsToCheckpoint)
        DoCheckpointLoad(rxBlock);
    else
        DoNonCheckpointLoad(rxBlock);
}

void Dosk_LoadAndSave::DoRestoreCheckpoint()
{
    if (s_bHasMidLevelSave && s_bIsLoadingSavedCheckpoint && s_pxMidLevelSaveBlock && !Dosk_Settings::IsVelaMoment())
    {
        Dosk_Game_Core::SetLoadingCheckpointData(true);
        if (s_bSaveReturnsToCheckpoint)
            DoCheckpointLoad(*s_pxMidLevelSaveBlock);
        else
            DoNonCheckpointLoad(*s_pxMidLevelSaveBlock);
        Dosk_Game_Core::SetLoadingCheckpointData(false);
    }
    // Cleared even when nothing was restored. The request is good for one call, after which saves
    // at a level's start fill the mid-level block again.
    s_bIsLoadingSavedCheckpoint = false;
}

bool Dosk_LoadAndSave::DoCheckpointLoad(const Orvan_ProtoSaveBlock& rxBlock)
{
    if (!Dosk_Game_Core::LoadFromBlock(&rxBlock))
        return false;
    Dosk_ServerEntity_Player::s_xList.ForEach([](Dosk_ServerEntity_Player* pxPlayer) {
        // A player with respawn GUID 999, or with a respawn that is not found, gets no teleport
        // and stays as the load left it.
        if (pxPlayer->IsDestroyed() || pxPlayer->GetRespawnGuid() == 999)
            return;
        Orvan_Vector_3 xPosition;
        Orvan_Matrix_3x3 xOrientation;
        if (!Dosk_ServerEntity_Respawn::FindPlace(pxPlayer->GetRespawnGuid(), xPosition, xOrientation))
            return;
        Orvan_Quat q;
        q.FromMatrix(xOrientation);
        // The payload is seven big-endian floats, 7 x 4 = 28 bytes: the position at offsets 0, 4
        // and 8, the quaternion's x, y, z and w at 12, 16, 20 and 24. A change of the field list
        // has to change this size too.
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_TELEPORT, 28, 0, nullptr);
        if (!pxMessage)
            return;
        u8* pucData = pxMessage->GetData();
        const f32 afValues[7] = {xPosition.x, xPosition.y, xPosition.z, q.x, q.y, q.z, q.w};
        for (u32 i = 0; i < 7; ++i)
            Orvan_BE_WriteF32(pucData + 4 * i, afValues[i]);
        pxMessage->uDestination = pxPlayer->GetGUID();
        pxMessage->uSender = 0;
        Orvan_Network::Send(pxMessage, true, true);
    });
    return true;
}

u32 Dosk_LoadAndSave::FindProfileTail(const u8* pucData, u32 uLength)
{
    if (!HasMagic(pucData, uLength))
        return 0;
    // The checkpoint's chunks may have sizes that are no multiple of 4; only the tail is held to
    // that. The result says where a tail would begin, so callers still need TailHoldsTogether
    // before they read there.
    return WalkToTerminator(pucData, Orvan_ProtoSaveBlock::MAGIC_LENGTH, uLength, false);
}

bool Dosk_LoadAndSave::DoNonCheckpointLoad(const Orvan_ProtoSaveBlock& rxBlock)
{
    const u32 uTail = CheckedTail(rxBlock);
    if (!uTail)
    {
        Orvan_CommandConsole::Printf("Save: no profile behind the checkpoint; nothing applied");
        return false;
    }
    // Taken before the first reader runs: when the second chunk is refused, the first has already
    // taken effect.
    const AppliedState xBefore;
    if (ReadTail(rxBlock.GetStart(), uTail, false))
        return true;
    xBefore.Restore();
    return false;
}

bool Dosk_LoadAndSave::GameLoadedCallback(Orvan_StaticSaveBlock& rxBlock)
{
    const u32 uTail = CheckedTail(rxBlock);
    if (!uTail)
    {
        Orvan_CommandConsole::Printf("Save: the loaded save does not hold together; nothing applied");
        return false;
    }
    // The flag is up only while the readers run, and it comes down before the result is looked at,
    // so a refusal cannot leave it set.
    s_bIsGameLoadedCallback = true;
    const AppliedState xBefore;
    const bool bRead = ReadTail(rxBlock.GetStart(), uTail, false);
    s_bIsGameLoadedCallback = false;
    if (!bRead)
    {
        xBefore.Restore();
        return false;
    }
    s_bGameInProgress = true;
    s_bHasMidLevelSave = true;
    // uTail lies behind the first terminator, so this keeps the checkpoint chunks with their
    // terminator and drops the profile tail, which has been applied by now.
    rxBlock.Truncate(uTail);
    return true;
}

bool Dosk_LoadAndSave::WithCurrentOptions(const u8* pucImage, u32 uSize, std::vector<u8>& rxOut)
{
    rxOut.clear();
    const u32 uTail = FindProfileTail(pucImage, uSize);
    if (!TailHoldsTogether(pucImage, uTail, uSize))
        return false;
    // The copy gets the image's own size, so a rewritten tail that outgrows it overflows and is
    // refused at the end.
    Orvan_StaticSaveBlock xBlock(static_cast<int>(uSize));
    if (!xBlock.GetStart())
        return false;
    // The checkpoint and every chunk of the tail as they are, but for the
    // profiles' options.
    xBlock.Clear(false);
    // The first uTail bytes carry the magic, the checkpoint and its terminator over unchanged.
    bool bWhole = xBlock.AddData(pucImage, static_cast<int>(uTail));
    bool bChanged = false;
    Orvan_Chunk_SaveBlock_Stream xOut(&xBlock);
    // The result of each copy is also the answer whether to go on, so the first chunk that does
    // not fit ends the walk with bWhole false.
    const auto Copy = [&](const Orvan_Chunk_Header& h, const u8* pucChunk, Orvan_Chunk_Stream& rxBody) {
        bool bOptions = false;
        if (h.m_uID == Dosk_Chunk_PlayerProfile::ID)
            bWhole = Dosk_Chunk_PlayerProfile(h).RewriteWithCurrentOptions(rxBody, xOut, bOptions);
        else
            bWhole = xBlock.AddData(pucChunk, static_cast<int>(h.m_uSize));
        bChanged = bChanged || bOptions;
        return bWhole;
    };
    if (bWhole)
        ForEachTailChunk(pucImage, uTail, Copy);
    // An image whose options already match also gives false, with rxOut left empty, so false does
    // not by itself mean damage. The terminator is added here because the walk stops in front of
    // the old one.
    if (!bChanged || !bWhole || !xBlock.AddOrvanTerminator() || xBlock.HasOverflowed())
        return false;
    // The result has exactly the size of the input; what the rewritten image does not fill is
    // zero.
    rxOut.assign(uSize, 0);
    std::memcpy(rxOut.data(), xBlock.GetStart(), xBlock.GetUsed());
    return true;
}

bool Dosk_LoadAndSave::RestoreCurrentHeader()
{
    if (!s_bHasMidLevelSave || !s_pxMidLevelSaveBlock)
        return false;
    const u32 uTail = CheckedTail(*s_pxMidLevelSaveBlock);
    // Reading the header alone brings back the level name and the return flag and leaves the
    // profiles and their options untouched.
    return uTail && ReadTail(s_pxMidLevelSaveBlock->GetStart(), uTail, true);
}

void Dosk_LoadAndSave::InvalidateCheckpointSave()
{
    // Without a start level for the current name, the name stays as it is.
    if (const char* pszStart = Dosk_Menus::GetEpisodeStartLevelFileName(s_szLevelFileName))
        SetLevelFileName(pszStart);
    // With both flags down, the next DoLoad takes the main block and applies only its profile
    // tail.
    s_bHasMidLevelSave = false;
    s_bSaveReturnsToCheckpoint = false;
}

bool Dosk_LoadAndSave::IsBusy() { return PLS::s_eResult == PLS::RESULT_IN_PROGRESS; }

u32 Dosk_LoadAndSave::GetLoadSaveOperationState() { return PLS::s_bLoadSaveOperationState; }

bool Dosk_LoadAndSave::LoadDataValidationFunction(const void* pData, unsigned int uSize, unsigned int)
{
    const u8* p = static_cast<const u8*>(pData);
    // Checks structure only: the magic, the chunk sizes, both terminators and the header chunk in
    // first place. Chunk versions and contents are left to the readers, so an image can pass here
    // and still be refused later.
    const u32 uTail = FindProfileTail(p, uSize);
    return TailHoldsTogether(p, uTail, uSize);
}

void Dosk_LoadAndSave::DoMemCardStartup()
{
    PLS::s_iProfileSlotIndex = -1;
    if (s_pxMidLevelSaveBlock)
        PLS::Startup(*s_pxMidLevelSaveBlock);
}

namespace
{
// Runs a profile operation on the mid-level block. A game with no slot
// keeps none: its save takes a free one when it is written.
void OnMidLevelBlock(void (*pfnOperation)(Orvan_StaticSaveBlock&))
{
    // The block is null before Initialise and after Shutdown; the operation is then dropped
    // without a message.
    if (Dosk_LoadAndSave::s_pxMidLevelSaveBlock)
        pfnOperation(*Dosk_LoadAndSave::s_pxMidLevelSaveBlock);
}
} // namespace

void Dosk_LoadAndSave::DoMemCardSave()
{
    OnMidLevelBlock(PLS::ManualSave);
    // A manual save clears the forced options autosave just as DoMemCardAutosave does, so the
    // request does not outlive either kind of save.
    Dosk_Menus::s_bForceOptionsAutosave = false;
}

void Dosk_LoadAndSave::DoMemCardAutosave()
{
    OnMidLevelBlock(PLS::Autosave);
    Dosk_Menus::s_bForceOptionsAutosave = false;
}

void Dosk_LoadAndSave::DoMemCardLoad() { OnMidLevelBlock(PLS::Load); }

void Dosk_LoadAndSave::DoMemCardDelete() { PLS::Delete(); }

void Dosk_LoadAndSave::DoMemCardGetDirectory()
{
    if (s_pxMidLevelSaveBlock)
        PLS::GetDirectory(*s_pxMidLevelSaveBlock);
}

bool Dosk_LoadAndSave::SetLevelFileName(const char* pszName)
{
    const size_t uLength = pszName ? std::strlen(pszName) : 0;
    // A name that is too long is refused and the old one kept, never cut short. One place is
    // needed for the terminator, and a null name empties the store.
    if (uLength >= LEVEL_FILE_NAME_SIZE)
        return false;
    std::memcpy(s_szLevelFileName, pszName ? pszName : "", uLength + 1);
    return true;
}

namespace
{
struct Header
{
    Orvan_Time xTime;
    Orvan_WChar awcName[Dosk_Chunk_LoadSave_Header::NAME_LENGTH];
    f32 fPercentage;
    char acLevel[Dosk_Chunk_LoadSave_Header::LEVEL_NAME_LENGTH];
    bool bReturnsToCheckpoint;
};

// This one list serves both writing and reading, so any change to its order or widths changes the
// stored layout and calls for a new version.
void DescribeHeader(Orvan_RecordCodec& c, Header& h)
{
    using namespace Dosk_SaveChunk;
    // The date and time take 8 bytes: two for the year and one for each of the six parts after it.
    c.U16(h.xTime.uYear).U8(h.xTime.uMonth).U8(h.xTime.uDay).U8(h.xTime.uDayOfWeek);
    c.U8(h.xTime.uHour).U8(h.xTime.uMinute).U8(h.xTime.uSecond);
    WideString(c, h.awcName, Dosk_Chunk_LoadSave_Header::NAME_LENGTH);
    FiniteF32(c, h.fPercentage, 0.0f);
    String(c, h.acLevel, Dosk_Chunk_LoadSave_Header::LEVEL_NAME_LENGTH);
    Bool8(c, h.bReturnsToCheckpoint);
    // The padding makes the body end on a multiple of 4, as the walk over the tail demands of
    // every chunk.
    c.PadToAlignment(4);
}

// A level file's name: a relative disc path that fits the store.
bool IsLevelFileName(const char* pszName)
{
    const size_t uLength = std::strlen(pszName);
    // The length is tested against the store and not the chunk's field, which is larger, so a name
    // can fit the field and still be refused. An empty name passes.
    if (uLength >= Dosk_LoadAndSave::LEVEL_FILE_NAME_SIZE || std::strstr(pszName, ".."))
        return false;
    // A leading slash of either kind or a drive such as "C:" would make the path absolute.
    if (pszName[0] == '\\' || pszName[0] == '/' || (uLength >= 2 && pszName[1] == ':'))
        return false;
    return true;
}
} // namespace

bool Dosk_Chunk_LoadSave_Header::WriteToChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Header h = {};
    h.xTime = *Orvan_Time_System::GetCurrentDateAndTime();
    if (h.xTime.uHour > 23)
        h.xTime.uHour = 23;
    if (h.xTime.uMinute > 59)
        h.xTime.uMinute = 59;
    // Name and percentage are those of profile 0, even when the tail holds more profiles.
    const Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    const Orvan_WChar* pwszName = pxProfile->GetProfileName();
    for (u32 i = 0; i < NAME_LENGTH && pwszName[i]; ++i)
        h.awcName[i] = pwszName[i];
    h.fPercentage = pxProfile->GetPercentageComplete();
    // The header is zeroed, so the name stays terminated in its larger field.
    static_assert(sizeof h.acLevel > Dosk_LoadAndSave::LEVEL_FILE_NAME_SIZE);
    std::memcpy(h.acLevel, Dosk_LoadAndSave::s_szLevelFileName,
                strnlen(Dosk_LoadAndSave::s_szLevelFileName, Dosk_LoadAndSave::LEVEL_FILE_NAME_SIZE - 1));
    h.bReturnsToCheckpoint = Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint;
    return Dosk_SaveChunk::Write(rxStream, ID, LAST_VERSION, [&](Orvan_RecordCodec& c) { DescribeHeader(c, h); });
}

namespace
{
// The header's fields, checked; false (a console line) for another version,
// a short body or a level name that is no level file's.
bool ReadHeader(const Orvan_Chunk_Header& rxChunk, Orvan_Chunk_Stream& rxStream, Header& h)
{
    using H = Dosk_Chunk_LoadSave_Header;
    if (rxChunk.m_uVersion != H::LAST_VERSION)
        return Dosk_SaveChunk::Refuse(H::ID, "has a version that is not read");
    // The fields land in the caller's record and nothing in the game is touched, so callers can
    // simply return on false.
    if (!Dosk_SaveChunk::Read(rxChunk, rxStream, [&](Orvan_RecordCodec& c) { DescribeHeader(c, h); }))
        return false;
    if (!IsLevelFileName(h.acLevel))
        return Dosk_SaveChunk::Refuse(H::ID, "names a level that is no level file");
    return true;
}

// Appends text to a slot text, cut at its length.
void Append(Orvan_WChar (&awcOut)[Dosk_LoadAndSave::SLOT_TEXT_LENGTH + 1], u32& ruAt, const Orvan_WChar* pwsz)
{
    // ruAt carries the write position from one call to the next. The array has one place more than
    // SLOT_TEXT_LENGTH, so the terminator fits even after a cut; a null text adds nothing but
    // still terminates.
    for (; pwsz && *pwsz && ruAt < Dosk_LoadAndSave::SLOT_TEXT_LENGTH; ++pwsz)
        awcOut[ruAt++] = *pwsz;
    awcOut[ruAt] = 0;
}

// What the slot shows of a save: its name, "<episode or hub>\n<n><%>" and
// its date.
void KeepSlotTexts(const Header& h, unsigned int uSlot)
{
    Orvan_WChar awcDescription[Dosk_LoadAndSave::SLOT_TEXT_LENGTH + 1] = {};
    Dosk_LoadAndSave::FormatProfileDescription(Dosk_Episode_Descriptions::GetEpisodeDisplayName(h.acLevel),
                                               h.fPercentage, awcDescription);
    Dosk_LoadAndSave::SetProfileName(uSlot, h.awcName);
    Dosk_LoadAndSave::SetProfileDescription(uSlot, awcDescription);
    Dosk_LoadAndSave::SetProfileDateTime(uSlot, h.xTime);
}
} // namespace

void Dosk_LoadAndSave::FormatProfileDescription(u32 uPlace, f32 fPercentage,
                                                Orvan_WChar (&awcOut)[SLOT_TEXT_LENGTH + 1])
{
    const u32 uMenu = Orvan_GetHashID("Menu");
    const Orvan_WChar* pwszPercent = Orvan_HashedLocalisedText::GetString(uMenu, 0x913B32A9);
    // The share is held to what an int carries before it is cut to one.
    const f32 fShare = std::clamp(fPercentage, -1.0e9f, 1.0e9f);
    char acNumber[16];
    // The fraction is dropped, not rounded, so 99.9 shows as 99 and 100 appears only when it is
    // reached. The longest result, -1000000000, has 11 characters and fits the 16.
    std::snprintf(acNumber, sizeof(acNumber), "%i", static_cast<int>(fShare));
    Orvan_WChar awcNumber[16] = {};
    for (u32 i = 0; acNumber[i]; ++i)
        awcNumber[i] = static_cast<Orvan_WChar>(acNumber[i]);
    u32 uAt = 0;
    awcOut[0] = 0;
    // A place of 0 leaves the first line empty, but the line break still follows, so the number is
    // on the second line either way.
    Append(awcOut, uAt, uPlace ? Orvan_HashedLocalisedText::GetString(uMenu, uPlace) : nullptr);
    Append(awcOut, uAt, u"\n");
    Append(awcOut, uAt, awcNumber);
    Append(awcOut, uAt, pwszPercent ? pwszPercent : u"%");
}

bool Dosk_Chunk_LoadSave_Header::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Header h = {};
    if (!ReadHeader(*this, rxStream, h))
        return false;
    // This cannot refuse the name, because ReadHeader has already held it to the store's length.
    Dosk_LoadAndSave::SetLevelFileName(h.acLevel);
    Dosk_LoadAndSave::s_bSaveReturnsToCheckpoint = h.bReturnsToCheckpoint;
    // With NO_SLOT as the profile being read, the tail is applied and the slot texts stay as they
    // are.
    if (!Dosk_Settings::IsVelaMoment() && PLS::s_uReadingProfileNumber != PLS::NO_SLOT)
        KeepSlotTexts(h, PLS::s_uReadingProfileNumber);
    return true;
}

namespace
{
// The flags tell a text that was set, even to an empty one, from one that never was: the getters
// answer null only for the latter.
struct ProfileSlot
{
    bool bName, bDescription, bDate;
    Orvan_WChar awcName[Dosk_LoadAndSave::SLOT_TEXT_LENGTH + 1];
    Orvan_WChar awcDescription[Dosk_LoadAndSave::SLOT_TEXT_LENGTH + 1];
    Orvan_WChar awcDate[Dosk_LoadAndSave::SLOT_TEXT_LENGTH + 1];
};
ProfileSlot s_axProfileSlots[Dosk_LoadAndSave::PROFILE_SLOTS] = {};

// The single range check for slot numbers. The setters ignore a number outside the table and the
// getters answer null for it.
ProfileSlot* Slot(unsigned int uSlot) { return uSlot < Dosk_LoadAndSave::PROFILE_SLOTS ? &s_axProfileSlots[uSlot] : nullptr; }

void Keep(bool& rbKept, Orvan_WChar (&awcOut)[Dosk_LoadAndSave::SLOT_TEXT_LENGTH + 1], const Orvan_WChar* pwsz)
{
    u32 uAt = 0;
    // A null text passes through Append as well, so it empties the stored text while the flag
    // below goes down.
    Append(awcOut, uAt, pwsz);
    rbKept = pwsz != nullptr;
}
} // namespace

void Dosk_LoadAndSave::SetProfileName(unsigned int uSlot, const Orvan_WChar* pwszName)
{
    if (ProfileSlot* px = Slot(uSlot))
        Keep(px->bName, px->awcName, pwszName);
}

void Dosk_LoadAndSave::SetProfileDescription(unsigned int uSlot, const Orvan_WChar* pwszDescription)
{
    if (ProfileSlot* px = Slot(uSlot))
        Keep(px->bDescription, px->awcDescription, pwszDescription);
}

void Dosk_LoadAndSave::SetProfileDateTime(unsigned int uSlot, const Orvan_Time& rxTime)
{
    ProfileSlot* px = Slot(uSlot);
    if (!px)
        return;
    // An empty record (no clock) or one that is no date (a damaged save)
    // shows "--".
    char acDate[32] = "--";
    // Each part is zero-padded, so a four-digit year gives 16 characters whatever the month or
    // hour; seconds are left out.
    if (Orvan_Time_System::IsDateAndTime(rxTime))
        std::snprintf(acDate, sizeof(acDate), "%04u-%02u-%02u %02u:%02u", static_cast<unsigned>(rxTime.uYear),
                      static_cast<unsigned>(rxTime.uMonth), static_cast<unsigned>(rxTime.uDay),
                      static_cast<unsigned>(rxTime.uHour), static_cast<unsigned>(rxTime.uMinute));
    Orvan_WChar awcDate[32] = {};
    for (u32 i = 0; acDate[i]; ++i)
        awcDate[i] = static_cast<Orvan_WChar>(acDate[i]);
    Keep(px->bDate, px->awcDate, awcDate);
}

const Orvan_WChar* Dosk_LoadAndSave::GetProfileName(unsigned int uSlot)
{
    const ProfileSlot* px = Slot(uSlot);
    // The pointer leads into the slot table itself, so a later set or clear of the slot changes
    // the text behind it.
    return px && px->bName ? px->awcName : nullptr;
}

const Orvan_WChar* Dosk_LoadAndSave::GetProfileDescription(unsigned int uSlot)
{
    const ProfileSlot* px = Slot(uSlot);
    return px && px->bDescription ? px->awcDescription : nullptr;
}

const Orvan_WChar* Dosk_LoadAndSave::GetProfileDateTimeText(unsigned int uSlot)
{
    const ProfileSlot* px = Slot(uSlot);
    return px && px->bDate ? px->awcDate : nullptr;
}

void Dosk_LoadAndSave::ClearProfileSlot(unsigned int uSlot)
{
    if (ProfileSlot* px = Slot(uSlot))
        *px = ProfileSlot{};
}

bool Dosk_LoadAndSave::ReadProfileSlot(const u8* pucImage, u32 uSize, unsigned int uSlot)
{
    // The slot number is checked before the image is walked, and the walk must succeed before the
    // offset below is used.
    if (!Slot(uSlot) || !LoadDataValidationFunction(pucImage, uSize, 0))
        return false;
    const char* pcBody = nullptr;
    const char* pcEnd = nullptr;
    // The validation has shown that there is a tail and that its first chunk is the header, so no
    // search is needed here.
    const Orvan_Chunk_Header xChunk = ChunkAt(pucImage + FindProfileTail(pucImage, uSize), pcBody, pcEnd);
    Orvan_Chunk_ChunkBuffer_Stream xStream(pcBody, pcEnd);
    Header h = {};
    if (!ReadHeader(xChunk, xStream, h))
        return false;
    // Only the slot's texts are filled. Unlike ReadFromChunkStream this leaves the current level
    // name and return flag alone, so a slot can be listed without loading it.
    KeepSlotTexts(h, uSlot);
    return true;
}
