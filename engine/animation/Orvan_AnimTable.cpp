/*
 * Answers which animation and which flags belong to a state, row and column, from tables filed by
 * name hash. AddNewTable files a table with its size but no grids; until these are filled in, the
 * getters give 0 and the default flags. The handler's mutex covers the tree and not the cells of a
 * table already handed out. A table pointer therefore lasts until ReleaseAll, which Reset and
 * Shutdown also call.
 */
#include "engine/animation/Orvan_AnimTable.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

static constexpr ORVAN_RESOURCE_TYPE ANIMATION_RESOURCE = 2;

u8 Orvan_AnimTable::s_xDefaultAnimFlags = 0;

Orvan_AnimTable::~Orvan_AnimTable()
{
    Release();
}

// Everything is freed with delete[], so whoever fills a table must allocate the row array, each
// row and the flag arrays with new[]. The loop relies on m_uRows, which must not change while a
// grid is loaded. The pointers are cleared, so a second call finds nothing to free.
void Orvan_AnimTable::Release()
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    for (u32 uState = 0; uState < MAX_STATES; ++uState)
    {
        if (u32** ppuRows = m_appuStates[uState])
        {
            for (u32 uRow = 0; uRow < m_uRows; ++uRow)
                delete[] ppuRows[uRow];
            delete[] ppuRows;
            m_appuStates[uState] = nullptr;
        }
        if (m_ppucStateFlags != nullptr)
            delete[] m_ppucStateFlags[uState];
    }
    delete[] m_ppucStateFlags;
    m_ppucStateFlags = nullptr;
    m_uNumStates = 0;
}

u32 Orvan_AnimTable::GetAnimHash(u32 uState, u32 uRow, u32 uColumn) const
{
    if (uState >= MAX_STATES || m_appuStates[uState] == nullptr || uRow >= m_uRows || uColumn >= m_uColumns)
        return 0;
    const u32* puRow = m_appuStates[uState][uRow];
    return puRow ? puRow[uColumn] : 0;
}

u8 Orvan_AnimTable::GetAnimFlags(u32 uState, u32 uRow, u32 uColumn) const
{
    if (uState >= MAX_STATES || m_ppucStateFlags == nullptr || m_ppucStateFlags[uState] == nullptr ||
        uRow >= m_uRows || uColumn >= m_uColumns)
        return s_xDefaultAnimFlags;
    // Flags are one flat array per state, unlike the grid with its row pointers: with 4 columns,
    // row 2, column 1 is byte 9.
    return m_ppucStateFlags[uState][uRow * m_uColumns + uColumn];
}

Orvan_AnimTable_Handler::~Orvan_AnimTable_Handler()
{
    ReleaseAll();
}

Orvan_AnimTable* Orvan_AnimTable_Handler::AddNewTable(unsigned int uHash, unsigned int uRows, unsigned int uColumns)
{
    Orvan_MutexLock xLock(m_xMutex);
    Orvan_AnimTable* pxTable = m_xTables.Insert(uHash);
    if (pxTable == nullptr)
        return nullptr;
    // The size is written while the lock is held, so a thread that finds the table through the
    // handler sees it complete with its size.
    pxTable->m_uNameHash = uHash;
    pxTable->m_uRows = uRows;
    pxTable->m_uColumns = uColumns;
    return pxTable;
}

Orvan_AnimTable* Orvan_AnimTable_Handler::GetTableByHash(unsigned int uHash) const
{
    Orvan_MutexLock xLock(m_xMutex);
    return m_xTables.GetDataByHash(uHash, true);
}

u32 Orvan_AnimTable_Handler::GetCount() const
{
    Orvan_MutexLock xLock(m_xMutex);
    return m_xTables.GetCount();
}

void Orvan_AnimTable_Handler::ReleaseAll()
{
    Orvan_MutexLock xLock(m_xMutex);
    // Each table frees its grids and flags with its node.
    m_xTables.Reset();
}

Orvan_AnimTable_Handler Orvan_AnimTable_System::s_xHandler;

static int AnswerStateZero(unsigned int)
{
    return 0;
}

int (*Orvan_AnimTable_System::s_pfnProjectConvertHashToAnimState)(unsigned int) = AnswerStateZero;

int Orvan_AnimTable_System::Project_ConvertHashToAnimState(unsigned int uHash)
{
    return s_pfnProjectConvertHashToAnimState ? s_pfnProjectConvertHashToAnimState(uHash) : 0;
}

unsigned int Orvan_AnimTable_System::ConvertHashToAnimState(unsigned int uHash)
{
    const int iState = Project_ConvertHashToAnimState(uHash);
    // Other negative answers become very large numbers, -2 for instance 4294967294, which the
    // getters turn away as beyond MAX_STATES.
    return iState == -1 ? 0u : static_cast<unsigned int>(iState);
}

void Orvan_AnimTable_System::Reset()
{
    s_xHandler.ReleaseAll();
}

void Orvan_AnimTable_System::Shutdown()
{
    s_xHandler.ReleaseAll();
}
