#pragma once
// A pool of equal elements in one block that never grows. Free elements are
// chained through their first word, at first in address order; a released
// element goes to the head, so the one released last is handed out next.
#include "engine/core/Orvan_Types.h"

#include <cstddef>

class Orvan_Mempool
{
public:
    // Elements are at least pointer-sized; their size is rounded up to the
    // strictest fundamental alignment so that any object fits in a slot.
    // A pool whose block cannot be had holds no elements.
    Orvan_Mempool(u32 uElementSize, u32 uElementCount);
    ~Orvan_Mempool();

    Orvan_Mempool(const Orvan_Mempool&) = delete;
    Orvan_Mempool& operator=(const Orvan_Mempool&) = delete;

    // The free head; null when every element is in use.
    void* Allocate();
    // Elements outside the block, or not on an element boundary, are ignored.
    void Free(void* pElement);
    bool Contains(const void* pElement) const;

    u32 GetElementSize() const { return m_uElementSize; }
    u32 GetElementCount() const { return m_uElementCount; }
    u32 GetInUse() const { return m_uInUse; }
    const u8* GetBlock() const { return m_pucBlock; }

private:
    u8* m_pucBlock = nullptr;
    void* m_pFreeHead = nullptr;
    u32 m_uElementSize;
    u32 m_uElementCount = 0;
    u32 m_uInUse = 0;
};
