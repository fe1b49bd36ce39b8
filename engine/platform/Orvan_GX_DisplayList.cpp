/*
 * Fills display list data through a moving write cursor, first with bytes from a file and then
 * with zero padding, and gives a block its memory in the second bank, freeing what it held before.
 */
#include "engine/platform/Orvan_GX_DisplayList.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_Vela_MEM2.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_GX_DisplayList::Iterator::ReadFromFile(int iFile, unsigned int uBytes)
{
    if (uBytes > 0x7FFFFFFFu || m_pucCursor == nullptr)
        return false;
    const bool bRead = Orvan_FileAccess::ReadData(iFile, m_pucCursor, static_cast<int>(uBytes));
    // The cursor moves on even when the read fails, so only the returned value tells whether the
    // bytes are there.
    m_pucCursor += uBytes;
    return bRead;
}

void Orvan_GX_DisplayList::Iterator::Finalize(Orvan_GX_DisplayList& rxList, bool bPad)
{
    if (!bPad || m_pucCursor == nullptr)
        return;
    const size_t uUsed = static_cast<size_t>(m_pucCursor - rxList.m_pucData);
    // 40 used bytes ask for 24 of padding and 64 ask for 32, before the cut below to what the list
    // has left.
    size_t uPad = 32 - (uUsed % 32);
    // Never past the list's own bytes.
    if (uUsed + uPad > rxList.m_uSize)
        uPad = uUsed < rxList.m_uSize ? rxList.m_uSize - uUsed : 0;
    std::memset(m_pucCursor, 0, uPad);
    m_pucCursor += uPad;
}

void Orvan_GX_DisplayListBlock::Initialise(unsigned int uSize, bool bPad)
{
    Release();
    const u64 uBytes = static_cast<u64>(uSize) + (bPad ? 32 - (uSize % 32) : 0);
    m_pucData = static_cast<u8*>(Orvan_Vela_MEM2::Allocate(uBytes, false));
    m_uSize = m_pucData != nullptr ? static_cast<u32>(uBytes) : 0;
}

void Orvan_GX_DisplayListBlock::Release()
{
    if (m_pucData != nullptr)
        Orvan_Vela_MEM2::Free(m_pucData);
    m_pucData = nullptr;
    m_uSize = 0;
}
