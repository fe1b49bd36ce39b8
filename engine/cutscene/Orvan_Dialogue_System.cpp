#include "engine/cutscene/Orvan_Dialogue_System.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Dialogue_System::HandleMessage(const Orvan_Message*) {}

void Orvan_Dialogue_System::Reset()
{
    s_xStorageHandler.Reset();
}

void Orvan_Dialogue_System::Shutdown()
{
    s_xStorageHandler.Shutdown();
}

void Orvan_Dialogue_System::RemoveCurrentDialogueLine(const Orvan_Dialogue_Line*) {}

Orvan_Dialogue_Handler Orvan_Dialogue_System::s_xStorageHandler;
bool Orvan_Dialogue_System::s_bPaused = false;

int Orvan_Chunk_Dialogue_InGame::Create(Orvan_ProtoSaveBlock* pxBlock)
{
    if (!pxBlock)
        return 0;
    Orvan_Dialogue_Handler& h = Orvan_Dialogue_System::s_xStorageHandler;
    u32 uCount = 0;
    h.m_xEvents.Traverse(
        [](unsigned int, Orvan_Dialogue_Event** pp, void* pUser) {
            if ((*pp)->m_uMode == Orvan_Dialogue_Event::MODE_CYCLE)
                ++*static_cast<u32*>(pUser);
            return true;
        },
        &uCount);
    if (uCount == 0)
        return 0;
    Orvan_Chunk_SaveBlock_Stream xStream(pxBlock);
    xStream.WriteChunk_Start(static_cast<int>(ID), 0, 0);
    xStream << uCount;
    h.m_xEvents.Traverse(
        [](unsigned int uHash, Orvan_Dialogue_Event** pp, void* pUser) {
            if ((*pp)->m_uMode == Orvan_Dialogue_Event::MODE_CYCLE)
                *static_cast<Orvan_Chunk_Stream*>(pUser) << uHash << static_cast<u32>((*pp)->m_iLastIndex);
            return true;
        },
        static_cast<Orvan_Chunk_Stream*>(&xStream));
    xStream.WriteChunk_End();
    return 1;
}

int Orvan_Chunk_Dialogue_InGame::Process(const char* pcBody) const
{
    if (!pcBody || m_uVersion > 0)
        return 0;
    const u32 uBody = GetBodyLength(BASE_LENGTH);
    if (uBody < 4)
        return 0;
    const u32 uCount = Orvan_BE_ReadU32(pcBody);
    // The pairs must lie inside the chunk.
    if (uCount > (uBody - 4) / 8)
        return 0;
    for (u32 i = 0; i < uCount; ++i)
    {
        const char* p = pcBody + 4 + 8 * i;
        if (Orvan_Dialogue_Event* pxEvent = Orvan_Dialogue_System::s_xStorageHandler.FindEvent(Orvan_BE_ReadU32(p)))
            pxEvent->m_iLastIndex = Orvan_BE_ReadI32(p + 4);
    }
    return 1;
}
