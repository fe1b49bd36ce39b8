/*
 * Keeps the handles in one array split at m_uCount, so taking one only moves the split up. The
 * tracking list searches the used part on release, so its cost grows with the handles in use.
 */
#include "engine/core/Orvan_Tracking_Handle_List.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Handle_List::Orvan_Handle_List(u32 uCapacity) : m_piHandles(nullptr), m_uCapacity(0), m_uCount(0)
{
    m_piHandles = new (std::nothrow) int[uCapacity ? uCapacity : 1];
    // A failed allocation leaves the capacity at 0, and TakeHandle then returns -1.
    if (!m_piHandles)
        return;
    m_uCapacity = uCapacity;
    for (u32 i = 0; i < uCapacity; ++i)
        m_piHandles[i] = static_cast<int>(i);
}

Orvan_Handle_List::~Orvan_Handle_List() { delete[] m_piHandles; }

int Orvan_Handle_List::TakeHandle()
{
    if (m_uCount >= m_uCapacity)
        return -1;
    return m_piHandles[m_uCount++];
}

void Orvan_Handle_List::ReleaseHandle(int iHandle)
{
    if (iHandle == -1 || m_uCount == 0)
        return;
    m_piHandles[--m_uCount] = iHandle;
}

void Orvan_Tracking_Handle_List::ReleaseHandle(int iHandle)
{
    for (u32 i = 0; i < m_uCount; ++i)
    {
        if (m_piHandles[i] != iHandle)
            continue;
        // With 0, 1, 2 in use, releasing 0 gives 2, 1, 0 and a count of 2.
        --m_uCount;
        m_piHandles[i] = m_piHandles[m_uCount];
        m_piHandles[m_uCount] = iHandle;
        return;
    }
}

bool Orvan_Tracking_Handle_List::IsInUse(int iHandle) const
{
    for (u32 i = 0; i < m_uCount; ++i)
        if (m_piHandles[i] == iHandle)
            return true;
    return false;
}
