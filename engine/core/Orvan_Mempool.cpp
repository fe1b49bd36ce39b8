/*
 * Hands out fixed-size slots from a single block by popping and pushing a chain kept inside the
 * free slots themselves, so both operations take constant time. Releasing a slot overwrites its
 * start with the link, and no constructors or destructors of the stored objects run here.
 */
#include "engine/core/Orvan_Mempool.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Mempool::Orvan_Mempool(u32 uElementSize, u32 uElementCount)
{
    constexpr u32 uAlign = alignof(std::max_align_t);
    if (uElementSize < sizeof(void*))
        uElementSize = sizeof(void*);
    // Rounds up to a multiple of uAlign: with 16, a 20-byte element takes (20 + 15) / 16 * 16 = 32
    // bytes.
    m_uElementSize = (uElementSize + uAlign - 1) / uAlign * uAlign;
    // The product is taken in 64 bits so that it cannot wrap; a refused pool keeps a null head,
    // and Allocate then returns null.
    if (uElementCount == 0 || static_cast<u64>(m_uElementSize) * uElementCount > 0x7FFFFFFFu)
        return;
    m_pucBlock = static_cast<u8*>(::operator new(static_cast<size_t>(m_uElementSize) * uElementCount,
                                                 std::align_val_t(uAlign), std::nothrow));
    if (!m_pucBlock)
        return;
    m_uElementCount = uElementCount;
    for (u32 i = 0; i < uElementCount; ++i)
    {
        void* pNext = i + 1 < uElementCount ? m_pucBlock + static_cast<size_t>(i + 1) * m_uElementSize : nullptr;
        *reinterpret_cast<void**>(m_pucBlock + static_cast<size_t>(i) * m_uElementSize) = pNext;
    }
    m_pFreeHead = m_pucBlock;
}

Orvan_Mempool::~Orvan_Mempool()
{
    if (m_pucBlock)
        ::operator delete(m_pucBlock, std::align_val_t(alignof(std::max_align_t)));
}

void* Orvan_Mempool::Allocate()
{
    void* pElement = m_pFreeHead;
    if (!pElement)
        return nullptr;
    m_pFreeHead = *static_cast<void**>(pElement);
    ++m_uInUse;
    return pElement;
}

bool Orvan_Mempool::Contains(const void* pElement) const
{
    const uintptr_t uStart = reinterpret_cast<uintptr_t>(m_pucBlock);
    const uintptr_t uAt = reinterpret_cast<uintptr_t>(pElement);
    return m_pucBlock && uAt >= uStart && uAt < uStart + static_cast<size_t>(m_uElementSize) * m_uElementCount &&
           (uAt - uStart) % m_uElementSize == 0;
}

void Orvan_Mempool::Free(void* pElement)
{
    // The count test keeps m_uInUse from wrapping below zero.
    if (!Contains(pElement) || m_uInUse == 0)
        return;
    *static_cast<void**>(pElement) = m_pFreeHead;
    m_pFreeHead = pElement;
    --m_uInUse;
}
