/*
 * Starts the profile's save and load operations and tracks their progress, leaving the work on the
 * console's memory to Dosk_Vela_LoadAndSave. Most starters record their operation in
 * s_bLoadSaveOperationState and pass the request on; startup, load and a save that fits then set
 * s_eResult to RESULT_IN_PROGRESS. Update polls the console half and turns that into RESULT_DONE.
 * Manual save and autosave share Save, which lengthens the caller's block for the handover and
 * then restores its length. State and result are static, so one operation is tracked at a time.
 */
#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_Vela_LoadAndSave.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Dosk_PlayerProfileLoadAndSave::s_eResult = 0;
u32 Dosk_PlayerProfileLoadAndSave::s_bLoadSaveOperationState = 0;
i32 Dosk_PlayerProfileLoadAndSave::s_iProfileSlotIndex = -1;
i32 Dosk_PlayerProfileLoadAndSave::s_iSlotChosen = -1;
u32 Dosk_PlayerProfileLoadAndSave::s_uReadingProfileNumber = Dosk_PlayerProfileLoadAndSave::NO_SLOT;

void Dosk_PlayerProfileLoadAndSave::Initialise() { Dosk_Vela_LoadAndSave::Initialise(); }

void Dosk_PlayerProfileLoadAndSave::Shutdown() { Dosk_Vela_LoadAndSave::Shutdown(); }

void Dosk_PlayerProfileLoadAndSave::Startup(Orvan_StaticSaveBlock& rxBlock)
{
    s_bLoadSaveOperationState = OPERATION_STARTUP;
    Dosk_Vela_LoadAndSave::BeginStartup(rxBlock);
    // Set after the Begin call, so it overwrites whatever s_eResult held before; from here Update
    // polls the console half.
    s_eResult = RESULT_IN_PROGRESS;
}

void Dosk_PlayerProfileLoadAndSave::Load(Orvan_StaticSaveBlock& rxBlock)
{
    s_bLoadSaveOperationState = OPERATION_LOAD;
    Dosk_Vela_LoadAndSave::BeginLoad(rxBlock);
    s_eResult = RESULT_IN_PROGRESS;
}

void Dosk_PlayerProfileLoadAndSave::GetDirectory(Orvan_StaticSaveBlock&)
{
    s_bLoadSaveOperationState = OPERATION_DIRECTORY;
    Dosk_Vela_LoadAndSave::ReadDirectory();
}

void Dosk_PlayerProfileLoadAndSave::ManualSave(Orvan_StaticSaveBlock& rxBlock)
{
    Save(rxBlock, OPERATION_MANUAL_SAVE, false);
}

void Dosk_PlayerProfileLoadAndSave::Autosave(Orvan_StaticSaveBlock& rxBlock)
{
    if (!Dosk_Menus::s_bAutosaveOn)
    {
        // With autosave off the block is not touched and the operation state keeps its former
        // value, so the result alone tells the caller.
        s_eResult = RESULT_AUTOSAVE_OFF;
        return;
    }
    Save(rxBlock, OPERATION_AUTOSAVE, true);
}

void Dosk_PlayerProfileLoadAndSave::SaveOptions() { Dosk_Vela_LoadAndSave::BeginOptionsSave(); }

bool Dosk_PlayerProfileLoadAndSave::Save(Orvan_StaticSaveBlock& rxBlock, u32 uOperation, bool bAutosave)
{
    s_bLoadSaveOperationState = uOperation;
    Dosk_Vela_LoadAndSave::NameAGameWithNoSlot();
    // The length before the tail is added; Truncate needs it below to give the caller its
    // checkpoint back.
    const u32 uUsed = rxBlock.GetUsed();
    Orvan_Chunk_SaveBlock_Stream xStream(&rxBlock);
    const bool bHeader = Dosk_Chunk_LoadSave_Header::WriteToChunkStream(xStream);
    // Each step runs only if the one before it succeeded, so bWhole is true only when header,
    // profile and terminator are all in the block.
    const bool bProfiles = bHeader && Dosk_Chunk_PlayerProfile::WriteToChunkStream(xStream);
    const bool bWhole = bProfiles && rxBlock.AddOrvanTerminator();
    // An image without its whole tail would be refused when read back: the
    // save already in the console's memory is kept instead.
    if (bWhole)
    {
        if (bAutosave)
            Dosk_Vela_LoadAndSave::BeginAutoSave(rxBlock);
        else
            Dosk_Vela_LoadAndSave::BeginManualSave(rxBlock);
        s_eResult = RESULT_IN_PROGRESS;
    }
    else
    {
        Orvan_CommandConsole::Printf("Save: the profile does not fit behind the checkpoint; nothing was saved");
        s_bLoadSaveOperationState = OPERATION_SAVE_FAILED;
    }
    // Done on both paths: it removes a whole tail after a handover and a partial one after a
    // failure, so the next save appends to the checkpoint alone.
    rxBlock.Truncate(uUsed);
    return bWhole;
}

void Dosk_PlayerProfileLoadAndSave::Update()
{
    // The result is tested first, so the console half is not stepped from here once the result is
    // RESULT_DONE or RESULT_AUTOSAVE_OFF.
    if (s_eResult == RESULT_IN_PROGRESS && Dosk_Vela_LoadAndSave::Update())
        s_eResult = RESULT_DONE;
}

bool Dosk_PlayerProfileLoadAndSave::Platform_IsProfileNameDuplicate(const Orvan_WChar* pwszName, i32 iNewSlot)
{
    // A negative slot wraps in the cast: -1 arrives as 0xFFFFFFFF.
    return Dosk_Vela_LoadAndSave::IsProfileNameDuplicate(pwszName, static_cast<u32>(iNewSlot));
}

void Dosk_PlayerProfileLoadAndSave::Platform_SetSaveSlot(i32 iSlot)
{
    // The sign is tested before the cast, and only 0 to SLOTS - 1 reaches the index.
    if (iSlot >= 0 && static_cast<u32>(iSlot) < Dosk_Vela_LoadAndSave::SLOTS)
        Dosk_Vela_LoadAndSave::s_uProfileIndex = static_cast<u32>(iSlot);
}
