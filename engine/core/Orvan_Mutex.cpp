/*
 * Adds recursion to the platform mutex by recording the owning thread and a depth, so only the
 * outermost Lock and Unlock reach the platform.
 */
#include "engine/core/Orvan_Mutex.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Mutex::Lock()
{
    Orvan_ThreadID iSelf = Orvan_Thread_System::Platform_GetCurrentThreadID();
    if (m_iOwner.load(std::memory_order_relaxed) != iSelf)
    {
        Platform_Lock();
        m_iOwner.store(iSelf, std::memory_order_relaxed);
    }
    ++m_uCount;
}

void Orvan_Mutex::Unlock()
{
    if (m_uCount == 0)
    {
        return;
    }
    if (--m_uCount == 0)
    {
        // Cleared while the mutex is still held; done afterwards, it could overwrite the next
        // owner's id.
        m_iOwner.store(Orvan_Thread_System::Platform_GetInvalidThreadID(), std::memory_order_relaxed);
        Platform_Unlock();
    }
}
