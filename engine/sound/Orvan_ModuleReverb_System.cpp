/*
 * Keeps one reverb type for each module of the level and answers which type applies at a position.
 * Process fills the table from a chunk, turning the chunk's module order into the level's, and
 * GetReverbSettings looks up the position's module in it and falls back on the default. Both work
 * on the one static handler. The level's modules must be in place before the chunk is processed,
 * since their count sizes the table.
 */
#include "engine/sound/Orvan_ModuleReverb_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/sound/Orvan_Sound_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ModuleReverb_Handler Orvan_ModuleReverb_System::s_xHandler;

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_REVERB = 11;
}

void Orvan_ModuleReverb_Handler::FreeModuleData()
{
    Orvan_ResourceScope xScope(RESOURCE_REVERB);
    delete[] m_piModuleReverbTypes;
    m_piModuleReverbTypes = nullptr;
    m_iModuleCount = 0;
}

void Orvan_ModuleReverb_Handler::AllocateModuleData(int iCount)
{
    if (m_piModuleReverbTypes)
    {
        FreeModuleData();
        m_iDefaultReverbType = 0;
    }
    if (iCount <= 0)
        return;
    Orvan_ResourceScope xScope(RESOURCE_REVERB);
    m_piModuleReverbTypes = new i32[static_cast<size_t>(iCount)];
    for (int i = 0; i < iCount; ++i)
        m_piModuleReverbTypes[i] = -1;
    m_iModuleCount = iCount;
}

void Orvan_ModuleReverb_Handler::SetModuleReverbType(int iModule, int iType)
{
    if (m_piModuleReverbTypes && iModule >= 0 && iModule < m_iModuleCount)
        m_piModuleReverbTypes[iModule] = iType;
}

void Orvan_ModuleReverb_System::Reset()
{
    s_xHandler.m_iDefaultReverbType = 0;
    s_xHandler.FreeModuleData();
}

void Orvan_ModuleReverb_System::Shutdown() { Reset(); }

const i32* Orvan_ModuleReverb_System::GetReverbSettings(const Orvan_Vector_3* pxPosition)
{
    if (!pxPosition)
        return nullptr;
    const Orvan_ModuleReverb_Handler& rxHandler = s_xHandler;
    Orvan_Module_Handler& rxModules = Orvan_Module_System::s_xHandler;
    // A table made for another number of modules is not used, since its indices would no longer
    // match; the default answers instead.
    if (rxHandler.m_piModuleReverbTypes && rxHandler.m_iModuleCount == rxModules.GetModuleCount())
    {
        const int m = rxModules.GetModuleIndexFromPosition(*pxPosition, -1, false);
        // An entry of -1 means the module has no type of its own. The pointer returned leads into
        // the table, so it holds only until the table is freed.
        if (m >= 0 && m < rxHandler.m_iModuleCount && rxHandler.m_piModuleReverbTypes[m] != -1)
            return &rxHandler.m_piModuleReverbTypes[m];
    }
    return &rxHandler.m_iDefaultReverbType;
}

int Orvan_Chunk_ModuleReverb::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_ModuleReverb::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_SoundDataLock xLock;
    Orvan_ModuleReverb_Handler& rxHandler = Orvan_ModuleReverb_System::s_xHandler;
    const u32 uCount = GetEntryCount();
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    // The upper limit keeps the casts to int below from going negative. Refusing here leaves the
    // old table and default as they were.
    if (!xBody.Fits(uCount, 4) || uCount > 0x7FFFFFFFu)
    {
        Orvan_CommandConsole::Printf("MRVB: %u reverb types do not fit the chunk", uCount);
        return 0;
    }
    if (uCount != 0)
    {
        const int iLevelModules = Orvan_Module_System::s_xHandler.GetModuleCount();
        Orvan_ModuleIndex_Conversion::CheckNumberOfModules(static_cast<int>(uCount), iLevelModules);
        rxHandler.AllocateModuleData(iLevelModules);
        for (u32 i = 0; i < uCount; ++i)
        {
            i32 iType = -1;
            xBody >> iType;
            const int j = Orvan_ModuleIndex_Conversion::ConvertIndex(static_cast<int>(i));
            // A negative index means the entry has no place in this level and is dropped. A level
            // module that no entry reaches keeps -1 and so takes the default.
            if (j >= 0)
                rxHandler.SetModuleReverbType(j, iType);
        }
    }
    // The chunk's own default holds, also over an earlier chunk's table.
    rxHandler.m_iDefaultReverbType = GetDefaultReverbType();
    Orvan_ModuleIndex_Conversion::ClearArray();
    return 1;
}
